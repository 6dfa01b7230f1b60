#pragma once

#include <algorithm>

#include "core/MList.h"
#include "core/MLocale.h"
#include "core/MObject.h"
#include "core/MString.h"

class MStreamTextReader;

// The character source of the mark-up tokenizer: a fixed text, or lines pulled one at a time from
// a text reader. Every character code 0-255 has a class (word character, separator or special
// character); codes above 255 are word characters. The parser holds one line at a time; the
// position after the line's last character stands for its line end and reads as a separator, so
// a line end always separates words.
//
// The reader is borrowed and must outlive the parser. One thread at a time.
class MWordParser {
public:
  enum CharacterClass : unsigned char { WordCharacter = 0, Separator = 1, SpecialCharacter = 2 };

  // A parser over a fixed text.
  explicit MWordParser(MString const& text);
  // A parser over the lines of a reader; the codec is asked again for every line, so a codec
  // switched on the reader takes effect at the next line.
  explicit MWordParser(MStreamTextReader& reader);
  MWordParser(MWordParser const&) = delete;
  MWordParser& operator=(MWordParser const&) = delete;

  // The mark-up classes: codes 0-32 are separators, < > " / ! = are special, the rest are word
  // characters.
  void SetMarkupClasses();
  void SetClass(unsigned char code, CharacterClass characterClass) { classes_[code] = characterClass; }

  // True when the position is inside the current line (its line end included); otherwise loads
  // the next line. False, with the end flag set, once the source is exhausted.
  bool EnsureBuffer();
  // Skips separators; consumes and returns a special character, or returns 0 (consuming nothing)
  // before a word character or at the end.
  MChar ReadSpecChar();
  // Skips codes 0-32; consumes and returns the next character, 0 at the end.
  MChar ReadNonWhitespace();
  // Skips separators. A special character comes back as a one-character text and is not
  // consumed; otherwise the word (never past a line end) and the one separator after it, if a
  // separator ended it. Empty at the end.
  MString Read();
  // The text up to the delimiter, which is consumed. Runs of codes 0-32 (line ends included)
  // become one space, so a leading or trailing space says whitespace stood there. At the end of
  // the input: what was collected, with the end flag set.
  MString ReadToCharacterNoException(MChar delimiter);
  // As above with normalise set; otherwise the raw characters up to the delimiter, the lines
  // joined with nothing between them. The end of the input throws "No ending delimiter found.".
  MString ReadToCharacter(MChar delimiter, char normalise);
  // Words separated by codes 0-32, joined with single spaces, up to the word that holds the
  // sequence (compared ignoring the case of A-Z); that word's characters before the sequence are
  // added and the position moves past it. The sequence must lie inside one word. The end of the
  // input throws "No ending delimiter found.".
  MString ReadToSequence(MString const& sequence);

  bool IsEnd() const { return end_ != 0; }
  MStreamTextReader* GetReader() const { return reader_; }

  // Throws the tokenizer's error: "Invalid file contents. " followed by the detail, each
  // translated on its own, code 256.
  [[noreturn]] static void ThrowInvalidContents(char const* detail);

private:
  unsigned char ClassOf(unsigned short code) const { return code < 256 ? classes_[code] : static_cast<unsigned char>(WordCharacter); }
  // The class at a position of the current line; the line end is a separator.
  unsigned char ClassAt(int position) const {
    return position < length_ ? ClassOf(units_[position].code) : static_cast<unsigned char>(Separator);
  }
  // Points the scans at the buffer's units.
  void TakeBuffer();
  // Skips characters of the separator class; false at the end.
  bool SkipSeparators();
  // Skips codes 0-32; false at the end.
  bool SkipWhitespace();
  // The normalising scan; found tells whether the delimiter ended it.
  MString CollectNormalised(MChar delimiter, bool& found);
  [[noreturn]] void ThrowNoDelimiter();

  MStreamTextReader* reader_ = nullptr;
  unsigned char classes_[256];
  MString buffer_;
  MChar const* units_ = nullptr;
  int length_ = 0;
  int position_ = 0;
  // Positions up to and including length_ belong to the current line; 0 before the first line.
  int limit_ = 0;
  char end_ = 0;
};

// The mark-up grammar over a word parser: text, start tags with attributes, end tags, empty
// elements, comments, CDATA sections, declarations and processing instructions (whose "encoding"
// attribute switches the reader's codec). What it finds goes to the two handlers; a handler that
// returns true stops the run. The grammar is lenient and does not validate.
//
// Attribute is a record with `name` and `value` texts; the list owns its attributes and comes
// sorted by name (ignoring case and diacritics; equal names the latest first). A handler may take
// the attributes out of the list it is given.
template <class Attribute, class AttributeList = MList<Attribute, MItemType::OwnedPointer>>
class MMLParser : public MObject {
public:
  // A start tag (closing 0), an end tag (closing 1), or both calls in turn for an empty element.
  virtual bool ProcessTag(MString name, AttributeList& attributes, char closing) = 0;
  // A run of text between tags, whitespace-normalised and with entity names decoded; CDATA
  // content as it stands (normalised, not decoded).
  virtual bool ProcessText(MString text) = 0;

  // Runs the grammar over the parser. True when a ProcessTag call stopped the run; otherwise,
  // when the input ended or a ProcessText call stopped it, whether any mark-up (anything
  // introduced by <) had been passed.
  bool Process(MWordParser& parser);

private:
  // The order of inserting each attribute before the first name that is not smaller: by name,
  // equal names the latest first. Sorting once keeps a tag with very many attributes fast.
  static void SortAttributes(AttributeList& attributes) {
    if (attributes.GetCount() < 2) return;
    Attribute** const items = attributes.GetItems();
    std::reverse(items, items + attributes.GetCount());
    std::stable_sort(items, items + attributes.GetCount(), [](Attribute* a, Attribute* b) {
      return MLocale::CompareStringsNoCS(a->name, b->name) < 0;
    });
  }
};

namespace MMarkup {

// Decodes the default entities of a text with a converter over MEscapeConvertor::DefItems (the
// common case, a text without "&", costs nothing).
MString DecodeEntities(MString const& text);
// Switches the parser's reader to the codec of the encoding name (throws for unknown names);
// nothing without a reader.
void SwitchEncoding(MWordParser& parser, MString const& encoding);

}  // namespace MMarkup

template <class Attribute, class AttributeList>
bool MMLParser<Attribute, AttributeList>::Process(MWordParser& parser) {
  parser.SetMarkupClasses();
  AttributeList attributes;
  int constructs = 0;
  for (;;) {
    MString text = parser.ReadToCharacterNoException(MChar('<'));
    if (!text.IsEmpty() && ProcessText(MMarkup::DecodeEntities(text))) return constructs > 0;
    if (parser.IsEnd()) return constructs > 0;

    MChar const c = parser.ReadSpecChar();
    if (c.code == '/') {
      MString const name = parser.Read();
      if (parser.ReadSpecChar().code != '>') MWordParser::ThrowInvalidContents("Invalid closing element syntax.");
      if (ProcessTag(name, attributes, 1)) return true;
    } else if (c.code == '!') {
      MChar const d = parser.ReadNonWhitespace();
      if (d.code == '[') {
        MString const keyword = parser.ReadToCharacterNoException(MChar('['));
        MString body = parser.ReadToSequence(MString("]]>"));
        if (MLocale::CompareStringsNoCS(keyword, MString("CDATA")) == 0) {
          body.CutOff();
          if (!body.IsEmpty()) ProcessText(body);
        }
      } else if (d.code == '-') {
        parser.ReadToSequence(MString("-->"));
      } else {
        parser.ReadToCharacter(MChar('>'), 1);
      }
    } else if (c.code == 0) {
      MString const name = parser.Read();
      if (name.IsEmpty()) MWordParser::ThrowInvalidContents("No element name found.");
      bool closed = false;
      for (;;) {
        MChar const g = parser.ReadSpecChar();
        if (g.code != 0) {
          SortAttributes(attributes);
          if (g.code == '/') {
            if (parser.ReadSpecChar().code != '>') MWordParser::ThrowInvalidContents("Invalid element finishing sequence.");
            if (ProcessTag(name, attributes, 0)) return true;
            closed = true;
          } else if (g.code != '>') {
            MWordParser::ThrowInvalidContents("Special character found where attribute expected.");
          }
          break;
        }
        MString const attributeName = parser.Read();
        if (attributeName.GetLength() == 1 && attributeName[0].code == '?') {
          if (parser.ReadSpecChar().code != '>') MWordParser::ThrowInvalidContents("Invalid special element sequence.");
          SortAttributes(attributes);
          closed = true;
          break;
        }
        if (parser.ReadSpecChar().code != '=') {
          MWordParser::ThrowInvalidContents("Invalid character found where attribute expected.");
        }
        MChar const v = parser.ReadSpecChar();
        MString const value = v.code == '"' ? parser.ReadToCharacter(MChar('"'), 0) : parser.Read();
        auto* attribute = new Attribute;
        attribute->name = attributeName;
        attribute->value = MMarkup::DecodeEntities(value);
        attributes.Add(attribute);
      }
      if (name[0].code != '?') {
        if (ProcessTag(name, attributes, closed ? 1 : 0)) return true;
      } else if (parser.GetReader()) {
        for (int i = 0; i < attributes.GetCount(); ++i) {
          if (MLocale::CompareStringsNoCS(attributes[i]->name, MString("encoding")) == 0) {
            MMarkup::SwitchEncoding(parser, attributes[i]->value);
            break;
          }
        }
      }
      attributes.Clear();
    }
    ++constructs;
  }
}

#pragma once

#include <algorithm>
#include <utility>

#include "core/MList.h"
#include "core/MLocale.h"
#include "core/MObject.h"
#include "core/MScopeGuard.h"
#include "core/MString.h"
#include "core/MThreadKept.h"
#include "io/MWordParser.h"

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

protected:
  // True when the attributes of the last start tag came in strictly ascending order of names, as
  // saved files have them: no two of them share a name, and a handler need not look for repeats.
  bool AttributesAreDistinct() const { return attributesDistinct_; }
  // Each attribute as it is read, before its tag reaches ProcessTag: a handler that bounds what a
  // document builds charges it here (a tag's attributes have no bound of their own).
  virtual void AttributeRead(Attribute const&) {}

private:
  // The order of inserting each attribute before the first name that is not smaller: by name,
  // equal names the latest first. Sorting once keeps a tag with very many attributes fast.
  void SortAttributes(AttributeList& attributes) {
    attributesDistinct_ = true;
    if (attributes.GetCount() < 2) return;
    Attribute** const items = attributes.GetItems();
    int sorted = 1;
    while (sorted < attributes.GetCount() && NameBefore(items[sorted - 1]->name, items[sorted]->name)) ++sorted;
    if (sorted == attributes.GetCount()) return;
    attributesDistinct_ = false;
    std::reverse(items, items + attributes.GetCount());
    std::stable_sort(items, items + attributes.GetCount(),
                     [](Attribute* a, Attribute* b) { return NameBefore(a->name, b->name); });
  }

  // True when a comes before b as CompareStringsNoCS orders them. Inline for two literal names of
  // ASCII characters (as the tokenizer keeps names), which fold only A-Z; others are compared by
  // the locale.
  static bool NameBefore(MString const& a, MString const& b) {
    char const* const pa = a.GetStaticText();
    char const* const pb = b.GetStaticText();
    if (pa && pb) {
      for (int i = 0;; ++i) {
        unsigned char ca = static_cast<unsigned char>(pa[i]);
        unsigned char cb = static_cast<unsigned char>(pb[i]);
        if ((ca | cb) >= 0x80) break;
        if (ca == cb) {
          if (ca == 0) return false;
          continue;
        }
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb) return ca < cb;
      }
    }
    return MLocale::CompareStringsNoCS(a, b) < 0;
  }

  // Gives a tag's records back, emptied (their texts released as deleting them would), for the
  // next tags: a new record for every attribute cost an allocation and a release each, a large
  // part of loading a header of many small elements.
  static void Recycle(AttributeList& attributes, AttributeList& spare) {
    constexpr int MostSpare = 64;
    int const count = attributes.GetCount();
    if (count == 0) return;
    if (spare.GetCount() + count > MostSpare) {
      attributes.Clear();
      return;
    }
    Attribute** const items = attributes.GetItems();
    for (int i = 0; i < count; ++i) *items[i] = Attribute();
    attributes.MoveItemsTo(spare);
  }
  static Attribute* NewAttribute(AttributeList& spare) {
    int const last = spare.GetCount() - 1;
    if (last < 0) return new Attribute;
    Attribute* const attribute = spare[last];
    spare.Delete(last, true);
    return attribute;
  }

  // An attribute array kept per thread for the next run.
  struct IdleAttributes {
    // A larger array is not kept.
    static constexpr int MostSlots = 4096;
    AttributeList list;
  };

  bool attributesDistinct_ = true;
};

namespace MMarkup {

// Decodes the default entities of a text with a converter over MEscapeConvertor::DefItems (the
// common case, a text without "&", costs nothing).
MString DecodeEntities(MString const& text);
// The same for a text of the caller's own: one without "&" is handed on, not shared.
MString DecodeEntities(MString&& text);
// The text as mark-up that shows it literally: "&", "<", ">" and '"' become entity references,
// which DecodeEntities turns back. Every name, path or message from a file, a server or the user
// goes through it before it is spliced into mark-up.
MString EscapeText(MString const& text);
// Switches the parser's reader to the codec of the encoding name (throws for unknown names);
// nothing without a reader.
void SwitchEncoding(MWordParser& parser, MString const& encoding);

}  // namespace MMarkup

template <class Attribute, class AttributeList>
bool MMLParser<Attribute, AttributeList>::Process(MWordParser& parser) {
  parser.SetMarkupClasses();
  // The array is taken from the run before and given back: growing it again for every small
  // document reallocated it up to the size of its largest tag each time.
  AttributeList attributes;
  if (IdleAttributes* idle = MThreadKept<IdleAttributes>()) idle->list.MoveToList(attributes);
  MScopeGuard keep([&] {
    attributes.Clear();
    IdleAttributes* const idle = MThreadKept<IdleAttributes>();
    if (idle && idle->list.GetCapacity() == 0 && attributes.GetCapacity() <= IdleAttributes::MostSlots)
      attributes.MoveToList(idle->list);
  });
  AttributeList spare;
  int constructs = 0;
  for (;;) {
    MString text = parser.ReadToCharacterNoException(MChar('<'));
    if (!text.IsEmpty() && ProcessText(MMarkup::DecodeEntities(std::move(text)))) return constructs > 0;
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
            if (parser.ReadSpecChar().code != '>')
              MWordParser::ThrowInvalidContents("Invalid element finishing sequence.");
            if (ProcessTag(name, attributes, 0)) return true;
            closed = true;
          } else if (g.code != '>') {
            MWordParser::ThrowInvalidContents("Special character found where attribute expected.");
          }
          break;
        }
        MString attributeName;
        MString value;
        bool entities = true;
        if (!parser.ReadQuotedAttribute(attributeName, value, entities)) {
          attributeName = parser.Read();
          if (attributeName.GetLength() == 1 && attributeName[0].code == '?') {
            if (parser.ReadSpecChar().code != '>')
              MWordParser::ThrowInvalidContents("Invalid special element sequence.");
            SortAttributes(attributes);
            closed = true;
            break;
          }
          if (parser.ReadSpecChar().code != '=') {
            MWordParser::ThrowInvalidContents("Invalid character found where attribute expected.");
          }
          MChar const v = parser.ReadSpecChar();
          value = v.code == '"' ? parser.ReadToCharacter(MChar('"'), 0) : parser.Read();
        }
        Attribute* const attribute = NewAttribute(spare);
        attribute->name = std::move(attributeName);
        attribute->value = entities ? MMarkup::DecodeEntities(std::move(value)) : std::move(value);
        attributes.Add(attribute);
        AttributeRead(*attribute);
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
      Recycle(attributes, spare);
    }
    ++constructs;
  }
}

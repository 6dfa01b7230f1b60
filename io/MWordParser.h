#pragma once

#include "core/MString.h"
#include "io/MIOForward.h"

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
  ~MWordParser();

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
  // separator ended it. Empty at the end. Short words read again (element and attribute names
  // repeat throughout a document) share one text; a name of plain ASCII comes back as a literal
  // kept for the life of the process (a bounded number of them).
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
  // The common form of a tag's attribute, name="value" within the current line (no separator
  // around the "=", the name not "?"), read at once: the name as Read gives it and the value as
  // ReadToCharacter('"', 0) does after the quote; entities tells whether the value holds an "&".
  // False, consuming nothing, for any other form, which the caller then reads piece by piece.
  bool ReadQuotedAttribute(MString& name, MString& value, bool& entities);

  bool IsEnd() const { return end_ != 0; }
  MStreamTextReader* GetReader() const { return reader_; }

  // Throws the tokenizer's error: "Invalid file contents. " followed by the detail, each
  // translated on its own, code 256.
  [[noreturn]] static void ThrowInvalidContents(char const* detail);

private:
  unsigned char ClassOf(unsigned short code) const {
    return code < 256 ? classes_[code] : static_cast<unsigned char>(WordCharacter);
  }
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
  // The word (or quoted value) units[0..count) as a text, shared with an earlier equal one when
  // it is remembered.
  MString SharedWord(MChar const* units, int count, bool value);

  MStreamTextReader* reader_ = nullptr;
  unsigned char classes_[256];
  MString buffer_;
  MChar const* units_ = nullptr;
  int length_ = 0;
  int position_ = 0;
  // Positions up to and including length_ belong to the current line; 0 before the first line.
  int limit_ = 0;
  char end_ = 0;
  // Recently read short words and values, by hash; taken on the first word.
  struct WordTable;
  WordTable* words_ = nullptr;
  // Of the recent short values: how many were looked up, how many of those were found, and how
  // many were copied without a look.
  int valueLookups_ = 0;
  int valueHits_ = 0;
  unsigned valuesCopied_ = 0;
  // The thread's word table and line block for the next parser.
  struct Kept;
  // The thread's kept names; taken on the first name.
  struct NameCache;
  NameCache* names_ = nullptr;
};

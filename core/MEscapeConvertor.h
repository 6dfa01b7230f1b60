#pragma once

#include "core/MString.h"

class MCharReplacer;

// Converts between special characters and XML entity references ("&" name ";") by a table of
// entities; the default table has the five XML entities and the line feed as "#10". Decoding
// knows only the table's names, compared without regard to case or diacritics; numeric references
// other than "#10" and unknown names stay as they are. A converter belongs to the function that
// made it.
class MEscapeConvertor {
public:
  struct Item {
    char code;         // the character, read as a signed byte and widened
    char const* name;  // the entity name without "&" and ";"
  };
  static constexpr int DefItemCount = 6;
  // "amp", "lt", "gt", "apos", "quot", "#10": the ampersand comes first, so the ampersands of
  // references written for later entities are not escaped again.
  static Item const DefItems[DefItemCount];

  MEscapeConvertor(int count = DefItemCount, Item const* items = DefItems);
  ~MEscapeConvertor();
  MEscapeConvertor(MEscapeConvertor const&) = delete;
  MEscapeConvertor& operator=(MEscapeConvertor const&) = delete;

  // The text with every entity reference of the table replaced by its character.
  MString ConvertEscapeSequencies(MString text) const;
  // The text with every character of the table replaced by its entity reference.
  MString ConvertSpecialChars(MString text) const;
  // Builds (or rebuilds) the one-pass table that ConvertSpecialChars then uses.
  void InitializeEncoder();

private:
  int count_;
  Item const* items_;
  MCharReplacer* encoder_ = nullptr;
};

// A table from character codes 0-255 to replacement texts, for escaping a whole document in one
// pass. Owned by one thread.
class MCharReplacer {
public:
  MCharReplacer() = default;
  MCharReplacer(MCharReplacer const&) = delete;
  MCharReplacer& operator=(MCharReplacer const&) = delete;

  // The character with the code is replaced by the text from now on.
  void SetReplacement(unsigned char code, MString const& replacement);
  // The text with every character that has a replacement replaced.
  MString Replace(MString const& text) const;

private:
  unsigned char flags_[256] = {};
  MString replacements_[256];
};

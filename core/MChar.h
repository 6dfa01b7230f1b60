#pragma once

// One UTF-16 code unit. Characters outside the Basic Multilingual Plane are two MChar (a surrogate
// pair) and are never combined. An 8-bit char converts with its sign, so the bytes 0x80-0xFF give
// U+FF80-U+FFFF: 8-bit texts handed to the string class are ASCII.
struct MChar {
  constexpr MChar() : code(0) {}
  constexpr MChar(unsigned short c) : code(c) {}
  constexpr MChar(char c) : code(static_cast<unsigned short>(static_cast<signed char>(c))) {}
  constexpr MChar(int c) : code(static_cast<unsigned short>(c)) {}
  constexpr operator unsigned short() const { return code; }

  // The base character of a character with a canonical decomposition (U+00E9 gives "e",
  // U+1E08 gives "C"); any other character, and every one below U+00C0, unchanged.
  MChar GetWithoutDiacritics() const;

  // A combining mark (general category Mn, Mc or Me): it belongs to the character before it.
  bool IsCombiningMark() const;
  bool IsHighSurrogate() const { return code >= 0xD800 && code <= 0xDBFF; }
  bool IsLowSurrogate() const { return code >= 0xDC00 && code <= 0xDFFF; }

  // 0-15 for "0"-"9", "A"-"F", "a"-"f"; throws MException "Invalid character to be converted to
  // a number." for any other character.
  int ConvertHexaToNumber() const;

  struct DiacriticsRemovalItem {
    unsigned short character;
    unsigned short base;
  };
  static constexpr int RemoveDiacriticsCount = 988;
  // Sorted by character, U+00C0 to U+FB4E (generated, see MCharTables.cpp).
  static DiacriticsRemovalItem const RemoveDiacriticsTab[RemoveDiacriticsCount];

  struct CodeRange {
    unsigned short first;
    unsigned short last;
  };
  static constexpr int CombiningCount = 189;
  // Sorted, disjoint (generated, see MCharCombiningTables.cpp).
  static CodeRange const CombiningTab[CombiningCount];

  // "0123456789ABCDEF" and a zero byte.
  static char const HexaCharacters[17];

  unsigned short code;
};

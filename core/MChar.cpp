/*
 * Classifies and converts single UTF-16 units, searching sorted tables for base characters and
 * combining marks and using plain ranges for hex digits.
 */
#include "core/MChar.h"

#include <algorithm>

#include "core/MError.h"
#include "core/MList.h"

char const MChar::HexaCharacters[17] = "0123456789ABCDEF";

MChar MChar::GetWithoutDiacritics() const {
  if (code < 192) return *this;
  // Both codes fit in 16 bits, so the int difference cannot overflow.
  auto compare = [](DiacriticsRemovalItem const& item, unsigned short key) {
    return static_cast<int>(item.character) - static_cast<int>(key);
  };
  int index = MAlgorithms::BinarySearch<1>(RemoveDiacriticsTab, 0, RemoveDiacriticsCount - 1, compare, code);
  return index < 0 ? *this : MChar(RemoveDiacriticsTab[index].base);
}

bool MChar::IsCombiningMark() const {
  if (code < CombiningTab[0].first) return false;
  CodeRange const* end = CombiningTab + CombiningCount;
  // The first range that ends at or after the code.
  CodeRange const* r = std::lower_bound(CombiningTab, end, code,
                                        [](CodeRange const& range, unsigned short c) { return range.last < c; });
  // The code may still lie in the gap before that range, or past the last one.
  return r != end && r->first <= code;
}

int MChar::ConvertHexaToNumber() const {
  if (code >= '0' && code <= '9') return code - '0';
  // "B" gives 1 + 10 = 11.
  if (code >= 'A' && code <= 'F') return code - 'A' + 10;
  if (code >= 'a' && code <= 'f') return code - 'a' + 10;
  MThrowText(MString("Invalid character to be converted to a number."), 0);
}

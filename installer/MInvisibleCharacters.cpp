/*
 * Tests code points against a sorted table of ranges by binary search, then widens that answer
 * with fixed ranges and single codes for spaces, controls and fillers.
 */
#include "installer/MInvisibleCharacters.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace MInvisibleCharacters {
namespace {

// Both ends are inclusive. IsFormat's search needs the ranges ascending and disjoint, so a new one
// goes in its sorted place.
constexpr std::pair<char32_t, char32_t> FormatCharacters[] = {
    {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
    {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

}  // namespace

bool IsFormat(char32_t c) {
  auto const* const end = std::end(FormatCharacters);
  // Finds the first range starting after c, so only the one before can hold it: 0x200C stops at
  // 0x202A and is checked against 0x200F.
  auto const* const range = std::upper_bound(std::begin(FormatCharacters), end, c,
                                             [](char32_t value, auto const& r) { return value < r.first; });
  return range != std::begin(FormatCharacters) && c <= (range - 1)->second;
}

bool ShowsNoMark(char32_t c) {
  // U+2065 is unassigned among the invisible operators and ignored as they are.
  return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2065 ||
         c == 0x3000 || c == 0x3164 || c == 0xFFA0 || IsFormat(c);
}

}  // namespace MInvisibleCharacters

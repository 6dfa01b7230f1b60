#include "core/MCharFilter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/MString.h"
#include "tests/support/MTestText.h"

namespace {

struct FilterCase {
  char const* name;
  MCharFilter::Interface const& filter;
  unsigned char mask;
  char const* accepted;  // every ASCII character the filter accepts
};

}  // namespace

TEST(CharFilter, EachFilterAcceptsExactlyItsAsciiSetAndReportsItsMask) {
  std::string const digits = "0123456789";
  std::string const lower = "abcdefghijklmnopqrstuvwxyz";
  std::string const upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string const letters = upper + lower;
  std::string const alphaStrict = digits + letters;
  std::string const alpha = " -." + alphaStrict;
  std::string const integer = "-" + digits;
  std::string const floating = "-." + digits;
  std::string const hexa = digits + "ABCDEFabcdef";
  FilterCase const cases[] = {
      {"Letters", MCharFilter::Letters, 1, letters.c_str()},
      {"Integer", MCharFilter::Integer, 2, integer.c_str()},
      {"AlphaStrict", MCharFilter::AlphaStrict, 3, alphaStrict.c_str()},
      {"Float", MCharFilter::Float, 6, floating.c_str()},
      {"Alpha", MCharFilter::Alpha, 7, alpha.c_str()},
      {"IntegerHexa", MCharFilter::IntegerHexa, 10, hexa.c_str()},
  };
  for (FilterCase const& c : cases) {
    EXPECT_EQ(c.filter.GetCharacterMask(), c.mask) << c.name;
    std::string const accepted = c.accepted;
    for (int code = 0; code < 128; ++code) {
      bool const expected = accepted.find(static_cast<char>(code)) != std::string::npos && code != 0;
      EXPECT_EQ(c.filter.IsGoodCharacter(MChar(code)), expected) << c.name << " code " << code;
    }
    // Whole codes count: U+0161 has the low byte of "a", U+FF10 that of "0"; U+00E9 is no letter.
    for (int code : {0x161, 0xFF10, 0xE9, 0x130, 0x2D + 0x100}) {
      EXPECT_FALSE(c.filter.IsGoodCharacter(MChar(code))) << c.name << " code " << code;
    }
  }
  EXPECT_EQ(MCharFilter::All.GetCharacterMask(), 23);
  for (int code : {0, 1, 0x61, 0xE9, 0x161, 0xFFFF}) EXPECT_TRUE(MCharFilter::All.IsGoodCharacter(MChar(code)));
}

TEST(CharFilter, CutsAFontNameDownToAlphaStrictCharacters) {
  MString name = Wide(u"Tr\u00E9buchet MS-Bold 2.0");
  CutOffClassificators::Filter classifier{&MCharFilter::AlphaStrict};
  name.CutOffInsideT(classifier);
  EXPECT_EQ(Text(name), "TrbuchetMSBold20");
}

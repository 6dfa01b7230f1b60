#include <gtest/gtest.h>

#include "core/MChar.h"
#include "core/MException.h"
#include "tests/support/MTestText.h"

TEST(MCharTest, DiacriticsTableIsSortedAndSpansItsRange) {
  auto const* tab = MChar::RemoveDiacriticsTab;
  ASSERT_EQ(MChar::RemoveDiacriticsCount, 988);
  EXPECT_EQ(tab[0].character, 0x00C0);
  EXPECT_EQ(tab[987].character, 0xFB4E);
  for (int i = 1; i < 988; ++i) ASSERT_LT(tab[i - 1].character, tab[i].character) << i;
  // Every row is found by the lookup (the bisection covers the whole table).
  for (int i = 0; i < 988; ++i) ASSERT_EQ(MChar(tab[i].character).GetWithoutDiacritics().code, tab[i].base) << i;
}

TEST(MCharTest, GetWithoutDiacritics) {
  struct Case {
    unsigned short in, out;
  } cases[] = {
      {'A', 'A'},
      {0x00BF, 0x00BF},
      {0x00C0, 'A'},
      {0x00C5, 'A'},
      {0x00C7, 'C'},
      {0x00E9, 'e'},
      {0x0106, 'C'},
      {0x1E08, 'C'},
      {0x1EA0, 'A'},
      {0x0F73, 0x0F71},
      {0x2260, '='},
      {0x304C, 0x304B},
      {0xFB1D, 0x05D9},
      {0xFB4E, 0x05E4},
      // No canonical decomposition, or a one-character one: unchanged.
      {0x00C6, 0x00C6},
      {0x00D8, 0x00D8},
      {0x00DF, 0x00DF},
      {0x0141, 0x0141},
      {0x212B, 0x212B},
      {0xAC00, 0xAC00},
      {0x0344, 0x0344},
      {0xFB4F, 0xFB4F},
      {0xFFE9, 0xFFE9},
  };
  for (Case c : cases) EXPECT_EQ(MChar(c.in).GetWithoutDiacritics().code, c.out) << std::hex << c.in;
}

TEST(MCharTest, ConvertHexaToNumber) {
  EXPECT_EQ(MChar('0').ConvertHexaToNumber(), 0);
  EXPECT_EQ(MChar('9').ConvertHexaToNumber(), 9);
  EXPECT_EQ(MChar('a').ConvertHexaToNumber(), 10);
  EXPECT_EQ(MChar('f').ConvertHexaToNumber(), 15);
  EXPECT_EQ(MChar('F').ConvertHexaToNumber(), 15);
  for (int bad : {0x67, 0x47, 0x2F, 0x3A, 0x40, 0x20, 0xFF10 /* g G / : @ space, fullwidth 0 */}) {
    try {
      MChar(bad).ConvertHexaToNumber();
      ADD_FAILURE() << bad;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Invalid character to be converted to a number.");
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.context.IsEmpty());
    }
  }
  EXPECT_STREQ(MChar::HexaCharacters, "0123456789ABCDEF");
}

TEST(MCharTest, EightBitCharactersWidenWithTheirSign) {
  EXPECT_EQ(MChar('a').code, 0x61);
  EXPECT_EQ(MChar('\x7F').code, 0x7F);
  EXPECT_EQ(MChar('\x80').code, 0xFF80);
  EXPECT_EQ(MChar('\xE9').code, 0xFFE9);
}

/*
 * Pins down how MLocale turns integers, reals and ratios into text and how it reads integers and
 * reals back. Most tests walk a table of inputs and expected results. The round-trip test instead
 * feeds formatted text straight into the parser, so that each direction checks the other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "core/MLocale.h"
#include "tests/support/MTestText.h"

TEST(MLocaleNumbersTest, IntegerToString) {
  // The width counts digits only, so the sign comes on top: -5 at width 4 gives "-0005", five
  // characters. The fill goes between sign and digits even when it is a space. A width that is
  // zero, negative or smaller than the digit count adds nothing.
  struct Case {
    long long value;
    int base, width;
    char fill;
    char const* expected;
  } cases[] = {
      {0, 10, 0, ' ', "0"},
      {255, 16, 4, '0', "00FF"},
      {-5, 10, 4, '0', "-0005"},
      {-5, 10, 4, ' ', "-   5"},
      {123456, 10, 3, '0', "123456"},
      {5, 2, 0, ' ', "101"},
      {-8, 8, 0, ' ', "-10"},
      {35, 16, -3, '0', "23"},
      {LLONG_MAX, 10, 0, ' ', "9223372036854775807"},
      {LLONG_MIN, 10, 0, ' ', "-9223372036854775808"},
      {LLONG_MIN, 2, 0, ' ', "-1000000000000000000000000000000000000000000000000000000000000000"},
      // The widest text there is: a sign, 64 binary digits and padding to 127.
      {-1, 2, 127, '0', nullptr},
  };
  for (Case const& c : cases) {
    MString s = MLocale::IntegerToString(c.value, static_cast<char>(c.base), static_cast<char>(c.width), MChar(c.fill));
    if (c.expected) {
      EXPECT_EQ(Text(s), c.expected) << c.value;
    } else {
      // One digit padded to 127 places plus the sign makes 128 characters.
      EXPECT_EQ(s.GetLength(), 128);
      EXPECT_EQ(Text(s.GetSubString(0, 2)), "-0");
    }
  }
  // The unsigned type matters here: the same bits taken as signed would print as "-1".
  EXPECT_EQ(Text(MLocale::IntegerToString(~0ull, 16, 0, MChar(' '))), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(Text(MLocale::IntegerToString(~0ull, 10, 0, MChar(' '))), "18446744073709551615");
  EXPECT_EQ(Text(MLocale::IntegerToString(7ull, 10, 3, MChar('0'))), "007");
}

TEST(MLocaleNumbersTest, FloatToString) {
  // Below 10 the precision counts decimals and keeps trailing zeros; from 10 on it counts
  // significant digits and drops them. So 123456.789 gains six zeros at 9 and none at 10.
  struct Case {
    double value;
    int precision;
    char const* expected;
  } cases[] = {
      {1.0 / 3.0, 2, "0.33"},
      {0.1, 12, "0.1"},
      {1e20, 12, "1e+20"},
      {2.5, 0, "2"},  // the C library rounds half to even
      {-1.25, 1, "-1.2"},
      {123456.789, 9, "123456.789000000"},
      {123456.789, 10, "123456.789"},
      {1.0 / 3.0, 12, "0.333333333333"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Text(MLocale::FloatToString(c.value, static_cast<char>(c.precision))), c.expected) << c.value;
  }
}

TEST(MLocaleNumbersTest, StringToIntegerCountsWhatItUsed) {
  struct Case {
    char const* text;
    int base;
    long long value;
    // A minus sign counts as used even when no digit follows, while a leading space or plus sign
    // stops the parse at 0. The 20-digit row is 2^64 + 1, which wraps to 1 with all its digits
    // used.
    int used;
  } cases[] = {
      {"-12x", 10, -12, 3}, {"ff", 16, 255, 2}, {"FF", 10, 0, 0},
      {"-", 10, 0, 1},      {" 7", 10, 0, 0},   {"+7", 10, 0, 0},
      {"9", 8, 0, 0},       {"777", 8, 511, 3}, {"1012", 2, 5, 3},
      {"aG", 16, 10, 1},    {"", 10, 0, 0},     {"18446744073709551617", 10, 1, 20},  // wraps silently
      {"--5", 10, 0, 1},
  };
  for (Case const& c : cases) {
    // No row expects -1, so a call that leaves the count unwritten fails.
    int used = -1;
    EXPECT_EQ(MLocale::StringToInteger(c.text, c.base, &used), c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  EXPECT_EQ(MLocale::StringToInteger("42", 10, nullptr), 42);
}

TEST(MLocaleNumbersTest, StringToFloat) {
  EXPECT_EQ(MLocale::StringToFloat(" 3.5e2xyz"), 350.0);
  EXPECT_EQ(MLocale::StringToFloat("abc"), 0.0);
  EXPECT_EQ(MLocale::StringToFloat(""), 0.0);
  EXPECT_EQ(MLocale::StringToFloat("-0.125"), -0.125);
  // Heap text goes through its ASCII form.
  EXPECT_EQ(MLocale::StringToFloat(Wide(u"  12.5\u00E9")), 12.5);
}

TEST(MLocaleNumbersTest, RoundTrips) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    long long v = static_cast<long long>(random());
    for (int base : {2, 8, 10, 16}) {
      MString s = MLocale::IntegerToString(v, static_cast<char>(base), 0, MChar(' '));
      int used = 0;
      ASSERT_EQ(MLocale::StringToInteger(s, base, &used), v) << Text(s);
      ASSERT_EQ(used, s.GetLength());
    }
    // The shift leaves 53 bits, which a double holds exactly; the exponent then runs from -153 to
    // 46.
    double d = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 100 - 53);
    if (i % 2) d = -d;
    // Seventeen significant digits carry every double.
    ASSERT_EQ(MLocale::StringToFloat(MLocale::FloatToString(d, 17)), d);
  }
}

TEST(MLocaleNumbersTest, PercentsToString) {
  // The size of the ratio, not its sign, picks the number of decimals: -0.25 gets one and -0.001
  // gets two.
  struct Case {
    double ratio;
    char const* expected;
  } cases[] = {
      {0.005, "0.50%"}, {0.5, "50.0%"}, {1.0, "100.0%"}, {0.00123, "0.12%"}, {-0.25, "-25.0%"}, {-0.001, "-0.10%"},
  };
  for (Case const& c : cases) EXPECT_EQ(Text(MLocale::PercentsToString(c.ratio)), c.expected) << c.ratio;
  EXPECT_EQ(Text(MLocale::PercentsToString(std::nan(""))), "nan%");
}

#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MStringScanner.h"
#include "core/MVector2DT.h"
#include "tests/support/MTestText.h"

TEST(MStringScannerTest, ReadsIntegersAtTheirPlaces) {
  int h = -1, m = -1;
  MStringScanner s("{0}:{1}", "12:34");
  s.arg(h).arg(m);
  EXPECT_EQ(s.GetMatched(), 2);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 34);

  // Without the colon the first place takes everything; the second is never reached.
  h = m = -1;
  MStringScanner t("{0}:{1}", "1234x");
  t.arg(h).arg(m);
  EXPECT_EQ(t.GetMatched(), 1);
  EXPECT_EQ(Text(t.Get()->slots[0].piece), "1234x");
  EXPECT_EQ(h, 1234);
  EXPECT_EQ(m, -1);
}

TEST(MStringScannerTest, HexadecimalPlace) {
  long long v = 0;
  MStringScanner("{0x}", "ff").arg(v);
  EXPECT_EQ(v, 255);
  MStringScanner("#{0x;02}{1}", "#7F!").arg(v);
  EXPECT_EQ(v, 0x7F);
}

TEST(MStringScannerTest, NarrowIntegerWithoutDigitsStopsTheConversions) {
  int a = 5, b = 6, c = 7;
  MStringScanner s("{0}-{1}-{2}", "x-2-3");
  EXPECT_EQ(s.GetMatched(), 3);
  s.arg(a).arg(b).arg(c);
  EXPECT_EQ(a, 0);  // stored even though no digit was read
  EXPECT_EQ(b, 6);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(s.GetMatched(), 0);

  // The wide form does not stop.
  long long x = 5, y = 6;
  MStringScanner("{0}-{1}", "x-2").arg(x).arg(y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 2);

  // Narrow targets keep the low bits.
  char small = 0;
  short mid = 0;
  MStringScanner("{0} {1}", "300 70000").arg(small).arg(mid);
  EXPECT_EQ(small, static_cast<char>(300));
  EXPECT_EQ(mid, static_cast<short>(70000));
}

TEST(MStringScannerTest, WhiteSpaceAndLiterals) {
  double a = 0, b = 0;
  // One blank in the pattern matches any run of white space, and pattern blanks collapse.
  MStringScanner s("{0}  x {1}", "1.5 \t x\n 2e1");
  s.arg(a).arg(b);
  EXPECT_EQ(s.GetMatched(), 2);
  EXPECT_DOUBLE_EQ(a, 1.5);
  EXPECT_DOUBLE_EQ(b, 20.0);

  // Literals compare exactly (no case folding); escaped braces match single braces.
  EXPECT_EQ(MStringScanner("a{0}", "A1").GetMatched(), 0);
  long long v = 0;
  MStringScanner e("{{{0}}}", "{42}");
  e.arg(v);
  EXPECT_EQ(e.GetMatched(), 1);
  EXPECT_EQ(v, 42);
  // Two places with nothing between: the first takes everything up to the next "{".
  MStringScanner t("{0}{1}", "ab{cd");
  EXPECT_EQ(Text(t.Get()->slots[0].piece), "ab");
  EXPECT_EQ(Text(t.Get()->slots[1].piece), "{cd");
  // A place before white space ends at the input's first white space.
  MStringScanner u("{0} {1}", "ab cd");
  EXPECT_EQ(Text(u.Get()->slots[0].piece), "ab");
  EXPECT_EQ(Text(u.Get()->slots[1].piece), "cd");
}

TEST(MStringScannerTest, FloatTargetAndRefusedConversions) {
  float f = 9.0f;
  double d = 9.0;
  MStringScanner s("{0}/{1}", "0.25");
  s.arg(f).arg(d);
  EXPECT_FLOAT_EQ(f, 0.25f);
  EXPECT_EQ(d, 9.0);
}

TEST(MStringScannerTest, BadPatterns) {
  EXPECT_THROW(MStringScanner("{0", "12"), MException);
  // Places outside the slots cut their piece but count for nothing; extra conversions do nothing.
  long long a = -1, b = -1;
  MStringScanner s("{40}:{0}", "7:8");
  EXPECT_EQ(s.GetMatched(), 1);
  s.arg(a).arg(b);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, -1);
  // Many repeated places never let a conversion read past the slots.
  std::u16string pattern, input;
  for (int i = 0; i < 40; ++i) {
    pattern += u"{0},";
    input += u"1,";
  }
  MStringScanner many(Wide(pattern), Wide(input));
  EXPECT_EQ(many.GetMatched(), 40);
  many.arg(a);
  EXPECT_EQ(a, 1);
  // Slots 1-31 were never named (empty pieces); conversions past slot 31 are refused.
  for (int i = 1; i < 40; ++i) many.arg(a);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(many.Get()->current, 32);
}

TEST(MVector2DTTest, ParseString) {
  struct Case {
    char const* text;
    double x, y;
  } cases[] = {
      {"1.5,2", 1.5, 2},     {"1.5;2", 1.5, 2},  // through the second pattern
      {"-3,4.25", -3, 4.25}, {"abc", 0, 0},     {"", 0, 0}, {"7", 7, 0},
  };
  for (Case const& c : cases) {
    MVector2DT<double> p = MVector2DT<double>::ParseString(c.text);
    EXPECT_EQ(p.x, c.x) << c.text;
    EXPECT_EQ(p.y, c.y) << c.text;
  }
}

/*
 * Checks MLocale's two text orders, one that tells upper from lower case and one that does not,
 * and its lowering of letters. Both orders take optional start positions and a character limit.
 * The tests run them over whole texts, parts of texts, and each pairing of the two ways a text can
 * be stored.
 */
#include <gtest/gtest.h>

#include "core/MLocale.h"
#include "tests/support/MTestText.h"

namespace {

// The tests rely only on the sign of a comparison, so its magnitude may change freely.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(MLocaleTest, TheTwoOrders) {
  // Accents fold in both orders, case only in the second. That moves "_" (0x5F): it sorts above
  // "A" (0x41) in the first order, but below it in the second, where "A" counts as "a" (0x61).
  struct Case {
    std::u16string a, b;
    int order, orderNoCS;
  } cases[] = {
      {u"Setup", u"setup", -1, 0},
      {u"caf\u00E9", u"cafe", 0, 0},
      {u"CAF\u00C9", u"cafe", -1, 0},
      {u"abc", u"abcd", -1, -1},  // the prefix's terminator meets a character
      {u"abcd", u"abc", 1, 1},
      {u"_", u"a", -1, -1},
      {u"_", u"A", 1, -1},
      {u"", u"", 0, 0},
      {u"", u"a", -1, -1},
      {u"\u00C6", u"AE", 1, 1},  // no decomposition: stays above ASCII
      {u"\u00E0", u"\u00E1", 0, 0},
      {u"Z", u"a", -1, 1},
  };
  for (Case const& c : cases) {
    MString a = Wide(c.a), b = Wide(c.b);
    EXPECT_EQ(Sign(MLocale::CompareStrings(a, b)), c.order) << Text(a) << " / " << Text(b);
    // The limit exceeds the length of every text here, so this call must agree with the short form
    // used below with its arguments swapped.
    EXPECT_EQ(Sign(MLocale::CompareStringsNoCS(a, 0, b, 0, 0x7fffffff)), c.orderNoCS) << Text(a) << " / " << Text(b);
    EXPECT_EQ(Sign(MLocale::CompareStringsNoCS(b, a)), -c.orderNoCS) << Text(a) << " / " << Text(b);
  }
  EXPECT_GT(MLocale::CompareStrings(MString("setup"), MString("Setup")), 0);
  EXPECT_EQ(MLocale::CompareStrings(MString("Setup"), MString("Setup")), 0);
}

TEST(MLocaleTest, EveryPairingOfLiteralAndHeapTextsComparesAlike) {
  char const* texts[] = {"abc", "ABD", "ab", "", "Setup", "\xE9"};
  for (char const* x : texts) {
    for (char const* y : texts) {
      MString lx(x), ly(y);
      // The writable arrays give the heap texts, the plain pointers the literal ones. The longest
      // text, "Setup", needs 6 of the 16 bytes.
      char bx[16], by[16];
      std::strcpy(bx, x);
      std::strcpy(by, y);
      MString hx(bx), hy(by);
      int expected = Sign(MLocale::CompareStringsNoCS(lx, ly));
      EXPECT_EQ(Sign(MLocale::CompareStringsNoCS(hx, ly)), expected) << x << "/" << y;
      EXPECT_EQ(Sign(MLocale::CompareStringsNoCS(lx, hy)), expected) << x << "/" << y;
      EXPECT_EQ(Sign(MLocale::CompareStringsNoCS(hx, hy)), expected) << x << "/" << y;
      EXPECT_EQ(Sign(MLocale::CompareStrings(hx, ly)), Sign(MLocale::CompareStrings(lx, hy))) << x << "/" << y;
    }
  }
  // A literal's high byte is sign-widened, so it is not the accented letter.
  EXPECT_NE(MLocale::CompareStrings(MString("\xE9"), MString("e")), 0);
}

TEST(MLocaleTest, StartsAndCounts) {
  MString path("/Library/Setup"), name("setup");
  // Position 9 is the first character after "/Library/".
  EXPECT_EQ(MLocale::CompareStringsNoCS(path, 9, name, 0, 0x7fffffff), 0);
  EXPECT_NE(MLocale::CompareStrings(path, 9, name, 0, 0x7fffffff), 0);
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString("amp;rest"), 0, MString("AMP"), 0, 3), 0);
  // With a limit of 4 the ";" meets the end of "AMP", so the texts differ; a limit of 3 stops
  // before it.
  EXPECT_NE(MLocale::CompareStringsNoCS(MString("amp;rest"), 0, MString("AMP"), 0, 4), 0);
  EXPECT_EQ(MLocale::CompareStrings(MString("abc"), 0, MString("xyz"), 0, 0), 0);
  EXPECT_EQ(MLocale::CompareStringsNoCS(MString("ab"), 0, MString("abc"), 0, 2), 0);
  // A start past the end reads the empty text.
  EXPECT_EQ(MLocale::CompareStrings(MString("ab"), 5, MString(""), 0, 10), 0);
  EXPECT_LT(MLocale::CompareStrings(MString("ab"), 5, MString("x"), 0, 10), 0);
}

TEST(MLocaleTest, GetLowerCaseLowersOnlyAToZ) {
  MString lowered = MLocale::GetLowerCase(Wide(u"\u00C0BC-xyz"));
  EXPECT_EQ(U16(lowered), u"\u00C0bc-xyz");
  // The source must keep its capitals, since lowering works on a copy.
  MString original("ABC");
  MString copy = MLocale::GetLowerCase(original);
  EXPECT_EQ(Text(original), "ABC");
  EXPECT_EQ(Text(copy), "abc");
}

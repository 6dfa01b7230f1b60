/*
 * Checks the formatter that fills numbered places in a pattern with arguments given one at a time.
 * Format parses the pattern and rejects an unfinished place at once; each later arg call fills the
 * places of the next index, and the result converts to a string. The tests cover the notation
 * inside a place, indexes without a slot, sharing between copies and the translation of the error
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "tests/support/MTestText.h"

namespace {

using Arg = std::variant<long long, unsigned long long, double, char const*>;

// Visiting the variant calls arg with the type actually stored, so each row reaches the overload
// meant for it. The formatter becomes a string on return.
MString FormatWith(char const* pattern, std::vector<Arg> const& args) {
  MStringFormatter f = MString::Format(pattern);
  for (Arg const& a : args) std::visit([&](auto v) { f.arg(v); }, a);
  return f;
}

}  // namespace

TEST(MStringFormatterTest, Patterns) {
  // A place holds an index, then optional marks, fill, width and precision. In "{0x;02}" the x
  // asks for hexadecimal and 02 for zeros up to two digits, so 10 becomes "0A". A "+" shows the
  // sign of positive values but not of zero. Doubled braces stand for one brace.
  struct Case {
    char const* pattern;
    std::vector<Arg> args;
    char const* expected;
  } cases[] = {
      {"{0}:{1;02}:{2;02}", {5LL, 3LL, 7LL}, "5:03:07"},
      {"{0:04}-{1:02}-{2:02}", {2013LL, 7LL, 1LL}, "2013-07-01"},
      {"{0x;02}{1x;02}{2x;02}{3x;02}", {255LL, 0LL, 10LL, 171LL}, "FF000AAB"},
      {"{0x;08}", {0xBEEFLL}, "0000BEEF"},
      {"{0x 6}", {-0x1fLL}, "-    1F"},
      {"{0;.2} dB", {3.14159}, "3.14 dB"},
      {"{0;+.02}", {1.5}, "+1.50"},
      {"{0;+.02}", {0.0}, "0.00"},
      {"{0;+.02}", {-1.5}, "-1.50"},
      {"{0;+.02}", {1e-21}, "0.00"},  // at most 1e-20 above zero counts as zero
      {"{0}{1} ({2+} cents)", {"A", "4", 12LL}, "A4 (+12 cents)"},
      {"{0}{1} ({2+} cents)", {"A", "4", 0LL}, "A4 (0 cents)"},
      {"{0}{1} ({2+} cents)", {"A", "4", -7LL}, "A4 (-7 cents)"},
      {"{0+}", {3ULL}, "+3"},
      {"{0+}", {0ULL}, "0"},
      {"{0x}", {~0ULL}, "FFFFFFFFFFFFFFFF"},
      {"{0 5}", {-42LL}, "-   42"},  // the sign stands before the fill, outside the width
      {"{0 5}", {42LL}, "   42"},
      {"{0:03}", {123456LL}, "123456"},  // the width never cuts
      {"{0}", {2.5}, "2.5000"},          // reals default to four decimals
      {"{0.12}", {0.1}, "0.1"},          // from precision 10 on: general notation
      {"{0.12}", {1e20}, "1e+20"},
      {"[{1}] [{0}]", {"a", "b"}, "[b] [a]"},
      {"{1}{0}", {"first", "second"}, "secondfirst"},
      {"<{0}{1}{2}>", {"a", "b", "c"}, "<abc>"},
      {"{2}{0}{1}", {"a", "b", "c"}, "cab"},
      {"{{x}} {0}}}", {"v"}, "{x} v}"},
      {"}{{0}", {"v"}, "{v"},
      {"no places", {}, "no places"},
      {"{0}", {}, ""},
      {"tail}", {}, "tail}"},  // a "}" that ends the pattern stands for itself
  };
  for (Case const& c : cases) {
    EXPECT_EQ(Text(FormatWith(c.pattern, c.args)), c.expected) << c.pattern;
  }
}

TEST(MStringFormatterTest, UnterminatedPlaceThrows) {
  // In the last pattern the first two braces make a literal one and the third opens a place that
  // never closes.
  for (char const* pattern : {"{0", "ab{", "{0;.2", "{0 1", "{{{1"}) {
    try {
      // No argument is given, so the exception must come from parsing the pattern.
      MString::Format(pattern);
      ADD_FAILURE() << pattern;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Formatting string ends in an argument specification.");
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.context.IsEmpty());
    }
  }
}

TEST(MStringFormatterTest, PlacesOutsideTheSlotsAndExtraArgumentsAreIgnored) {
  // Indexes above 31 or below 0 have no slot: their place vanishes and no argument reaches it.
  EXPECT_EQ(Text(FormatWith("a{32}b{0}c", {"X", "Y"})), "abXc");
  EXPECT_EQ(Text(FormatWith("a{999}b", {"X"})), "ab");
  EXPECT_EQ(Text(FormatWith("a{-1}b{0}", {"X"})), "abX");
  // More arguments than places.
  EXPECT_EQ(Text(FormatWith("{0}-{1}", {1LL, 2LL, 3LL, 4.5, "x"})), "1-2");
  // A gap in the indexes swallows its argument.
  EXPECT_EQ(Text(FormatWith("{0}-{2}", {1LL, 2LL, 3LL})), "1-3");
  // The highest slot works.
  EXPECT_EQ(Text(FormatWith("{31}", std::vector<Arg>(32, Arg(7LL)))), "7");
}

TEST(MStringFormatterTest, CopiesShareUntilOneReceivesAnArgument) {
  MStringFormatter a = MString::Format("{0}/{1}");
  MStringFormatter b = a;
  EXPECT_EQ(a.GetReferenceCount(), 2);
  // This first argument separates the two copies: b moves on to its second place while a still has
  // both open. That is why a ends as "y/z" and b as "x/w".
  b.arg("x");
  a.arg("y").arg("z");
  b.arg("w");
  EXPECT_EQ(Text(a), "y/z");
  EXPECT_EQ(Text(b), "x/w");
}

TEST(MStringFormatterTest, PatternPassesTheInstalledTranslatorBeforeFormatting) {
  MTranslator table;
  table.Add("Formatting string ends in an argument specification.", "", "Unterminated place.");
  // The translator is a global pointer to a local table, so it must be reset before the table goes
  // out of scope, or later lookups would use a dead object.
  MTranslator::Translator = &table;
  try {
    MString::Format("{0");
    ADD_FAILURE();
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Unterminated place.");
  }
  MTranslator::Translator = nullptr;
}

TEST(MStringFormatterTest, NarrowIntegersAndFloats) {
  int i = -3;
  // Above the largest int, 2147483647, so the value would print as negative if it were passed on
  // as signed.
  unsigned u = 4000000000u;
  short s = 7;
  long l = 1234567890123L;
  float f = 0.5f;
  EXPECT_EQ(Text(MString::Format("{0} {1} {2;03} {3} {4.1}").arg(i).arg(u).arg(s).arg(l).arg(f)),
            "-3 4000000000 007 1234567890123 0.5");
}

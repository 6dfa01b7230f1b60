/*
 * Checks keyword parsing, where a text is hashed over a short lowered prefix, compared along a
 * chain and turned into the keyword's index in its table. AllTables pairs each listed
 * enumeration's names with its parser and with a function that inspects a fresh resolver, so the
 * broad tests loop over one list and a new enumeration is covered by adding a row there. The other
 * tests pin hash values, defaults, error messages and the first lookup, which may come after the
 * names are filled in or from several threads at once.
 */
#include "core/MKeywordResolver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MDrawingEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MException.h"
#include "core/MLocaleNames.h"
#include "core/MStdIcon.h"
#include "core/MThreadPriority.h"
#include "tests/support/MTestText.h"

namespace {

// A table one keyword short of its enumeration leaves a null entry, which the completeness check
// behind MParseKeyword refuses at compile time.
constexpr char const* const kOneShort[3] = {"first", "second"};
static_assert(!MKeywordTableIsComplete(kOneShort));
// An empty keyword counts as missing too, just like a null entry.
constexpr char const* const kEmptyKeyword[2] = {"first", ""};
static_assert(!MKeywordTableIsComplete(kEmptyKeyword));

// One keyword table with its enumeration's parser, and what a fresh resolver over the table
// reports about itself.
struct Table {
  char const* name;
  char const* const* names;
  int count;
  std::function<int(MString const&)> parse;
  // Returns the table size and fills its three arguments: the prefix length, whether every hash
  // slot is used, and a function that tells how many comparisons a lookup of a text takes.
  std::function<int(int&, bool&, std::function<int(MString const&)>&)> inspect;
};

// N is deduced from the array, so the stored count cannot drift from the table's real length.
template <int N>
Table MakeTable(char const* name, char const* const (&names)[N], std::function<int(MString const&)> parse) {
  Table t{name, names, N, std::move(parse), {}};
  // The capture refers to the caller's array and not to a copy, so that array must outlive the
  // Table. The static Names tables do.
  t.inspect = [&names](int& prefix, bool& allSlotsUsed, std::function<int(MString const&)>& comparisons) {
    // The resolver is held by a shared pointer because the comparisons function handed back below
    // goes on using it after this lambda has returned. A local object would be gone by then.
    auto resolver = std::make_shared<MKeywordResolver<N>>(names);
    prefix = resolver->GetPrefixLength();
    allSlotsUsed = resolver->AreAllSlotsUsed();
    comparisons = [resolver](MString const& text) { return resolver->GetComparisonCount(text); };
    return N;
  };
  return t;
}

// Converts a parser's result to int, so that parsers with different return types fit the one
// function type a Table stores.
template <class E>
std::function<int(MString const&)> Parser(E (*parse)(MString const&)) {
  return [parse](MString const& text) { return static_cast<int>(parse(text)); };
}

std::vector<Table> AllTables() {
  return {
      MakeTable("MThreadPriority", MThreadPriority::Names, Parser(&MThreadPriority::ParseString)),
      MakeTable("MEditorMode", MEditorMode::Names, Parser(&MEditorMode::ParseString)),
      MakeTable("MHorizontalObjectLayout", MHorizontalObjectLayout::Names,
                Parser(&MHorizontalObjectLayout::ParseString)),
      MakeTable("MVerticalObjectLayout", MVerticalObjectLayout::Names, Parser(&MVerticalObjectLayout::ParseString)),
      MakeTable("MHarmonicDetectionMode", MHarmonicDetectionMode::Names, Parser(&MHarmonicDetectionMode::ParseString)),
      MakeTable("MCheckBoxState", MCheckBoxState::Names, Parser(&MCheckBoxState::ParseString)),
      MakeTable("MEnvelopeItemType", MEnvelopeItemType::Names, Parser(&MEnvelopeItemType::ParseString)),
      MakeTable("MEnvelopeSmoothingType", MEnvelopeSmoothingType::Names, Parser(&MEnvelopeSmoothingType::ParseString)),
      MakeTable("MSignalGeneratorMode", MSignalGeneratorMode::Names, Parser(&MSignalGeneratorMode::ParseString)),
      MakeTable("MBitmapFill", MBitmapFill::Names, Parser(&MBitmapFill::ParseString)),
      MakeTable("MColorOp", MColorOp::Names, Parser(&MColorOp::ParseString)),
      MakeTable("MControlType", MControlType::Names, Parser(&MControlType::ParseString)),
      MakeTable("MCaptionType", MCaptionType::Names, Parser(&MCaptionType::ParseString)),
      MakeTable("MAlignment", MAlignment::Names, Parser(&MAlignment::ParseString)),
      MakeTable("MModalValue", MModalValue::Names, Parser(&MModalValue::ParseString)),
      MakeTable("MStyleMetrics", MStyleMetrics::Names, Parser(&MStyleMetrics::ParseString)),
      MakeTable("MStdCursor", MStdCursor::Names, Parser(&MStdCursor::ParseString)),
      MakeTable("MStdFont", MStdFont::Names, Parser(&MStdFont::ParseString)),
      MakeTable("MStdBitmap", MStdBitmap::Names, Parser(&MStdBitmap::ParseString)),
      MakeTable("MStdColor", MStdColor::Names, Parser(&MStdColor::ParseString)),
      MakeTable("MGradientType", MGradientType::Names, Parser(&MGradientType::ParseString)),
      MakeTable("MCornerType", MCornerType::Names, Parser(&MCornerType::ParseString)),
      MakeTable("MControlInversionAlgorithm", MControlInversionAlgorithm::Names,
                Parser(&MControlInversionAlgorithm::ParseString)),
      MakeTable("MCornerLayoutTarget", MCornerLayoutTarget::Names, Parser(&MCornerLayoutTarget::ParseString)),
      MakeTable("MStdIcon", MStdIcon::Names, Parser(&MStdIcon::ParseString)),
      MakeTable("MLocale::Language", MLocale::Language::Names, Parser(&MLocale::Language::ParseString)),
      MakeTable("MLocale::Country", MLocale::Country::Names, Parser(&MLocale::Country::ParseString)),
  };
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, and a plain char may be negative.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Even positions become lower case and odd ones upper case, so "bold" turns into "bOlD". This
// gives a spelling that neither Upper nor Lower produces.
std::string Alternating(std::string s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    s[i] = static_cast<char>(i % 2 ? std::toupper(c) : std::tolower(c));
  }
  return s;
}

// A heap copy, so lookups also see texts that are not literals.
MString Heap(std::string const& s) { return MString(s); }

// Runs f and returns the message of the MException it throws, after checking that the exception
// has no context and code 0. If f returns normally, the placeholder text comes back and makes the
// caller's comparison fail. Other exception types pass through to the test framework.
std::string ThrownMessage(std::function<void()> f) {
  try {
    f();
  } catch (MException const& e) {
    EXPECT_TRUE(e.context.IsEmpty());
    EXPECT_EQ(e.code, 0);
    return Text(e.message);
  }
  return "(nothing thrown)";
}

}  // namespace

TEST(KeywordResolver, EveryKeywordOfEveryTableIsFoundAtItsIndexInAnyCase) {
  for (Table const& table : AllTables()) {
    for (int i = 0; i < table.count; ++i) {
      std::string const keyword = table.names[i];
      // Each keyword is tried in four spellings, and each must give the same index i, which is
      // also the enumeration's value.
      for (std::string const& text : {keyword, Upper(keyword), Lower(keyword), Alternating(keyword)}) {
        EXPECT_EQ(table.parse(Heap(text)), i) << table.name << " " << text;
      }
      // The same keyword once more, this time built straight from the table's own characters and
      // not from a std::string.
      EXPECT_EQ(table.parse(MString(table.names[i])), i) << table.name << " literal " << keyword;
    }
  }
}

TEST(KeywordResolver, TablesFillEverySlotAndFindEachKeywordWithinFourComparisons) {
  for (Table const& table : AllTables()) {
    int prefix = 0;
    bool allSlotsUsed = false;
    std::function<int(MString const&)> comparisons;
    table.inspect(prefix, allSlotsUsed, comparisons);
    EXPECT_TRUE(allSlotsUsed) << table.name;
    EXPECT_GE(prefix, 1) << table.name;
    for (int i = 0; i < table.count; ++i) {
      // A count of 0 would mean that the keyword's chain was never reached, so 1 is the least a
      // successful lookup can take. The upper limit of 4 keeps chains short when keywords are
      // added.
      int const n = comparisons(MString(table.names[i]));
      EXPECT_GE(n, 1);
      EXPECT_LE(n, 4) << table.name << " " << table.names[i];
    }
  }
}

// Pins how many leading characters the resolver hashes for seven tables. The value follows from
// the keywords, so editing a table may change its prefix and call for a new number here.
TEST(KeywordResolver, ChosenPrefixLengths) {
  struct Expected {
    char const* name;
    int prefix;
  };
  Expected const expected[] = {{"MControlType", 1},     {"MStdFont", 6},       {"MColorOp", 8},
                               {"MStdIcon", 8},         {"MGradientType", 13}, {"MLocale::Language", 9},
                               {"MLocale::Country", 10}};
  auto tables = AllTables();
  // Counts matched rows, because a name in the expected list that fits no table would otherwise
  // skip its check and let the test pass.
  int checked = 0;
  for (Expected const& e : expected) {
    for (Table const& table : tables) {
      if (std::string(table.name) != e.name) continue;
      ++checked;
      int prefix = 0;
      bool used = false;
      std::function<int(MString const&)> comparisons;
      table.inspect(prefix, used, comparisons);
      EXPECT_EQ(prefix, e.prefix) << e.name;
    }
  }
  EXPECT_EQ(checked, 7);
}

TEST(KeywordResolver, HashReadsThePrefixLoweredWithSignedLowBytes) {
  MKeywordResolver<8> font(MStdFont::Names);
  ASSERT_EQ(font.GetPrefixLength(), 6);
  // With no characters to read, the hash is just its starting value 1.
  EXPECT_EQ(font.GetHash(""), 1);
  // 1 ^ (5 * 'a') ^ (6 * 'b')
  EXPECT_EQ(font.GetHash("ab"), 936);
  // Step by step, 5 * 97 is 485 and 6 * 98 is 588; 1 ^ 485 is 484, and 484 ^ 588 is 936. The
  // factor grows with the position, so swapped letters generally hash differently.
  EXPECT_EQ(font.GetHash("AB"), 936);
  // U+00E9 counts as its low byte 0xE9 read as -23.
  EXPECT_EQ(font.GetHash(Wide(u"\u00E9")), 1 ^ (5 * -23));
  // Only six characters are read.
  EXPECT_EQ(font.GetHash("large1"), font.GetHash("large1 and more"));
}

// The listed parsers answer an unknown text with the same value as an empty one. That value is
// usually 0, but MHarmonicDetectionMode gives 2, so each row states its own. The last row has two
// spaces between its words, which shows that inner blanks are not collapsed.
TEST(KeywordResolver, UnknownAndEmptyTextsGiveTheDefault) {
  struct Case {
    char const* table;
    std::function<int(MString const&)> parse;
    int emptyGives;
    char const* unknown;
  };
  Case const cases[] = {
      {"MStdFont", Parser(&MStdFont::ParseString), 0, "heavy"},
      {"MThreadPriority", Parser(&MThreadPriority::ParseString), 0, "Realtime"},
      {"MControlType", Parser(&MControlType::ParseString), 0, "frame"},
      {"MStdIcon", Parser(&MStdIcon::ParseString), 0, "rocket"},
      {"MHarmonicDetectionMode", Parser(&MHarmonicDetectionMode::ParseString), 2, "fast"},
      {"MLocale::Language", Parser(&MLocale::Language::ParseString), 0, "Klingon"},
      {"MLocale::Country", Parser(&MLocale::Country::ParseString), 0, "Atlantis"},
      {"MGradientType", Parser(&MGradientType::ParseString), 0, "Vertical  inverted"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(c.parse(""), c.emptyGives) << c.table;
    EXPECT_EQ(c.parse(c.unknown), c.emptyGives) << c.table << " " << c.unknown;
  }
  // These three stand apart from the table because they accept an empty text but throw on an
  // unknown one.
  EXPECT_EQ(MColorOp::ParseString(""), MColorOp::AlphaBlend);
  EXPECT_EQ(MBitmapFill::ParseString(""), MBitmapFill::Stretch);
  EXPECT_EQ(MAlignment::ParseString(""), MAlignment::Center);
}

TEST(KeywordResolver, SpecimenLookups) {
  EXPECT_EQ(MLocale::Language::ParseString("english"), 31);
  EXPECT_EQ(MLocale::Language::ParseString("english"), MLocale::Language::English);
  EXPECT_EQ(MStdFont::ParseString("bOLd"), MStdFont::Bold);
  EXPECT_EQ(MColorOp::ParseString("modulate"), MColorOp::Modulate);
  EXPECT_EQ(MThreadPriority::ParseString("nORMAL"), MThreadPriority::Normal);
  EXPECT_EQ(MControlType::ParseString("Window"), MControlType::Window);
  // Each combination is one keyword of its own, whose index equals the two flags combined with a
  // bitwise or. The text is not split at the comma.
  EXPECT_EQ(MAlignment::ParseString("left,top"), MAlignment::Left | MAlignment::Top);
  EXPECT_EQ(MAlignment::ParseString("RIGHT,BOTTOM"), MAlignment::Right | MAlignment::Bottom);
  EXPECT_EQ(MAlignment::ParseString("xxx"), 7);
  EXPECT_EQ(MStdIcon::ParseString("close"), 31);
  EXPECT_EQ(MStdIcon::ParseString("ok"), 49);
  EXPECT_EQ(MStdIcon::ParseString("cancel"), 50);
}

// An unknown text is quoted in the message of MColorOp, MBitmapFill and MAlignment.
// MCornerLayoutTarget uses a fixed message instead and, unlike those three, also throws on an
// empty text.
TEST(KeywordResolver, ThreeEnumerationsRejectUnknownKeywords) {
  EXPECT_EQ(ThrownMessage([] { MColorOp::ParseString("Blend"); }), "Invalid MColorOp identifier to parse (Blend).");
  EXPECT_EQ(ThrownMessage([] { MColorOp::ParseString("Alpha"); }), "Invalid MColorOp identifier to parse (Alpha).");
  EXPECT_EQ(ThrownMessage([] { MBitmapFill::ParseString("Tile"); }), "Invalid MBitmapFill identifier to parse (Tile).");
  // The whole text has to match a keyword, so an added blank or the reverse order of the two parts
  // is refused.
  EXPECT_EQ(ThrownMessage([] { MAlignment::ParseString("left, top"); }),
            "Invalid MAlignment identifier to parse (left, top).");
  EXPECT_EQ(ThrownMessage([] { MAlignment::ParseString("top,left"); }),
            "Invalid MAlignment identifier to parse (top,left).");
  // The text goes in as it is, even when it looks like a place holder.
  EXPECT_EQ(ThrownMessage([] { MColorOp::ParseString("{0}"); }), "Invalid MColorOp identifier to parse ({0}).");
  EXPECT_EQ(ThrownMessage([] { MCornerLayoutTarget::ParseString(""); }), "Invalid target for corner layout.");
  EXPECT_EQ(ThrownMessage([] { MCornerLayoutTarget::ParseString("middle"); }), "Invalid target for corner layout.");
  EXPECT_EQ(MCornerLayoutTarget::ParseString("Bottom"), MCornerLayoutTarget::Bottom);
}

// The accent is on the second letter, past the prefix of 1 that ChosenPrefixLengths pins for
// MControlType. If that prefix grew, the accented letter would enter the hash and this lookup
// could miss.
TEST(KeywordResolver, DiacriticsMatchOnlyInsideTheHashedPrefix) {
  // MControlType hashes one character: an accent further on still reaches the keyword's chain,
  // and the comparison ignores it.
  EXPECT_EQ(MControlType::ParseString(Wide(u"w\u00EDndow")), MControlType::Window);
}

TEST(KeywordResolver, NamesMayBeFilledInBeforeTheFirstLookup) {
  // The resolver is built over an array of null pointers, so its constructor must not read the
  // names. It works on the caller's array and builds its index at the first Get, which is why the
  // names have to be in place by then.
  char const* names[3] = {};
  MKeywordResolver<3> resolver(names);
  names[0] = "sine";
  names[1] = "square";
  names[2] = "noise";
  EXPECT_EQ(resolver.Get("NOISE"), 2);
  EXPECT_EQ(resolver.Get("Square"), 1);
  EXPECT_EQ(resolver.Get("saw"), -1);
}

TEST(KeywordResolverThreads, FirstLookupsOnManyThreadsAtOnce) {
  // A resolver has only one first lookup, so each round makes a new one to give the threads
  // another chance to collide.
  for (int round = 0; round < 20; ++round) {
    MKeywordResolver<145> resolver(MStdIcon::Names);
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // The thread number t is captured by value because the loop goes on changing it. The rest is
      // captured by reference, which holds because the threads are joined before those variables
      // go out of scope.
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        // Steps of four give each thread its own share of the indexes: thread 1 looks up 1, 5, 9
        // and so on, and together the four cover 0 to 144.
        for (int i = t; i < 145; i += 4) {
          if (resolver.Get(MStdIcon::Names[i]) != i) ++wrong;
        }
      });
    }
    // Set only once all the threads have been started, so that their first lookups fall close
    // together.
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
  }
}

/*
 * Exercises translation at two levels: a table object filled with Add and queried with Translate,
 * and the static Translator pointer that TranslateMessage consults for message sites. Lookups that
 * find no entry must hand back the text they were given. The pointer is shared by the whole test
 * program: one test requires it to be null, and the test that installs a table sets it back to
 * null before that table is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/MTranslator.h"
#include "tests/support/MTestText.h"

TEST(MTranslatorTest, NoTranslatorLeavesMessagesAsWritten) {
  ASSERT_EQ(MTranslator::Translator, nullptr);
  MString pattern("File \"{0}\" not found.");
  EXPECT_EQ(Text(MTranslator::TranslateMessage(pattern)), "File \"{0}\" not found.");
}

TEST(MTranslatorTest, LookupIgnoresCaseAndDiacritics) {
  MTranslator t;
  t.Add(Wide(u"Caf\u00E9 ouvert"), "", "Cafe open");
  t.Add("Save", "menu", "Sichern");
  t.Add("Save", "button", "Speichern");
  t.Add("Empty", "", "");
  // The context is part of the key, so the two "Save" entries count separately. An empty
  // translation is an entry too, and looking it up gives "" and not the original text.
  EXPECT_EQ(t.GetCount(), 4);

  struct Case {
    MString text, context;
    char const* expected;
  } cases[] = {
      {"CAFE OUVERT", "", "Cafe open"},
      {Wide(u"caf\u00C9 Ouvert"), "", "Cafe open"},
      {"save", "MENU", "Sichern"},
      {"Save", Wide(u"butt\u00F3n"), "Speichern"},
      {"Save", "toolbar", "Save"},  // unknown context: the text itself
      {"Save", "", "Save"},
      {"Load", "menu", "Load"},
      {"empty", "", ""},
  };
  for (Case const& c : cases) EXPECT_EQ(Text(t.Translate(c.text, c.context)), c.expected) << Text(c.text);
}

TEST(MTranslatorTest, ManyPairsKeepTheirBucketsSorted) {
  MTranslator t;
  // Texts of 16-19 characters hash by their first character only, so these share few buckets.
  for (int i = 0; i < 300; ++i) {
    MString text = MString::Printf("Message number %03d", i);
    t.Add(text, "", MString::Printf("Nachricht %d", i));
  }
  // Adding a text again under the same context replaces its translation, so the count stays at 300
  // and entry 7 reads "replaced" below.
  t.Add("Message number 007", "", "replaced");
  EXPECT_EQ(t.GetCount(), 300);
  for (int i = 0; i < 300; ++i) {
    MString expected = i == 7 ? MString("replaced") : MString::Printf("Nachricht %d", i);
    ASSERT_EQ(Text(t.Translate(MString::Printf("MESSAGE NUMBER %03d", i), "")), Text(expected)) << i;
  }
}

TEST(MTranslatorTest, InstalledTranslatorServesMessageSites) {
  MTranslator t;
  t.Add("Index out of range.", "", "Index ausserhalb.");
  // The static pointer refers to a local object, so it has to be cleared before this test returns.
  MTranslator::Translator = &t;
  EXPECT_EQ(Text(MTranslator::TranslateMessage("Index out of range.")), "Index ausserhalb.");
  EXPECT_EQ(Text(MTranslator::TranslateMessage("Other.")), "Other.");
  MTranslator::Translator = nullptr;
}

// Any thread may translate, the same text too: what it gets shares no block with the table, whose
// counts are plain. The sanitizer's build runs this on threads at once.
TEST(MTranslatorTest, ThreadsTranslateOneTextAtOnce) {
  MTranslator t;
  MString translation = MString::Printf("Index %s.", "ausserhalb");
  t.Add("Index out of range.", "", translation);
  // Drops this test's own hold on the string, leaving the table to supply the text the threads
  // read.
  translation.Clear();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        MString const got = t.Translate("Index out of range.", "");
        // A reference count of 1 shows that the result has its own block. Failures are counted in
        // an atomic and checked after the join.
        if (got.GetReferenceCount() != 1 || Text(got) != "Index ausserhalb.") ++wrong;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(Text(t.Translate("Index out of range.", "")), "Index ausserhalb.");
}

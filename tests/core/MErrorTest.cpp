/*
 * Checks that the throwing helpers deliver the expected code and text, by letting a helper run a
 * lambda and hand back a copy of what it threw.
 */
#include "core/MError.h"

#include <gtest/gtest.h>

#include "tests/support/MTestText.h"

namespace {

MException Caught(auto&& raise) {
  try {
    raise();
  } catch (MException const& e) {
    return e;
  }
  // ADD_FAILURE records the failure without leaving the function, so a value must still be
  // returned.
  ADD_FAILURE() << "nothing thrown";
  return MException(MString(), MString(), -1);
}

TEST(MErrorTest, ThrowFormatsArgumentsInOrderWithEmptyContext) {
  MException e = Caught([] { MThrow(513, "Bad {1} in {0} ({2}).", MString("a.xml"), "tag", 7); });
  EXPECT_EQ(e.code, 513);
  EXPECT_TRUE(e.context.IsEmpty());
  EXPECT_EQ(Text(e.message), "Bad tag in a.xml (7).");
}

TEST(MErrorTest, PatternIsTranslatedBeforeArgumentsAreFilled) {
  MTranslator t;
  t.Add(MString("Could not find file {0}."), MString(), MString("Datei {0} fehlt."));
  MTranslator* saved = MTranslator::Translator;
  MTranslator::Translator = &t;
  MException e = Caught([] { MThrow(257, "Could not find file {0}.", MString("{1}")); });
  // The translator is a local, so the global pointer must be put back before the test returns.
  MTranslator::Translator = saved;
  EXPECT_EQ(Text(e.message), "Datei {1} fehlt.");  // an argument's braces are not a place
  EXPECT_EQ(e.code, 257);
}

TEST(MErrorTest, ThrowTextKeepsTheTextAsItIs) {
  MException e = Caught([] { MThrowText(MString("{0} stays"), 0); });
  EXPECT_EQ(Text(e.message), "{0} stays");
}

}  // namespace

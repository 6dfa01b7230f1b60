/*
 * Checks that an exception brings its context, message and code to the catch site, and that
 * copying it shares the message text.
 */
#include <gtest/gtest.h>

#include "core/MException.h"
#include "tests/support/MTestText.h"

TEST(MExceptionTest, CarriesContextMessageAndCodeToTheCatchSite) {
  try {
    throw MException("", "Index out of range.", 0);
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.context), "");
    EXPECT_EQ(Text(e.message), "Index out of range.");
    EXPECT_EQ(e.code, 0);
  }
  try {
    throw MException("item", "Invalid seek origin.", 2);
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.context), "item");
    EXPECT_EQ(e.code, 2);
  }
}

TEST(MExceptionTest, CopiesShareTheirTexts) {
  MString message = Wide(u"Could not acquire lock.");
  MException e(MString(), message, 0);
  MException copy = e;
  EXPECT_EQ(copy.message.GetUnicodeText(), message.GetUnicodeText());
  // The three owners are message, e and copy; equal text pointers alone would not show the count.
  EXPECT_EQ(message.GetReferenceCount(), 3);
  try {
    throw copy;
  } catch (MException const& caught) {
    EXPECT_EQ(caught.message.GetUnicodeText(), message.GetUnicodeText());
  }
  // The thrown object is destroyed when the handler ends, so its reference is released again.
  EXPECT_EQ(message.GetReferenceCount(), 3);
}

/*
 * Fills one integer property table to its last slot, each step building on the slots taken before
 * it.
 */
#include "gui/MControlProperties.h"

#include <gtest/gtest.h>

#include "core/MException.h"
#include "tests/support/MTestText.h"

TEST(ControlProperties, KeysTakeSlotsOnceAndAFullTableRefusesANewKey) {
  MControlProperties properties;
  int value = -7;
  EXPECT_FALSE(properties.GetInt(0, value));
  EXPECT_EQ(value, -7) << "left as it was";
  properties.SetInt(0, 'Q');
  properties.SetInt(0, 'W');  // the same key again takes its own slot over
  ASSERT_TRUE(properties.GetInt(0, value));
  EXPECT_EQ(value, 'W');
  // Key 0 already holds a slot, so these keys fill the table exactly; had its second SetInt taken
  // another, the last key here would throw.
  for (int key = 1; key < MControlProperties::SlotCount; ++key) properties.SetInt(key, key * 10);
  for (int key = 1; key < MControlProperties::SlotCount; ++key) {
    ASSERT_TRUE(properties.GetInt(key, value)) << key;
    EXPECT_EQ(value, key * 10) << key;
  }
  properties.SetInt(3, 33);  // a full table still takes a known key
  ASSERT_TRUE(properties.GetInt(3, value));
  EXPECT_EQ(value, 33);
  try {
    properties.SetInt(99, 1);
    FAIL() << "a seventeenth key has no slot";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "No free property slot for the key 99.");
  }
  // The refused key must not be findable after the throw.
  EXPECT_FALSE(properties.GetInt(99, value));
}

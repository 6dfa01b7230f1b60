/*
 * Checks how typed values, keywords and child items are read out of a setup definition's XML
 * items. Each test builds its items in memory and passes them straight to the reading functions,
 * so no definition file is needed. Names are often stored in one letter case and asked for in
 * another, which pins that lookup ignores case.
 */
#include <gtest/gtest.h>

#include "core/MException.h"
#include "installer/MSetupDefinition.h"
#include "io/MXmlItem.h"
#include "tests/support/MTestText.h"

using namespace MSetupDefinition;

namespace {

TEST(SetupDefinition, IntegersAndFlags) {
  struct Row {
    char const* text;
    long long value;
  };
  // Reading stops at the first character that is no digit, so "12 3" gives 12. Text without a
  // leading number gives 0, not the default 99, which is kept for a missing attribute.
  Row const rows[] = {{"1x", 1}, {"yes", 0}, {"", 0}, {"-12", -12}, {"0010", 10}, {"256", 256}, {"12 3", 12}};
  for (Row const& row : rows) {
    MXmlItem item;
    item.SetAttribute(MString("Enabled"), MString(row.text));
    EXPECT_EQ(GetInteger(item, MString("enabled"), 99), row.value) << row.text;
    // A flag is the whole number, not its low byte.
    EXPECT_EQ(GetFlag(item, MString("ENABLED"), true), row.value != 0) << row.text;
  }
  MXmlItem empty;
  EXPECT_EQ(GetInteger(empty, MString("enabled"), 7), 7);
  EXPECT_TRUE(GetFlag(empty, MString("createpath"), true));
  EXPECT_FALSE(GetFlag(empty, MString("enabled"), false));
  // An item that says nothing about the platform applies; only an explicit 0 excludes it here.
  EXPECT_TRUE(IsForThisPlatform(empty));
  empty.SetAttribute(MString("Mac"), MString("0"));
  EXPECT_FALSE(IsForThisPlatform(empty));
}

TEST(SetupDefinition, RequiredAttributes) {
  MXmlItem item;
  // Too large for 32 bits, so a narrower integer on the way would change it.
  item.SetAttribute(MString("FileSize"), MString("5000000000"));
  EXPECT_EQ(GetRequiredInteger(item, MString("filesize")), 5000000000LL);
  try {
    GetRequired(item, MString("currentpath"));
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (currentpath).");
  }
}

TEST(SetupDefinition, PlatformTwinsWin) {
  MXmlItem both;
  both.SetAttribute(MString("destination"), MString("/plain"));
  both.SetAttribute(MString("DestinationMac"), MString("/mac"));
  // The twins hold opposite values, so the result shows which one was read.
  both.SetAttribute(MString("required"), MString("0"));
  both.SetAttribute(MString("requiredmac"), MString("1"));
  EXPECT_EQ(Text(GetPlatformText(both, MString("destination"), MString())), "/mac");
  EXPECT_TRUE(GetPlatformFlag(both, MString("required"), false));
  MXmlItem plain;
  plain.SetAttribute(MString("destination"), MString("/plain"));
  // Stored 0 against a default of true proves the plain name is consulted before the default.
  plain.SetAttribute(MString("setup"), MString("0"));
  EXPECT_EQ(Text(GetPlatformText(plain, MString("destination"), MString())), "/plain");
  EXPECT_FALSE(GetPlatformFlag(plain, MString("setup"), true));
  EXPECT_TRUE(HasPlatformText(plain, MString("destination")));
  EXPECT_FALSE(HasPlatformText(plain, MString("default")));
  EXPECT_EQ(Text(GetPlatformText(plain, MString("default"), MString("~/x"))), "~/x");
}

TEST(SetupDefinition, KeywordsAndSubItems) {
  EXPECT_TRUE(IsKeyword(MString("Create"), "create"));
  EXPECT_FALSE(IsKeyword(MString("created"), "create"));
  MXmlItem root;
  new MXmlItem(root, MString("Files"));
  // The inner "files" is a grandchild of root and must not be listed.
  new MXmlItem(*new MXmlItem(root, MString("dir")), MString("files"));
  new MXmlItem(root, MString("FILES"));
  MPointerList<MXmlItem> list;
  GetSubItems(root, MString("files"), list);
  ASSERT_EQ(list.GetCount(), 2) << "direct children only";
  EXPECT_EQ(Text(list[0]->GetName()), "Files");
  EXPECT_EQ(Text(list[1]->GetName()), "FILES");
}

}  // namespace

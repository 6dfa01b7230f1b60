/*
 * Checks how a base style's settings travel between an XML settings element, the header of the
 * style's resources and the style's own fields. The tests start from a style initialized with a
 * small definition, load or save a configuration, and compare attributes as name-to-value maps.
 * Loading rewrites the header, but a field such as resizeY follows only at the next Initialize,
 * while colorScheme changes during the load itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "StyleTestSupport.h"

namespace {

using namespace styletest;

using Attributes = std::map<std::string, std::string>;

Attributes AttributesOf(MXmlItem const& item) {
  Attributes out;
  auto const& list = item.GetAttributes();
  for (int i = 0; i < list.GetCount(); ++i) out[Text(list[i]->name)] = Text(list[i]->value);
  return out;
}

class BaseStyleSettingsTest : public StyleTest {
protected:
  // A definition with colours, inversion and scales of its own.
  StyleFile Definition() {
    // MainColor1 and ResizeY are left out on purpose of the checks below: a save must still write
    // them, as FFFFFFFF and 1.0.
    StyleFile file;
    file.root.SetAttribute(S("MainColor0"), S("5A6A7FFF"));
    file.root.SetAttribute(S("MainColor2"), S("000000FF"));
    file.root.SetAttribute(S("InvertColors"), S("0"));
    file.root.SetAttribute(S("ResizeX"), S("1.5"));
    return file;
  }
};

TEST_F(BaseStyleSettingsTest, SavedSettingsCarryColoursInversionAndScalesAndTheSchemeOnlyWhenChosen) {
  auto style = Initialized(Definition());
  MXmlItem settings;
  settings.SetName(S("StyleConfiguration"));
  style->SaveConfiguration(settings);
  Attributes const saved = AttributesOf(settings);
  EXPECT_EQ(saved.at("MainColor0"), "5A6A7FFF");
  EXPECT_EQ(saved.at("MainColor1"), "FFFFFFFF");
  EXPECT_EQ(saved.at("MainColor2"), "000000FF");
  EXPECT_EQ(saved.at("InvertColors"), "0");
  // Scales are compared as parsed numbers, so "1.5" and "1.500000" count as equal.
  EXPECT_EQ(MLocale::StringToFloat(Utf8(saved.at("ResizeX"))), 1.5);
  EXPECT_EQ(MLocale::StringToFloat(Utf8(saved.at("ResizeY"))), 1.0);
  EXPECT_EQ(saved.count("ColorScheme"), 0u);
  EXPECT_EQ(saved.count("SetDefaultColors"), 0u);
  EXPECT_EQ(saved.count("Style"), 0u);

  // Read back, the absent scheme is 0; a chosen one is written.
  settings.SetAttribute(S("ColorScheme"), S("4"));
  style->LoadConfiguration(settings);
  style->SaveConfiguration(settings);
  EXPECT_EQ(AttributesOf(settings).at("ColorScheme"), "4");
  MXmlItem none;
  style->LoadConfiguration(none);
  EXPECT_EQ(style->colorScheme, 0);
}

TEST_F(BaseStyleSettingsTest, UserSettingsAreWrittenIntoTheDefinition) {
  auto style = Initialized(Definition());
  MXmlItem settings;
  settings.SetAttribute(S("ResizeY"), S("2"));
  settings.SetAttribute(S("InvertColors"), S("1"));
  settings.SetAttribute(S("MainColor1"), S("123456"));
  style->LoadConfiguration(settings);
  Attributes const root = AttributesOf(style->GetResources().header);
  // The settings name no ResizeX, and the definition's 1.5 becomes 1.0: an absent scale means 1.
  // An absent colour works differently, since MainColor0 keeps the definition's value.
  EXPECT_EQ(MLocale::StringToFloat(Utf8(root.at("ResizeX"))), 1.0);
  EXPECT_EQ(MLocale::StringToFloat(Utf8(root.at("ResizeY"))), 2.0);
  EXPECT_EQ(root.at("InvertColors"), "1");
  EXPECT_EQ(root.at("MainColor0"), "5A6A7FFF");
  EXPECT_EQ(root.at("MainColor1"), "123456");
  // Nothing changes before Initialize.
  EXPECT_EQ(style->resizeY, 1.0);
  style->Initialize(windows_);
  EXPECT_EQ(style->resizeY, 2.0);
  // The six digits 123456 carry no alpha, and the colour comes out opaque with alpha 255.
  EXPECT_EQ(style->originalMainColors[1], MColor(0x12, 0x34, 0x56, 255));
}

TEST_F(BaseStyleSettingsTest, TheSchemesDefaultColoursChangeOnlyTheScalesAndTheSchemeNumber) {
  auto style = Initialized(Definition());
  Attributes before = AttributesOf(style->GetResources().header);
  MXmlItem settings;
  settings.SetAttribute(S("SetDefaultColors"), S("1"));
  settings.SetAttribute(S("ResizeX"), S("1.2"));
  settings.SetAttribute(S("InvertColors"), S("1"));
  settings.SetAttribute(S("MainColor0"), S("FF0000FF"));
  // Starting from 7 makes the reset to 0 visible, as the settings hold no ColorScheme.
  style->colorScheme = 7;
  style->LoadConfiguration(settings);
  Attributes after = AttributesOf(style->GetResources().header);
  EXPECT_EQ(MLocale::StringToFloat(Utf8(after.at("ResizeX"))), 1.2);
  EXPECT_EQ(MLocale::StringToFloat(Utf8(after.at("ResizeY"))), 1.0);
  EXPECT_EQ(style->colorScheme, 0);
  // Scales are taken out before the maps are compared. ResizeY is erased only from the later map,
  // because the load adds it to a definition that had none.
  before.erase("ResizeX");
  after.erase("ResizeX");
  after.erase("ResizeY");
  EXPECT_EQ(after, before);
}

}  // namespace

// The configuration page: the offered configurations as a radio choice, what Next records in
// the wizard, and when the page skips itself.
#include <gtest/gtest.h>

#include "ChoicePagesTestSupport.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLParagraph.h"

using namespace choicetest;

namespace {

class ConfigurationPageTest : public ChoiceFixture {
protected:
  static MCheckBox& Box(MConfigurationSetupPage& page, char const* id) {
    auto* box = dynamic_cast<MCheckBox*>(FindControl(page, id));
    EXPECT_NE(box, nullptr) << id;
    return *box;
  }
};

}  // namespace

TEST_F(ConfigurationPageTest, TheFirstIsChosenAndAChoiceStays) {
  auto w = Open("<configuration name=\"Full\" id=\"full\">All</configuration>"
                "<configuration name=\"Lite\" id=\"lite\" setup=\"0\" x64=\"1\">Less</configuration>",
                {"configuration", "next"});
  MConfigurationSetupPage& page = Configuration(*w);
  ASSERT_EQ(Current(*w), "configuration");
  MCheckBox& full = Box(page, "full");
  MCheckBox& lite = Box(page, "lite");
  EXPECT_EQ(full.GetCheck(), 1);
  EXPECT_EQ(lite.GetCheck(), 0);
  EXPECT_EQ(page.group.GetSelected(), &full);
  EXPECT_TRUE(w->nextButton->IsEnabled());
  EXPECT_NE(full.GetContent().Data().document, nullptr);
  EXPECT_EQ(full.GetContent().Data().placement, MAlignment::Left);
  EXPECT_FALSE(full.Flags.UpperCaseText);
  EXPECT_EQ(full.MinimalClientSize, MVector2DT<int>(400, 0));

  Toggle(lite);
  EXPECT_EQ(full.GetCheck(), 0);
  Toggle(lite);  // clicking the chosen box keeps it
  EXPECT_EQ(lite.GetCheck(), 1);
  page.ProcessNextClick();
  ASSERT_EQ(Current(*w), "next");
  EXPECT_EQ(Text(w->configurationId), "lite");
  EXPECT_EQ(w->showComponents, 0);
  EXPECT_EQ(w->x64, 1);
  EXPECT_EQ(w->macroNames.GetCount(), 64);
  w->currentPage->ProcessPrevClick();
  ASSERT_EQ(Current(*w), "configuration");
  EXPECT_EQ(lite.GetCheck(), 1);
  EXPECT_EQ(full.GetCheck(), 0);
  // The first again: its values replace the second's.
  Toggle(full);
  page.ProcessNextClick();
  EXPECT_EQ(Text(w->configurationId), "full");
  EXPECT_EQ(w->showComponents, 1);
  EXPECT_EQ(w->x64, 0);
  EXPECT_EQ(w->macroNames.GetCount(), 43);
}

TEST_F(ConfigurationPageTest, WhatNextRecords) {
  struct Case {
    char const* name;
    std::string configurations;
    std::vector<std::string> chosen;  // boxes clicked before Next
    char const* id;
    int showComponents;
    int x64;
  } const cases[] = {
      {"setup and setupmac", "<configuration name=\"A\" id=\"a\" setup=\"1\" setupmac=\"0\"/><configuration name=\"B\" id=\"b\"/>",
       {}, "a", 0, 0},
      {"setupmac modulo 256", "<configuration name=\"A\" id=\"a\" setupmac=\"256\"/><configuration name=\"B\" id=\"b\"/>",
       {}, "a", 0, 0},
      {"setupmac signed", "<configuration name=\"A\" id=\"a\" setupmac=\"255\"/><configuration name=\"B\" id=\"b\"/>",
       {}, "a", -1, 0},
      {"setup absent", "<configuration name=\"A\" id=\"a\" x64=\"1\"/><configuration name=\"B\" id=\"b\"/>", {}, "a", 1, 1},
      {"same id, the selected box's element",
       "<configuration name=\"A\" id=\"same\"/><configuration name=\"B\" id=\"same\" setup=\"0\" x64=\"1\"/>", {"B"},
       "same", 0, 1},
  };
  for (Case const& c : cases) {
    auto w = Open(c.configurations, {"configuration", "next"});
    MConfigurationSetupPage& page = Configuration(*w);
    ASSERT_EQ(Current(*w), "configuration") << c.name;
    for (std::string const& name : c.chosen) {
      // Boxes that share an id are told apart by their caption.
      for (int i = 0; i < page.Children.GetCount(); ++i) {
        auto* box = dynamic_cast<MCheckBox*>(page.Children[i]);
        if (box && page.GetElement(box) && Text(page.GetElement(box)->GetAttribute(MString("name"), MString())) == name)
          Toggle(*box);
      }
    }
    page.ProcessNextClick();
    EXPECT_EQ(Text(w->configurationId), c.id) << c.name;
    EXPECT_EQ(w->showComponents, c.showComponents) << c.name;
    EXPECT_EQ(w->x64, c.x64) << c.name;
  }
}

TEST_F(ConfigurationPageTest, OneOfferedIsRecordedWithoutThePage) {
  std::string const body =
      "<configuration mac=\"0\"/><configuration name=\"B\" id=\"b\" setup=\"1\" setupmac=\"0\" x64=\"1\"/>"
      "<configuration name=\"C\" id=\"c\" mac=\"0\"/>"
      "<files tag=\"x\" name=\"x\"/><files tag=\"y\" name=\"y\" configurations=\"b\"/><files tag=\"z\" name=\"z\" "
      "configurations=\"c\"/>";
  auto w = Open(body, {"before", "configuration", "components", "after"});
  ASSERT_EQ(Current(*w), "before");
  w->currentPage->ProcessNextClick();
  // Both pages skipped: the configuration recorded, the components written from its presets.
  ASSERT_EQ(Current(*w), "after");
  EXPECT_EQ(Text(w->configurationId), "b");
  EXPECT_EQ(w->showComponents, 0);
  EXPECT_EQ(w->x64, 1);
  EXPECT_EQ(w->macroNames.GetCount(), 64);
  EXPECT_EQ(Enabled(*w, "x"), "1");
  EXPECT_EQ(Enabled(*w, "y"), "1");
  EXPECT_EQ(Enabled(*w, "z"), "0");
  w->currentPage->ProcessPrevClick();
  EXPECT_EQ(Current(*w), "before");
}

TEST_F(ConfigurationPageTest, NoneOfferedLeavesTheWizardsValues) {
  auto w = Open("<configuration mac=\"0\"/><configuration name=\"A\" id=\"a\" setup=\"0\" mac=\"0\"/>"
                "<files tag=\"x\" name=\"x\"/><files tag=\"y\" name=\"y\" configurations=\"a\"/>",
                {"configuration", "components", "after"});
  // The components page shows, preset as without a configuration page.
  ASSERT_EQ(Current(*w), "components");
  EXPECT_EQ(Text(w->configurationId), "");
  EXPECT_EQ(w->showComponents, 1);
  EXPECT_EQ(w->x64, 0);
  MComponentSetupPage& components = Components(*w);
  EXPECT_EQ(components.checkBoxes[0]->GetCheck(), 1);
  EXPECT_EQ(components.checkBoxes[1]->GetCheck(), 0);
  components.ProcessNextClick();
  EXPECT_EQ(Enabled(*w, "x"), "1");
  EXPECT_EQ(Enabled(*w, "y"), "0");
}

TEST_F(ConfigurationPageTest, AnOfferedConfigurationNeedsANameFirst) {
  struct Case {
    char const* configuration;
    char const* missing;
  } const cases[] = {
      {"<configuration/>", "name"},
      {"<configuration id=\"a\"/>", "name"},
      {"<configuration name=\"A\"/>", "id"},
  };
  for (Case const& c : cases) {
    Load(std::string("<setup name=\"P\">") + c.configuration + "</setup>");
    try {
      MSetupWindow w(*library);
      ADD_FAILURE() << "no exception for " << c.configuration;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), std::string("Could not find required attribute (") + c.missing + ").");
    }
  }
}

// Every configuration becomes a check box: a definition offering far more is refused before the
// page is built, one at the bound still opens. A name is shown as written.
TEST_F(ConfigurationPageTest, ConfigurationsPastTheBoundAreRefused) {
  auto offering = [](int count) {
    std::string configurations = "<configuration name=\"&lt;l4&gt;A&amp;amp;\" id=\"c0\">first</configuration>";
    for (int i = 1; i < count; ++i)
      configurations += "<configuration name=\"C\" id=\"c" + std::to_string(i) + "\">d</configuration>";
    return configurations;
  };
  auto w = Open(offering(MConfigurationSetupPage::MaxConfigurations), {"configuration", "next"});
  MConfigurationSetupPage& page = Configuration(*w);
  Box(page, ("c" + std::to_string(MConfigurationSetupPage::MaxConfigurations - 1)).c_str());
  MSTML const& caption = *Box(page, "c0").GetContent().Data().document;
  auto const* name = dynamic_cast<MSTMLParagraph const*>(caption.children[0]);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(Text(name->words[0]->text), "<l4>A&amp;");
  w.reset();

  Load("<setup name=\"P\">" + offering(MConfigurationSetupPage::MaxConfigurations + 1) + "</setup>");
  try {
    MSetupWindow refused(*library);
    ADD_FAILURE() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "The setup definition offers too many configurations.");
  }
}

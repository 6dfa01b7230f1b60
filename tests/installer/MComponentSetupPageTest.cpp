// The components page: which elements become rows, check boxes or the list, the presets from
// the chosen configuration and what Next writes.
#include <gtest/gtest.h>

#include "ChoicePagesTestSupport.h"

using namespace choicetest;

namespace {

class ComponentPageTest : public ChoiceFixture {
protected:
  static std::vector<std::string> RowNames(MComponentSetupPage& page) {
    std::vector<std::string> names;
    for (int i = 0; i < page.GetRowCount(); ++i) names.push_back(Text(page.GetRow(i).name));
    return names;
  }
  // n optional "files" elements "c0", "c1", ...
  static std::string Rows(int n) {
    std::string body;
    for (int i = 0; i < n; ++i) body += "<files name=\"c" + std::to_string(i) + "\"/>";
    return body;
  }
};

}  // namespace

TEST_F(ComponentPageTest, RowsAndControls) {
  struct Case {
    char const* name;
    std::string body;
    std::vector<std::string> rows;
    std::vector<std::pair<char const*, char const*>> enabled;  // tag, "enabled" after construction
  } const cases[] = {
      {"required before mac", "<files tag=\"t\" name=\"A\" required=\"1\" mac=\"0\"/>", {}, {{"t", "1"}}},
      {"requiredmac wins", "<files tag=\"t\" name=\"A\" required=\"1\" requiredmac=\"0\"/>", {"A"}, {{"t", "1"}}},
      {"modulo 256", "<files tag=\"t\" name=\"A\" required=\"256\"/>", {"A"}, {{"t", "1"}}},
      {"other platform", "<files tag=\"t\" name=\"A\" mac=\"0\"/>", {}, {{"t", "0"}}},
      {"nameless copy joins", "<files tag=\"f\" name=\"A\"><copy tag=\"c\"/></files>", {"A"}, {{"f", "1"}, {"c", "1"}}},
      {"required files, optional copy", "<files tag=\"f\" name=\"A\" required=\"1\"><copy tag=\"c\"/></files>",
       {"A"}, {{"f", "1"}, {"c", "1"}}},
      {"names in any case", "<files tag=\"a\" name=\"Drums\">first</files><files tag=\"b\" name=\"drums\">second</files>",
       {"Drums"}, {{"a", "1"}, {"b", "1"}}},
      {"copies after their files, in order",
       "<files name=\"A\"><copy name=\"C\"/><copy name=\"B\"/></files><files name=\"D\"/>", {"A", "C", "B", "D"}, {}},
  };
  for (Case const& c : cases) {
    auto w = Open(c.body);
    MComponentSetupPage& page = Components(*w);
    EXPECT_EQ(Current(*w), "components") << c.name;
    EXPECT_EQ(RowNames(page), c.rows) << c.name;
    for (auto const& [tag, value] : c.enabled) EXPECT_EQ(Enabled(*w, tag), value) << c.name << " " << tag;
    EXPECT_EQ(page.checkBoxes.GetCount(), static_cast<int>(c.rows.size())) << c.name;
  }

  // The row's description is the creating element's text.
  auto drums = Open("<files name=\"Drums\">first</files><files name=\"drums\">second</files>");
  EXPECT_EQ(Text(Components(*drums).GetRow(0).description), "first");
  EXPECT_EQ(Components(*drums).GetRow(0).elements.GetCount(), 2);

  // 8 rows: check boxes 0 to 7, settings as the page gives them, the list hidden.
  auto eight = Open(Rows(8));
  MComponentSetupPage& boxes = Components(*eight);
  ASSERT_EQ(boxes.checkBoxes.GetCount(), 8);
  for (int i = 0; i < 8; ++i) {
    auto* box = dynamic_cast<MCheckBox*>(FindControl(boxes, ("CheckBox" + std::to_string(i)).c_str()));
    ASSERT_EQ(box, boxes.checkBoxes[i]) << i;
    EXPECT_EQ(box->GetCheck(), 1);
    EXPECT_EQ(box->Group, nullptr);
    EXPECT_TRUE(box->Flags.Plastic);
    EXPECT_FALSE(box->Flags.UpperCaseText);
    EXPECT_FALSE(box->Flags.AutoDetectMinimalSize);
    EXPECT_EQ(box->LayoutRatio.y, 100);
    EXPECT_EQ(box->MinimalClientSize, MVector2DT<int>(400, 0));
    EXPECT_EQ(box->GetContent().Data().placement, MAlignment::Left);
    EXPECT_TRUE(box->Flags.Visible);
  }
  EXPECT_EQ(FindControl(boxes, "CheckBox8"), nullptr);
  EXPECT_FALSE(boxes.componentList->Flags.Visible);
  EXPECT_TRUE(boxes.componentList->ItemChecks);
  EXPECT_EQ(boxes.componentList->ItemHeight, 0);
  // The row's own content keeps its placement: the box has a copy.
  EXPECT_NE(boxes.GetRow(0).GetContent(boxes.componentList, 0).Data().placement, MAlignment::Left);

  // 9 rows: the list, no check box.
  auto nine = Open(Rows(9));
  MComponentSetupPage& list = Components(*nine);
  EXPECT_EQ(list.checkBoxes.GetCount(), 0);
  EXPECT_EQ(FindControl(list, "CheckBox0"), nullptr);
  EXPECT_TRUE(list.componentList->Flags.Visible);
  EXPECT_EQ(list.GetRowCount(), 9);
}

TEST_F(ComponentPageTest, ARowsElementsAllReceiveItsMark) {
  auto w = Open("<files tag=\"f\" name=\"A\"><copy tag=\"c\"/></files><files tag=\"g\" name=\"B\"/>");
  MComponentSetupPage& page = Components(*w);
  Toggle(*page.checkBoxes[0]);
  EXPECT_TRUE(page.DoNext());
  EXPECT_EQ(Enabled(*w, "f"), "0");
  EXPECT_EQ(Enabled(*w, "c"), "0");
  EXPECT_EQ(Enabled(*w, "g"), "1");
}

TEST_F(ComponentPageTest, OnlyRequiredOrForeignElementsGiveAHeaderOnly) {
  auto w = Open("<files tag=\"r\" name=\"A\" required=\"1\"><copy tag=\"m\" mac=\"0\"/></files>");
  MComponentSetupPage& page = Components(*w);
  EXPECT_EQ(Current(*w), "components");
  EXPECT_EQ(page.GetRowCount(), 0);
  EXPECT_EQ(page.checkBoxes.GetCount(), 0);
  EXPECT_FALSE(page.componentList->Flags.Visible);
  Tagged(w->GetDefinition(), "r")->SetAttribute(MString("enabled"), MString("kept"));
  EXPECT_TRUE(page.DoNext());
  EXPECT_EQ(Enabled(*w, "r"), "kept");
  EXPECT_EQ(Enabled(*w, "m"), "0");
}

TEST_F(ComponentPageTest, ANamelessElementUnderANamelessParentStopsTheWizard) {
  Load("<setup name=\"P\"><files><copy/></files></setup>");
  // The root names the "files" element's row; the copy's parent has no name.
  try {
    MSetupWindow w(*library);
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "Could not find required attribute (name).");
  }
}

TEST_F(ComponentPageTest, PresetsFromTheChosenConfiguration) {
  // Row by row: "configurations" absent, "", "a,b", "a, b", "A,B", ",", and a row whose first
  // element says "b" and whose second "a".
  std::string const rows =
      "<files tag=\"0\" name=\"r0\"/><files tag=\"1\" name=\"r1\" configurations=\"\"/>"
      "<files tag=\"2\" name=\"r2\" configurations=\"a,b\"/><files tag=\"3\" name=\"r3\" configurations=\"a, b\"/>"
      "<files tag=\"4\" name=\"r4\" configurations=\"A,B\"/><files tag=\"5\" name=\"r5\" configurations=\",\"/>"
      "<files tag=\"6\" name=\"r6\" configurations=\"b\"/><files tag=\"6b\" name=\"R6\" configurations=\"a\"/>";
  struct Case {
    char const* name;
    std::string configuration;
    std::vector<int> marks;
  } const cases[] = {
      {"configuration b", "<configuration name=\"B\" id=\"b\"/>", {1, 0, 1, 0, 1, 0, 1}},
      {"no configuration page", "", {1, 0, 0, 0, 0, 0, 0}},
  };
  // With check boxes, and with the list (three more rows).
  for (std::string const& extra : {std::string(), Rows(3)}) {
    for (Case const& c : cases) {
      auto w = Open(c.configuration + rows + extra);
      MComponentSetupPage& page = Components(*w);
      ASSERT_EQ(Current(*w), "components") << c.name;
      std::vector<int> marks = Marks(page);
      marks.resize(7);
      EXPECT_EQ(marks, c.marks) << c.name << " rows " << page.GetRowCount();
      page.DoNext();
      for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Enabled(*w, std::to_string(i)), std::to_string(c.marks[i])) << c.name << " row " << i;
      EXPECT_EQ(Enabled(*w, "6b"), std::to_string(c.marks[6])) << c.name;
    }
  }
}

TEST_F(ComponentPageTest, MarksStayGoingBackAndArePresetGoingForward) {
  std::string const body =
      "<configuration name=\"A\" id=\"a\"/><configuration name=\"B\" id=\"b\"/>"
      "<files name=\"x\"/><files name=\"y\" configurations=\"b\"/><files name=\"z\"/>";
  // z stays ticked: a choice that installs nothing would keep the page.
  for (bool list : {false, true}) {
    auto w = Open(body + (list ? Rows(8) : std::string()), {"configuration", "components", "next"});
    MComponentSetupPage& page = Components(*w);
    MConfigurationSetupPage& configuration = Configuration(*w);
    ASSERT_EQ(Current(*w), "configuration");
    configuration.ProcessNextClick();
    ASSERT_EQ(Current(*w), "components");
    EXPECT_EQ(Marks(page)[0], 1);
    EXPECT_EQ(Marks(page)[1], 0);
    if (list)
      page.componentList->ToggleCheck(0, 1);
    else
      Toggle(*page.checkBoxes[0]);
    page.ProcessNextClick();
    ASSERT_EQ(Current(*w), "next");
    w->currentPage->ProcessPrevClick();
    ASSERT_EQ(Current(*w), "components");
    EXPECT_EQ(Marks(page)[0], 0) << list;
    // Back on the configuration page, "b" chosen, and forward: the preset again.
    page.ProcessPrevClick();
    ASSERT_EQ(Current(*w), "configuration");
    Toggle(*dynamic_cast<MCheckBox*>(FindControl(configuration, "b")));
    configuration.ProcessNextClick();
    EXPECT_EQ(Marks(page)[0], 1) << list;
    EXPECT_EQ(Marks(page)[1], 1) << list;
  }
}

TEST_F(ComponentPageTest, MarkupThatDoesNotParseStopsTheWizardWhileItIsBuilt) {
  // As check boxes or in the list, the rows' mark-up is read before anything is painted.
  for (int rows : {1, 9}) {
    Load("<setup name=\"P\"><files name=\"bad\">a &lt; b</files>" + Rows(rows - 1) + "</setup>");
    try {
      MSetupWindow w(*library);
      ADD_FAILURE() << "no exception with " << rows << " rows";
    } catch (MException const& e) {
      EXPECT_FALSE(e.message.IsEmpty()) << rows;
    }
  }
}

// A choice that installs nothing is refused on Next: the run would only write a record and an
// uninstaller, into the folder products without folders share. A required element installs on
// its own, and a page without rows gives no choice to refuse. A configuration that hides the page
// with such a choice shows it.
TEST_F(ComponentPageTest, AChoiceThatInstallsNothingIsRefused) {
  std::string const refused = "box: Please select at least one component, then click Next.";
  struct Case {
    char const* name;
    std::string body;
    bool untick;        // the rows' marks are taken off on the page
    std::string shown;  // the page shown first
    Calls boxes;
    std::string after;  // the page after Next
  } const cases[] = {
      {"check boxes unticked", "<files tag=\"t\" name=\"A\"/><files name=\"B\"/>", true, "components", {refused},
       "components"},
      {"the list unticked", "<files tag=\"t\" name=\"A\"/>" + Rows(8), true, "components", {refused}, "components"},
      {"a required element", "<files tag=\"t\" name=\"A\"/><files name=\"R\" required=\"1\"/>", true, "components",
       {}, "next"},
      {"one row ticked", "<files tag=\"t\" name=\"A\"/><files name=\"B\"/>", false, "components", {}, "next"},
      {"hidden by a configuration that ticks nothing",
       "<configuration name=\"C\" id=\"c\" setup=\"0\"/><files tag=\"t\" name=\"A\" configurations=\"\"/>", false,
       "components", {refused}, "components"},
      {"hidden by a configuration that ticks a row",
       "<configuration name=\"C\" id=\"c\" setup=\"0\"/><files tag=\"t\" name=\"A\"/>", false, "next", {}, "next"},
  };
  for (Case const& c : cases) {
    bool const configured = c.body.find("<configuration") != std::string::npos;
    auto w = Open(c.body, configured ? std::vector<std::string>{"configuration", "components", "next"}
                                     : std::vector<std::string>{"components", "next"});
    if (configured) Configuration(*w).ProcessNextClick();
    ASSERT_EQ(Current(*w), c.shown) << c.name;
    if (c.shown != "components") continue;
    MComponentSetupPage& page = Components(*w);
    if (c.untick)
      for (int i = 0; i < page.GetRowCount(); ++i) {
        if (page.checkBoxes.GetCount() > 0)
          Toggle(*page.checkBoxes[i]);
        else
          page.componentList->ToggleCheck(i, 1);
      }
    Calls boxes;
    if (!c.boxes.empty()) AnswerInto(boxes, 0);
    page.ProcessNextClick();
    EXPECT_EQ(boxes, c.boxes) << c.name;
    EXPECT_EQ(Current(*w), c.after) << c.name;
    // A refused choice is not written: the elements keep what they had.
    EXPECT_EQ(Enabled(*w, "t"), c.after == "next" && c.untick ? "0" : "1") << c.name;
  }
}

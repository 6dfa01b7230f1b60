// The XML vocabulary: every keyword builds its class, in any letter case, and definitions join
// their layouts as the registry's protocol says.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MError.h"
#include "core/MLocaleNames.h"
#include "core/MThreadPriority.h"
#include "gui/MLayoutCorner.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "lists/MComboEdit.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileListBox.h"
#include "lists/MFileSelector.h"
#include "lists/MListBox.h"
#include "lists/MMenuBar.h"
#include "lists/MTabSet.h"
#include "lists/MTreeControl.h"
#include "lists/MXmlKeywords.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/ValueTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MKnob.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MSplitter.h"
#include "widgets/MStatic.h"
#include "widgets/MSwitcher.h"
#include "widgets/MTracker.h"
#include "widgets/MValueButton.h"
#include "widgets/MValueEnum.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueUnits.h"
#include "widgets/MZoomer.h"

namespace {

using valuetest::Parse;

// Loads XML text into a window and looks up what was built: Define creates the controls and
// layouts, Child finds a control by the id the text gave it.
class XmlKeywordsTest : public listtest::WindowFixture<listtest::ListStyle> {
protected:
  void Define(std::string const& xml) {
    MXmlItem item;
    Parse(item, xml);
    // Reads the elements below the root, so the outer x element builds nothing itself.
    window.LoadDefinitionSubcontrols(item, 0);
  }
  // Looks at the window's direct children, so a control nested in another one is not found. One
  // written inside a layout is, for the layout does not become its parent. Null if no id matches.
  MControl* Child(char const* id) {
    for (int i = 0; i < window.Children.GetCount(); ++i)
      if (Text(window.Children[i]->ID) == id) return window.Children[i];
    return nullptr;
  }
};

// The void pointer must have been made from an MControl*: a cast from void* adjusts nothing, so a
// pointer of another type would be misread. Null gives false, and a class derived from T counts as
// T.
template <class T>
bool Is(void* object) {
  return dynamic_cast<T*>(static_cast<MControl*>(object)) != nullptr;
}
template <class T>
bool IsLayout(void* object) {
  return dynamic_cast<T*>(static_cast<MLayout*>(object)) != nullptr;
}
template <class T>
bool IsValue(void* object) {
  return dynamic_cast<T*>(static_cast<MValue*>(object)) != nullptr;
}

// Going through void* gives the three Is functions one signature, so layouts, controls and values
// can share this struct. A row must use the function that fits its table, as the compiler cannot
// tell them apart.
struct Keyword {
  char const* name;
  bool (*is)(void*);  // null: its class is not built yet, so the keyword builds nothing
};

// In registration order.
Keyword const layouts[] = {
    {"grid", IsLayout<MLayoutGrid>},         {"top", IsLayout<MLayoutTop>},
    {"left", IsLayout<MLayoutLeft>},         {"right", IsLayout<MLayoutRight>},
    {"bottom", IsLayout<MLayoutBottom>},     {"corner", IsLayout<MLayoutCorner>},
    {"vertical", IsLayout<MLayoutVertical>}, {"horizontal", IsLayout<MLayoutHorizontal>},
    {"overlay", IsLayout<MLayoutSwitch>},    {"occupyborder", IsLayout<MLayoutOccupyBorder>},
};
// Five rows have no class, so 33 - 5 = 28 controls get built.
Keyword const controls[] = {
    {"control", Is<MControlContainer>},
    {"panel", Is<MPanel>},
    {"container", Is<MContainer>},
    {"static", Is<MStatic>},
    {"label", Is<MLabel>},
    {"multilinestatic", Is<MStaticMultiLine>},
    {"button", Is<MButton>},
    {"repeaterbutton", Is<MRepeaterButton>},
    {"checkbox", Is<MCheckBox>},
    {"comboedit", Is<MComboEdit>},
    {"edit", Is<MEdit>},
    {"multilineedit", Is<MMultiLineEdit>},
    {"tabset", Is<MTabSet>},
    {"listbox", Is<MListBox>},
    {"treecontrol", Is<MTreeControl>},
    {"menubar", Is<MMenuBar>},
    {"progressbar", Is<MProgressBar>},
    {"scrollbar", Is<MScrollBar>},
    {"tracker", Is<MTracker>},
    {"rotator", Is<MRotator>},
    {"knob", Is<MKnob>},
    {"valuebutton", Is<MValueButton>},
    {"zoomer", Is<MZoomer>},
    {"splitter", Is<MSplitter>},
    {"switcher", Is<MSwitcher>},
    {"directorytree", Is<MDirectoryTreeControl>},
    {"coloreditor", nullptr},
    {"colorselectbutton", nullptr},
    {"filelistbox", Is<MFileListBox>},
    {"fileselector", Is<MFileSelector>},
    {"grapheditor", nullptr},
    {"signalgeneratoreditor", nullptr},
    {"vector2deditor", nullptr},
};
// "int" and "int32" make the same class. From "stdicon" on, the rows differ just in the
// enumeration given to MValueEnum. One row has no class, which leaves 29.
Keyword const values[] = {
    {"int", IsValue<MValueInt>},
    {"int32", IsValue<MValueInt>},
    {"int64", IsValue<MValueInt64>},
    {"int16", IsValue<MValueInt16>},
    {"float", IsValue<MValueFloat>},
    {"double", IsValue<MValueDouble>},
    {"stepdouble", IsValue<MValueStepDouble>},
    {"percents", IsValue<MValuePercents>},
    {"signalgeneratorshape", nullptr},
    {"frequency", IsValue<MValueFrequency>},
    {"frequencylog", IsValue<MValueFrequencyLog>},
    {"frequencylinear", IsValue<MValueFrequencyLinear>},
    {"volume", IsValue<MValueVolume>},
    {"panorama", IsValue<MValuePan>},
    {"pitch", IsValue<MValuePitch>},
    {"timems", IsValue<MValueTimeMS>},
    {"stdicon", IsValue<MValueEnum<MStdIcon>>},
    {"stdbitmap", IsValue<MValueEnum<MStdBitmap>>},
    {"stdcursor", IsValue<MValueEnum<MStdCursor>>},
    {"stdfont", IsValue<MValueEnum<MStdFont>>},
    {"stdcolor", IsValue<MValueEnum<MStdColor>>},
    {"horizontalobjectlayout", IsValue<MValueEnum<MHorizontalObjectLayout>>},
    {"verticalobjectlayout", IsValue<MValueEnum<MVerticalObjectLayout>>},
    {"language", IsValue<MValueEnum<MLocale::Language>>},
    {"country", IsValue<MValueEnum<MLocale::Country>>},
    {"threadpriority", IsValue<MValueEnum<MThreadPriority>>},
    {"controltype", IsValue<MValueEnum<MControlType>>},
    {"captiontype", IsValue<MValueEnum<MCaptionType>>},
    {"modalvalue", IsValue<MValueEnum<MModalValue>>},
    {"checkboxstate", IsValue<MValueEnum<MCheckBoxState>>},
};

// Compares both ways: a row with a class must build it, and the registry's counters must equal the
// number of rows that did, so a keyword registered but absent from the tables fails as well.
TEST_F(XmlKeywordsTest, EveryKeywordBuildsItsClass) {
  // Guards the literal 10 and 11 below: a new layout row must change those too.
  static_assert(std::size(layouts) == 10 && std::size(controls) == 33 && std::size(values) == 30);
  // One definition: every layout (empty), then a vertical layout holding every control.
  std::string xml = "<x>";
  for (Keyword const& k : layouts) xml += std::string("<") + k.name + "/>";
  xml += "<vertical>";
  // The keyword doubles as the id, so that Child can find the control of a row.
  for (Keyword const& k : controls) xml += std::string("<") + k.name + " id=\"" + k.name + "\"/>";
  xml += "</vertical></x>";
  Define(xml);

  int built = 0;
  // Ten empty layouts plus the vertical one. An ASSERT, because the indexes below depend on it.
  ASSERT_EQ(window.Layouts.GetCount(), 11);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(layouts[i].is(window.Layouts[i])) << layouts[i].name;
    ++built;
  }
  MLayout* vertical = window.Layouts[10];
  for (Keyword const& k : controls) {
    MControl* control = Child(k.name);
    if (!k.is) {
      EXPECT_EQ(control, nullptr) << k.name;
      continue;
    }
    ASSERT_NE(control, nullptr) << k.name;
    EXPECT_TRUE(k.is(control)) << k.name;
    EXPECT_EQ(control->OwnerLayout, vertical) << k.name;
    ++built;
  }
  // Layouts and controls share one counter: 10 + 28 = 38.
  EXPECT_EQ(MControl::XmlLoader.GetCreatorCount(), built);

  int made = 0;
  for (Keyword const& k : values) {
    MXmlItem item;
    Parse(item, std::string("<value type=\"") + k.name + "\"/>");
    // The caller owns the new value, hence the smart pointer; a type without a creator gives null.
    std::unique_ptr<MValue> value(MControl::XmlLoader.CreateValue(item));
    if (!k.is) {
      EXPECT_EQ(value, nullptr) << k.name;
      continue;
    }
    ASSERT_NE(value, nullptr) << k.name;
    EXPECT_TRUE(k.is(value.get())) << k.name;
    ++made;
  }
  EXPECT_EQ(MControl::XmlLoader.GetValueCreatorCount(), made);
}

TEST_F(XmlKeywordsTest, NamesIgnoreCaseAndUnknownOnesAreSkipped) {
  Define(
      "<x><BUTTON id=\"upper\"/><ButTon id=\"mixed\"/><nosuchthing id=\"unknown\"/>"
      "<panel id=\"panel\"/><container id=\"container\"/><OVERLAY/></x>");
  // A control that was not built comes back as null and fails the check here, since Is gives false
  // for it.
  EXPECT_TRUE(Is<MButton>(Child("upper")));
  EXPECT_TRUE(Is<MButton>(Child("mixed")));
  EXPECT_EQ(Child("unknown"), nullptr);
  EXPECT_EQ(Child("panel")->ControlType, MControlType::Panel);  // framed
  EXPECT_EQ(Child("container")->ControlType, MControlType::Empty);
  ASSERT_EQ(window.Layouts.GetCount(), 1);
  auto* overlay = dynamic_cast<MLayoutSwitch*>(window.Layouts[0]);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->AllControlsCount);
  MXmlItem item;
  Parse(item, "<value type=\"Volume\"/>");
  std::unique_ptr<MValue> volume(MControl::XmlLoader.CreateValue(item));
  EXPECT_TRUE(IsValue<MValueVolume>(volume.get()));
  Parse(item, "<value type=\"decibels\"/>");
  EXPECT_EQ(MControl::XmlLoader.CreateValue(item), nullptr);
}

// The definitions give nothing but ids, so the settings checked here must come from what the
// keywords are registered with.
TEST_F(XmlKeywordsTest, TheFixedArgumentsOfTheTable) {
  Define(
      "<x><edit id=\"edit\"/><valuebutton id=\"vb\"/><scrollbar id=\"sb\"/><static id=\"st\"/>"
      "<multilinestatic id=\"ml\"/><label id=\"lb\"/></x>");
  EXPECT_NE(static_cast<MEdit*>(Child("edit"))->KeyboardButton, nullptr);
  EXPECT_EQ(Child("vb")->ControlType, MControlType::Edit);
  EXPECT_EQ(Child("sb")->ControlType, MControlType::VScrollBar);
  // The two statics differ in bit 0x10 of the alignment: 0x18 against 0x08.
  EXPECT_EQ(static_cast<MStatic*>(Child("st"))->GetContent().Data().textAlignment.GetValue(), 0x18);
  EXPECT_EQ(static_cast<MStatic*>(Child("ml"))->GetContent().Data().textAlignment.GetValue(), 0x08);
  EXPECT_EQ(Child("lb")->LayoutRatio, MVector2DT<int>(0, 0));
}

TEST(XmlKeywordsRegistryTest, ASecondCreatorOfAKeywordGoesFirst) {
  // A loader of its own, so the shared MControl::XmlLoader keeps its creators.
  MControl::MXmlLoader loader;
  loader.RegisterControl<MPanel>("panel");
  loader.RegisterControl<MButton>("Panel");
  // Both spellings land in this bucket, as the case of a keyword does not count.
  auto const& bucket = loader.GetCreatorBucket(MString("panel").GetHashCode());
  int first = -1, second = -1;
  for (int i = 0; i < bucket.GetCount(); ++i) {
    if (dynamic_cast<MControl::MXmlLoader::Control<MPanel>*>(bucket[i])) first = i;
    if (dynamic_cast<MControl::MXmlLoader::Control<MButton>*>(bucket[i])) second = i;
  }
  ASSERT_GE(first, 0);
  // The later creator sits directly before the earlier one, for example MButton at 0 and MPanel at
  // 1, so a search from the front meets the later one first.
  EXPECT_EQ(second, first - 1);
}

// Logs when a definition reaches it.
std::vector<std::string> definitionLog;

// Logs once the base has read the element. Nested controls are built during that base call, so a
// child's entry comes before its parent's.
class LoggingControl : public MControl {
public:
  LoggingControl(MControl* parent, MString const& id) : MControl(parent, id) {}
  void LoadDefinition(MXmlItem& item) override {
    MControl::LoadDefinition(item);
    definitionLog.push_back("control " + Text(ID));
  }
};

// Logs when it is asked to read a control's element for itself, which comes after the control's
// own LoadDefinition, though the control already belongs to the layout.
class LoggingLayout : public MLayoutVertical {
public:
  explicit LoggingLayout(MControl* owner) : MLayoutVertical(owner) {}
  void LoadControlDefinition(MControl& control, MXmlItem& item) override {
    EXPECT_EQ(control.OwnerLayout, this);  // added before it reads the element
    definitionLog.push_back("layout " + Text(control.ID));
    MLayoutVertical::LoadControlDefinition(control, item);
  }
};

TEST_F(XmlKeywordsTest, ControlsJoinTheLayoutTheyAreWrittenIn) {
  MControl::XmlLoader.RegisterLayout<LoggingLayout>("logginglayout");
  MControl::XmlLoader.RegisterControl<LoggingControl>("loggingcontrol");
  // The log is a global, so entries from an earlier run in the same process would spoil the
  // comparison.
  definitionLog.clear();
  Define(
      "<x><logginglayout><loggingcontrol id=\"inside\"><loggingcontrol id=\"nested\"/></loggingcontrol>"
      "</logginglayout><loggingcontrol id=\"outside\"/></x>");
  // "nested" is finished first, then "inside" around it, and then the layout reads the element of
  // "inside". "nested" and "outside" have no layout entry, for neither is written directly in a
  // layout.
  EXPECT_EQ(definitionLog, (std::vector<std::string>{"control nested", "control inside", "layout inside", "control outside"}));
  MControl* inside = Child("inside");
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->OwnerLayout, window.Layouts[0]);
  ASSERT_EQ(inside->Children.GetCount(), 1);
  EXPECT_EQ(inside->Children[0]->OwnerLayout, nullptr);  // directly inside a control: no layout
  EXPECT_EQ(Child("outside")->OwnerLayout, nullptr);
}

// Both rows get the same message, though "button" is a keyword that already has its class and
// "nothing" is no keyword at all.
TEST(XmlKeywordsProvisionTest, OnlyTheKeywordsLeftToOtherFoldersCanBeProvided) {
  struct Row {
    char const* keyword;
    char const* message;
  } const rows[] = {
      {"button", "\"button\" is not an XML keyword left to other folders."},
      {"nothing", "\"nothing\" is not an XML keyword left to other folders."},
  };
  for (Row const& row : rows) {
    try {
      // Has to throw; the line after it is reached when it did not.
      MProvideXmlKeyword(row.keyword, MRegisterXmlControl<MPanel>);
      ADD_FAILURE() << row.keyword;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), row.message);
    }
  }
}

TEST_F(XmlKeywordsTest, AProvidedKeywordRegistersInItsPlaceOrAtOnce) {
  // The tables are filled by now (the fixture registered the vocabulary and a lookup ran).
  EXPECT_EQ(MControl::XmlLoader.GetCreator(MString("grapheditor")), nullptr);
  // Taken first, so the test does not depend on how many creators there are by now.
  int const before = MControl::XmlLoader.GetCreatorCount();
  // With the tables already filled, the creator goes in during this call: the count rises by one
  // and the next definition builds a panel for a keyword that had no creator before.
  MProvideXmlKeyword("grapheditor", MRegisterXmlControl<MPanel>);
  EXPECT_EQ(MControl::XmlLoader.GetCreatorCount(), before + 1);
  Define("<x><grapheditor id=\"g\"/></x>");
  EXPECT_TRUE(Is<MPanel>(Child("g")));
  try {
    // A second creator for a provided keyword is refused, unlike in RegisterControl, which puts it
    // in front of the first.
    MProvideXmlKeyword("grapheditor", MRegisterXmlControl<MPanel>);
    ADD_FAILURE() << "provided twice";
  } catch (MException const& e) {
    EXPECT_EQ(Text(e.message), "The XML keyword \"grapheditor\" is already provided.");
  }
}

}  // namespace

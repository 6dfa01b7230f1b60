#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui/MXmlLoader.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/editors/EditorControlTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

class EditorDefinitionsTest : public edtest::ControlTest {
protected:
  // Builds the control of one XML element through the registry, as a window definition would.
  MControl* Build(char const* text) {
    MXmlItem item;
    MMemoryStream stream;
    stream.Write(text, static_cast<int>(std::strlen(text)));
    stream.Seek(0, MStream::Begin);
    item.Load(stream);
    auto* creator = MControl::XmlLoader.GetCreator(item);
    if (!creator) return nullptr;
    int const before = window.Children.GetCount();
    creator->Create(window, item, 0);
    return window.Children.GetCount() > before ? window.Children[window.Children.GetCount() - 1] : nullptr;
  }
  static std::string Saved(MControl& control, char const* attribute) {
    MXmlItem state;
    state.SetName(MString("state"));
    control.SaveState(state);
    return Text(state.GetAttribute(MString(attribute), MString("(none)")));
  }
};

// Each element builds from a definition, saves its state, and a bare element of the same name
// restores that state.
TEST_F(EditorDefinitionsTest, EachEditorBuildsSavesAndRestores) {
  struct Case {
    char const* definition;
    char const* bare;
    char const* attribute;
    char const* defined;  // the attribute's saved text after the definition
    char const* initial;  // the bare control's
  } const cases[] = {
      {R"(<vector2deditor id="v" value="3,4"/>)", "<vector2deditor/>", "y", "0.8", "0"},
      {R"(<vector2deditor id="v" value="-5;0"/>)", "<vector2deditor/>", "x", "-1", "0"},
      {R"(<coloreditor id="v" color="FF000080" savesubcontrolstate="1"/>)", R"(<coloreditor savesubcontrolstate="1"/>)",
       "color", "FF000080", "FFFFFFFF"},
      {R"(<colorselectbutton id="v" color="00ff00"/>)", "<colorselectbutton/>", "color", "00FF00FF", "FFFFFFFF"},
  };
  for (Case const& c : cases) {
    MControl* made = Build(c.definition);
    ASSERT_NE(made, nullptr) << c.definition;
    EXPECT_EQ(Text(made->ID), "v");
    EXPECT_EQ(Saved(*made, c.attribute), c.defined) << c.definition;
    MXmlItem state;
    state.SetName(MString("state"));
    made->SaveState(state);

    MControl* bare = Build(c.bare);
    ASSERT_NE(bare, nullptr) << c.bare;
    EXPECT_EQ(Saved(*bare, c.attribute), c.initial) << c.bare;
    bare->LoadState(state);
    EXPECT_EQ(Saved(*bare, c.attribute), c.defined) << c.bare;
  }
}

}  // namespace

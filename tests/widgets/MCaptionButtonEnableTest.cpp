// The "Enable" caption switch against its target, and the saved state of caption buttons.
#include <gtest/gtest.h>

#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MCaptionButtonEnable.h"
#include "widgets/MPanel.h"

namespace {

// A shown window whose client layout is one collapsable panel, the target that the switches under
// test enable, disable or fold. Without the Collapsable flag set before layout the panel would not
// be set up for the expand mode tests.
class CaptionButtonEnableTest : public guitest::HeadlessFixture<> {
protected:
  CaptionButtonEnableTest() {
    window.MakeWindow(nullptr, window.ID, 0, {10, 10}, {200, 100}, 0);
    window.Flags.MoveToScreenCenter = false;
    target = new MPanel(&window, MString("target"));
    target->Flags.Collapsable = true;
    window.SetClientLayout(target);
    window.Show();
  }
  // What the control core does after a click on the switch's button.
  static void Click(MCaptionButtonEnable& button, char on) {
    *button.Switch = on;
    // The event runs after the char has been written, so the handler reads the new state and not
    // the one before the click.
    button.OnItem.ExecuteImmediately(MOnItemParams<MCaptionButton*>(&button, &button));
  }

  // Declared before the window on purpose: members are destroyed in reverse order, so this char
  // still exists while the window and its buttons go away.
  char state = 1;  // a bound switch: the window saves it when it closes
  MControl window{nullptr, MString("w")};
  MPanel* target = nullptr;
};

TEST_F(CaptionButtonEnableTest, EnableModeDisablesWhileOffAndLaysTheWindowOutWhenSwitched) {
  auto* button = new MCaptionButtonEnable(&state, target, 0, MContent(MStdIcon::Enable, 0));
  window.AddUserCaptionButton(button);
  EXPECT_TRUE(target->Flags.Enabled);
  Click(*button, 0);
  EXPECT_FALSE(target->Flags.Enabled);
  EXPECT_FALSE(target->IsCollapsed());
  // Taken after the switch went off, so only the layout pass caused by switching on again can
  // raise the count.
  int const before = style.initialized;
  Click(*button, 1);
  EXPECT_TRUE(target->Flags.Enabled);
  EXPECT_GT(style.initialized, before);
}

TEST_F(CaptionButtonEnableTest, ExpandModeCollapsesWhileOffAndLeavesTheTargetEnabled) {
  auto* button = new MCaptionButtonEnable(&state, target, 1, MContent());
  window.AddUserCaptionButton(button);
  Click(*button, 0);
  EXPECT_TRUE(target->IsCollapsed());
  EXPECT_TRUE(target->Flags.Enabled);
  Click(*button, 1);
  EXPECT_FALSE(target->IsCollapsed());
}

TEST_F(CaptionButtonEnableTest, BuildingAppliesTheStateAtOnce) {
  // The same off state has a different effect per mode: with expand 0 the target ends disabled and
  // unfolded, with expand 1 it ends enabled and folded.
  for (char expand : {0, 1}) {
    SCOPED_TRACE(int(expand));
    // Both properties are reset in each round, because round 0 leaves the panel disabled and round
    // 1 expects it enabled.
    target->SetEnabled(1);
    target->SetCollapsed(0);
    // This storage holds its own 0 and nothing is clicked, so any change to the target comes from
    // the constructor.
    MCaptionButtonEnable button(MTypeStorage<char, char>(char(0)), target, expand, MContent());
    EXPECT_EQ(target->Flags.Enabled, expand != 0);
    EXPECT_EQ(target->IsCollapsed(), expand != 0);
    // Without a target nothing happens.
    MCaptionButtonEnable loose(MTypeStorage<char, char>(char(0)), nullptr, expand, MContent());
    loose.Actualise();
  }
}

TEST_F(CaptionButtonEnableTest, OnlySwitchesSaveTheirStateUnderTheirName) {
  MCaptionButtonEnable on(MTypeStorage<char, char>(char(1)), nullptr, 0, MContent());
  MCaptionButton plain;
  plain.Name = MString("Plain");
  EXPECT_EQ(plain.Flags, MCaptionButton::DefaultFlags);
  EXPECT_EQ(on.Flags, MCaptionButton::DefaultFlags | MCaptionButton::Switchable);
  MXmlItem item;
  EXPECT_TRUE(on.SaveState(item));
  EXPECT_FALSE(plain.SaveState(item));
  // The fallback "-" tells a missing attribute apart from a stored value.
  EXPECT_EQ(Text(item.GetAttribute(MString("Enable"), MString("-"))), "1");
  EXPECT_FALSE(item.HasAttribute(MString("Plain")));
  // Loading writes the stored state back into the storage.
  item.SetAttribute(MString("Enable"), 0);
  on.LoadState(item);
  EXPECT_EQ(*on.Switch, 0);
}

TEST_F(CaptionButtonEnableTest, NamedButtonKeepsItsSwitchInTheStorage) {
  char outside = 1;
  MCaptionButton bound(MString("Eye"), MContent("E", MContent::SingleLine), 1, MTypeStorage<char, char>(&outside));
  EXPECT_EQ(Text(bound.Name), "Eye");
  ASSERT_NE(bound.Content, nullptr);
  EXPECT_EQ(Text(static_cast<MContent*>(bound.Content)->GetText()), "E");
  // Comparing addresses proves that the button works on the caller's variable; equal values alone
  // would also fit a copy.
  EXPECT_EQ(bound.Switch, &outside) << "bound to the caller's char";
  MXmlItem item;
  item.SetAttribute(MString("Eye"), 0);
  bound.LoadState(item);
  EXPECT_EQ(outside, 0);

  // Storage built from a value instead of a pointer gives the button a char of its own, starting
  // at 1 although the outside char is 0 by now.
  MCaptionButton own(MString("Lock"), MContent(), 1, MTypeStorage<char, char>(char(1)));
  EXPECT_EQ(*own.Switch, 1);
  EXPECT_NE(own.Switch, &outside);
  MCaptionButton plain(MString("Info"), MContent(), 0, MTypeStorage<char, char>());
  EXPECT_EQ(plain.Switch, nullptr);
  EXPECT_EQ(plain.Flags, MCaptionButton::DefaultFlags);
  MXmlItem saved;
  EXPECT_FALSE(plain.SaveState(saved));
}

}  // namespace

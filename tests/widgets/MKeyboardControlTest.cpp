/*
 * Drives an on-screen keyboard and the edit it types into on a headless window system and compares
 * the edit's text after key clicks. MakeEdit fills one window with an edit and the keyboard that
 * this edit creates, and it has to run first, because the edit and keyboard pointers are null
 * until then. Press finds a key by its code, clicks it and pumps the event queue, so the text can
 * be read as soon as it returns. The window tests open a separate modal keyboard through the
 * edit's "Key" button; that one types into an inner edit, and its text comes back when the window
 * ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MCharFilter.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "tests/widgets/KeyboardTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MCollapsableContainer.h"
#include "widgets/MEdit.h"
#include "widgets/MKeyboardControl.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using E = MSystemEventParams;
using kbdtest::Find;
using kbdtest::Key;

// Counts the edit's change notifications. Setup steps may raise the count too, so a test sets it
// back to 0 before the part it measures.
class KeyboardControlListener : public MEventTarget {
public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  int changes = 0;
};

class KeyboardTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  // Runs after the fixture's window member is constructed but before MakeEdit builds the edit and
  // the keyboard.
  void SetUp() override { RegisterWidgets(); RegisterXmlKeywords(); }
  // A shown window holding an edit (with the "Key" button when asked) above a keyboard for it.
  MEdit& MakeEdit(bool multiLine, bool keyButton = false) {
    // The last constructor argument, 1 or 0, decides whether the edit gets its "Key" button.
    edit = multiLine ? new MMultiLineEdit(&window, MString("edit"), MString(), keyButton ? 1 : 0)
                     : new MEdit(&window, MString("edit"), MString(), keyButton ? 1 : 0);
    edit->OnChange.Add(&listener, &KeyboardControlListener::OnChange);
    (new MLayoutTop(&window))->Add(edit);
    // The edit creates its own keyboard, which ties the keys to it. A filter set on the edit after
    // this call does not pass through the creation of this keyboard.
    keyboard = edit->CreateVirtualKeyboard(&window);
    window.SetClientLayout(keyboard);
    window.Show();
    return *edit;
  }
  // Clicks the key of `code` and lets its queued handler run.
  void Press(int code, MControl* on = nullptr) {
    // Without `on` the fixture's keyboard is searched; a test with an open keyboard window passes
    // that window instead.
    MButton* key = Key(on ? *on : *keyboard, code);
    // A fatal assertion returns from Press alone, so the calling test goes on and its later text
    // checks fail as well.
    ASSERT_NE(key, nullptr) << "no key " << code;
    key->Click(0, 0);
    guitest::PumpEvents();
  }
  // Each character is a key code with a click and a pump of its own, so automatic capitals are
  // judged on the text left by the key before.
  void PressAll(char const* keys) {
    for (char const* p = keys; *p; ++p) Press(*p);
  }

  MWindow window{nullptr, MString("main"), MString("Main"), 1};
  MEdit* edit = nullptr;
  MKeyboardControl* keyboard = nullptr;
  KeyboardControlListener listener;
};

// Builds a keyboard per filter and checks which blocks exist, then checks within the hexadecimal
// one which keys are enabled. A block the filter has no use for is absent, while a single unusable
// key stays and is disabled.
TEST_F(KeyboardTest, BlocksFollowTheFilter) {
  struct Row {
    char const* name;
    MCharFilter::Interface* filter;
    bool letters, numbers, rightPanel, modes, specials;
  };
  // A null filter expects the same blocks as MCharFilter::All.
  MCharFilter::Interface* none = nullptr;
  for (Row const& row : {Row{"integer", &MCharFilter::Integer, false, true, false, false, false},
                         Row{"hexadecimal", &MCharFilter::IntegerHexa, true, true, true, true, false},
                         Row{"all", &MCharFilter::All, true, true, true, true, true},
                         Row{"none", none, true, true, true, true, true},
                         Row{"letters", &MCharFilter::Letters, true, false, true, true, false}}) {
    // The last argument is 0 for a single-line target, which leaves out Tab and Enter; the
    // hexadecimal keyboard below passes 1 and has both.
    MKeyboardControl keyboard(nullptr, MString("Keyboard"), row.filter, 0);
    EXPECT_EQ(Find(keyboard, "Letters") != nullptr, row.letters) << row.name;
    EXPECT_EQ(Find(keyboard, "Numbers") != nullptr, row.numbers) << row.name;
    EXPECT_EQ(Find(keyboard, "RightPanel") != nullptr, row.rightPanel) << row.name;
    EXPECT_EQ(Find(keyboard, "AutoCapsLock") != nullptr, row.modes) << row.name;
    EXPECT_EQ(Find(keyboard, "SpecChar") != nullptr, row.specials) << row.name;
    EXPECT_NE(Find(keyboard, "BackSpace"), nullptr) << row.name;
    EXPECT_NE(Find(keyboard, "Delete"), nullptr) << row.name;
    EXPECT_EQ(Find(keyboard, "Tab"), nullptr) << row.name << ": single-line target";
    EXPECT_EQ(Find(keyboard, "Enter"), nullptr) << row.name << ": single-line target";
    // In the integer row there is no right panel, so the cast gives null and the fold check is
    // skipped.
    if (auto* panel = dynamic_cast<MCollapsableContainer*>(Find(keyboard, "RightPanel"))) {
      EXPECT_EQ(panel->CollapsedState.Get(), 1) << row.name << ": folded at first";
    }
  }

  MKeyboardControl hex(nullptr, MString("Keyboard"), &MCharFilter::IntegerHexa, 1);
  for (char c = 'A'; c <= 'Z'; ++c) {
    MButton* key = Key(*Find(hex, "Letters"), c);
    ASSERT_NE(key, nullptr) << c;
    // All 26 letter keys must exist, but 'A' to 'F' are enabled and 'G' to 'Z' are not.
    EXPECT_EQ(key->Flags.Enabled, c <= 'F') << c;
  }
  EXPECT_FALSE(Key(hex, '.')->Flags.Enabled);
  EXPECT_TRUE(Key(hex, '7')->Flags.Enabled);
  EXPECT_NE(Find(hex, "Tab"), nullptr) << "multi-line target";
  EXPECT_NE(Find(hex, "Enter"), nullptr) << "multi-line target";
}

TEST_F(KeyboardTest, NumberBlockAloneIsAtLeast150Wide) {
  MEdit& e = MakeEdit(false);
  // The filter has to be set before the next line creates the keyboard. MakeEdit made its keyboard
  // without one, so a second keyboard is needed to get the number block alone.
  e.SetCharFilter(MCharFilter::Integer);
  auto* integer = e.CreateVirtualKeyboard(&window);
  window.SetClientLayout(integer);
  // The first keyboard still belongs to the window; it is hidden while the integer one is
  // measured.
  keyboard->SetVisible(0);
  window.DetectMinimalSize();
  window.Initialize();
  MControl* numbers = Find(*integer, "Numbers");
  ASSERT_NE(numbers, nullptr);
  EXPECT_GE(numbers->Size.x, 150);
  EXPECT_EQ(Find(*integer, "RightPanel"), nullptr);
}

TEST_F(KeyboardTest, AutoCapitalsFollowTheTextBeforeTheInsertionPoint) {
  MEdit& e = MakeEdit(false);
  // 'A' starts the text and stays a capital, 'B' follows a letter and turns small, and 'C' follows
  // a full stop and a space and is a capital again.
  PressAll("AB. C");
  EXPECT_EQ(Text(e.GetText()), "Ab. C");
  // With a selection the character before the selection counts.
  e.SetText(MString("x. yz"));
  // Positions 3 to 5 cover "yz". The space after the full stop stands before them, so 'Q' stays a
  // capital and replaces both letters.
  e.SetSelection(3, 5);
  Press('Q');
  EXPECT_EQ(Text(e.GetText()), "x. Q");
  e.SetText(MString("1"));
  e.SetTextCursorPos(1);
  Press('D');
  EXPECT_EQ(Text(e.GetText()), "1d") << "a digit asks for a small letter";

  // The mode boxes are one radio choice bound to the keyboard's flags.
  auto* caps = dynamic_cast<MCheckBox*>(Find(*keyboard, "CapsLock"));
  auto* none = dynamic_cast<MCheckBox*>(Find(*keyboard, "NoCapsLock"));
  ASSERT_NE(caps, nullptr);
  ASSERT_NE(none, nullptr);
  // Choosing one box clears the flag of the other: AutoCaps drops to 0 as CapsLock becomes 1. 'E'
  // after "1d" would be small under automatic capitals, so the capital proves the new mode.
  caps->Click(0, 0);
  EXPECT_EQ(keyboard->AutoCaps, 0);
  EXPECT_EQ(keyboard->CapsLock, 1);
  Press('E');
  EXPECT_EQ(Text(e.GetText()), "1dE");
  none->Click(0, 0);
  EXPECT_EQ(keyboard->CapsLock, 0);
  // An empty text would give a capital under automatic capitals, so the small 'f' shows that this
  // mode is off as well.
  e.SetText(MString());
  Press('F');
  EXPECT_EQ(Text(e.GetText()), "f");
}

TEST_F(KeyboardTest, EditKeysActAsTheRealKeys) {
  MEdit& e = MakeEdit(true);
  e.SetText(MString("abc"));
  e.SetTextCursorPos(1);
  // The codes are the ASCII ones: 8 BackSpace, 127 Delete, 9 Tab, 13 Enter. From position 1 in
  // "abc", BackSpace removes 'a' and Delete then removes 'b'. Tab and Enter are inserted before
  // the 'c' that is left, in that order.
  Press(8);
  EXPECT_EQ(Text(e.GetText()), "bc");
  Press(127);
  EXPECT_EQ(Text(e.GetText()), "c");
  Press(9);
  EXPECT_EQ(Text(e.GetText()), "\tc") << "Tab arrives with Ctrl and is typed";
  Press(13);
  EXPECT_EQ(Text(e.GetText()), "\t\nc");

  // The keyboard types through the edit's limit and filter, as keys do.
  e.SetText(MString());
  e.SetMaxLength(2);
  // With room for two characters, "Ab" fills the edit and 'C' is dropped.
  PressAll("ABC");
  EXPECT_EQ(Text(e.GetText()), "Ab");
  e.SetMaxLength(10);
  e.SetCharFilter(MCharFilter::Integer);
  // The integer filter stops 'X' but lets '1' in. The letters already in the text stay, since the
  // filter applies to what is typed.
  PressAll("X1");
  EXPECT_EQ(Text(e.GetText()), "Ab1");
}

TEST_F(KeyboardTest, ReceiverSeesEveryEventBeforeTheTarget) {
  struct Recorder : MControl {
    Recorder() : MControl(nullptr, MString("recorder")) {}
    int Event(MSystemEventParams const& event) override {
      types.push_back(event.type);
      // A Character event carries its value in `character`, while the key events carry theirs in
      // `key`.
      keys.push_back(event.type == E::Character ? event.character : event.key);
      // The edit still receives both keys, as the text check at the end shows, so a result of 1
      // from the receiver does not hold an event back.
      return 1;
    }
    std::vector<std::uint32_t> types;
    std::vector<int> keys;
  } recorder;
  MEdit& e = MakeEdit(true);
  keyboard->Receiver = &recorder;
  Press('G');
  Press(9);
  // 'G' arrives as a single Character event, while Tab arrives as a KeyDown and KeyUp pair with no
  // Character event.
  EXPECT_EQ(recorder.types, (std::vector<std::uint32_t>{E::Character, E::KeyDown, E::KeyUp}));
  EXPECT_EQ(recorder.keys, (std::vector<int>{'G', 9, 9}));
  EXPECT_EQ(Text(e.GetText()), "G\t");
}

class KeyboardWindowTest : public KeyboardTest {
protected:
  // Opens the edit's keyboard window with its "Key" button.
  MControl& Open() {
    system.ClickControl(window, MString("Key"));
    guitest::PumpEvents();
    EXPECT_NE(edit->KeyboardWindow, nullptr);
    return *edit->KeyboardWindow;
  }
  // Right and bottom are inclusive, hence the -1: a window at x 100 that is 50 wide has its right
  // edge at 149.
  static MRectT<int> ScreenRect(MControl& w) {
    MVector2DT<int> const at = MWindowSystemHeadless::GetRecord(w)->Position;
    return MRectT<int>(at.x, at.y, at.x + w.Size.x - 1, at.y + w.Size.y - 1);
  }
};

TEST_F(KeyboardWindowTest, KeyButtonShowsWhileWritable) {
  MEdit& e = MakeEdit(false, true);
  ASSERT_NE(e.KeyboardButton, nullptr);
  EXPECT_EQ(Text(e.KeyboardButton->ID), "Key");
  EXPECT_TRUE(e.KeyboardButton->Flags.Visible);
  EXPECT_FALSE(e.KeyboardButton->Flags.TabStop);
  // The read-only state hides the existing button and brings it back, while an edit built without
  // the button argument, like `plain` below, has no button object at all.
  e.SetReadOnly(1);
  EXPECT_FALSE(e.KeyboardButton->Flags.Visible);
  e.SetReadOnly(0);
  EXPECT_TRUE(e.KeyboardButton->Flags.Visible);
  MEdit plain(nullptr, MString("plain"));
  EXPECT_EQ(plain.KeyboardButton, nullptr);
  EXPECT_EQ(Find(plain, "Key"), nullptr);
}

TEST_F(KeyboardWindowTest, OpensOverTheEditAndCopiesBackOnAClickOutside) {
  MEdit& e = MakeEdit(false, true);
  e.SetText(MString("ab"));
  e.SetTextCursorPos(2);
  MControl& keys = Open();
  EXPECT_TRUE(keys.Flags.Modal);
  EXPECT_EQ(keys.CaptionType, MCaptionType::None);
  ASSERT_NE(e.KeyboardEdit, nullptr);
  EXPECT_EQ(Text(e.KeyboardEdit->GetText()), "ab");
  EXPECT_TRUE(e.KeyboardEdit->IsFocused());
  EXPECT_NE(Find(keys, "Close"), nullptr);

  MVector2DT<int> const origin = MWindowSystemHeadless::GetRecord(window)->Position;
  MRectT<int> const at = ScreenRect(keys);
  EXPECT_EQ(at.top, origin.y + e.TotalPosition.y);
  // The keyboard shares the edit's top edge and is centred on it sideways. With the window at 100,
  // the edit at 20 and 200 wide and a keyboard 300 wide, left is 100 + 20 + 100 - 150 = 70.
  EXPECT_EQ(at.left, origin.x + e.TotalPosition.x + e.Size.x / 2 - keys.Size.x / 2);

  // Typing on its keys and in its edit goes to the inner edit only.
  e.KeyboardEdit->SetTextCursorPos(2);
  // 'C' follows "ab" and so turns small, which makes the inner text "abcd" once 'd' is typed.
  Press('C', &keys);
  system.TypeText(keys, MString("d"));
  EXPECT_EQ(Text(e.GetText()), "ab");
  // From here on, a counted change comes from the copy back into the outer edit.
  listener.changes = 0;

  // A press in the edit's window ends the keyboard with cancel; the text still comes back.
  MSystemEventParams press;
  press.type = E::LeftDown;
  press.buttons = E::LeftButton;
  press.x = 2;
  // The press goes to the edit's window, two pixels above its bottom edge, and not to the keyboard
  // window.
  press.y = window.Size.y - 2;
  system.SendInput(window, press);
  guitest::PumpEvents();
  guitest::PumpEvents();
  EXPECT_FALSE(keys.Flags.Modal);
  EXPECT_EQ(keys.ModalResult, MModalValue::Cancel);
  EXPECT_EQ(Text(e.GetText()), "abcd");
  EXPECT_EQ(e.GetTextCursorPos(), 4);
  EXPECT_GE(listener.changes, 1);

  // Opening again replaces the earlier window.
  MControl& again = Open();
  EXPECT_EQ(Text(e.KeyboardEdit->GetText()), "abcd");
  system.ClickControl(again, MString("Close"));
  guitest::PumpEvents();
  EXPECT_FALSE(again.Flags.Modal);
}

TEST_F(KeyboardWindowTest, AnOpenKeyboardEndsWithItsEdit) {
  MEdit& e = MakeEdit(false, true);
  Open();
  // Counted with the keyboard window open. Deleting the edit must take away exactly that window at
  // once, before events are pumped; the pump afterwards runs whatever is still queued with the
  // edit gone.
  int const count = windows.Windows.GetCount();
  delete &e;
  EXPECT_EQ(windows.Windows.GetCount(), count - 1);
  guitest::PumpEvents();
}

TEST_F(KeyboardWindowTest, StaysInsideTheWorkArea) {
  MEdit& e = MakeEdit(false, true);
  MRectT<int> const area = system.GetWorkArea();
  // The window half over the right edge, then half over the bottom left corner.
  struct Row {
    char const* name;
    bool right;
  };
  for (Row const& row : {Row{"right edge", true}, Row{"bottom left", false}}) {
    MVector2DT<int> const size = window.Size;
    // Half the window's width lies outside the area in both rows. In the second its top is also
    // just 5 pixels above the area's bottom, so a keyboard placed at the edit's top would hang
    // below it and has to be moved up.
    MVector2DT<int> const to = row.right ? MVector2DT<int>(area.right - size.x / 2, 100)
                                         : MVector2DT<int>(area.left - size.x / 2, area.bottom - 5);
    window.SetWindowPositionAndSize(MRectT<int>(to.x, to.y, to.x + size.x - 1, to.y + size.y - 1));
    MControl& keys = Open();
    MRectT<int> const at = ScreenRect(keys);
    if (row.right) {
      EXPECT_EQ(at.right, area.right) << row.name;
    } else {
      EXPECT_EQ(at.left, area.left) << row.name;
      EXPECT_EQ(at.bottom, area.bottom) << row.name;
    }
    // The keyboard is closed before the next row moves the window. Nothing was typed, so the copy
    // back must leave the edit empty.
    system.ClickControl(keys, MString("Close"));
    guitest::PumpEvents();
    EXPECT_EQ(Text(e.GetText()), "") << row.name;
  }
}

}  // namespace

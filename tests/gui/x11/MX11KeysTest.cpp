// The keyboard of real windows, pressed through the X server (XTest): the keys the widgets know
// reach them as the headless tests send them, with and without a window manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MFileDialog.h"
#include "lists/MFileSelector.h"
#include "lists/MTreeControl.h"
#include "lists/MXmlKeywords.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/RegisterWidgets.h"
// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "X11TestSupport.h"

namespace mx11keystest {
namespace {

using x11test::AsWindow;

class Count : public MEventTarget {
public:
  void OnClick(MOnClickParams&) { ++count; }
  void OnNotify(MOnNotifyParams&) { ++count; }
  int count = 0;
};

// A control that counts the help it is asked for.
class HelpProbe : public MButton {
public:
  using MButton::MButton;
  void DoHelp(MHelpReason::Enum, MControl*) override { ++helps; }
  int helps = 0;
};

// A key with the modifiers held around it.
struct Stroke {
  KeySym key;
  std::vector<KeySym> held;
};

// Text in white, so that what an edit shows reaches the screen.
class TextStyle : public rttest::FontStyle {
public:
  MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(255, 255, 255, 255); }
};

class X11KeysTest : public x11test::ManagedTest<TextStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    RegisterXmlKeywords();
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
    window = std::make_unique<MWindow>(nullptr, MString("keys"), MString("Keys"), 1);
    window->Flags.AutoSaveState = false;
    go = new MButton(window.get(), MString("go"), MContent(MString("Go"), MContent::SingleLine));
    tick = new MCheckBox(window.get(), MString("tick"), MContent(MString("Tick"), MContent::SingleLine));
    name = new MEdit(window.get(), MString("name"), MString("hello"), 1);
    other = new MEdit(window.get(), MString("other"), MString("x"), 1);
    tree = new MTreeControl(window.get(), MString("tree"));
    help = new HelpProbe(window.get(), MString("help"), MContent(MString("Help"), MContent::SingleLine));
    for (MControl* c : std::vector<MControl*>{go, tick, name, other, tree, help}) (new MLayoutTop(window.get()))->Add(c);
    tree->MinimalClientSize.y = 60;
    // Wide enough to point into each control: the controls need little width themselves.
    window->MinimalClientSize.x = 240;
    auto* root = new MTreeControlItem;
    root->Content.Change().Set(MString("root"));
    leaf = new MTreeControlItem;
    leaf->Content.Change().Set(MString("leaf"));
    root->AddSubItem(leaf);
    tree->SetRoot(root);
    go->OnButtonClick.Add(&clicks, &Count::OnClick);
    name->OnEnter.Add(&enters, &Count::OnNotify);
    window->Show();
    window->Activate();
    ASSERT_TRUE(FlushUntil([&] { return window->IsWindowVisible() && HasFocus(); })) << "the window never got the focus";
  }
  void TearDown() override {
    window.reset();
    if (input) XCloseDisplay(input);
    ManagedTest::TearDown();
  }

  bool HasFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(input, &focus, &revert);
    return focus && (focus == AsWindow(system.GetSystemHandle(*window)) ||
                     focus == AsWindow(system.GetSystemViewHandle(*window)));
  }
  bool FlushUntil(std::function<bool()> const& done, int ms = 3000) { return x11test::FlushUntil(system, done, ms); }
  // Everything sent so far has been handled, and a little more time has passed.
  void Settle() {
    XSync(input, False);
    FlushUntil([] { return false; }, 150);
  }
  void Press(Stroke const& stroke) { x11test::PressKey(input, stroke.key, stroke.held); }
  void PointAt(MControl& control) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(input, AsWindow(system.GetSystemViewHandle(*window)), DefaultRootWindow(input),
                          control.TotalPosition.x + control.Size.x / 2, control.TotalPosition.y + control.Size.y / 2,
                          &x, &y, &child);
    XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
    XSync(input, False);
  }
  // The highest keycode that carries no symbol at all, or 0 when there is none.
  int FreeKeycode() {
    int low = 0, high = 0;
    XDisplayKeycodes(input, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(input, KeyCode(low), high - low + 1, &perCode);
    if (!map) {
      ADD_FAILURE() << "no keyboard map";
      return 0;
    }
    int free = 0;
    for (int code = high; code >= low && !free; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
      if (empty) free = code;
    }
    XFree(map);
    return free;
  }
  void ClickInto(MControl& control) {
    PointAt(control);
    XTestFakeButtonEvent(input, 1, True, CurrentTime);
    XTestFakeButtonEvent(input, 1, False, CurrentTime);
    XSync(input, False);
  }
  std::string Selection(MEdit& edit) {
    int first = 0, last = 0;
    edit.GetSelection(first, last);
    return std::to_string(first) + ".." + std::to_string(last);
  }

  // What a failed case shows: the edits' texts and selections and the focused control.
  std::string State() {
    MControl* focused = window->FocusedControl;
    return "name \"" + Text(name->GetText()) + "\" " + Selection(*name) + ", other \"" + Text(other->GetText()) +
           "\", focus " + (focused ? Text(focused->ID) : std::string("none"));
  }

  Display* input = nullptr;
  std::unique_ptr<MWindow> window;
  MButton* go = nullptr;
  MCheckBox* tick = nullptr;
  MEdit* name = nullptr;
  MEdit* other = nullptr;
  MTreeControl* tree = nullptr;
  MTreeControlItem* leaf = nullptr;
  HelpProbe* help = nullptr;
  Count clicks, enters;
};

TEST_P(X11KeysTest, TheWidgetsKeysReachThem) {
  if (!Ready()) return;
  struct Case {
    char const* what;
    std::function<void()> start;  // where the focus is put, by code or by a click
    std::vector<Stroke> keys;
    std::function<bool()> done;   // holds once the keys did their work, and still after a while
  };
  auto focus = [](MControl* c) { return [c] { c->SetFocus(); }; };
  std::vector<Case> const cases = {
      {"Space presses the focused button", focus(go), {{XK_space, {}}}, [&] { return clicks.count == 1; }},
      {"Space toggles the focused check box once", focus(tick), {{XK_space, {}}}, [&] { return tick->GetCheck() == 1; }},
      {"Tab after a click into an edit moves the focus on", [&] { ClickInto(*name); }, {{XK_Tab, {}}},
       [&] { return other->IsFocused(); }},
      {"Shift+Tab moves it back", focus(other), {{XK_Tab, {XK_Shift_L}}}, [&] { return name->IsFocused(); }},
      {"Return in a single-line edit", [&] { ClickInto(*name); }, {{XK_Return, {}}},
       [&] { return enters.count == 1 && Text(name->GetText()) == "hello"; }},
      {"Ctrl+A selects the text and types nothing", [&] { ClickInto(*name); }, {{XK_a, {XK_Control_L}}},
       [&] { return Text(name->GetText()) == "hello" && Selection(*name) == "0..4"; }},
      {"Ctrl+C and Ctrl+V copy and paste", [&] { ClickInto(*name); },
       {{XK_a, {XK_Control_L}}, {XK_c, {XK_Control_L}}, {XK_End, {}}, {XK_v, {XK_Control_L}}},
       [&] { return Text(name->GetText()) == "hellohello"; }},
      {"a typed letter and a space", [&] { ClickInto(*other); }, {{XK_End, {}}, {XK_b, {XK_Shift_L}}, {XK_space, {}}},
       [&] { return Text(other->GetText()) == "xB "; }},
      {"Left on a tree leaf moves the focus back",
       [&] {
         tree->SetSelectedItem(leaf, 0);
         tree->SetFocus();
       },
       {{XK_Left, {}}}, [&] { return other->IsFocused() && tree->SelectedItem == leaf; }},
      {"F1 asks the control under the pointer for help",
       [&] {
         focus(name)();
         PointAt(*help);
       },
       {{XK_F1, {}}}, [&] { return help->helps == 1; }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    name->SetText(MString("hello"));
    other->SetText(MString("x"));
    tick->SetCheck(MTypeStorage<char, char>(char(0)));
    clicks.count = enters.count = help->helps = 0;
    c.start();
    Settle();
    for (Stroke const& key : c.keys) Press(key);
    EXPECT_TRUE(FlushUntil(c.done)) << State();
    Settle();
    EXPECT_TRUE(c.done()) << "a key acted twice; " << State();
  }
}

// The file dialog's path field takes typed text as every edit does: it shows on the screen, and
// Return goes to that folder below the dialog's root.
TEST_P(X11KeysTest, TheFileDialogsPathIsTypedAndReturnGoesThere) {
  if (!Ready()) return;
  MTempFolder temp;
  std::filesystem::create_directories(temp.At("root/sub"));
  MFileFilter filter;
  MFileDialog dialog(MString("keys"), 0, MString("Open"), filter, temp.M("root"), 0x76);
  dialog.Show();
  dialog.Activate();
  MEdit& path = *dialog.PathEdit;
  auto focused = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(input, &focus, &revert);
    return focus &&
           (focus == AsWindow(system.GetSystemHandle(dialog)) || focus == AsWindow(system.GetSystemViewHandle(dialog)));
  };
  ASSERT_TRUE(FlushUntil([&] { return dialog.IsWindowVisible() && focused(); })) << "the dialog never got the focus";
  // The field's pixels as the screen shows them after the next paint, the text cursor hidden.
  auto shown = [&] {
    path.HideTextCursor();
    dialog.PerformInvalidate();
    FlushUntil([] { return false; }, 150);
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(input, AsWindow(system.GetSystemViewHandle(dialog)), path.TotalPosition.x,
                              path.TotalPosition.y, unsigned(path.Size.x), unsigned(path.Size.y), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
  };
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(input, AsWindow(system.GetSystemViewHandle(dialog)), DefaultRootWindow(input),
                        path.TotalPosition.x + path.Size.x / 2, path.TotalPosition.y + path.Size.y / 2, &x, &y, &child);
  XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XSync(input, False);
  ASSERT_TRUE(FlushUntil([&] { return path.IsFocused(); }));
  std::vector<unsigned long> const empty = shown();
  for (KeySym key : {XK_s, XK_u, XK_b}) Press({key, {}});
  ASSERT_TRUE(FlushUntil([&] { return Text(path.GetText()) == "sub"; })) << Text(path.GetText());
  EXPECT_NE(shown(), empty) << "the typed text does not show";
  Press({XK_Return, {}});
  auto folder = [&] { return Text(dialog.Selector->Tree->GetSubPath(dialog.Selector->Tree->SelectedItem)); };
  EXPECT_TRUE(FlushUntil([&] { return folder() == "sub"; })) << folder();
  EXPECT_EQ(Text(path.GetText()), "sub");
}

// A character beyond U+FFFF (a keyboard's emoji key) reaches an edit whole, as its surrogate
// pair; an edit with room for one more unit only takes none of it, never half.
TEST_P(X11KeysTest, AnEmojiReachesAnEditWhole) {
  if (!Ready()) return;
  int const free = FreeKeycode();
  ASSERT_NE(free, 0);
  KeySym piano[2] = {0x1000000 | 0x1F3B9, 0x1000000 | 0x1F3B9};  // U+1F3B9, the keyboard emoji
  XChangeKeyboardMapping(input, free, 2, piano, 1);
  XSync(input, False);
  Settle();
  struct Case {
    int room;  // units the edit takes beyond "Demo "
    std::vector<unsigned short> text;
  };
  std::vector<unsigned short> const demo = {'D', 'e', 'm', 'o', ' '};
  auto with = [&](std::vector<unsigned short> tail) {
    std::vector<unsigned short> text = demo;
    text.insert(text.end(), tail.begin(), tail.end());
    return text;
  };
  std::vector<Case> const cases = {{10, with({0xD83C, 0xDFB9, 'x'})}, {1, with({'x'})}};
  std::vector<std::string> failed;
  for (Case const& c : cases) {
    name->SetText(MString("Demo "));
    name->SetMaxLength(5 + c.room);
    name->SetFocus();
    name->SetTextCursorPos(5);
    XTestFakeKeyEvent(input, unsigned(free), True, CurrentTime);
    XTestFakeKeyEvent(input, unsigned(free), False, CurrentTime);
    Press({XK_x, {}});
    FlushUntil([&] { return name->GetText().GetLength() == int(c.text.size()); });
    Settle();
    std::vector<unsigned short> got;
    for (int i = 0; i < name->GetText().GetLength(); ++i) got.push_back(name->GetText()[i].code);
    if (got != c.text) failed.push_back("room " + std::to_string(c.room) + ": " + ::testing::PrintToString(got));
  }
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(input, free, 2, none, 1);
  XSync(input, False);
  Settle();
  EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

// Without the keyboard extension Xlib keeps a copy of the core keyboard map, which only the
// window system's answer to MappingNotify brings up to date (with the extension, Xlib follows the
// map on its own).
class X11KeyMapTest : public X11KeysTest {
protected:
  void SetUp() override {
    setenv("XKB_DISABLE", "1", 1);
    X11KeysTest::SetUp();
  }
  void TearDown() override {
    X11KeysTest::TearDown();
    unsetenv("XKB_DISABLE");
  }
};

// A key the map did not have types what the new map says.
TEST_P(X11KeyMapTest, TheKeyboardMapIsReadAgainWhenItChanges) {
  if (!Ready()) return;
  int const free = FreeKeycode();
  ASSERT_NE(free, 0);
  name->SetText(MString());
  name->SetFocus();
  // A key typed first makes Xlib read the map it keeps.
  Press({XK_x, {}});
  ASSERT_TRUE(FlushUntil([&] { return Text(name->GetText()) == "x"; }));
  KeySym letters[2] = {XK_Cyrillic_ef, XK_Cyrillic_EF};
  XChangeKeyboardMapping(input, free, 2, letters, 1);
  XSync(input, False);
  Settle();
  XTestFakeKeyEvent(input, unsigned(free), True, CurrentTime);
  XTestFakeKeyEvent(input, unsigned(free), False, CurrentTime);
  XSync(input, False);
  bool const typed = FlushUntil([&] { return name->GetText().GetLength() == 2; });
  KeySym none[2] = {NoSymbol, NoSymbol};
  XChangeKeyboardMapping(input, free, 2, none, 1);
  XSync(input, False);
  Settle();
  ASSERT_TRUE(typed);
  EXPECT_EQ(static_cast<unsigned short>(name->GetText()[1]), 0x444);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11KeysTest, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });
// The map's road does not depend on a window manager.
INSTANTIATE_TEST_SUITE_P(WindowManager, X11KeyMapTest, ::testing::Values(false),
                         [](auto const&) { return std::string("None"); });

}  // namespace
}  // namespace mx11keystest

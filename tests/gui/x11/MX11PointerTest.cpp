// Real input through the X server (XTest), cursors, the pointer and the input switches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "../GuiTestSupport.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MCursor.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Window.h"

// Xlib last: its macros must not reach our headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "X11TestSupport.h"

namespace mx11pointertest {
namespace {

using E = MSystemEventParams;

// Serves as the style of the windows the fixture's Open makes, so `seen` gathers the input of
// several windows in one list, in order of arrival. A test that compares exact contents clears the
// list first.
class RecordingStyle : public guitest::TestStyle {
public:
  MCursor* GetCursor(MStdCursor::Enum, MControl*, MControlState::Set) override { return &cursor; }
  MCursor cursor;  // no picture: the kind decides
  int Event(MControl&, MSystemEventParams const& e) override {
    // Two ranges of the event enumeration pass: from its start to Wheel, and from KeyDown to
    // Character. This relies on the order of the enumerators. Whatever falls between or after them
    // is dropped, which is what lets the tests compare exact counts and sequences.
    if (e.type <= E::Wheel || (e.type >= E::KeyDown && e.type <= E::Character)) seen.push_back(e);
    return 0;
  }
  std::vector<MSystemEventParams> seen;
};

using x11test::AsWindow;

// Works over two connections to the same server: `system` is the window system under test, and
// `input` plays the user through XTest. The controls are locals of the tests, so each test
// destroys its windows before TearDown detaches the window system.
class X11PointerTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    system.Initialize(windows);
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when `input` is still null.
    if (input) XCloseDisplay(input);
    windows.WindowSystem = nullptr;
    MWindows::EnableGPU = true;
  }

  // Calls the window system directly instead of going through the control's own window making, so
  // size and style have to be in place beforehand. The window is not shown here; a test that needs
  // real input delivered to it calls Show. `child` is 1 for a window meant to be embedded in a
  // foreign one.
  void Open(MControl& window, MVector2DT<int> position, MVector2DT<int> size, char child = 0) {
    window.Size = size;
    window.Style = &style;
    system.CreateWindowControl(window, "w", 0, position, size, child);
  }
  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
    // Waits until the server has processed the motion. Without it the request could sit in this
    // connection's buffer while the other connection already asks for the pointer.
    XSync(input, False);
  }
  // Input sent on one connection reaches the other after an unknown delay, so this pumps events
  // and tests `done` after every flush, sleeping 1 ms between tries. After 2 s it gives up and
  // returns false.
  bool FlushUntil(std::function<bool()> const& done) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      system.FlushPendingEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  std::vector<std::uint32_t> Types() const {
    std::vector<std::uint32_t> types;
    for (auto const& e : style.seen) types.push_back(e.type);
    return types;
  }

  MWindows windows;
  MWindowSystemX11 system;
  RecordingStyle style;
  Display* input = nullptr;
};

TEST_F(X11PointerTest, InputFromTheServerReachesTheDispatcher) {
  MControl window(nullptr, "window");
  Open(window, {100, 100}, {200, 100});
  system.Show(window);
  MovePointer(150, 130);
  ASSERT_TRUE(FlushUntil([&] { return !style.seen.empty(); }));
  EXPECT_EQ(style.seen.back().type, E::MouseMove);
  // Coordinates arrive relative to the window: 150 - 100 = 50 across and 130 - 100 = 30 down.
  EXPECT_EQ(style.seen.back().x, 50);
  EXPECT_EQ(style.seen.back().y, 30);

  style.seen.clear();
  XTestFakeButtonEvent(input, 1, True, CurrentTime);
  XSync(input, False);
  // The press is flushed on its own so that the button state can be read while the button is still
  // held.
  ASSERT_TRUE(FlushUntil([&] { return !style.seen.empty(); }));
  EXPECT_EQ(system.GetButtons(), 0x01);
  XTestFakeButtonEvent(input, 1, False, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_a), True, CurrentTime);
  XTestFakeKeyEvent(input, XKeysymToKeycode(input, XK_a), False, CurrentTime);
  XSync(input, False);
  // The press is still in the list, so five means LeftDown plus four more: the release, two
  // records for the key press and one for its release.
  ASSERT_TRUE(FlushUntil([&] { return style.seen.size() >= 5; }));
  EXPECT_EQ(Types(), (std::vector<std::uint32_t>{E::LeftDown, E::LeftUp, E::Character, E::KeyDown, E::KeyUp}));
  EXPECT_EQ(style.seen[0].buttons, 0x01);
  EXPECT_EQ(style.seen[2].character, 'a');
  // The key code is the capital letter even without Shift; the character above carries the case.
  EXPECT_EQ(style.seen[3].key, 'A');
  EXPECT_EQ(system.GetButtons(), 0);
  system.DestroyWindowControl(window);
}

TEST_F(X11PointerTest, ThePointerIsReadAndNeverMoved) {
  MControl window(nullptr, "window");
  MControl far(nullptr, "far");
  Open(window, {100, 100}, {200, 100});
  Open(far, {15000, 0}, {50, 50});
  MovePointer(130, 140);
  MVector2DT<int> position;
  system.GetMouseCursorPos(position);
  EXPECT_EQ(position, MVector2DT<int>(130, 140));
  system.GetWindowMouseCursorPos(window, position);
  // The same pointer seen from the window's corner: 130 - 100 = 30 and 140 - 100 = 40.
  EXPECT_EQ(position, MVector2DT<int>(30, 40));
  // Thousands of pixels away the figures mean nothing: (0, 0).
  system.GetWindowMouseCursorPos(far, position);
  EXPECT_EQ(position, MVector2DT<int>(0, 0));
  // The refusal is checked twice: by the result here, and by reading the pointer again, which must
  // still be at (130, 140).
  EXPECT_FALSE(system.SetWindowMouseCursorPos(window, {5, 5}));
  system.GetMouseCursorPos(position);
  EXPECT_EQ(position, MVector2DT<int>(130, 140));
  system.DestroyWindowControl(far);
  system.DestroyWindowControl(window);
}

TEST_F(X11PointerTest, CursorsAreMadeOncePerPictureAndStandardOnesByKind) {
  MControl window(nullptr, "window");
  Open(window, {10, 10}, {60, 40});
  MX11Window* object = system.GetWindowObject(window);
  ASSERT_NE(object, nullptr);

  auto* bitmap = new MBitmap;
  bitmap->Create(MVector2DT<int>(8, 8));
  auto* pictured = new MCursor(bitmap, 3, 40);  // a hot spot beyond the picture is held inside it
  system.SetMouseCursor(window, *pictured, MStdCursor::Arrow);
  unsigned long const made = object->CurrentCursor;
  // The second call with the same cursor must reuse the platform cursor, so the count stays 1 and
  // the handle is unchanged. The Arrow kind passed along has no effect while there is a picture.
  system.SetMouseCursor(window, *pictured, MStdCursor::Arrow);
  EXPECT_EQ(system.GetPlatformCursorCount(), 1);
  EXPECT_EQ(object->CurrentCursor, made);
  EXPECT_NE(made, 0u);
  EXPECT_NE(made, system.StandardCursor(MStdCursor::Arrow));
  delete pictured;
  // Deleting the cursor must also release its entry in the window system.
  EXPECT_EQ(system.GetPlatformCursorCount(), 0);

  // Without a picture the kind decides: the closed hand for "no", nothing above the last kind.
  MCursor plain;
  system.SetMouseCursor(window, plain, MStdCursor::No);
  EXPECT_EQ(object->CurrentCursor, system.StandardCursor(MStdCursor::No));
  EXPECT_NE(object->CurrentCursor, system.StandardCursor(MStdCursor::Arrow));
  EXPECT_EQ(system.StandardCursor(MStdCursor::Move), system.StandardCursor(MStdCursor::Arrow));
  EXPECT_EQ(system.StandardCursor(MStdCursor::Size), system.StandardCursor(MStdCursor::ArrowLR));
  // The window still has the "no" cursor from above, so a kind out of range has to leave that in
  // place.
  system.SetMouseCursor(window, plain, static_cast<MStdCursor::Enum>(14));
  EXPECT_EQ(object->CurrentCursor, system.StandardCursor(MStdCursor::No));
  // A style change puts the arrow back.
  system.PrepareChangeStyle(window);
  EXPECT_EQ(object->CurrentCursor, 0u);
  system.DestroyWindowControl(window);

  // A cursor that outlives its window system frees nothing on the closed display.
  MCursor late(new MBitmap, 0, 0);
  late.Bitmap->Create(MVector2DT<int>(4, 4));
  {
    // `other` is declared after `otherWindows` and so is destroyed first, at the end of this
    // block, while `late` still has the platform cursor counted below. Clear then runs with that
    // window system gone.
    MWindows otherWindows;
    MWindowSystemX11 other;
    otherWindows.WindowSystem = &other;
    other.Initialize(otherWindows);
    MControl w(nullptr, "w");
    w.Size = MVector2DT<int>(20, 20);
    other.CreateWindowControl(w, "w", 0, {0, 0}, w.Size, 0);
    other.SetMouseCursor(w, late, MStdCursor::Arrow);
    EXPECT_EQ(other.GetPlatformCursorCount(), 1);
    other.DestroyWindowControl(w);
    otherWindows.WindowSystem = nullptr;
  }
  late.Clear();
}

// Wants the I-beam wherever the pointer is.
class TextWindow : public MControl {
public:
  using MControl::MControl;
  // Answers with a kind and leaves the cursor pointer untouched, so no picture comes into play.
  int GetCursor(MVector2DT<int> const&, MCursor**) override { return MStdCursor::IBeam; }
};

TEST_F(X11PointerTest, EnteringAsksTheControlForItsCursorUnlessAModalWindowBlocksIt) {
  TextWindow window(nullptr, "window");
  Open(window, {100, 100}, {200, 100});
  window.Flags.HasSystemWindow = true;
  // The edges are inclusive: 0 to 199 is the full width of 200.
  window.VisibleRect = MRectT<int>(0, 0, 199, 99);
  MWindowsInstance = &windows;
  // The window is at (100, 100), so this puts the real pointer at (50, 50) inside it. The crossing
  // event below is built by hand, leaves its coordinates at zero and goes straight to HandleEvent.
  MovePointer(150, 150);
  MX11Window* object = system.GetWindowObject(window);
  XEvent crossing{};
  crossing.type = EnterNotify;
  crossing.xcrossing.window = object->view;
  crossing.xcrossing.detail = NotifyAncestor;

  // Not while a modal window blocks this one.
  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = &window;
  window.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  object->HandleEvent(crossing);
  EXPECT_EQ(object->CurrentCursor, 0u);
  // Both links to the dialog are undone by hand before the same event is tried again, this time
  // unblocked.
  window.DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;

  object->HandleEvent(crossing);
  EXPECT_EQ(object->CurrentCursor, system.StandardCursor(MStdCursor::IBeam));
  // Leaving keeps the cursor for the next entry.
  crossing.type = LeaveNotify;
  object->HandleEvent(crossing);
  EXPECT_EQ(object->CurrentCursor, system.StandardCursor(MStdCursor::IBeam));
  // The global points at a member of the fixture, which goes away with this test.
  MWindowsInstance = nullptr;
  system.DestroyWindowControl(window);
}

TEST_F(X11PointerTest, EveryWindowIsANormalWindowAndOnlyEmbeddedOnesObeyTheInputSwitches) {
  MWindowSystemX11::SelectCarbon = true;
  MControl first(nullptr, "first");
  MControl second(nullptr, "second");
  Open(first, {0, 0}, {40, 40});
  EXPECT_FALSE(MWindowSystemX11::SelectCarbon);
  Open(second, {50, 0}, {40, 40});
  EXPECT_NE(system.GetSystemHandle(first), nullptr);
  EXPECT_NE(system.GetSystemHandle(second), nullptr);

  system.SetGenerateEvents(0, 0);
  XEvent motion{};
  motion.type = MotionNotify;
  motion.xmotion.window = AsWindow(system.GetSystemViewHandle(first));
  system.GetWindowObject(first)->HandleEvent(motion);
  EXPECT_EQ(style.seen.size(), 1u);  // an own window takes input whatever the switches say

  MControl embedded(nullptr, "embedded");
  Open(embedded, {0, 0}, {40, 40}, 1);
  Window const host = XCreateSimpleWindow(input, DefaultRootWindow(input), 0, 0, 100, 100, 0, 0, 0);
  // The host is made on the other connection, so the server must know it before the window system
  // uses its id as a parent.
  XSync(input, False);
  system.SetSystemParent(embedded, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)), nullptr);
  MX11Window* object = system.GetWindowObject(embedded);
  motion.xmotion.window = object->view;
  XEvent key{};
  key.type = KeyPress;
  // Xlib translates a key event through the display stored in it, so a hand-made one needs a valid
  // connection here. The key code can come from `input`, as both connections talk to the same
  // server.
  key.xkey.display = static_cast<Display*>(system.GetDisplay());
  key.xkey.window = object->view;
  key.xkey.keycode = XKeysymToKeycode(input, XK_7);
  style.seen.clear();
  // With the switches off, HandleEvent returns 0 for both events and nothing reaches the style.
  // Once they are on, the same key event returns 1.
  EXPECT_EQ(object->HandleEvent(motion), 0);
  EXPECT_EQ(object->HandleEvent(key), 0);
  EXPECT_TRUE(style.seen.empty());
  system.SetGenerateEvents(1, 1);
  object->HandleEvent(motion);
  EXPECT_EQ(object->HandleEvent(key), 1);
  EXPECT_EQ(Types(), (std::vector<std::uint32_t>{E::MouseMove, E::Character, E::KeyDown}));

  // Takes the window out of the host first: the X server destroys a window's children along with
  // it, which would take the embedded window away before DestroyWindowControl.
  system.SetSystemParent(embedded, nullptr, nullptr);
  XDestroyWindow(input, host);
  system.DestroyWindowControl(embedded);
  system.DestroyWindowControl(second);
  system.DestroyWindowControl(first);
}

}  // namespace
}  // namespace mx11pointertest

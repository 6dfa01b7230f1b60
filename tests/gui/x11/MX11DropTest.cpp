// Files dropped from another program through XDND, and the reading of the dropped URI list.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "gui/x11/MX11Drop.h"
#include "io/MModuleInstance.h"

// Xlib last: its macros (None, ...) must not reach our headers.
#include "XdndSource.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace mx11droptest {
namespace {

// Copies the bytes out while the buffer is alive, with an empty literal in place of a null
// pointer.
std::string Utf8(MString const& text) {
  MCHARBuffer const utf8 = text.GetUTF8(false);
  return std::string(utf8.GetBytes() ? utf8.GetBytes() : "", utf8.GetSize());
}

// Passing false for complete tells the parser that the data was cut off, so the last line cannot
// be relied on.
std::vector<std::string> Parse(std::string const& data, bool complete = true) {
  MStringList paths;
  MX11ParseUriList(data, complete, paths);
  std::vector<std::string> out;
  for (int i = 0; i < paths.GetCount(); ++i) out.push_back(Utf8(paths[i]));
  return out;
}

TEST(X11UriList, OnlyLocalFileUrisAreTakenDecoded) {
  struct Case {
    std::string list;
    std::vector<std::string> paths;
  };
  std::string const longest(PATH_MAX - 2, 'x');  // with "/" and the terminating zero: PATH_MAX
  // Each case pairs a list with the paths that must survive. The scheme and localhost match in any
  // letter case, and an empty host counts as local. Another host, a single slash or a missing path
  // drops the entry, as does an escape that is cut short, not hexadecimal or a zero byte. A bad
  // entry costs its own line alone: after three of them /ok is still taken. Lines may end in LF
  // without CR, and the last one needs no line end.
  std::vector<Case> const cases = {
      {"file:///tmp/a%20b\r\nfile://localhost/tmp/c\r\n", {"/tmp/a b", "/tmp/c"}},
      {"FILE://LocalHost/x\n# a comment\n\nfile:///%C3%A9t%c3%a9", {"/x", "/\xc3\xa9t\xc3\xa9"}},
      {"http://host/a\r\nfile://host/etc/passwd\r\nfile:/tmp/one-slash\r\nfile://\r\n", {}},
      {"file:///a%00b\r\nfile:///bad%4\r\nfile:///bad%zz1\r\nfile:///ok\r\n", {"/ok"}},
      {"file:///" + longest + "\r\nfile:///" + longest + "x\r\n", {"/" + longest}},
      // Decoded bytes that are not strict UTF-8 (core's table tells which), escaped or raw, are
      // skipped; four-byte characters are taken.
      {"file:///%C0%AF\r\nfile:///%E2%82\r\nfile:///raw\xFF\r\n"
       "file:///%F0%9F%98%80\r\nfile:///caf%C3%A9\xE2\x82\xAC\r\n",
       {"/\xF0\x9F\x98\x80", "/caf\xc3\xa9\xE2\x82\xAC"}},
  };
  for (Case const& c : cases) {
    // Shortened because the list with the longest path runs to thousands of characters.
    SCOPED_TRACE(c.list.substr(0, 80));
    EXPECT_EQ(Parse(c.list), c.paths);
  }
  // A list cut at the byte bound loses its last, partial line.
  EXPECT_EQ(Parse("file:///a\r\nfile:///b", false), std::vector<std::string>{"/a"});
  // At most so many entries.
  std::string many;
  // Three entries more than the limit, to show below that the first MaxPaths are kept and the
  // surplus is dropped.
  for (int i = 0; i < MX11DropTarget::MaxPaths + 3; ++i) many += "file:///f" + std::to_string(i) + "\r\n";
  std::vector<std::string> const taken = Parse(many);
  ASSERT_EQ(taken.size(), std::size_t(MX11DropTarget::MaxPaths));
  EXPECT_EQ(taken.back(), "/f" + std::to_string(MX11DropTarget::MaxPaths - 1));
}

// Stores the paths of one call as one list, so a test can tell a single call with three files from
// three calls.
class DropWindow : public MControl {
public:
  using MControl::MControl;
  bool AcceptFiles(MStringList& files) override {
    std::vector<std::string> call;
    for (int i = 0; i < files.GetCount(); ++i) call.push_back(Utf8(files[i]));
    calls.push_back(call);
    return answer;
  }
  std::vector<std::vector<std::string>> calls;
  // What AcceptFiles returns. The window system passes it on, and the source sees it as
  // finishedAccepted.
  bool answer = true;
};

struct Alert {
  std::string title;
  std::string text;
};
// Outlives a single test, so SetUp clears it.
std::vector<Alert> alerts;
void RecordAlert(MString const& title, MString const& text) { alerts.push_back({Utf8(title), Utf8(text)}); }

class X11DropTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    alerts.clear();
    MWindows::EnableGPU = false;
    windows.WindowSystem = &system;
    system.Initialize(windows);
    previousAlert = MShowTitledMessageBoxFunction;  // the alert window, installed by Initialize
    MShowTitledMessageBoxFunction = RecordAlert;
    window.Size = MVector2DT<int>(120, 80);
    // Set before the window is created. A window without it carries no XdndAware property, as the
    // test with the plain window shows.
    window.Flags.AcceptsFiles = true;
    system.CreateWindowControl(window, "drop", 0, {20, 20}, window.Size, 0);
    system.Show(window);
    // X identifies windows by number; the source needs that number and not the pointer the handle
    // is stored in.
    target = reinterpret_cast<std::uintptr_t>(system.GetSystemHandle(window));
  }
  void TearDown() override {
    // There is no display when SetUp skipped the test before Initialize, and then nothing was
    // changed that has to be undone.
    if (!system.GetDisplay()) return;
    MShowTitledMessageBoxFunction = previousAlert;
    system.DestroyWindowControl(window);
    windows.WindowSystem = nullptr;
    MWindows::EnableGPU = true;
  }

  // Runs both sides until the condition holds (at most two seconds).
  bool RunUntil(XdndSource& source, std::function<bool()> const& done) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
      // Source and target share this thread and answer each other's messages, so neither may wait
      // for the other. They take turns, and the condition is tested after both had theirs.
      source.Pump();
      system.FlushPendingEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Follows the order of the XDND protocol: enter, position, wait for a status, drop, wait for the
  // finish. True means that the exchange ran to its end, which a refused drag does too; whether it
  // was accepted is in the source's flags.
  bool Drag(XdndSource& source) {
    source.Enter(target);
    source.Position(target);
    if (!RunUntil(source, [&] { return source.statuses > 0; })) return false;
    source.Drop(target);
    return RunUntil(source, [&] { return source.finished; });
  }
  // Asks on the system's own connection, where requests are handled in order, so no sync is needed
  // first. An item of 32 bits arrives as a long. The result is empty if the property is missing.
  std::string AwareVersion(unsigned long w) {
    Display* display = static_cast<Display*>(system.GetDisplay());
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, w, XInternAtom(display, "XdndAware", False), 0, 1, False, XA_ATOM, &type, &format,
                       &count, &after, &data);
    std::string const version = data && count == 1 ? std::to_string(*reinterpret_cast<long*>(data)) : "";
    if (data) XFree(data);
    return version;
  }

  // Destroyed in reverse order: the control first, then the window system, then the window
  // manager.
  MWindows windows;
  MWindowSystemX11 system;
  DropWindow window{nullptr, "window"};
  unsigned long target = 0;
  MTitledMessageBoxFunction previousAlert = nullptr;
};

TEST_F(X11DropTest, DroppedFilesReachTheControlInOneCallInOrder) {
  // The window announces the version of the XDND protocol it speaks as the value of this property.
  EXPECT_EQ(AwareVersion(target), "5");
  // Seven entries, of which three survive. The web address, the foreign host, the escaped zero
  // byte and the path of PATH_MAX letters, too long once its slash is added, are passed over
  // without an alert.
  XdndSource source(
      "file:///tmp/one\r\nhttp://example.com/x\r\nfile://elsewhere/tmp/remote\r\nfile:///tmp/two%20words\r\n"
      "file:///tmp/nul%00\r\nfile:///" +
      std::string(PATH_MAX, 'p') + "\r\nfile://localhost/tmp/%C3%BCber\r\n");
  ASSERT_TRUE(Drag(source));
  EXPECT_TRUE(source.statusAccepted);
  EXPECT_TRUE(source.finishedAccepted);
  ASSERT_EQ(window.calls.size(), 1u);
  EXPECT_EQ(window.calls[0], (std::vector<std::string>{"/tmp/one", "/tmp/two words",
                                                       "/tmp/\xc3\xbc"
                                                       "ber"}));
  EXPECT_TRUE(alerts.empty());

  // The control's refusal reaches the source.
  window.answer = false;
  XdndSource refused("file:///tmp/three\r\n");
  ASSERT_TRUE(Drag(refused));
  EXPECT_FALSE(refused.finishedAccepted);
  // The refused drop still reached the control; it is the control's answer that the source is
  // told.
  EXPECT_EQ(window.calls.size(), 2u);
}

// The type offered is the right one, so the failure shows up when the data is fetched. That is why
// this case raises an alert, while a drag with the wrong type is turned away silently.
TEST_F(X11DropTest, ADropWithoutDataIsRefusedAndTheUserIsTold) {
  XdndSource source("", "text/uri-list", false);
  ASSERT_TRUE(Drag(source));
  EXPECT_FALSE(source.finishedAccepted);
  EXPECT_TRUE(window.calls.empty());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Paste Error");
  EXPECT_EQ(alerts[0].text, "Sorry, the drag & drop operation failed.");
}

TEST_F(X11DropTest, DragsWithoutFilesAndWindowsWithoutTakersAreRefused) {
  // A drag that offers no URI list is refused at once, without an alert.
  XdndSource text("hello", "text/plain");
  // True although the drag is refused: the source still gets its status and its finish, so it is
  // not left waiting.
  ASSERT_TRUE(Drag(text));
  EXPECT_FALSE(text.statusAccepted);
  EXPECT_FALSE(text.finishedAccepted);
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE(alerts.empty());

  // A window whose controls take no files is not a drop target.
  DropWindow plain(nullptr, "plain");
  plain.Size = MVector2DT<int>(50, 50);
  system.CreateWindowControl(plain, "plain", 0, {200, 20}, plain.Size, 0);
  system.Show(plain);
  EXPECT_EQ(AwareVersion(reinterpret_cast<std::uintptr_t>(system.GetSystemHandle(plain))), "");
  system.DestroyWindowControl(plain);
}

// Looks for a top-level window of that name and presses Return in it once it is mapped.
bool AnswerAlertNamed(char const* name) {
  // A connection of its own, since this runs beside the thread that is waiting in the alert.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  bool found = false;
  auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!found && std::chrono::steady_clock::now() < end) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
      char* title = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display, children[i], &title) && title && std::string(title) == name &&
          XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
        found = true;
      if (title) XFree(title);
    }
    if (children) XFree(children);
    // Waits 10 ms between looks, until the five seconds are over.
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (found) {
    // The alert takes the focus when it is mapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // XTest wants a key code and sends it to the window with the focus, which is why the pause
    // above comes first.
    KeyCode const key = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
  }
  XCloseDisplay(display);
  return found;
}

TEST_F(X11DropTest, TheAlertWindowCarriesTheTitle) {
  bool found = false;
  // Started first because the alert blocks this thread until Return is pressed. The flag it writes
  // is read after the join.
  std::thread answering([&] { found = AnswerAlertNamed("Paste Error"); });
  MShowTitledMessageBoxFunction = previousAlert;  // the alert window of the display
  MShowMessageBox("Paste Error", "Sorry, the drag & drop operation failed.");
  MShowTitledMessageBoxFunction = RecordAlert;
  answering.join();
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace mx11droptest

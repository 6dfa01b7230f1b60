// The clipboard as the CLIPBOARD selection under Xvfb, against xclip and a silent owner.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/MException.h"
#include "gui/MWindows.h"
#include "gui/x11/MClipboardX11.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MClipboard.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "gui/MSystemEventParams.h"
#include "widgets/MEdit.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mclipboardx11test {
namespace {

std::string Utf8Of(MString const& text) {
  MCHARBuffer b = text.GetUTF8(false);
  return std::string(b.GetBytes() ? b.GetBytes() : "", std::size_t(b.GetSize()));
}

MString FromUtf8(std::string const& text) {
  MString s;
  s.SetUTF8(text.c_str());
  return s;
}

std::string MessageOf(std::function<void()> const& action) {
  try {
    action();
  } catch (MException const& e) {
    return Utf8Of(e.message);
  }
  return "(no exception)";
}

class X11Clipboard : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip missing";
    windows.WindowSystem = &system;
    system.Initialize(windows);
    ASSERT_NE(system.GetDisplay(), nullptr);
    ASSERT_NE(dynamic_cast<MClipboardX11*>(&MClipboard::GetSystem()), nullptr);
    other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // Nobody owns the clipboard at the start of a test.
    XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), None, CurrentTime);
    XSync(other, False);
    system.FlushPendingEvents();
  }
  void TearDown() override {
    // A background xclip still serving ends when it loses the clipboard.
    if (other) {
      XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), None, CurrentTime);
      XCloseDisplay(other);
    }
    windows.WindowSystem = nullptr;  // the fixture's
  }

  // Runs the shell command with input on its standard input, serving the clipboard from the event
  // loop until it ends; its standard output.
  std::string Run(std::string const& command, std::string const& input = "") {
    int in[2], out[2];
    // Close-on-exec: a child that stays in the background must not keep the output open.
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char const* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (!input.empty()) {
      EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
    }
    close(in[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string output;
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool exited = false;
    bool open = true;
    while (std::chrono::steady_clock::now() < end && (open || !exited)) {
      system.FlushPendingEvents();
      pollfd fd{out[0], POLLIN, 0};
      poll(&fd, 1, 10);
      char buffer[65536];
      ssize_t n = 0;
      while (open && (n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0) break;
        output.append(buffer, std::size_t(n));
      }
      if (n == 0) open = false;
      if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    }
    close(out[0]);
    EXPECT_TRUE(exited) << command;
    if (!exited) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    return output;
  }

  // Runs an "xclip -i" command and waits until its background copy has taken the clipboard.
  void Offer(std::string const& arguments, std::string const& input) {
    // The second connection takes the clipboard first: window ids of exited clients come back, so
    // only a window that lives on tells that the owner changed.
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Window before = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, clipboard, before, CurrentTime);
    XSync(other, False);
    // The background copy must hold none of the test's output: ctest waits for it to close.
    Run("xclip -i -selection clipboard " + arguments + " >/dev/null 2>&1", input);
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (XGetSelectionOwner(other, clipboard) == before && std::chrono::steady_clock::now() < end) {
      system.FlushPendingEvents();
      usleep(2000);
    }
    ASSERT_NE(XGetSelectionOwner(other, clipboard), before);
  }

  MWindows windows;
  MWindowSystemX11 system;
  Display* other = nullptr;
};

TEST_F(X11Clipboard, TextGoesBothWaysThroughXclip) {
  const std::string text = "Grüße an Müller \xE2\x82\xAC";
  MClipboard::Set(FromUtf8(text));
  EXPECT_EQ(Utf8Of(MClipboard::Get()), text);  // served from memory while we own it
  MBuffer raw;
  MClipboard::Get(MClipboard::TextFlavor, raw);
  EXPECT_EQ(raw.GetSize(), 2 * FromUtf8(text).GetLength() + 2);
  EXPECT_EQ(Run("xclip -o -selection clipboard"), text);

  Offer("-loops 1", "Müller from xclip");
  EXPECT_EQ(Utf8Of(MClipboard::Get()), "Müller from xclip");
}

// Ctrl+C in one edit and Ctrl+V in another travel through the real selection: another client
// reads what the first edit copied and offers what the second pastes.
TEST_F(X11Clipboard, EditsCopyAndPasteThroughTheSelection) {
  auto key = [](MEdit& edit, int letter) {
    MSystemEventParams e;
    e.type = MSystemEventParams::KeyDown;
    e.key = letter;
    e.buttons = MSystemEventParams::ControlKey;
    return edit.Event(e);
  };
  MEdit from(nullptr, MString("from"), FromUtf8("copy Grüße here"));
  from.SetSelection(5, 10);
  EXPECT_EQ(key(from, 'C'), 1);
  EXPECT_EQ(Run("xclip -o -selection clipboard"), "Grüße");

  Offer("-loops 1", "two\nlines");
  MEdit into(nullptr, MString("into"), FromUtf8("[]"));
  into.SetTextCursorPos(1);
  EXPECT_EQ(key(into, 'V'), 1);
  EXPECT_EQ(Utf8Of(into.GetText()), "[two lines]") << "a single-line edit pastes line feeds as spaces";
}

TEST_F(X11Clipboard, EmptyClipboardAndForeignFlavors) {
  EXPECT_EQ(MessageOf([] { MClipboard::Get(); }), "Clipboard is empty.");
  MClipboard::Set("x-test/colour", MBuffer());
  MBuffer bytes;
  EXPECT_EQ(MessageOf([&] { MClipboard::Get("x-test/other", bytes); }), "Clipboard is empty.");
  // Another owner that has no such target refuses it: empty as well.
  Offer("-loops 2", "plain");
  EXPECT_EQ(MessageOf([&] { MClipboard::Get("x-test/other", bytes); }), "Clipboard is empty.");
  EXPECT_EQ(Utf8Of(MClipboard::Get()), "plain");
}

TEST_F(X11Clipboard, XmlUnderAPrivateTargetCrossesProcesses) {
  MXmlItem item;
  item.SetName("colour");
  item.SetAttribute("r", 12);
  MXmlItem* name = new MXmlItem(item, "name");
  name->SetValue(FromUtf8("Grün & <Blau>"));
  MClipboard::Set("x-test/colour", item);
  MMemoryStream saved;
  item.Save(saved, 0, "utf-8");
  const std::string text(saved.GetBuffer().GetBytes(), std::size_t(saved.GetSize()));
  EXPECT_EQ(Run("xclip -o -selection clipboard -t x-test/colour"), text);

  Offer("-t x-test/colour -loops 1", text);
  MXmlItem back;
  MClipboard::Get("x-test/colour", back);
  MMemoryStream again;
  back.Save(again, 0, "utf-8");
  EXPECT_EQ(std::string(again.GetBuffer().GetBytes(), std::size_t(again.GetSize())), text);

  MBuffer shared;
  shared.Allocate(2);
  std::memcpy(shared.GetWritableBytes(), "ok", 2);
  MBuffer copy = shared;
  Offer("-t x-test/raw -loops 1", "data");
  MClipboard::Get("x-test/raw", shared);
  EXPECT_EQ(std::string(shared.GetBytes(), std::size_t(shared.GetSize())), "data");
  EXPECT_EQ(std::string(copy.GetBytes(), 2), "ok");
}

TEST_F(X11Clipboard, LargeDataTravelsIncrementally) {
  std::string big(3 << 20, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char('a' + (i * 7919) % 26);
  MBuffer bytes;
  bytes.Allocate(int(big.size()));
  std::memcpy(bytes.GetWritableBytes(), big.data(), big.size());
  MClipboard::Set("x-test/big", bytes);
  EXPECT_EQ(Run("xclip -o -selection clipboard -t x-test/big | md5sum"), Run("md5sum", big));

  Offer("-t x-test/big -loops 1", big);
  MBuffer back;
  MClipboard::Get("x-test/big", back);
  ASSERT_EQ(back.GetSize(), int(big.size()));
  EXPECT_EQ(0, std::memcmp(back.GetBytes(), big.data(), big.size()));
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersTimesOut) {
  Window silent = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), silent, CurrentTime);
  XSync(other, False);
  auto const start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageOf([] { MClipboard::Get(); }), "Error getting data from clipboard.");
  auto const waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
}  // namespace mclipboardx11test

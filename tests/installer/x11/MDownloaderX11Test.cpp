// The downloader's progress window on a real display (under Xvfb, with and without openbox): a
// window manager's close request is the Cancel button's question, and the transfer ends after its
// part with the state saved.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/MRand.h"
#include "installer/MDownloader.h"
#include "installer/MSetupTestSeam.h"
#include "installer/script/MSetupScript.h"
#include "io/MHTTPTestSeam.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tests/support/ZlibText.h"
#include "widgets/MProgressWindow.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"
// Last: Xlib defines names our headers use.
#include "tests/gui/x11/X11TestSupport.h"
#include "X11WindowRequests.h"
#include <X11/Xutil.h>

namespace mdownloaderx11test {
namespace {

std::function<void()> onClock;
double ClockSeam() {
  if (onClock) onClock();
  return 0.0;
}

std::string Md5(std::string const& bytes) { return Text(MMD5Stream::Get(bytes.data(), static_cast<int>(bytes.size()))); }

LoopbackServer::Step Reply(std::string const& body) {
  LoopbackServer::Step step;
  step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return step;
}

class DownloaderX11Test : public x11test::ManagedTest<rttest::FontStyle> {
protected:
  void SetUp() override {
    ManagedTest::SetUp();
    if (!Ready()) return;
    RegisterWidgets();
    RegisterXmlKeywords();
    observer_ = XOpenDisplay(nullptr);
    ASSERT_NE(observer_, nullptr);
    MSetAbsoluteTimeForTests(&ClockSeam);
  }
  void TearDown() override {
    MSetAbsoluteTimeForTests(nullptr);
    onClock = nullptr;
    MSetupScript::Install(nullptr);
    if (observer_) XCloseDisplay(observer_);
    MRand::Global = seed_;
    ManagedTest::TearDown();
  }
  MProgressWindow* Progress() {
    for (int i = 0; i < windows.Windows.GetCount(); ++i)
      if (auto* w = dynamic_cast<MProgressWindow*>(windows.Windows[i])) return w;
    return nullptr;
  }
  void RequestClose(MControl& window) {
    x11test::RequestClose(observer_, x11test::AsWindow(system.GetSystemHandle(window)), GetParam());
  }
  // Runs the downloader of product "P" on the one mirror below "/m" of the loopback server.
  void Download(LoopbackServer& mirror) {
    std::string const definition =
        "<d ID=\"P\"><Mirror>http://127.0.0.1:" + std::to_string(mirror.Port()) + "/m</Mirror></d>";
    MMemoryStream stream;
    stream.Write(definition.data(), static_cast<int>(definition.size()));
    stream.Seek(0, MStream::Begin);
    MPerformDownloading(stream, temp_.M("dl.app"));
  }

  MTempFolder temp_;
  Display* observer_ = nullptr;
  unsigned int const seed_ = MRand::Global;
};

TEST_P(DownloaderX11Test, AWindowManagerCloseAsksAndTheRunEndsAfterItsPartWithTheStateSaved) {
  if (!Ready()) return;
  std::string const parts[] = {"abc", "def", "ghi"};
  std::map<std::string, LoopbackServer::Step> routes;
  std::string index = "<i Size=\"9\"><File ID=\"F\" md5=\"" + Md5("abcdefghi") + "\">f.bin";
  for (int i = 0; i < 3; ++i) {
    index += "<Part md5=\"" + Md5(parts[i]) + "\">" + std::to_string(i + 1) + "</Part>";
    routes["/m/P/F." + std::to_string(i + 1) + ".zip"] = Reply(parts[i]);
  }
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress(index + "</File></i>"));
  LoopbackServer mirror(LoopbackServer::Listen(0), routes);

  MSetupScript script;
  script.Parse("x11\ntranscript " + temp_.At("transcript") + "\nbox cancel the operation | answer | Yes\n");
  MSetupScript::Install(&script);
  int calls = 0;
  // Calls: the mirror's choice, then the start and end of each part. At the start of part 2 the
  // close request goes out; the window handles it at its next repaint, after that part.
  onClock = [&] {
    if (++calls != 4) return;
    RequestClose(*Progress());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  Download(mirror);

  std::string const transcript = temp_.ReadFile("transcript");
  EXPECT_NE(transcript.find("\"Are you sure you want to cancel the operation?\" buttons Yes,No answer Yes"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("successfully"), std::string::npos) << "no box after the cancel";
  EXPECT_EQ(Progress(), nullptr) << "the window is gone";
  int thirds = 0;
  for (auto const& r : mirror.Requests()) thirds += r.rfind("GET /m/P/F.3.zip ", 0) == 0;
  EXPECT_EQ(thirds, 0);
  MXmlItem state;
  state.LoadCompressed(temp_.M("dl/downloader.dat"));
  MXmlItem* file = state.GetExistingSubItem(MString("File"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(file->GetAttribute(MString("NextPartIndex"), MString())), "2");
  EXPECT_EQ(Text(state.GetAttribute(MString("DownloadedTotal"), MString())), "6");
  EXPECT_EQ(temp_.ReadFile("dl/f.bin"), "abcdef");
}

// Paints every control in one colour that neither an unpainted window nor the cover shows.
class BlueStyle : public rttest::FontStyle {
public:
  static constexpr unsigned Blue = 0x3366CC;
  bool PaintBackground(MControl& control, MDrawer& drawer) override {
    MVector2DT<int> const size = control.GetSizeInUse();
    drawer.FillRectangle(MRectT<int>(0, 0, size.x - 1, size.y - 1), MColor(0x33, 0x66, 0xCC, 255), MColorOp::Copy);
    return true;
  }
};

// The share (in percent) of the screen's pixels in the colour where the window is; -1 when they
// cannot be read.
int ShareOnScreen(Display* display, Window window, unsigned colour) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return -1;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image) return -1;
  long same = 0;
  for (int j = 0; j < attributes.height; ++j)
    for (int i = 0; i < attributes.width; ++i) same += (XGetPixel(image, i, j) & 0xFFFFFF) == colour;
  XDestroyImage(image);
  return static_cast<int>(same * 100 / (long(attributes.width) * attributes.height));
}

// Lays a window of the colour over the target for a moment, as a window moved across it would;
// the share of the colour on the target meanwhile.
int CoverFor(Display* display, Window target, unsigned colour, std::chrono::milliseconds moment) {
  Window const cover = x11requests::CoverWith(display, target, colour);
  std::this_thread::sleep_for(moment);
  int const share = ShareOnScreen(display, target, colour);
  XDestroyWindow(display, cover);
  XSync(display, False);
  return share;
}

// A mirror that takes the request for the index, or for the second part, and never answers. Two
// seconds into the wait a window is laid over the downloader's and taken away: its picture comes
// back at once. The window manager's close then brings the cancel question within three seconds,
// and its Yes ends the run, a part's state saved.
TEST_P(DownloaderX11Test, WhileAMirrorHoldsItsRequestTheWindowRepaintsAndAsksAtAClose) {
  if (!Ready()) return;
  // A wait that the window cannot end fails in seconds, not at the client's own time-out.
  struct HeadTimeout {
    HeadTimeout() { MSetHTTPHeadTimeoutForTests(8000); }
    ~HeadTimeout() { MSetHTTPHeadTimeoutForTests(0); }
  } const headTimeout;
  BlueStyle blue;
  windows.DefaultStyle = &blue;
  constexpr unsigned Magenta = 0xFF00FF;
  std::map<std::string, LoopbackServer::Step> routes;
  routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress("<i Size=\"6\"><File ID=\"F\" md5=\"" + Md5("abcdef") +
                                                "\">f.bin<Part md5=\"" + Md5("abc") + "\">1</Part><Part md5=\"" +
                                                Md5("def") + "\">2</Part></File></i>"));
  routes["/m/P/F.1.zip"] = Reply("abc");
  routes["/m/P/F.2.zip"] = Reply("def");
  LoopbackServer::Step silent;
  silent.end = LoopbackServer::Step::End::HoldUntilReleased;
  for (std::string const held : {"/m/P/INDEX.ZIP", "/m/P/F.2.zip"}) {
    auto served = routes;
    served[held] = silent;
    LoopbackServer mirror(LoopbackServer::Listen(0), served);
    std::filesystem::remove(temp_.At("transcript"));
    MSetupScript script;
    script.Parse("x11\ntranscript " + temp_.At("transcript") + "\nafter 500 box cancel the operation | answer | Yes\n");
    MSetupScript::Install(&script);
    using Clock = std::chrono::steady_clock;
    Clock::time_point const start = Clock::now();
    std::atomic<int> before{-1}, after{-1}, covered{-1};
    std::atomic<long long> asked{-1};
    std::thread user([&] {
      Display* display = XOpenDisplay(nullptr);
      Window const target = x11requests::WaitForNamed(display, "P downloader", start + std::chrono::seconds(10));
      auto requested = [&] {
        for (auto const& r : mirror.Requests())
          if (r.rfind("GET " + held + " ", 0) == 0) return true;
        return false;
      };
      while (!requested() && Clock::now() < start + std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (target && requested()) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        before = ShareOnScreen(display, target, BlueStyle::Blue);
        covered = CoverFor(display, target, Magenta, std::chrono::milliseconds(300));
        // Painted again: the cover's colour gone and the window's own back.
        for (auto const end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
          after = ShareOnScreen(display, target, BlueStyle::Blue);
          if (after >= before - 2 && ShareOnScreen(display, target, Magenta) == 0) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Clock::time_point const closed = Clock::now();
        x11test::RequestClose(display, target, GetParam());
        if (x11requests::WaitForNamed(display, "Question", closed + std::chrono::seconds(3)))
          asked = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
      }
      XCloseDisplay(display);
    });
    Download(mirror);
    user.join();
    MSetupScript::Install(nullptr);

    EXPECT_GT(before.load(), 50) << held << ": the window is painted";
    EXPECT_GT(covered.load(), 50) << held << ": the cover lay over it";
    EXPECT_GE(after.load(), before.load() - 2) << held << ": painted again after the cover";
    EXPECT_GE(asked.load(), 0) << held << ": the close asked within three seconds";
    std::string const transcript = temp_.ReadFile("transcript");
    EXPECT_NE(transcript.find("\"Are you sure you want to cancel the operation?\" buttons Yes,No answer Yes"),
              std::string::npos)
        << held << transcript;
    EXPECT_EQ(transcript.find("Could not connect"), std::string::npos) << held << transcript;
    EXPECT_EQ(Progress(), nullptr) << held << ": the window is gone";
  }
  windows.DefaultStyle = &style;
  MXmlItem state;
  state.LoadCompressed(temp_.M("dl/downloader.dat"));
  MXmlItem* file = state.GetExistingSubItem(MString("File"));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(file->GetAttribute(MString("NextPartIndex"), MString())), "1");
  EXPECT_EQ(temp_.ReadFile("dl/f.bin"), "abc");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DownloaderX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mdownloaderx11test

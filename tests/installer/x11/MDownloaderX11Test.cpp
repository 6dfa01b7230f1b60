// The downloader's progress window on a real display (under Xvfb, with and without openbox): a
// window manager's close request is the Cancel button's question, and the transfer ends after its
// part with the state saved.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "core/MRand.h"
#include "installer/MDownloader.h"
#include "installer/MSetupTestSeam.h"
#include "installer/script/MSetupScript.h"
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
  std::string const definition =
      "<d ID=\"P\"><Mirror>http://127.0.0.1:" + std::to_string(mirror.Port()) + "/m</Mirror></d>";
  MMemoryStream stream;
  stream.Write(definition.data(), static_cast<int>(definition.size()));
  stream.Seek(0, MStream::Begin);
  MPerformDownloading(stream, temp_.M("dl.app"));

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

INSTANTIATE_TEST_SUITE_P(WindowManager, DownloaderX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mdownloaderx11test

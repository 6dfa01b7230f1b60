// The processing page on the X11 window system: the screen shows its work as it goes, a window
// manager's close request while it works is turned down and the installation runs to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer/MSetupPage.h"
#include "installer/MSetupWindow.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/installer/WizardTestPages.h"
#include "tests/support/MTestText.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include "X11WindowRequests.h"
#include <X11/Xutil.h>

namespace mprocessingsetuppagex11test {
namespace {

// The wizard, noting the page on screen at each close request.
class Wizard : public MSetupWindow {
public:
  using MSetupWindow::MSetupWindow;
  bool CanClose() override {
    closes.push_back(currentPage ? Text(currentPage->ID) : std::string());
    return MSetupWindow::CanClose();
  }
  std::vector<std::string> closes;
};

// How many pixels of the control's top row are green on the screen, read by another client.
int GreenOnScreen(Display* display, Window view, MControl& control) {
  XImage* image = XGetImage(display, view, control.TotalPosition.x, control.TotalPosition.y,
                            static_cast<unsigned>(control.Size.x), 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  int green = 0;
  for (int x = 0; x < control.Size.x; ++x) green += (XGetPixel(image, x, 0) & 0xFFFFFF) == PaintedStyle::Green;
  XDestroyImage(image);
  return green;
}

// The module comes first and goes last: it starts and ends the font library the style's font uses.
struct ModuleHolder {
  MModule module;
};

// The program runs from a bundle in the test's folder. Start makes the wizard over a payload of
// the given "file" elements, installed into "t", with a script that clicks Next on the welcome
// page and ends the run on the success page.
class ProcessingPageX11Test : protected ModuleHolder, public SetupX11Test {
protected:
  void SetUp() override {
    SetupX11Test::SetUp();
    temp.WriteFile("Downloads/setup.app/Contents/MacOS/setup.bin", "program");
    module.path = temp.M("Downloads/setup.app");
    MModuleInstance = &module;
  }
  void TearDown() override {
    wizard.reset();
    library.reset();
    archive.reset();
    MModuleInstance = nullptr;
    SetupX11Test::TearDown();
  }
  void Start(std::string const& files) {
    MXmlItem header;
    payloadtest::ParseXml("<setup name=\"P\"><onstart><info>Welcome</info></onstart><files enabled=\"1\" destination=\"" +
                              temp.At("t") + "\">" + files + "</files><onsuccess><info type=\"success\"/></onsuccess></setup>",
                          header);
    archive.emplace(payloadtest::BuildPayload(header));
    library.emplace();
    library->Load(*archive);
    script.Parse("x11\ntranscript " + temp.At("transcript") +
                 "\nlimit 20000\nwindow P installer @ onstart | click | Next\nwindow P installer @ onsuccess | end | ok\n");
    MSetupScript::Install(&script);
    wizard.emplace(*library, wizardtest::InstallingFactory());
  }

  PaintedStyle painted;
  std::optional<payloadtest::ArchiveStream> archive;
  std::optional<MLargeResourceLibrary> library;
  MSetupScript script;
  std::optional<Wizard> wizard;
};

TEST_P(ProcessingPageX11Test, ACloseRequestWhileInstallingIsTurnedDown) {
  if (!Ready()) return;
  // Three blocks of data: the engine shows its progress between them.
  Start("<file name=\"big\" op=\"create\" fill=\"3145728\"/>");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  bool asked = false;
  archive->onRead = [&] {
    // Once the data are being read, the close request comes and is handled before they go on.
    if (asked || !wizard->currentPage || Text(wizard->currentPage->ID) != "processing") return;
    asked = true;
    Window const target = x11requests::FindNamed(display, "P installer");
    ASSERT_NE(target, 0u);
    x11requests::AskToClose(display, target);
    XSync(display, False);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wizard->closes.empty() && std::chrono::steady_clock::now() < deadline) {
      wizard->FlushMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  int const result = wizard->RunModal();
  XCloseDisplay(display);
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_EQ(wizard->closes, std::vector<std::string>{"processing"});
  EXPECT_EQ(std::filesystem::file_size(temp.At("t/big")), 3145728u);
  EXPECT_TRUE(std::filesystem::exists(temp.At("root/Library/Application Support/Quorvant/setup.state")));
  EXPECT_EQ(temp.ReadFile("transcript").find("box "), std::string::npos) << "no question, no error";
}

// The engine flushes after every step; each step here takes 50 ms (a read of the payload: its
// files are larger than the library serves from one block read ahead, so each is read on its
// own). Another client's pictures of the screen show the processing page with its bar growing,
// and a close request sent meanwhile reaches the window's closing road before the work ends.
TEST_P(ProcessingPageX11Test, TheScreenShowsTheWorkAndItsInputIsHandledAsItGoes) {
  if (!Ready()) return;
  windows.DefaultStyle = &painted;
  std::string files;
  std::string const size = std::to_string(MLargeResourceLibrary::kBlockFileLimit + 1);
  for (int i = 0; i < 40; ++i)
    files += "<file name=\"f" + std::to_string(i) + "\" op=\"create\" fill=\"" + size + "\"/>";
  Start(files);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  std::vector<int> greens;
  int closedAt = -1;
  archive->onRead = [&] {
    if (!wizard->currentPage || Text(wizard->currentPage->ID) != "processing") return;
    MControl* bar = wizardtest::FindControl(*wizard, "TotalProgess");
    ASSERT_NE(bar, nullptr);
    greens.push_back(GreenOnScreen(display, x11test::AsWindow(system.GetSystemViewHandle(*wizard)), *bar));
    if (greens.size() == 10) {
      Window const target = x11requests::FindNamed(display, "P installer");
      ASSERT_NE(target, 0u);
      x11requests::AskToClose(display, target);
    }
    if (closedAt < 0 && !wizard->closes.empty()) closedAt = static_cast<int>(greens.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  int const result = wizard->RunModal();
  XCloseDisplay(display);
  EXPECT_EQ(result, MModalValue::Ok);
  EXPECT_EQ(wizard->closes, std::vector<std::string>{"processing"});
  EXPECT_TRUE(closedAt > 10 && closedAt < 20) << "asked at step 10, handled at step " << closedAt << " (-1: after the work)";
  ASSERT_GE(greens.size(), 30u);
  // The bar on the screen never goes back and moves on step after step.
  EXPECT_TRUE(std::is_sorted(greens.begin(), greens.end())) << ::testing::PrintToString(greens);
  EXPECT_GE(std::set<int>(greens.begin(), greens.end()).size(), 10u) << ::testing::PrintToString(greens);
  EXPECT_GT(greens.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ProcessingPageX11Test, ::testing::Values(true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace mprocessingsetuppagex11test

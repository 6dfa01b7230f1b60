// The wizard taken through with the keyboard alone on the X11 window system, in the program's own
// look: the keys come through the X server (XTest) and the focus shows on the screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "gui/MTimer.h"
#include "installer/MDirectorySetupPage.h"
#include "installer/MLicenceSetupPage.h"
#include "installer/MSetupWindow.h"
#include "io/MMemoryStream.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "styles/MBuiltInResources.h"
#include "styles/MTexturedStyle.h"
#include "tests/installer/WizardTestPages.h"
#include "tests/support/MTestText.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
// Last: Xlib defines names our headers use.
#include "SetupX11Fixture.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace msetupkeysx11test {
namespace {

using wizardtest::FindControl;
using x11test::AsWindow;

// The module comes first and goes last: it holds the built-in style the wizard is painted in, and
// its tick, run by the modal loop's timer, paints what changed, as in the program.
struct BuiltInModule {
  MWindowsModule module;
  MMemoryStream resources;
};

// The licence page, the directory page and a page that ends the walk.
class KeysChain : public MSetupWindow::PageFactory {
public:
  explicit KeysChain(wizardtest::Calls& calls) : calls_(calls) {}
  void CreateChainPages(MSetupWindow& window) const override {
    MXmlItem& root = window.GetDefinition();
    window.pages.Add(new MLicenceSetupPage(&window, MString("licence"), root.GetExistingSubItem(MString("licence"))));
    window.pages.Add(new MDirectorySetupPage(&window, MString("directories")));
    window.pages.Add(new wizardtest::TestPage(&window, MString("done"), wizardtest::Answers{}, calls_));
  }
  MSetupPage* CreateResultPage(MSetupWindow& window, MString const& id, MXmlItem*) const override {
    return new wizardtest::TestPage(&window, id, wizardtest::Answers{}, calls_);
  }

private:
  wizardtest::Calls& calls_;
};

// Plays the steps on the modal run's timer: a step answers true once it is done, and the next one
// runs on a later tick. After 20 s the run ends with cancel.
class Walk : public MTimer {
public:
  Walk(MSetupWindow& window, std::vector<std::function<bool()>> steps) : window_(window), steps_(std::move(steps)) {
    Start(20);
  }
  void OnTimer() override {
    if (next_ == steps_.size()) return;
    if (++ticks_ > 1000) {
      failedAt = static_cast<int>(next_);
      next_ = steps_.size();
      window_.EndModal(MModalValue::Cancel);
      return;
    }
    if (steps_[next_]()) ++next_;
  }
  int failedAt = -1;  // the step that never got done

private:
  MSetupWindow& window_;
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  int ticks_ = 0;
};

class SetupKeysX11Test : protected BuiltInModule, public SetupX11Test {
protected:
  // A product with a licence and one folder, installed into the test's "to".
  void LoadLicencePayload() {
    wizardtest::LoadPayload("<setup name=\"P\"><licence/><directory id=\"data\" name=\"To\" default=\"" +
                                temp.At("to") + "\"/><files enabled=\"1\" destination=\"{data}/x\"/></setup>",
                            {{"licence", "terms"}}, archive, library);
  }
  std::unique_ptr<MMemoryStream> archive;
  std::unique_ptr<MLargeResourceLibrary> library;
  void SetUp() override {
    SetupX11Test::SetUp();
    if (!Ready()) return;
    input = x11test::OpenInputDisplay();
    ASSERT_NE(input, nullptr) << "no XTest on the display";
    MBuiltInBytes const block = MBuiltInResources();
    resources.Attach(const_cast<char*>(block.bytes), block.size);
    module.resources.Load(resources);
    MModuleInstance = &module;
    windows.Module = &module;
    savedFactory_ = MWindows::DefaultStyleFactory;
    MWindows::DefaultStyleFactory = []() -> MStyle* { return new MTexturedStyle(); };
    windows.DefaultStyle = nullptr;
    windows.CreateDefaultStyle(nullptr, nullptr);
    textured_.reset(windows.DefaultStyle);
  }
  void TearDown() override {
    windows.Module = nullptr;
    windows.DefaultStyle = &style;
    textured_.reset();
    MWindows::DefaultStyleFactory = savedFactory_;
    MModuleInstance = nullptr;
    if (input) XCloseDisplay(input);
    SetupX11Test::TearDown();
  }

  void Press(KeySym key, KeySym held = NoSymbol) {
    x11test::PressKey(input, key, held ? std::vector<KeySym>{held} : std::vector<KeySym>{});
  }
  bool HasFocus(MControl& window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(input, &focus, &revert);
    return focus && (focus == AsWindow(system.GetSystemHandle(window)) ||
                     focus == AsWindow(system.GetSystemViewHandle(window)));
  }
  // The control's pixels as the screen shows them, read through the test's own connection.
  std::vector<unsigned long> OnScreen(MControl& control) {
    XImage* image = XGetImage(input, AsWindow(system.GetSystemViewHandle(*control.Window)), control.TotalPosition.x,
                              control.TotalPosition.y, unsigned(control.Size.x), unsigned(control.Size.y), AllPlanes,
                              ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image) return pixels;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
  }

  Display* input = nullptr;

private:
  MStyle* (*savedFactory_)() = nullptr;
  std::unique_ptr<MStyle> textured_;
};

std::string FocusOf(MControl& window) { return window.FocusedControl ? Text(window.FocusedControl->ID) : "none"; }

TEST_P(SetupKeysX11Test, TheWizardIsWalkedWithTheKeyboard) {
  if (!Ready()) return;
  LoadLicencePayload();
  wizardtest::Calls calls;
  MSetupWindow wizard(*library, KeysChain(calls));
  auto page = [&] { return wizard.currentPage ? Text(wizard.currentPage->ID) : std::string(); };
  auto* agree = dynamic_cast<MCheckBox*>(FindControl(wizard, "licenceagree"));
  ASSERT_NE(agree, nullptr);

  // Where each Tab put the focus, and whether the control it left and the one it reached look
  // different on the screen afterwards.
  std::vector<std::string> tabStops;
  std::vector<std::string> invisible;
  std::vector<unsigned long> focusedLook;
  MControl* focused = nullptr;
  int settle = 0;
  auto wait = [](std::function<bool()> condition) { return condition; };
  auto act = [](std::function<void()> action) {
    return [action] {
      action();
      return true;
    };
  };
  // Waits a few ticks: the window paints what changed on the next ones.
  auto paint = [&] { return ++settle % 8 == 0; };
  // Tab, then the look of the control that had the focus and of the one that has it now.
  auto tab = [&](KeySym held) {
    std::vector<std::function<bool()>> steps = {
        act([&] {
          focused = wizard.FocusedControl;
          focusedLook = focused ? OnScreen(*focused) : std::vector<unsigned long>();
        }),
        act([&, held] { Press(XK_Tab, held); }),
        wait([&] { return wizard.FocusedControl != focused; }),
        paint,
        act([&] {
          tabStops.push_back(FocusOf(wizard));
          // A disabled control shows no focus; every other one does, the check box too.
          bool const shows = focused && focused->IsEnabled();
          if (shows && OnScreen(*focused) == focusedLook) invisible.push_back(Text(focused->ID));
        }),
    };
    return steps;
  };
  std::vector<std::function<bool()>> steps = {
      wait([&] { return wizard.IsWindowVisible() && HasFocus(wizard) && page() == "licence"; }),
      paint,
      act([&] { tabStops.push_back("start " + FocusOf(wizard)); }),
  };
  auto add = [&](std::vector<std::function<bool()>> more) { steps.insert(steps.end(), more.begin(), more.end()); };
  // A page starts with the focus on its first input, here the agreement, and Tab walks the page
  // before the buttons; Next is disabled until the tick is set, and Previous on the first page:
  // Tab goes on to the tick, where Space sets it, which makes Next a stop, then round Next, Exit
  // and the agreement. Return in the agreement, which takes no Return, is Next's, and goes on to
  // the directory page.
  add(tab(NoSymbol));
  add({act([&] { Press(XK_space); }), wait([&] { return agree->GetCheck() == 1 && wizard.nextButton->IsEnabled(); })});
  for (int i = 0; i < 3; ++i) add(tab(NoSymbol));
  add({act([&] { tabStops.push_back("|"); }), act([&] { Press(XK_Return); }),
       wait([&] { return page() == "directories"; }), paint});
  // The page starts in its folder edit; Tab goes on to Browse, Previous and Next, Shift+Tab back
  // to the edit, and Return there goes on as Next does.
  add({act([&] { tabStops.push_back("start " + FocusOf(wizard)); })});
  for (int i = 0; i < 3; ++i) add(tab(NoSymbol));
  for (int i = 0; i < 3; ++i) add(tab(XK_Shift_L));
  add({act([&] { Press(XK_Return); }), wait([&] { return page() == "done"; }),
       act([&] { wizard.EndModal(MModalValue::Ok); })});

  Walk walk(wizard, steps);
  EXPECT_EQ(wizard.RunModal(), MModalValue::Ok);
  EXPECT_EQ(walk.failedAt, -1) << "stops so far: " << ::testing::PrintToString(tabStops) << ", focus "
                               << FocusOf(wizard) << " on " << page();
  EXPECT_EQ(tabStops, (std::vector<std::string>{"start licenceedit", "licenceagree", "Next", "Exit", "licenceedit",
                                                "|", "start data", "databrowse", "Prev", "Next", "Prev", "databrowse",
                                                "data"}));
  EXPECT_TRUE(invisible.empty()) << "the focus did not show on " << ::testing::PrintToString(invisible);
  EXPECT_EQ(Text(library->header.GetExistingSubItem(MString("directory"))->GetAttribute(MString("path"), MString())),
            temp.At("to"));
}

// The pointer over the agreement gives it the hover look. X sends no moves once the pointer has
// left the window, only the leave: the agreement looks as before then, as it does when the pointer
// goes on to the tick, and when a drag from the agreement ends outside the window. Tab onto the
// agreement afterwards shows the focus on its whole frame.
TEST_P(SetupKeysX11Test, ThePointerLeavingTheWindowTakesTheHoverLookAway) {
  if (!Ready()) return;
  LoadLicencePayload();
  wizardtest::Calls calls;
  MSetupWindow wizard(*library, KeysChain(calls));
  MControl* agreement = FindControl(wizard, "licenceedit");
  MControl* box = FindControl(wizard, "licenceagree");
  ASSERT_NE(agreement, nullptr);
  ASSERT_NE(box, nullptr);
  Window const view = AsWindow(system.GetSystemViewHandle(wizard));
  // The pointer goes back where it was: the tests after this one find it as they would without it.
  Window root = 0, child = 0;
  int startX = 0, startY = 0, local = 0;
  unsigned mask = 0;
  XQueryPointer(input, DefaultRootWindow(input), &root, &child, &startX, &startY, &local, &local, &mask);
  auto pointAt = [&](MControl& control) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(input, view, DefaultRootWindow(input), control.TotalPosition.x + control.Size.x / 2,
                          control.TotalPosition.y + control.Size.y / 2, &x, &y, &child);
    XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
    XSync(input, False);
  };
  // To the corner of the screen farthest from the window.
  auto pointAway = [&] {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(input, view, DefaultRootWindow(input), wizard.Size.x / 2, wizard.Size.y / 2, &x, &y, &child);
    int const width = DisplayWidth(input, DefaultScreen(input)), height = DisplayHeight(input, DefaultScreen(input));
    XTestFakeMotionEvent(input, -1, x < width / 2 ? width - 1 : 0, y < height / 2 ? height - 1 : 0, CurrentTime);
    XSync(input, False);
  };
  auto button = [&](bool down) {
    XTestFakeButtonEvent(input, 1, down, CurrentTime);
    XSync(input, False);
  };
  // The agreement's frame on the screen: its left and right columns without the corners.
  auto frame = [&] {
    std::vector<unsigned long> const pixels = OnScreen(*agreement);
    std::vector<unsigned long> sides;
    int const w = agreement->Size.x;
    for (int y = 2; y < agreement->Size.y - 2 && !pixels.empty(); ++y) {
      sides.push_back(pixels[std::size_t(y * w)]);
      sides.push_back(pixels[std::size_t(y * w + w - 1)]);
    }
    return sides;
  };
  std::vector<unsigned long> plain, hover, left, leftForTheBox, afterDrag, focused;
  int settle = 0;
  auto wait = [](std::function<bool()> condition) { return condition; };
  auto act = [](std::function<void()> action) {
    return [action] {
      action();
      return true;
    };
  };
  auto paint = [&] { return ++settle % 8 == 0; };
  auto over = [](MControl* c) { return [c] { return bool(c->Flags.MouseInside); }; };
  auto notOver = [](MControl* c) { return [c] { return !c->Flags.MouseInside; }; };
  std::vector<std::function<bool()>> const steps = {
      wait([&] { return wizard.IsWindowVisible() && HasFocus(wizard) && wizard.currentPage; }),
      // The page starts on the agreement: the tick takes the focus, so that the hover look shows alone.
      act([&] { box->SetFocus(); }),
      paint,
      act([&] { plain = frame(); }),
      act([&] { pointAt(*agreement); }),
      wait(over(agreement)),
      paint,
      act([&] { hover = frame(); }),
      act(pointAway),
      wait(notOver(agreement)),
      paint,
      act([&] { left = frame(); }),
      // Onto the tick, then away.
      act([&] { pointAt(*agreement); }),
      wait(over(agreement)),
      act([&] { pointAt(*box); }),
      wait(over(box)),
      paint,
      act([&] { leftForTheBox = frame(); }),
      act(pointAway),
      wait(notOver(box)),
      // Pressed on the agreement (which takes the focus), dragged away and released there; the
      // tick takes the focus back.
      act([&] { pointAt(*agreement); }),
      wait(over(agreement)),
      act([&] { button(true); }),
      wait([&] { return agreement->IsFocused(); }),
      act(pointAway),
      act([&] { button(false); }),
      wait(notOver(agreement)),
      act([&] { Press(XK_Tab); }),
      wait([&] { return wizard.FocusedControl == box; }),
      paint,
      act([&] { afterDrag = frame(); }),
      // Tab goes round Exit to the agreement.
      act([&] { Press(XK_Tab); }),
      wait([&] { return wizard.FocusedControl != box; }),
      act([&] { Press(XK_Tab); }),
      wait([&] { return wizard.FocusedControl == agreement; }),
      paint,
      act([&] { focused = frame(); }),
      act([&] { wizard.EndModal(MModalValue::Ok); }),
  };
  Walk walk(wizard, steps);
  EXPECT_EQ(wizard.RunModal(), MModalValue::Ok);
  XTestFakeMotionEvent(input, -1, startX, startY, CurrentTime);
  XSync(input, False);
  ASSERT_EQ(walk.failedAt, -1) << "focus " << FocusOf(wizard) << ", over the agreement "
                               << agreement->Flags.MouseInside << ", over the tick " << box->Flags.MouseInside;
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(hover, plain) << "no hover look to take away";
  EXPECT_EQ(left, plain) << "left the window";
  EXPECT_EQ(leftForTheBox, plain) << "went on to the tick";
  EXPECT_EQ(afterDrag, plain) << "dragged out of the window";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < focused.size() && i < plain.size(); ++i) shown += focused[i] != plain[i];
  EXPECT_EQ(shown, plain.size()) << "the focus does not show on the whole frame";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SetupKeysX11Test, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Openbox" : "None"); });

}  // namespace
}  // namespace msetupkeysx11test

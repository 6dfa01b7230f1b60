#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MSynchronizationObject.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/support/MSandboxFolder.h"

namespace mcontrolstatetest {
namespace {

std::string S(MString const& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out.push_back(static_cast<char>(text[i].code));
  return out;
}

// A control that records whether it was asked for its default state.
struct StatefulControl : MControl {
  using MControl::MControl;
  void SetDefaultState() override { ++defaults; }
  int defaults = 0;
};

// A window manager with a headless system on a 1440 x 900 screen, below a temporary HOME.
// Whether another thread gets the window lock for writing at once (it lets go again).
bool OtherThreadWrites(MSynchronizationObject* lock) {
  bool got = false;
  std::thread([&] {
    got = lock->Lock(1, 0) == 0;
    if (got) lock->Unlock(1);
  }).join();
  return got;
}

class StateTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    module.name = "st";
    MModuleInstance = &module;
    system = new MWindowSystemHeadless();
    module.InitMWindows(nullptr, new guitest::TestStyle(), system);
    system->SetWorkArea(MRectT<int>(0, 0, 1439, 899));
  }
  void TearDown() override {
    module.CloseMWindows();
    MModuleInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  // A window at (100, 50) of 300 x 200 pixels.
  void Make(MControl& window) {
    window.MakeWindow(nullptr, "w", 0, {100, 50}, {150, 100}, 0);
    window.Position = MVector2DT<int>(100, 50);
    window.Size = MVector2DT<int>(300, 200);
    window.Flags.LayoutValid = true;
  }
  std::string StateFile(char const* id) { return std::string(UserData) + "/st/Window_" + id + ".winstate"; }

  MWindowsModule module;
  MWindowSystemHeadless* system = nullptr;
};

TEST_F(StateTest, StoredPlacementIsKeptOnTheScreen) {
  struct Case {
    char const* attributes;  // name=value pairs set on the state item
    MRectT<int> expected;    // position and size (x, y, width, height)
    bool restored;
  };
  Case const cases[] = {
      {"windowposx=1400 windowposy=100 windowsizex=200 windowsizey=300", {1240, 100, 200, 300}, true},
      {"windowposx=0 windowposy=0 windowsizex=2000 windowsizey=1000", {0, 0, 1440, 900}, true},
      {"windowposx=-3000 windowposy=0", {100, 50, 300, 200}, false},
      {"windowposx=2147483647 windowposy=0", {100, 50, 300, 200}, false},
      {"windowposy=10 windowsizex=400", {100, 50, 300, 200}, false},  // no x: nothing applies
      {"windowposx=-50 windowposy=-20", {0, 0, 300, 200}, true},      // pulled onto the screen
      {"windowposx=5 windowposy=6 windowsizex=10 windowsizey=11 maximized=1", {0, 0, 1440, 900}, true},
      // Values near the int limits: the far-off rule sees the true right and bottom edges.
      {"windowposx=2147483646 windowposy=2147483646 windowsizex=2147483647 windowsizey=2147483647",
       {100, 50, 300, 200},
       false},
      {"windowposx=0 windowposy=0 windowsizex=2147483647 windowsizey=2147483647", {100, 50, 300, 200}, false},
      {"windowposx=1000 windowposy=800 windowsizex=2147483600 windowsizey=100", {100, 50, 300, 200}, false},
      {"windowposx=-2147483648 windowposy=0 windowsizex=2147483647 windowsizey=100", {100, 50, 300, 200}, false},
      // Sizes that are not positive keep the current size; sizes below the minimal one (60 x 40)
      // come back at the minimal size.
      {"windowposx=10 windowposy=20 windowsizex=0 windowsizey=0", {10, 20, 300, 200}, true},
      {"windowposx=10 windowposy=20 windowsizex=-5 windowsizey=-2147483648", {10, 20, 300, 200}, true},
      {"windowposx=10 windowposy=20 windowsizex=30 windowsizey=20", {10, 20, 60, 40}, true},
      {"windowposx=1430 windowposy=895 windowsizex=1 windowsizey=1", {1380, 860, 60, 40}, true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.attributes);
    MControl window(nullptr, "w");
    Make(window);
    window.MinimalSize = MVector2DT<int>(60, 40);
    MXmlItem item;
    std::string const text = c.attributes;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      std::string const pair = text.substr(start, end - start);
      size_t const eq = pair.find('=');
      item.SetAttribute(Utf8(pair.substr(0, eq)), std::stoi(pair.substr(eq + 1)));
      start = end + 1;
    }
    window.LoadState(item);
    EXPECT_EQ(window.Position.x, c.expected.left);
    EXPECT_EQ(window.Position.y, c.expected.top);
    EXPECT_EQ(window.Size.x, c.expected.right);
    EXPECT_EQ(window.Size.y, c.expected.bottom);
    EXPECT_EQ(window.Flags.PlacementRestored, c.restored);
    EXPECT_EQ(window.Flags.RestoredMaximized, text.find("maximized") != std::string::npos);
  }
}

TEST_F(StateTest, ChildrenAndCaptionButtonsFollowTheirFlags) {
  MControl window(nullptr, "w");
  Make(window);
  auto* panel = new StatefulControl(&window, "panel");  // collapsable
  panel->Flags.Collapsable = true;
  panel->Size = MVector2DT<int>(50, 50);
  panel->CollapsedSize = MVector2DT<int>(50, 10);
  panel->SetCollapsed(1);
  auto* plain = new StatefulControl(&window, "plain");      // saves nothing of its own
  auto* hidden = new StatefulControl(&window, "excluded");  // not part of the saved state
  hidden->Flags.EnableSaveState = false;
  hidden->Flags.Collapsable = true;
  char switched = 1;
  auto* button = new MCaptionButton();
  button->Name = "pin";
  button->Switch = &switched;
  button->SaveSwitch = true;
  window.UserCaptionButtons.Add(button);
  window.Flags.SaveSubControlState = true;

  MXmlItem item;
  item.SetName("ControlState");
  MXmlItem* old = new MXmlItem(item, "excluded");
  old->SetAttribute("collapsed", 1);
  EXPECT_TRUE(window.SaveState(item));
  EXPECT_EQ(S(item.GetAttribute("pin", "")), "1");
  EXPECT_EQ(S(item.GetAttribute("windowposx", "")), "100");
  EXPECT_EQ(S(item.GetAttribute("windowsizey", "")), "200");
  EXPECT_FALSE(item.HasAttribute("maximized"));
  EXPECT_FALSE(item.HasAttribute("collapsed"));  // the window is not collapsable
  ASSERT_NE(item.GetExistingSubItem("panel"), nullptr);
  EXPECT_EQ(S(item.GetExistingSubItem("panel")->GetAttribute("collapsed", "")), "1");
  EXPECT_EQ(item.GetExistingSubItem("plain"), nullptr);     // removed again: nothing to keep
  ASSERT_NE(item.GetExistingSubItem("excluded"), nullptr);  // the old one stays untouched

  // Reading back: the excluded child keeps its state, a child without a sub-element gets its
  // defaults, and the caption button is read only while sub-controls are.
  panel->SetCollapsed(0);
  switched = 0;
  window.LoadState(item);
  EXPECT_TRUE(panel->IsCollapsed());
  EXPECT_FALSE(hidden->IsCollapsed());
  EXPECT_EQ(plain->defaults, 1);
  EXPECT_EQ(panel->defaults, 0);
  EXPECT_EQ(switched, 1);
  EXPECT_TRUE(button->Loaded);

  switched = 0;
  window.Flags.SaveSubControlState = false;
  window.LoadState(item);
  EXPECT_EQ(switched, 0);
  MXmlItem bare;
  window.SaveState(bare);
  EXPECT_EQ(S(bare.GetAttribute("pin", "")), "0");  // written whatever the sub-control flag
  EXPECT_EQ(bare.GetExistingSubItem("panel"), nullptr);
}

TEST_F(StateTest, StateFileRoundTripAndFailuresKeepTheDefaults) {
  {
    MControl window(nullptr, "main");
    Make(window);
    window.Position = MVector2DT<int>(400, 300);
    window.SaveState();
  }
  ASSERT_TRUE(Present(StateFile("main")));
  MXmlItem stored;
  stored.Load(M(StateFile("main")));
  EXPECT_EQ(S(stored.GetName()), "ControlState");

  MControl window(nullptr, "main");
  Make(window);
  EXPECT_EQ(window.LoadState(), 0);
  EXPECT_EQ(window.Position.x, 400);
  EXPECT_EQ(window.Position.y, 300);

  MControl missing(nullptr, "other");
  Make(missing);
  EXPECT_EQ(missing.LoadState(), 1);
  EXPECT_EQ(missing.Position.x, 100);

  WriteFile(StateFile("main"), "<ControlState windowposx=\"5\"");  // cut off
  MControl corrupt(nullptr, "main");
  Make(corrupt);
  EXPECT_EQ(corrupt.LoadState(), 1);
  EXPECT_EQ(corrupt.Position.x, 100);

  // A valid state padded past a mebibyte was not written by SaveState: it is not even parsed.
  std::string const body = "<ControlState windowposx=\"400\" windowposy=\"300\"/>";
  for (std::size_t const size : {std::size_t(1) << 20, (std::size_t(1) << 20) + 1}) {
    WriteFile(StateFile("main"), body + std::string(size - body.size(), ' '));
    MControl padded(nullptr, "main");
    Make(padded);
    bool const usable = size == std::size_t(1) << 20;
    EXPECT_EQ(padded.LoadState(), usable ? 0 : 1) << size;
    EXPECT_EQ(padded.Position.x, usable ? 400 : 100) << size;
  }
}

TEST_F(StateTest, HidingSavesTheStateUnlessOnlyAcceptedRunsMaySave) {
  struct Case {
    bool autoSave;
    bool acceptOnly;
    MModalValue::Enum result;
    bool written;
  };
  Case const cases[] = {
      {true, true, MModalValue::Cancel, false}, {true, true, MModalValue::Ok, true},
      {true, true, MModalValue::None, true},    {true, false, MModalValue::Cancel, true},
      {false, false, MModalValue::Ok, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoSave << c.acceptOnly << c.result);
    std::filesystem::remove(At(StateFile("dialog")));
    MControl window(nullptr, "dialog");
    Make(window);
    window.Flags.Visible = true;
    window.Flags.AutoSaveState = c.autoSave;
    window.Flags.SaveStateOnAcceptOnly = c.acceptOnly;
    window.ModalResult = c.result;
    window.Hide();
    EXPECT_EQ(Present(StateFile("dialog")), c.written);
  }
}

TEST_F(StateTest, MaximizeRemembersTheFirstPlacementAndUnMaximizeReturnsToIt) {
  MControl window(nullptr, "w");
  Make(window);
  window.SetWindowPositionAndSize(MRectT<int>(100, 50, 399, 249));
  window.Flags.ResizableX = window.Flags.ResizableY = true;
  window.Maximize();
  window.Maximize();  // the second keeps the first placement
  EXPECT_TRUE(window.IsMaximized());
  EXPECT_EQ(window.Position, MVector2DT<int>(0, 0));
  EXPECT_EQ(window.Size, MVector2DT<int>(1440, 900));
  window.UnMaximize();
  EXPECT_FALSE(window.IsMaximized());
  EXPECT_EQ(window.Position, MVector2DT<int>(100, 50));
  EXPECT_EQ(window.Size, MVector2DT<int>(300, 200));
  MRectT<int> const placed = system->GetPositionAndSize(window);
  EXPECT_EQ(placed, MRectT<int>(100, 50, 399, 249));

  // Coming back from minimized forgets the maximized state and restores nothing.
  window.Maximize();
  window.Minimize();
  EXPECT_TRUE(system->IsMinimized(window));
  window.UnMaximize();
  EXPECT_FALSE(system->IsMinimized(window));
  EXPECT_FALSE(window.IsMaximized());
  EXPECT_EQ(window.Size, MVector2DT<int>(1440, 900));

  // A window never maximized has no placement to return to.
  MControl fresh(nullptr, "fresh");
  Make(fresh);
  MWindowSystemHeadless::GetRecord(fresh)->IsMaximized = true;  // as if maximized by the platform
  fresh.UnMaximize();
  EXPECT_EQ(fresh.Position, MVector2DT<int>(100, 50));
  EXPECT_FALSE(fresh.IsMaximized());
}

TEST_F(StateTest, ViewsWithoutTheirOwnWindowKeepTheirPlaceInTheHost) {
  MControl view(nullptr, "view");
  view.WindowLock = new MERWLock;
  view.CreateSystemWindow("v", 0, {30, 40}, {120, 80}, nullptr, 1);
  MWindowSystemHeadless::Record* record = MWindowSystemHeadless::GetRecord(view);
  ASSERT_NE(record, nullptr);
  system->SetPosition(view, MVector2DT<int>(7, 9));
  EXPECT_EQ(view.Position, MVector2DT<int>(7, 9));
  EXPECT_EQ(record->Position, MVector2DT<int>(30, 40));
  EXPECT_EQ(system->GetPositionAndSize(view), MRectT<int>(0, 0, 119, 79));
  view.Flags.Collapsed = true;
  view.CollapsedSize = MVector2DT<int>(120, 10);
  EXPECT_EQ(system->GetPositionAndSize(view), MRectT<int>(0, 0, 119, 79));  // the pixel size
  view.Maximize();
  EXPECT_FALSE(view.IsMaximized());
}

TEST_F(StateTest, TheFirstShowCentresOnceUnlessTheStateMaximized) {
  struct Case {
    char const* state;  // the state file's text, or none
    bool centred;
  };
  Case const cases[] = {
      {nullptr, true},
      {"<ControlState windowposx=\"10\" windowposy=\"20\"/>", true},
      {"<ControlState windowposx=\"10\" windowposy=\"20\" maximized=\"1\"/>", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.state ? c.state : "no state");
    std::filesystem::remove(At(StateFile("c")));
    if (c.state) WriteFile(StateFile("c"), c.state);
    MControl window(nullptr, "c");
    Make(window);
    window.Flags.AutoDetectMinimalSize = false;
    window.Show();
    EXPECT_TRUE(window.Flags.WindowInitialized);
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(window.Flags.MoveToScreenCenter);
    MVector2DT<int> const centre(719 - window.Size.x / 2, 449 - window.Size.y / 2);
    if (c.centred) {
      EXPECT_EQ(window.Position, centre);
      MRectT<int> const placed = system->GetPositionAndSize(window);
      EXPECT_EQ(placed.left, centre.x);
      EXPECT_EQ(placed.top, centre.y);
    } else {
      EXPECT_TRUE(window.IsMaximized());
      EXPECT_EQ(window.Position, MVector2DT<int>(0, 0));
    }
    // Later layouts never centre again.
    window.SetWindowPosition(MVector2DT<int>(3, 4));
    window.Initialize();
    EXPECT_EQ(window.Position, MVector2DT<int>(3, 4));
    window.Flags.AutoSaveState = false;
  }
}

TEST_F(StateTest, ModalRunsResolveTheirOwnerAndHandBackToIt) {
  MControl main(nullptr, "main");
  Make(main);
  main.Flags.AutoSaveState = false;
  MControl other(nullptr, "other");
  Make(other);
  other.Flags.AutoSaveState = false;
  MControl dialog(nullptr, "dialog");
  Make(dialog);
  dialog.Flags.AutoSaveState = false;

  main.ModalResult = MModalValue::Ok;
  bool shownInLoop = false;
  system->ScriptCall([&] {
    shownInLoop = dialog.IsWindowVisible() && dialog.Flags.Modal;
    EXPECT_EQ(main.GetTopLevelModalChild(), &dialog);
  });
  system->ScriptEndModal(MModalValue::Ok, "dialog");
  EXPECT_EQ(dialog.DoModal(&main), MModalValue::Ok);
  EXPECT_TRUE(shownInLoop);
  EXPECT_EQ(dialog.OwnerWindow, &main);
  EXPECT_EQ(main.DependentWindows.GetCount(), 1);
  EXPECT_EQ(main.ModalResult, MModalValue::None);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.Flags.Modal);
  EXPECT_FALSE(dialog.Flags.Shown);

  system->ScriptEndModal(MModalValue::Cancel, "dialog");
  EXPECT_EQ(dialog.DoModal(MControl::KeepOwner()), MModalValue::Cancel);
  EXPECT_EQ(dialog.OwnerWindow, &main);

  system->ScriptEndModal(MModalValue::Cancel, "dialog");
  dialog.DoModal(&other);
  EXPECT_EQ(dialog.OwnerWindow, &other);
  EXPECT_EQ(main.DependentWindows.GetCount(), 0);
  EXPECT_EQ(other.DependentWindows.GetCount(), 1);

  system->ScriptEndModal(MModalValue::Cancel, "dialog");
  dialog.DoModal(nullptr);
  EXPECT_EQ(dialog.OwnerWindow, nullptr);
  EXPECT_EQ(other.DependentWindows.GetCount(), 0);

  // Without a platform window nothing is shown and the run is cancelled at once.
  MControl bare(nullptr, "bare");
  EXPECT_EQ(bare.DoModal(&main), MModalValue::Cancel);
  EXPECT_EQ(bare.OwnerWindow, nullptr);
}

// A waiting run is a modal run of a window already shown: ended without a result (what it awaited
// came) the window stays on the screen for what follows; ended with one, it closes as DoModal's.
TEST_F(StateTest, AWaitingRunEndedWithoutAResultKeepsTheWindowShown) {
  MControl main(nullptr, "main");
  Make(main);
  main.Flags.AutoSaveState = false;
  main.Show();
  MControl waiter(nullptr, "waiter");
  Make(waiter);
  waiter.Flags.AutoSaveState = false;
  for (MModalValue::Enum value : {MModalValue::None, MModalValue::Ok}) {
    waiter.Show();
    bool modalInLoop = false;
    system->ScriptCall([&] { modalInLoop = waiter.Flags.Modal && main.GetTopLevelModalChild() == &waiter; });
    system->ScriptEndModal(value, "waiter");
    EXPECT_EQ(waiter.DoModalWait(&main), value);
    EXPECT_TRUE(modalInLoop) << value;
    EXPECT_FALSE(waiter.Flags.Modal) << value;
    bool const kept = value == MModalValue::None;
    EXPECT_EQ(waiter.IsWindowVisible(), kept) << value;
    EXPECT_EQ(waiter.Flags.Shown, kept) << value;
  }
  EXPECT_EQ(system->GetPendingActionCount(), 0);
}

// A question open over a window goes with the window: closed or hidden from inside the question's
// own loop (a queued handler of the window), the question's run ends with cancel instead of going
// on with nothing on the screen to answer it.
TEST_F(StateTest, ADependentsRunEndsWhenItsOwnerCloses) {
  for (bool const close : {true, false}) {
    MControl owner(nullptr, "owner");
    Make(owner);
    owner.Flags.AutoSaveState = false;
    owner.Show();
    MControl question(nullptr, "question");
    Make(question);
    question.Flags.AutoSaveState = false;
    system->ScriptCall(
        [&] {
          if (close)
            owner.CloseWindow();
          else
            owner.Hide();
        },
        "question");
    EXPECT_EQ(question.DoModal(&owner), MModalValue::Cancel) << close;
    EXPECT_FALSE(question.IsWindowVisible()) << close;
    EXPECT_FALSE(owner.IsWindowVisible()) << close;
    EXPECT_EQ(system->GetPendingActionCount(), 0) << close;
  }
}

TEST_F(StateTest, ARunStartedInsideARunReturnsFirstAndTheWindowLockIsFreeMeanwhile) {
  MControl outer(nullptr, "outer");
  Make(outer);
  outer.Flags.AutoSaveState = false;
  MControl inner(nullptr, "inner");
  Make(inner);
  inner.Flags.AutoSaveState = false;
  std::vector<std::string> order;
  system->ScriptCall(
      [&] {
        system->ScriptEndModal(MModalValue::Ok, "inner");
        // The outer window's lock, held by the caller of DoModal, is free while the loop runs.
        EXPECT_TRUE(OtherThreadWrites(outer.WindowLock));
        EXPECT_EQ(inner.DoModal(&outer), MModalValue::Ok);
        order.push_back("inner");
        system->ScriptEndModal(MModalValue::Cancel, "outer");
      },
      "outer");
  {
    MSynchronizationObjectLocker held(outer.WindowLock, 1);
    EXPECT_EQ(outer.DoModal(nullptr), MModalValue::Cancel);
  }
  order.push_back("outer");
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
}

// A handler runs inside its window's dispatch; a modal run it starts lets other threads at that
// window's tree while its loop runs and gives the dispatch its hold back afterwards.
TEST_F(StateTest, WindowLockOfADispatchIsFreeWhileAHandlersModalRunLoops) {
  class Opener : public MControl {
  public:
    using MControl::MControl;
    int Event(MSystemEventParams const& event) override {
      if (event.type != MSystemEventParams::KeyDown) return MControl::Event(event);
      result = dialog->DoModal(this);
      heldAgain = !OtherThreadWrites(WindowLock);
      return 1;
    }
    MControl* dialog = nullptr;
    int result = -1;
    bool heldAgain = false;
  };
  MControl dialog(nullptr, "dialog");
  Make(dialog);
  dialog.Flags.AutoSaveState = false;
  Opener main(nullptr, "main");
  Make(main);
  main.Flags.AutoSaveState = false;
  main.dialog = &dialog;
  bool freeMeanwhile = false;
  system->ScriptCall(
      [&] {
        freeMeanwhile = OtherThreadWrites(main.WindowLock);
        system->ScriptEndModal(MModalValue::Ok, "dialog");
      },
      "dialog");
  MSystemEventParams key;
  key.type = MSystemEventParams::KeyDown;
  key.key = 'A';
  EXPECT_EQ(main.EventDispatcher(key), 1);
  EXPECT_TRUE(freeMeanwhile);
  EXPECT_EQ(main.result, MModalValue::Ok);
  EXPECT_TRUE(main.heldAgain);
  EXPECT_TRUE(OtherThreadWrites(main.WindowLock)) << "given back with the record";
}

TEST_F(StateTest, MinimizingFollowsTheModalChainUnlessItIsAnchored) {
  MControl main(nullptr, "main");
  Make(main);
  main.Flags.AutoSaveState = false;
  MControl dialog(nullptr, "dialog");
  Make(dialog);
  dialog.Flags.AutoSaveState = false;
  system->ScriptCall([&] {
    EXPECT_TRUE(dialog.IsMinimizable());
    dialog.Minimize();
    EXPECT_TRUE(system->IsMinimized(dialog));
    EXPECT_TRUE(system->IsMinimized(main));
    dialog.UnMaximize();
    main.UnMaximize();
    main.Flags.FixedPosition = true;
    EXPECT_FALSE(dialog.IsMinimizable());
    dialog.Minimize();
    EXPECT_FALSE(system->IsMinimized(dialog));
    system->ScriptEndModal(MModalValue::Ok, "dialog");
  });
  dialog.DoModal(&main);
  EXPECT_TRUE(dialog.IsMinimizable());  // not modal any more: the owner's anchor does not count
}

TEST_F(StateTest, IdsNeverLeadTheStateFileOutOfTheUserFolder) {
  struct Case {
    char const* id;
    char const* file;
  };
  Case const cases[] = {
      {"main", "Window_main.winstate"},
      {"a.b", "Window_a.b.winstate"},
      {"../../evil",
       "Window_"
       "______"
       "evil.winstate"},
      {"x/../y", "Window_x_.._y.winstate"},
      {"..\\up",
       "Window_"
       "___"
       "up.winstate"},
  };
  std::string const folder = At(std::string(UserData) + "/st");
  for (Case const& c : cases) {
    SCOPED_TRACE(c.id);
    MControl window(nullptr, c.id);
    Make(window);
    EXPECT_EQ(S(window.GetStateFileName()), folder + "/" + c.file);
    window.SaveState();
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + c.file));
  }
}

}  // namespace
}  // namespace mcontrolstatetest

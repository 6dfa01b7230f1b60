/*
 * Builds small control trees directly, with no platform window behind them, and checks the rules a
 * tree keeps by itself: values set at construction, ownership of children and attached data, how
 * enabled and visible state combine along the parent chain, and how modal windows are found
 * through their owners. Outside the test that exits its process, children are made with new,
 * because a parent deletes those it still has. Change events pass through the global event queue,
 * and one test runs a second thread against the window lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MSynchronizationObject.h"
#include "gui/MControl.h"

namespace mcontroltest {
namespace {

// A parent that takes files, to see AcceptFiles climb the tree.
class FileTaker : public MControl {
public:
  using MControl::MControl;
  bool AcceptFiles(MStringList& files) override {
    seen = files.GetCount();
    return true;
  }
  // Starts at -1 so that a call with an empty list would still differ from no call.
  int seen = -1;
};

class Listener : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams& p) {
    ++calls;
    sender = p.sender;
  }
  int calls = 0;
  MObject* sender = nullptr;
};

TEST(MControl, EmptyIdsCountFromZeroInAFreshProcess) {
  // The counter is process-wide, so the check runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The threadsafe style starts the test program anew for this block, so no earlier test has used
  // up numbers. The result travels back as the exit code; std::exit leaves without running the
  // destructors of the three locals.
  EXPECT_EXIT(
      {
        MControl a(nullptr, "");
        MControl b(&a, "");
        MControl c(&a, "");
        bool const ok = MLocale::CompareStrings(a.ID, "0") == 0 && MLocale::CompareStrings(b.ID, "1") == 0 &&
                        MLocale::CompareStrings(c.ID, "2") == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MControl, ConstructionDefaultsAndTree) {
  MControl window(nullptr, "main");
  MControl* child = new MControl(&window, "child");
  MControl* grandChild = new MControl(child, "grand");
  EXPECT_EQ(window.Window, &window);
  EXPECT_EQ(grandChild->Window, &window);
  EXPECT_EQ(grandChild->Parent, child);
  ASSERT_EQ(window.Children.GetCount(), 1);
  EXPECT_EQ(window.Children[0], child);
  EXPECT_TRUE(window.Flags.Visible && window.Flags.Enabled && window.Flags.TabStop);
  EXPECT_TRUE(window.Flags.UpperCaseText && window.Flags.TextShadow);
  EXPECT_FALSE(window.Flags.Collapsed || window.Flags.Modal || window.Flags.HasSystemWindow);
  EXPECT_EQ(window.ControlType, MControlType::Control);
  EXPECT_EQ(window.CaptionButtons, 0x0f);
  EXPECT_EQ(window.ResizeBorder, 6);
  EXPECT_EQ(window.LayoutRatio, MVector2DT<int>(100, 100));
  EXPECT_EQ(window.MaximalSize, MVector2DT<int>(0x7fffffff, 0x7fffffff));
  // Right and bottom edges are inclusive, so the width is -1 - 0 + 1 = 0: the rectangle starts out
  // empty.
  EXPECT_EQ(window.ControlRect, MRectT<int>(0, 0, -1, -1));
  EXPECT_EQ(window.BackgroundBitmap, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(window.SystemData[i].key, -1);
  delete child;  // takes its subtree and leaves the parent
  EXPECT_EQ(window.Children.GetCount(), 0);
}

TEST(MControl, CloseOnDeactivationFollowsTheGlobalDefault) {
  MControl::CloseModalWindowsOnDeactivation = true;
  MControl on(nullptr, "on");
  MControl::CloseModalWindowsOnDeactivation = false;
  MControl off(nullptr, "off");
  // Checked after the global went back to false: the flag is taken at construction and does not
  // follow later changes.
  EXPECT_TRUE(on.Flags.CloseOnDeactivation);
  EXPECT_FALSE(off.Flags.CloseOnDeactivation);
}

TEST(MControl, SystemDataOwnsItsKindTwoValues) {
  struct Counted : MObject {
    explicit Counted(int* d) : deaths(d) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
  };
  // Declared outside the block because the Counted destructors write to it while the window is
  // being destroyed.
  int deaths = 0;
  {
    MControl window(nullptr, "w");
    EXPECT_EQ(window.SystemData.SetOwned(MControl::WindowRecordKey, new Counted(&deaths)), 7);
    EXPECT_EQ(window.SystemData.SetOwned(0x49424343, new Counted(&deaths)), 11);
    // Set, unlike SetOwned, does not take the object over, so the window can hold its own address
    // without being deleted through it.
    EXPECT_EQ(window.SystemData.Set(0, &window), 0);
  }
  EXPECT_EQ(deaths, 2);
}

TEST(MControl, DisablingAParentDisablesTheSubtreeWithoutTouchingItsFlags) {
  MControl window(nullptr, "w");
  auto* panel = new MControl(&window, "panel");
  auto* button = new MControl(panel, "button");
  auto* label = new MControl(&window, "label");
  button->LinkedLabel = label;
  panel->SetEnabled(0);
  EXPECT_FALSE(panel->IsEnabled());
  EXPECT_FALSE(button->IsEnabled());
  // The button's own flag stays set; IsEnabled also asks the ancestors, so enabling the panel
  // brings the button back with nothing to restore.
  EXPECT_TRUE(button->Flags.Enabled);
  EXPECT_TRUE(window.IsEnabled());
  panel->SetEnabled(1);
  EXPECT_TRUE(button->IsEnabled());
  // The linked label follows the control's own flag.
  button->SetEnabled(0);
  EXPECT_FALSE(label->Flags.Enabled);
  button->SetEnabled(1);
  EXPECT_TRUE(label->Flags.Enabled);
}

TEST(MControl, VisibilityNeedsFlagsAndASizeInUse) {
  struct Case {
    MVector2DT<int> size;
    bool collapsed;
    MVector2DT<int> collapsedSize;
    bool visible;
  } const cases[] = {
      {{0, 20}, false, {0, 0}, false},                                   // width 0
      {{20, 0}, false, {0, 0}, false},                                   // height 0
      {{20, 20}, false, {0, 0}, true},  {{20, 0}, true, {0, 12}, true},  // the collapsed height stands in
      {{20, 20}, true, {0, -1}, false},  // a non-zero collapsed height counts, even a bad one
      {{0, 20}, true, {0, 12}, false},   // a zero collapsed width keeps the width
      {{20, 20}, false, {0, 5}, true},   // not collapsed: the collapsed size plays no part
  };
  for (Case const& c : cases) {
    MControl window(nullptr, "w");
    window.Size = MVector2DT<int>(100, 100);
    auto* child = new MControl(&window, "c");
    child->Size = c.size;
    child->Flags.Collapsed = c.collapsed;
    child->CollapsedSize = c.collapsedSize;
    EXPECT_EQ(child->IsVisible(), c.visible) << c.size.x << "x" << c.size.y;
    window.Flags.Visible = false;
    EXPECT_FALSE(child->IsVisible());
  }
}

TEST(MControl, BaseSlots) {
  MControl window(nullptr, "w");
  try {
    window.GetPlasticClientSize(0, 10);
    FAIL() << "no exception";
  } catch (MException const& e) {
    EXPECT_EQ(MLocale::CompareStrings(e.message, "Service \"compute plastic control size\" is not implemented."), 0);
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  EXPECT_EQ(window.GetColorOverride(MStdColor::Red), MColor(0, 0, 0, 0));
  // Non-zero start values prove that the base method writes zeros and does not leave its arguments
  // alone.
  int w = 5, h = 5;
  window.GetDefaultClientAreaSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  MStringList files;
  files.Add("a");
  EXPECT_FALSE(window.AcceptFiles(files));

  FileTaker taker(nullptr, "taker");
  // The call passes through mid, which has no override of its own, before it reaches taker.
  auto* inner = new MControl(new MControl(&taker, "mid"), "inner");
  EXPECT_TRUE(inner->AcceptFiles(files));
  EXPECT_EQ(taker.seen, 1);
}

TEST(MControl, ChangeIsQueuedOrRunAtOnce) {
  MControl control(nullptr, "c");
  Listener listener;
  control.OnChange.Add(&listener, &Listener::OnNotify);
  control.ExecuteOnChange();
  EXPECT_EQ(listener.calls, 0);
  // ExecuteOnChange only queued the event; the handler runs here. This also empties the queue,
  // which the count of 0 at the end relies on.
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.sender, &control);
  control.ExecuteOnChangeImmediately();
  EXPECT_EQ(listener.calls, 2);
  control.ExecuteOnClose();  // no handler: nothing queued
  EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 0);
}

TEST(MControl, WindowLockKeepsReadersOutWhileAWorkerWrites) {
  MControl window(nullptr, "w");
  window.WindowLock = new MERWLock;  // owned by the window from now on
  auto* child = new MControl(&window, "c");

  // 0 means the worker has not locked yet, 1 that it holds the lock, 2 that it is about to let go.
  std::atomic<int> stage{0};
  std::thread worker([&] {
    MSynchronizationObjectLocker hold(window.WindowLock, 1);
    {
      MSynchronizationObjectLocker again(window.WindowLock, 1);  // the holder re-enters
    }
    stage = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stage = 2;
  });
  while (stage.load() == 0) std::this_thread::yield();
  // Stage 1 is set only under the lock, so the worker normally still holds it when this call
  // begins. A reader that did not wait would return during the 150 ms sleep and find stage at 1.
  bool const enabled = child->IsEnabled();  // reader: waits for the worker
  EXPECT_EQ(stage.load(), 2);
  EXPECT_TRUE(enabled);
  worker.join();

  // A control moved to a tree without a lock locks nothing.
  MControl loose(nullptr, "loose");
  EXPECT_EQ(loose.GetWindowLockObject(), nullptr);
  EXPECT_TRUE(loose.IsEnabled());
}

TEST(MControl, ModalChildrenAreFoundThroughTheOwners) {
  MControl main(nullptr, "main");
  MControl dialog(nullptr, "dialog");
  MControl inner(nullptr, "inner");
  for (MControl* w : {&main, &dialog, &inner}) w->Size = MVector2DT<int>(10, 10);
  // The links are set by hand in both directions: OwnerWindow points up, DependentWindows down. A
  // search from main has to pass through dialog to reach inner.
  dialog.OwnerWindow = &main;
  main.DependentWindows.Add(&dialog);
  inner.OwnerWindow = &dialog;
  dialog.DependentWindows.Add(&inner);

  EXPECT_EQ(main.GetTopLevelModalChild(), nullptr);
  inner.Flags.Modal = true;
  // A dependent that is not modal is looked through.
  EXPECT_EQ(main.GetModalChild(), &inner);
  EXPECT_EQ(main.GetTopLevelModalChild(), &inner);
  dialog.Flags.Modal = true;
  // With both modal, GetModalChild stops at the nearest one, dialog, while the other two searches
  // go on to the end of the chain, inner.
  EXPECT_EQ(main.GetModalChild(), &dialog);
  EXPECT_EQ(main.GetBottomLevelModalChild(), &inner);
  EXPECT_EQ(main.GetTopLevelModalChild(), &inner);
  EXPECT_EQ(inner.GetTopLevelModalChild(), nullptr);
  EXPECT_EQ(inner.GetBottomLevelModalChild(), nullptr);
  // A hidden modal window does not count, so the top falls back from inner to dialog.
  inner.Flags.Visible = false;
  EXPECT_EQ(main.GetTopLevelModalChild(), &dialog);
}

}  // namespace
}  // namespace mcontroltest

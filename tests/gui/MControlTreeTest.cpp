/*
 * Exercises what a control tree goes through after it is built: chaining, destroying and moving
 * children, captions, styles, window ownership, dropped files and deletion. The tests run on a
 * headless fixture that supplies the window system and the style. The last two fill the pointers
 * that a window and its controls hold to one another, such as focus, labels and the post-event
 * list, then delete controls and check that the links were cleared or joined again.
 * ActualiseControlChain builds the chain, so it is called after the controls are added and before
 * a deletion has to repair it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "core/MLocale.h"
#include "core/MSynchronizationObject.h"
#include "gui/MCaptionButton.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/support/MTestText.h"

namespace {

using guitest::TestLayout;
using guitest::TestStyle;

bool Same(MString const& a, char const* b) { return MLocale::CompareStrings(a, MString(b)) == 0; }

// A control that counts its layouts.
class Counting : public MControl {
public:
  using MControl::MControl;
  void InitializeControl() override {
    ++initializations;
    MControl::InitializeControl();
  }
  int initializations = 0;
};

class TreeTest : public guitest::HeadlessFixture<> {};

TEST_F(TreeTest, CompoundIdsReadFromTheTopDown) {
  MControl main(nullptr, "main");
  auto* dialog = new MControl(&main, "dialog");
  auto* button = new MControl(dialog, "button");
  // The argument limits each ID, not the whole text: with 3, main, dialog and button give mai, dia
  // and but. With 56 all three fit and stay whole.
  EXPECT_TRUE(Same(button->GetCompoundID(3), "mai_dia_but"));
  EXPECT_TRUE(Same(button->GetCompoundID(56), "main_dialog_button"));
  // A control with an empty ID is left out together with its separator, so the result is mai_but
  // and not mai__but.
  dialog->ID = "";
  EXPECT_TRUE(Same(button->GetCompoundID(3), "mai_but"));
}

TEST_F(TreeTest, TheChainIsADepthFirstRing) {
  MControl w(nullptr, "w");
  auto* a = new MControl(&w, "a");
  auto* a1 = new MControl(a, "a1");
  auto* a2 = new MControl(a, "a2");
  auto* b = new MControl(&w, "b");
  w.ActualiseControlChain();
  std::vector<MControl*> const order{&w, a, a1, a2, b};
  for (size_t i = 0; i < order.size(); ++i) {
    // The modulo closes the ring: for i = 4 the index is 5 % 5 = 0, so b must lead back to w.
    EXPECT_EQ(order[i]->NextInChain, order[(i + 1) % order.size()]);
    EXPECT_EQ(order[(i + 1) % order.size()]->PreviousInChain, order[i]);
  }
}

TEST_F(TreeTest, DestroyControlsFromAnIndexSparesTheFirstAndTheKept) {
  MControl w(nullptr, "w");
  auto* first = new MControl(&w, "first");
  new MControl(&w, "gone1");
  auto* kept = new MControl(&w, "kept");
  kept->Flags.KeepOnDestroy = true;
  new MControl(&w, "gone2");
  new TestLayout(&w, 0, 0, 0, 0);
  w.ActualiseControlChain();
  // Index 0 lies below the start and survives; of the other three only kept carries KeepOnDestroy.
  // The layout goes as well, although the start index is 1.
  EXPECT_FALSE(w.DestroyControls(1));
  ASSERT_EQ(w.Children.GetCount(), 2);
  EXPECT_EQ(w.Children[0], first);
  EXPECT_EQ(w.Children[1], kept);
  EXPECT_EQ(w.Layouts.GetCount(), 0);
  // The survivors' chain skips the dead.
  EXPECT_EQ(first->NextInChain, kept);
  EXPECT_EQ(kept->PreviousInChain, first);
}

TEST_F(TreeTest, MovingControlsTakesChildrenClientLayoutAndLayouts) {
  MControl source(nullptr, "source");
  MControl target(nullptr, "target");
  auto* a = new MControl(&source, "a");
  auto* inner = new MControl(a, "inner");
  auto* b = new MControl(&source, "b");
  source.SetClientLayout(b);
  auto* layout = new TestLayout(&source, 0, 0, 0, 0);
  new MControl(&target, "old");  // destroyed by the move
  source.MoveControlsTo(target, 0);
  EXPECT_EQ(source.Children.GetCount(), 0);
  EXPECT_EQ(source.Layouts.GetCount(), 0);
  EXPECT_EQ(source.ClientLayoutControl, nullptr);
  ASSERT_EQ(target.Children.GetCount(), 2);
  EXPECT_EQ(target.Children[0], a);
  EXPECT_EQ(a->Parent, &target);
  // Window is renewed for the whole subtree: inner keeps a as its parent but now belongs to
  // target.
  EXPECT_EQ(inner->Window, &target);
  EXPECT_EQ(target.ClientLayoutControl, b);
  ASSERT_EQ(target.Layouts.GetCount(), 1);
  EXPECT_EQ(target.Layouts[0], layout);
}

TEST_F(TreeTest, ACaptionInOtherLetterCaseIsNoChange) {
  Counting w(nullptr, "w");
  w.Flags.WindowInitialized = true;
  w.SetCaption("Setup", MCaptionType::Normal);
  int const after = w.initializations;
  EXPECT_GT(after, 0);
  w.SetCaption("SETUP", MCaptionType::Normal);
  EXPECT_TRUE(Same(w.Caption, "Setup"));
  EXPECT_EQ(w.initializations, after);
  // The new caption type alone makes this a change, and then the text is taken over too, in its
  // new spelling.
  w.SetCaption("SETUP", MCaptionType::Small);
  EXPECT_TRUE(Same(w.Caption, "SETUP"));
  EXPECT_GT(w.initializations, after);
}

TEST_F(TreeTest, StylesAndCaptionButtons) {
  TestStyle other;  // outlives the window that uses it
  MControl w(nullptr, "w");
  auto* child = new MControl(&w, "child");
  auto* button = new MCaptionButton;
  child->AddUserCaptionButton(button);
  EXPECT_EQ(button->Owner, child);
  child->SetClientLayout(nullptr);
  w.SetClientLayout(child);
  EXPECT_TRUE(child->Flags.IsClientLayout);
  w.SetClientLayout(nullptr);
  EXPECT_FALSE(child->Flags.IsClientLayout);

  w.Flags.WindowInitialized = true;
  w.InitializeAllControls();
  EXPECT_TRUE(child->Flags.StyleInitialized && child->Flags.Initialized);
  // Only the difference counts, whatever the fixture's style has recorded up to here.
  int const destroyedBefore = style.destroyed;
  w.SetStyle(&other);
  EXPECT_EQ(style.destroyed - destroyedBefore, 2);  // the window and its child left the old style
  EXPECT_EQ(w.GetEffectiveStyle(), &other);
  EXPECT_EQ(child->GetEffectiveStyle(), &other);
  EXPECT_GT(other.initialized, 0);
}

TEST_F(TreeTest, MakingAWindowGivesItALockAPlatformWindowAndAnOwner) {
  MWindow main(nullptr, "main", "Main", 0);
  EXPECT_NE(main.WindowLock, nullptr);
  EXPECT_TRUE(main.Flags.HasSystemWindow);
  EXPECT_EQ(main.ControlType, MControlType::Window);
  EXPECT_EQ(main.CaptionType, MCaptionType::Large);
  EXPECT_EQ(main.Size, MVector2DT<int>(2, 2));  // one standard unit in the test style
  ASSERT_NE(MWindowSystemHeadless::GetRecord(main), nullptr);
  // The control's 2 x 2 becomes 16 x 16 in the platform record, a factor of 8 in the test style.
  EXPECT_EQ(MWindowSystemHeadless::GetRecord(main)->Size, MVector2DT<int>(16, 16));
  {
    // Lives in its own scope so that its destructor runs while main is still there and must take
    // it off main's list.
    MWindow dialog(&main, "dialog", "Dialog", 0);
    EXPECT_EQ(dialog.OwnerWindow, &main);
    ASSERT_EQ(main.DependentWindows.GetCount(), 1);
  }
  EXPECT_EQ(main.DependentWindows.GetCount(), 0);

  // Deleting a window closes its dependent windows first.
  auto* owner = new MWindow(nullptr, "owner", "Owner", 0);
  // On the stack, while its owner is on the heap, so that the owner can die first. The dependent
  // is hidden and loses its OwnerWindow but is not deleted, so the test can still read it.
  MWindow dependent(owner, "dependent", "Dependent", 0);
  system.Show(dependent);
  ASSERT_TRUE(system.IsVisible(dependent));
  delete owner;
  EXPECT_EQ(dependent.OwnerWindow, nullptr);
  EXPECT_FALSE(system.IsVisible(dependent));
  EXPECT_FALSE(dependent.Flags.Visible);

  MSpacer spacer(&main, "gap", {3, 4});
  EXPECT_EQ(spacer.ControlType, MControlType::Empty);
  EXPECT_EQ(spacer.LayoutRatio, MVector2DT<int>(0, 0));
  EXPECT_EQ(spacer.MinimalClientSize, MVector2DT<int>(3, 4));
}

TEST_F(TreeTest, FilesGoToTheNearestControlThatTakesThem) {
  class Taker : public MControl {
  public:
    using MControl::MControl;
    bool AcceptFiles(MStringList& files) override {
      taken = files.GetCount();
      return true;
    }
    int taken = 0;
  };
  MControl w(nullptr, "w");
  auto* panel = new Taker(&w, "panel");
  auto* inner = new MControl(panel, "inner");
  EXPECT_FALSE(w.DetectAcceptFiles());
  panel->Flags.AcceptsFiles = true;
  // DetectAcceptFiles looks down the tree and records what it finds in the window's own flag; it
  // returned false before because no control carried the flag yet.
  EXPECT_TRUE(w.DetectAcceptFiles());
  EXPECT_TRUE(w.Flags.AcceptsFiles);
  MStringList files;
  files.Add("/tmp/a");
  files.Add("/tmp/b");
  // Nothing under the pointer (at (0, 0) without a platform window) takes files.
  EXPECT_FALSE(w.PerformAcceptFiles(files));
  // The control under the pointer passes them to the nearest ancestor that takes files.
  panel->VisibleRect = inner->VisibleRect = MRectT<int>(0, 0, 9, 9);
  // Both rectangles are the same, and the deeper control wins. inner does not carry AcceptsFiles,
  // so the files climb to panel, which gets both.
  EXPECT_EQ(w.ControlDirectlyAtPos({0, 0}), inner);
  EXPECT_TRUE(w.PerformAcceptFiles(files));
  EXPECT_EQ(panel->taken, 2);
}

// ---- a dead control leaves no pointer behind ----

class Recorder : public MRenderer {
public:
  bool InvalidateControl(MControl&, MRectT<int> const&) override { return false; }
  void PaintControl(MControl&, MRectT<int> const&, MPaintContext const&) override {}
  std::unique_ptr<MDrawer> GetControlDrawer(MControl&) override { return nullptr; }
  // Copies the ID as text, since the control itself will be gone when the test reads the list.
  void DestroyControl(MControl& control) override {
    ++destroyed;
    order.push_back(::Text(control.ID));
  }
  int destroyed = 0;
  std::vector<std::string> order;
};

TEST_F(TreeTest, DeletingAControlUnlinksItFromTheWholeTree) {
  MControl w(nullptr, "w");
  w.WindowLock = new MERWLock;
  auto* renderer = new Recorder;
  w.Renderer = renderer;
  auto* panel = new MControl(&w, "panel");
  auto* focused = new MControl(panel, "focused");
  auto* defaultButton = new MControl(panel, "default");
  auto* label = new MControl(&w, "label");
  auto* after = new MControl(&w, "after");
  w.ActualiseControlChain();
  // Focus is kept twice: FocusedControl names the end directly, and FocusPathChild leads there
  // step by step, from w to panel to focused.
  w.FocusedControl = focused;
  w.FocusPathChild = panel;
  panel->FocusPathChild = focused;
  w.PostEventControls.Add(defaultButton);
  w.MouseControl = panel;
  panel->MouseControl = focused;
  panel->SetCapture();
  ASSERT_EQ(w.CapturedControl, panel);
  w.SetClientLayout(panel);
  after->LinkedLabel = label;
  focused->LinkedLabel = label;

  delete focused;  // directly, not through DestroyControls
  EXPECT_EQ(w.FocusedControl, nullptr);
  EXPECT_EQ(panel->FocusPathChild, nullptr);
  // Cleared although panel is still alive, because a path whose end is gone leads to no focused
  // control.
  EXPECT_EQ(w.FocusPathChild, nullptr);
  EXPECT_EQ(panel->MouseControl, nullptr);
  EXPECT_EQ(panel->NextInChain, defaultButton);
  EXPECT_EQ(defaultButton->PreviousInChain, panel);

  delete label;
  EXPECT_EQ(after->LinkedLabel, nullptr);

  delete panel;  // holds the capture and a registered post-event control
  // The registered control was defaultButton, not panel; it dies as panel's child and its entry
  // goes with it.
  EXPECT_EQ(w.PostEventControls.GetCount(), 0);
  EXPECT_EQ(w.CapturedControl, nullptr);
  EXPECT_EQ(w.MouseControl, nullptr);
  EXPECT_EQ(w.ClientLayoutControl, nullptr);
  EXPECT_EQ(w.NextInChain, after);
  EXPECT_EQ(after->NextInChain, &w);
  EXPECT_EQ(after->PreviousInChain, &w);
  // The four are focused, label, panel and defaultButton; w and after are still alive.
  EXPECT_EQ(renderer->destroyed, 4);  // every dead control dropped its painting data
}

// A subtree goes at once: the links into any of its controls from the rest of the tree and from
// inside it, and the window's registrations of them, are gone; the controls die parent first, the
// children in order; the layouts let their survivors go.
TEST_F(TreeTest, DeletingASubtreeForgetsEveryLinkIntoItAndDestroysInOrder) {
  MControl w(nullptr, "w");
  w.WindowLock = new MERWLock;
  auto* renderer = new Recorder;
  w.Renderer = renderer;
  auto* before = new MControl(&w, "before");
  auto* panel = new MControl(&w, "panel");
  auto* a = new MControl(panel, "a");
  auto* b = new MControl(panel, "b");
  auto* b1 = new MControl(b, "b1");
  auto* inner = new MControl(panel, "inner");
  auto* after = new MControl(&w, "after");
  auto* layout = new MLayout(&w);
  layout->Add(before);
  layout->Add(after);
  auto* panelLayout = new MLayout(panel);
  panelLayout->Add(a);
  panelLayout->Add(b);
  w.ActualiseControlChain();
  // The labels cover each direction: before and after point into the subtree, a points to inner
  // within it, and inner points out to after.
  before->LinkedLabel = inner;
  after->LinkedLabel = b1;
  a->LinkedLabel = inner;
  inner->LinkedLabel = after;
  // Surviving and doomed entries alternate, so the removal has to pick out b1 and a and keep
  // before and after in their order.
  w.PostEventControls.Add(before);
  w.PostEventControls.Add(b1);
  w.PostEventControls.Add(after);
  w.PostEventControls.Add(a);
  w.FocusedControl = b1;
  w.FocusPathChild = panel;
  panel->FocusPathChild = b;
  b->FocusPathChild = b1;

  delete panel;
  // b1 comes before inner because the subtree of b is finished before the next child of panel
  // starts.
  EXPECT_EQ(renderer->order, (std::vector<std::string>{"panel", "a", "b", "b1", "inner"}));
  EXPECT_EQ(before->LinkedLabel, nullptr);
  EXPECT_EQ(after->LinkedLabel, nullptr);
  ASSERT_EQ(w.PostEventControls.GetCount(), 2);
  EXPECT_EQ(w.PostEventControls[0], before);
  EXPECT_EQ(w.PostEventControls[1], after);
  EXPECT_EQ(w.FocusedControl, nullptr);
  EXPECT_EQ(w.FocusPathChild, nullptr);
  ASSERT_EQ(w.Children.GetCount(), 2);
  EXPECT_EQ(w.Children[0], before);
  EXPECT_EQ(w.Children[1], after);
  EXPECT_EQ(w.NextInChain, before);
  EXPECT_EQ(before->NextInChain, after);
  EXPECT_EQ(after->NextInChain, &w);

  // A layout that goes lets its controls go, in order, and they stay.
  EXPECT_TRUE(before->Flags.LaidOut);
  w.Layouts.Clear(false, true);
  // Both are read through their old pointers, which stay valid because clearing the layouts does
  // not delete the controls they arranged.
  for (MControl* c : {before, after}) {
    EXPECT_FALSE(c->Flags.LaidOut);
    EXPECT_EQ(c->OwnerLayout, nullptr);
  }

}

}  // namespace

/*
 * Builds and destroys the nodes of the control tree and answers basic questions about their state.
 * A constructor hangs the control under its parent and takes over the parent's window; without a
 * parent the control is its own window. Destruction runs under the writer lock: dependent windows
 * close, renderer and style let go, the subtree is deleted, then the links held by the rest of the
 * tree are cleared. The passes that look for such links share WalkTree, which keeps its place in
 * the controls themselves, so two walks over one tree must not overlap.
 */
#include "gui/MControl.h"

#include "gui/MControlLock.h"

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MSynchronizationObject.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayout.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

bool MControl::CloseModalWindowsOnDeactivation = false;
bool MControl::TabletMode = false;
int MControl::idCounter_ = 0;

MControl::MControl(MControl* parent, MString const& id) {
  // Runs before the id is chosen, because it overwrites ID with a placeholder.
  SetupStateDefaults();
  if (!id.IsEmpty()) {
    ID = id;
  } else {
    // Controls without an id share one counter, so they are named "0", "1", "2" in order of
    // construction.
    ID = MLocale::IntegerToString(static_cast<long long>(idCounter_), 10, 0, MChar(' '));
    ++idCounter_;
  }
  Parent = parent;
  if (parent) {
    Window = parent->Window;
    parent->Children.Add(this);
  } else {
    Window = this;
  }
}

MControl::~MControl() {
  {
    MTreeLock lock(*this, 1);
    // A destructor lets nothing out: closing a window saves its state and runs its close
    // handlers, and a failure there (out of memory) costs only what they would have done.
    if (Window == this) {
      for (int i = 0; i < DependentWindows.GetCount(); ++i) {
        MControl* dependent = DependentWindows[i];
        // With its owner link cleared, the closing dependent does not take itself out of the list
        // this loop is indexing.
        dependent->OwnerWindow = nullptr;
        MGuarded("MControl::~MControl", [dependent] { dependent->Close(); });
      }
    }
    delete CaptionContent;
    CaptionContent = nullptr;
    if (Window == this && IsWindowVisible()) MGuarded("MControl::~MControl", [this] { CloseWindow(); });
    if (OwnerLayout) OwnerLayout->Delete(this);
    Layouts.Clear(false, true);
    Flags.StyleInitialized = false;
    if (Window && Window->Renderer) Window->Renderer->DestroyControl(*this);
    if (MStyle* style = GetEffectiveStyle()) style->DestroyControl(*this);
    UserCaptionButtons.Clear(false, true);
    if (Children.GetCount() > 0) {
      // Only the top of a destroyed subtree does this; the controls below already carry the mark.
      if (!goingWithAncestor_) ForgetLinksBelow();
      DeleteChildren();
    }
    UnlinkFromTree();
    if (Parent) {
      // A control deleted through its parent's DeleteChildren has already left this list, so the
      // search then finds nothing.
      for (int i = 0; i < Parent->Children.GetCount(); ++i) {
        if (Parent->Children[i] == this) {
          Parent->Children.Delete(i);
          break;
        }
      }
    }
    if (Window == this) DestroySystemWindow();
  }
  // The lock object is deleted only after the block above has released it.
  if (Window == this) {
    delete WindowLock;
    WindowLock = nullptr;
    delete Renderer;
    Renderer = nullptr;
  }
  // Cleared after DestroySystemWindow, since the window system keeps its record of the window
  // here.
  SystemData.Clear();
}

// walkNext_ stands in for a stack. For A with children B and C, and D below B, the visits run A,
// B, D, C: after D the walk climbs through Parent to B, finds no more children, climbs to A and
// goes on with C.
template <class Visit>
void MControl::WalkTree(MControl& top, Visit const& visit) noexcept {
  MControl* c = &top;
  visit(*c);
  c->walkNext_ = 0;
  for (;;) {
    if (c->walkNext_ < c->Children.GetCount()) {
      MControl* child = c->Children[c->walkNext_++];
      M_ASSERT(child->Parent == c, "a child control whose parent is another");
      visit(*child);
      child->walkNext_ = 0;
      c = child;
      continue;
    }
    // Tested before climbing, so a walk over a subtree does not wander into its ancestors.
    if (c == &top) return;
    c = c->Parent;
  }
}

// A dead control must leave no pointer behind: the focus chain, the window's focused and
// post-event controls, the focus, mouse and capture paths of its ancestors, the client-layout
// child of its parent and the labels linked to it.
void MControl::LeaveChain() {
  // A neighbour is changed only while its link still points here. When B leaves the ring A, B, C,
  // A and C are joined; when it leaves a ring of two, the other control ends up linked to itself.
  if (PreviousInChain && PreviousInChain != this && PreviousInChain->NextInChain == this)
    PreviousInChain->NextInChain = NextInChain != this ? NextInChain : PreviousInChain;
  if (NextInChain && NextInChain != this && NextInChain->PreviousInChain == this)
    NextInChain->PreviousInChain = PreviousInChain != this ? PreviousInChain : NextInChain;
  NextInChain = PreviousInChain = nullptr;
}

void MControl::UnlinkFromTree() {
  LeaveChain();
  // A window has no ancestors to clean up, and the controls below it are already gone.
  if (!Window || Window == this) return;
  if (Window->FocusedControl == this) Window->FocusedControl = nullptr;
  MList<MControl, MItemType::BorrowedPointer>& post = Window->PostEventControls;
  for (int i = post.GetCount() - 1; i >= 0; --i) {
    if (post[i] == this) post.Delete(i);
  }
  // Must come before the loop below, which clears the CapturedControl tested here.
  if (Parent && Parent->CapturedControl == this) ReleaseCapture();
  // Clears the whole path, not just the parent's link: if window, panel and button form the focus
  // path, destroying the button clears FocusPathChild in both the panel and the window.
  for (MControl *child = this, *up = Parent; up; child = up, up = up->Parent) {
    if (up->FocusPathChild == child) up->FocusPathChild = nullptr;
    if (up->CapturedControl == child) up->CapturedControl = nullptr;
  }
  if (Parent) {
    if (Parent->MouseControl == this) Parent->MouseControl = nullptr;
    if (Parent->ClientLayoutControl == this) Parent->ClientLayoutControl = nullptr;
  }
  // The walk that destroys a subtree forgot these links for all of it.
  if (goingWithAncestor_) return;
  // Labels may follow any control of the tree.
  WalkTree(*Window, [this](MControl& c) {
    if (c.LinkedLabel == this) c.LinkedLabel = nullptr;
  });
}

void MControl::ForgetLinksBelow() {
  // The mark says "below" to the walk over the whole tree: only the subtree being destroyed
  // carries it. Nothing here allocates, since destructors run it.
  WalkTree(*this, [this](MControl& c) {
    // This control stays unmarked, so its own UnlinkFromTree still walks the tree for labels
    // linked to it.
    if (&c != this) c.goingWithAncestor_ = true;
  });
  MControl* const root = Window ? Window : this;
  WalkTree(*root, [](MControl& c) {
    if (c.LinkedLabel && c.LinkedLabel->goingWithAncestor_) c.LinkedLabel = nullptr;
  });
  MList<MControl, MItemType::BorrowedPointer>& post = root->PostEventControls;
  MControl** const items = post.GetItems();
  int const count = post.GetCount();
  // Compacts in place and keeps the order: from A, B, C, D, E with B and D marked, the front
  // becomes A, C, E and the last two places are cut.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (!items[i]->goingWithAncestor_) items[kept++] = items[i];
  }
  // Cut from the end, which moves nothing and does not refit the array.
  for (int i = count - 1; i >= kept; --i) post.Delete(i, true);
}

void MControl::DeleteChildren() {
  // Repeats in case a child's destructor adds another child here while the batch is being deleted.
  while (Children.GetCount() > 0) {
    MList<MControl, MItemType::BorrowedPointer> going;
    Children.MoveToList(going);
    for (int i = 0; i < going.GetCount(); ++i) delete going[i];
  }
}

void MControl::SetupStateDefaults() {
  ID = "IDNotDefined";
  Position = MVector2DT<int>();
  Size = MVector2DT<int>();
  MinimalSize = MVector2DT<int>();
  MaximalSize = MVector2DT<int>(0x7fffffff, 0x7fffffff);
  MinimalClientSize = MVector2DT<int>();
  CollapsedSize = MVector2DT<int>();
  ScrollOffset = MVector2DT<int>();
  TotalPosition = MVector2DT<int>();
  LayoutRatio = MVector2DT<int>(100, 100);
  LayoutBorder = MVector2DT<int>();
  LayoutPlacement = 1;
  // Edges are inclusive, so right and bottom at -1 with left and top at 0 make an empty rectangle.
  RepaintRect = AcquiredRepaintRect = DirtyRect = MRectT<int>(0, 0, -1, -1);
  RepaintPending = AcquiredRepaintPending = DirtyPending = 0;
  CaptionType = MCaptionType::None;
  ControlType = MControlType::Control;
  Font = MStdFont::Normal;
  CaptionButtons = 0x0f;
  FocusedControl = FocusPathChild = MouseControl = CapturedControl = nullptr;
  ModalResult = MModalValue::None;
  ResizeBorder = 6;
  ResizeMode = 0;
  ResizePosition = ResizeSize = MVector2DT<int>();
  Flags = MControlFlags();
  // Must follow the reset of Flags, which would put this flag back to false.
  Flags.CloseOnDeactivation = CloseModalWindowsOnDeactivation;
}

// ---- virtual operations whose behaviour belongs to other parts of the control core: the base
// does nothing until those are built ----

void MControl::InitializeState() {}

int MControl::GetPlasticClientSize(char, int) { MThrowNotImplemented("compute plastic control size"); }

void MControl::ModifyClientRectangles(MRectT<int>&, MRectT<int>&) {}
void MControl::AfterChangeSize(MVector2DT<int> const&, MVector2DT<int> const&) {}

MColor MControl::GetColorOverride(MStdColor::Enum) { return MColor(0, 0, 0, 0); }

void MControl::Paint(MDrawer&) {}
void MControl::Actualise() { Invalidate(); }
bool MControl::HasHelpInfo() const { return false; }
// The changes stay in force afterwards: nothing here restores the earlier collapse, enabled state
// or flags.
void MControl::PrepareGenerateDoc() {
  SetCollapsed(0);
  SetEnabled(1);
  Flags.CollapseOverride = true;
  Flags.AutoSaveState = false;
  Flags.CloseOnDeactivation = false;
  // A child may add or remove children while it prepares: the count is read again each time.
  for (int i = 0; i < Children.GetCount(); ++i) {
    if (Children[i]->IsVisible()) Children[i]->PrepareGenerateDoc();
  }
}
void MControl::ForwardGenerateDoc(MDocumentationContext&) {}

void MControl::ExecuteOnChange() { OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(this)); }

void MControl::ExecuteOnChangeImmediately() { OnChange.ExecuteImmediately(MOnNotifyParams(this)); }

void MControl::OnCollapsedChanged() {}

void MControl::ExecuteOnClose() { OnClose.Execute(MEventProcessor::Global, MOnNotifyParams(this)); }

// Passes the files up the parents until an override takes them; the top of the tree answers false.
bool MControl::AcceptFiles(MStringList& files) { return Parent ? Parent->AcceptFiles(files) : false; }

void MControl::SetDefaultState() {}

// ---- state ----

bool MControl::IsEnabled() const {
  MTreeLock lock(*this, 0);
  return IsEnabledInTree();
}

void MControl::SetEnabled(char enabled) {
  MTreeLock lock(*this, 1);
  bool const value = enabled != 0;
  // Besides saving a repaint, this ends the pass through LinkedLabel should the links form a
  // circle, since the flag is stored before the label is called.
  if (value == Flags.Enabled) return;
  Flags.Enabled = value;
  Invalidate();
  if (LinkedLabel) LinkedLabel->SetEnabled(enabled);
  // The focus may sit on a child, which counts as disabled along with this control, so it moves on
  // from the focused control itself.
  if (!value && IsThisOrChildFocused()) Window->FocusedControl->FocusNextControl();
}

bool MControl::IsVisible() const {
  for (MControl const* c = this; c; c = c->Parent) {
    if (!c->Flags.Visible) return false;
  }
  int width = Size.x;
  int height = Size.y;
  // A zero axis keeps its full size: Size 200 by 100 with CollapsedSize 0 by 20 is judged as 200
  // by 20. Ancestors' sizes are not looked at.
  if (Flags.Collapsed) {
    if (CollapsedSize.x != 0) width = CollapsedSize.x;
    if (CollapsedSize.y != 0) height = CollapsedSize.y;
  }
  return width > 0 && height > 0;
}

MControl* MControl::GetModalChild() const {
  MTreeLock lock(*this, 0);
  for (int i = 0; i < DependentWindows.GetCount(); ++i) {
    MControl* dependent = DependentWindows[i];
    if (dependent->Flags.Modal && dependent->IsVisible()) return dependent;
    // A dependent that is hidden or not modal can still own a visible modal window, so its own
    // dependents are searched before the next one.
    if (MControl* inner = dependent->GetModalChild()) return inner;
  }
  return nullptr;
}

MControl* MControl::GetBottomLevelModalChild() const {
  MTreeLock lock(*this, 0);
  MControl* innermost = nullptr;
  // If this window has modal A and A has modal B, the loop ends with B; without a modal child the
  // answer is null.
  for (MControl* child = GetModalChild(); child; child = child->GetModalChild()) innermost = child;
  return innermost;
}

MControl* MControl::GetTopLevelModalChild() const {
  MTreeLock lock(*this, 0);
  return GetTopLevelModalChildInTree();
}

// MControl: the tree (ids, focus chain, destroying and moving children, styles, captions, XML
// children, dropped files), the capture path and hit testing.
#include <algorithm>

#include "core/MError.h"
#include "core/MLocale.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MLayout.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"

// Climbs from this control to the root and puts each ancestor's shortened ID in front, so the
// result reads from the outside in. With IDs "main", "panel" and "ok" and a length of 2 the text
// is "ma_pa_ok". Controls with an empty ID are skipped and leave no extra "_".
MString MControl::GetCompoundID(int length) const {
  MString text;
  for (MControl const* c = this; c; c = c->Parent) {
    if (c->ID.IsEmpty()) continue;
    MString part = c->ID.GetSubString(0, length);
    if (!text.IsEmpty()) part << "_" << text;
    text = part;
  }
  return text;
}

// Rebuilds the chain in depth-first order and closes it to a ring. For A with children B and D,
// where B holds C, the ring is A, B, C, D and back to A. A control without children is linked to
// itself.
void MControl::ActualiseControlChain() {
  MTreeLock lock(*this, 1);
  MControl* last = ActualiseControlChain(nullptr);
  last->NextInChain = this;
  PreviousInChain = last;
}

// Hooks this control behind previous, then threads the subtree by handing the last control of each
// child on to the next. With a null previous the own PreviousInChain is left for the caller to
// set.
MControl* MControl::ActualiseControlChain(MControl* previous) {
  if (previous) {
    previous->NextInChain = this;
    PreviousInChain = previous;
  }
  MControl* last = this;
  for (int i = 0; i < Children.GetCount(); ++i) last = Children[i]->ActualiseControlChain(last);
  return last;
}

// A nonzero clearWindowFocus drops the focus of the whole window, whichever control holds it.
void MControl::ResetStateSettings(char clearWindowFocus) {
  if (clearWindowFocus && Window) Window->FocusedControl = nullptr;
  // The neighbours are linked to each other, so no walk of the ring meets a control that has left it.
  LeaveChain();
  ScrollOffset = MVector2DT<int>();
  MouseControl = CapturedControl = FocusedControl = FocusPathChild = nullptr;
  PostEventControls.Clear(false, true);
}

// With from 0 every child goes, KeepOnDestroy or not, and the style data of this control too. With
// a higher value the first from children stay, as do later ones marked KeepOnDestroy. The result
// tells whether the focused control was among those destroyed.
bool MControl::DestroyControls(int from) {
  MTreeLock lock(*this, 1);
  SetClientLayout(nullptr);
  Layouts.Clear(false, true);
  bool focusLost = false;
  auto destroy = [&focusLost](MControl* child) {
    // The nested call has already cleared the window's focus if it was further down, so the check
    // in the next line cannot see that any more. Only the returned value carries the news up.
    if (child->DestroyControls(0)) focusLost = true;
    if (child->Window && child->Window->FocusedControl == child) focusLost = true;
    // Must precede the deletion, because the release climbs through the child's Parent.
    if (child->IsCapturedControl()) child->ReleaseCapture();
    delete child;
  };
  if (from == 0) {
    Flags.StyleInitialized = false;
    if (Window->Renderer) Window->Renderer->DestroyControl(*this);
    if (MStyle* style = GetEffectiveStyle()) style->DestroyControl(*this);
    if (Children.GetCount() > 0 && !goingWithAncestor_) ForgetLinksBelow();
    // They leave the list together: deleting each from the front would shift the rest each time.
    while (Children.GetCount() > 0) {
      // The outer loop looks again afterwards, so children added during a deletion are destroyed
      // as well.
      MList<MControl, MItemType::BorrowedPointer> going;
      Children.MoveToList(going);
      for (int i = 0; i < going.GetCount(); ++i) destroy(going[i]);
    }
  } else {
    int i = from;
    while (i < Children.GetCount()) {
      if (Children[i]->Flags.KeepOnDestroy)
        ++i;
      else
        destroy(Children[i]);
    }
  }
  ResetStateSettings(focusLost ? 1 : 0);
  return focusLost;
}

// Sets the window of all descendants but not of this control, so the caller assigns its own Window
// first.
void MControl::PropagateWindowToSubControls() {
  for (int i = 0; i < Children.GetCount(); ++i) {
    Children[i]->Window = Window;
    Children[i]->PropagateWindowToSubControls();
  }
}

// Replaces the children of target by those of this control, together with the layouts and the
// client layout. The former children of target are destroyed.
void MControl::MoveControlsTo(MControl& target, char reinitialize) {
  target.DestroyControls(0);
  MStyle* style = GetEffectiveStyle();
  for (int i = 0; i < Children.GetCount(); ++i) {
    MControl* child = Children[i];
    // The old style lets go of the child before Parent and Window change.
    if (style) style->DestroyControl(*child);
    child->Parent = &target;
    child->Window = target.Window;
    child->PropagateWindowToSubControls();
  }
  for (int i = 0; i < Children.GetCount(); ++i) target.Children.Add(Children[i]);
  // target holds the same pointers by now, so the controls themselves have to outlive this.
  Children.Clear(false, true);
  // Assigned directly, not through SetClientLayout, so the child keeps its IsClientLayout flag.
  // target has none of its own here, since DestroyControls reset it.
  target.ClientLayoutControl = ClientLayoutControl;
  ClientLayoutControl = nullptr;
  for (int i = 0; i < Layouts.GetCount(); ++i) target.Layouts.Add(Layouts[i]);
  Layouts.Clear(true, true);
  // Mouse, capture and focus pointers on both sides may name controls that have moved or gone.
  ResetStateSettings(1);
  target.ResetStateSettings(1);
  MControl* windows[2] = {Window, target.Window};
  for (MControl* window : windows) {
    if (reinitialize) {
      window->ReInitialize();
    } else {
      window->Flags.LayoutValid = false;
      window->Initialize();
    }
  }
  for (MControl* window : windows) window->DetectAcceptFiles();
}

// Once the window is initialized, its whole layout is declared invalid and Initialize follows.
// Before that Initialize would return at once, so only the sizes are worked out.
void MControl::ReInitialize() {
  MTreeLock lock(*this, 1);
  if (Flags.AutoDefaultSize) Size = MVector2DT<int>();
  if (Window->Flags.WindowInitialized) {
    Window->Flags.LayoutValid = false;
    SetupDefaultSize();
    Initialize();
  } else {
    SetupDefaultSize();
    DetectMinimalSize();
  }
}

// A control without a parent takes the path of FirstInitialize, a visible child redoes only its
// own subtree, and a hidden child does nothing.
void MControl::Initialize() {
  MTreeLock lock(*this, 1);
  if (!Window->Flags.WindowInitialized) return;
  if (!Parent) {
    FirstInitialize();
  } else if (Flags.Visible) {
    Invalidate();
    InitializeAllControls();
  }
}

// Works from the parent down. A hidden child is skipped with all its descendants, but the
// visibility of the control the call starts at is not tested here.
void MControl::InitializeAllControls() {
  MTreeLock lock(*this, 1);
  if (!Window->Flags.WindowInitialized) return;
  InitializeControl();
  for (int i = 0; i < Children.GetCount(); ++i) {
    if (Children[i]->Flags.Visible) Children[i]->InitializeAllControls();
  }
  Flags.Initialized = true;
}

void MControl::SetStyle(MStyle* style) {
  MTreeLock lock(*this, 1);
  // Compares with the style in effect, so asking for that one leaves the Style member as it was.
  if (style == GetEffectiveStyle()) return;
  // Has to run before Style changes, because it looks up the effective style to release what that
  // style made.
  DeInitializeStyle();
  Style = style;
  if (GetEffectiveStyle()) ReInitialize();
}

// Takes the style of the other control's window, not one set on the other control itself.
void MControl::SetStyle(MControl* other) {
  MTreeLock lock(*this, 1);
  if (!other || other->Window->Style == Window->Style) return;
  DeInitializeStyle();
  Style = other->Window->Style;
  if (GetEffectiveStyle()) ReInitialize();
}

void MControl::DeInitializeStyle() {
  MTreeLock lock(*this, 1);
  // Ends the descent here: below a control whose flag is not set, no child is visited.
  if (!Flags.StyleInitialized) return;
  Flags.StyleInitialized = false;
  if (Window->Renderer) Window->Renderer->DestroyControl(*this);
  if (MStyle* style = GetEffectiveStyle()) style->DestroyControl(*this);
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->DeInitializeStyle();
}

void MControl::SetControlType(MControlType::Enum type) {
  MTreeLock lock(*this, 1);
  ControlType = type;
  Invalidate();
}

void MControl::SetCaption(MString const& text, MCaptionType::Enum type) {
  MTreeLock lock(*this, 1);
  // The content is owned, and it goes even if the text turns out to be unchanged.
  delete CaptionContent;
  CaptionContent = nullptr;
  // A text that differs only in letter case counts as the same caption.
  if (type == CaptionType && MLocale::CompareStringsNoCS(text, Caption) == 0) return;
  Caption = text;
  CaptionType = type;
  if (!Parent) {
    if (MWindowSystem* system = GetSystemOfWindow()) system->SetCaption(*this);
  }
  Initialize();
}

void MControl::SetHelpMessage(MString const& text) {
  MTreeLock lock(*this, 1);
  HelpMessage = text;
}

void MControl::AddUserCaptionButton(MCaptionButton* button) {
  MTreeLock lock(*this, 1);
  UserCaptionButtons.Add(button);
  button->Owner = this;
}

// Keeps the flag on at most one child. The previous child is written to, so it must still be
// alive; DestroyControls therefore passes null before it deletes anything.
void MControl::SetClientLayout(MControl* child) {
  MTreeLock lock(*this, 1);
  if (child == ClientLayoutControl) return;
  if (ClientLayoutControl) ClientLayoutControl->Flags.IsClientLayout = false;
  ClientLayoutControl = child;
  if (child) child->Flags.IsClientLayout = true;
}

// Reports on the descendants only: a leaf that accepts files answers false, and its parent reads
// the flag. The window's flag is set here but not cleared when no control accepts.
bool MControl::DetectAcceptFiles() {
  bool accepts = false;
  for (int i = 0; i < Children.GetCount(); ++i) {
    MControl* child = Children[i];
    if (child->DetectAcceptFiles() || child->Flags.AcceptsFiles) accepts = true;
  }
  if (accepts) Window->Flags.AcceptsFiles = true;
  return accepts;
}

// Starts at the innermost control under the cursor and climbs to the first one that accepts files.
// That control's answer is final, even if it is false.
bool MControl::PerformAcceptFiles(MStringList& files) {
  if (!IsActivatable()) return false;
  MControl* c = ControlDirectlyAtPos(GetCursorPos());
  if (!c) c = this;
  for (; c; c = c->Parent) {
    if (c->Flags.AcceptsFiles) return c->AcceptFiles(files);
  }
  return false;
}

// ---- capture ----

void MControl::SetCapture() {
  MTreeLock lock(*this, 1);
  // A null pointer here marks this control as the end of the capture path.
  CapturedControl = nullptr;
  if (Parent) {
    Parent->SetCapturedControl(this);
  } else if (MWindowSystem* system = GetSystemOfWindow()) {
    system->SetMouseCapture(*this, 1);
  }
}

// Records one link of the capture path and climbs on. If button B in panel P of window W captures,
// P points to B, W points to P, and the system captures the mouse for W.
void MControl::SetCapturedControl(MControl* control) {
  MTreeLock lock(*this, 1);
  CapturedControl = control;
  if (control != MouseControl) SetMouseControl(control);
  if (Parent) {
    Parent->SetCapturedControl(this);
  } else if (MWindowSystem* system = GetSystemOfWindow()) {
    system->SetMouseCapture(*this, 1);
  }
}

// Undoes the links from here up to the root, which then gives the mouse back to the system.
void MControl::ReleaseCapturedControl() {
  MTreeLock lock(*this, 1);
  CapturedControl = nullptr;
  if (Parent) {
    Parent->ReleaseCapturedControl();
  } else if (MWindowSystem* system = GetSystemOfWindow()) {
    system->SetMouseCapture(*this, 0);
  }
}

void MControl::ReleaseCapture() {
  MTreeLock lock(*this, 1);
  if (Parent) {
    Parent->ReleaseCapturedControl();
  } else if (MWindowSystem* system = GetSystemOfWindow()) {
    system->SetMouseCapture(*this, 0);
  }
}

// True only for the end of the path: with W pointing to P and P to B, it holds for B but not for
// P. A control without a parent never qualifies.
bool MControl::IsCapturedControl() const {
  MTreeLock lock(*this, 0);
  return Parent && Parent->CapturedControl == this && CapturedControl == nullptr;
}

void MControl::SetMouseControl(MControl* control) {
  MTreeLock lock(*this, 1);
  if (control == MouseControl) return;
  // The old control is told while MouseControl still names it.
  if (MouseControl) MouseControl->LetMouseLeave();
  MouseControl = control;
}

// ---- hit testing ----

bool MControl::IsInside(MVector2DT<int> const& position) const {
  MTreeLock lock(*this, 0);
  return IsInsideInTree(position);
}

MControl* MControl::ControlAtPos(MVector2DT<int> const& position) const {
  MTreeLock lock(*this, 0);
  return ControlAtPosInTree(position);
}

// The caller holds the tree lock, so a descent through many levels takes it once. Where children
// overlap, the first visible one in the list wins.
MControl* MControl::ControlAtPosInTree(MVector2DT<int> const& position) const {
  for (int i = 0; i < Children.GetCount(); ++i) {
    MControl* child = Children[i];
    if (child->Flags.Visible && child->IsInsideInTree(position)) return child;
  }
  return nullptr;
}

MControl* MControl::ControlDirectlyAtPos(MVector2DT<int> const& position) const {
  MTreeLock lock(*this, 0);
  return ControlDirectlyAtPosInTree(position);
}

// Goes down until no child is hit. The answer is this control itself when nothing inside matches,
// even if the position lies outside it, so it is not null.
MControl* MControl::ControlDirectlyAtPosInTree(MVector2DT<int> const& position) const {
  MControl const* c = this;
  while (MControl* inner = c->ControlAtPosInTree(position)) c = inner;
  return const_cast<MControl*>(c);
}

bool MControl::IsActivatable() const { return GetTopLevelModalChild() == nullptr; }

MVector2DT<int> MControl::GetCursorPos() const {
  MTreeLock lock(*this, 0);
  MVector2DT<int> position;
  if (MWindowSystem* system = GetSystemOfWindow()) system->GetWindowMouseCursorPos(*Window, position);
  return position;
}

// ---- windows ----

void MControl::MakeWindow(MControl* owner, MString const& caption, char flag, MVector2DT<int> const& position,
                          MVector2DT<int> const& size, char child) {
  // Exists before SetStyle and the lock below are reached.
  if (!WindowLock) WindowLock = new MERWLock;
  // An owner counts only through its window, and only if that already has a system window.
  MControl* ownerWindow = owner && owner->Window->Flags.HasSystemWindow ? owner->Window : nullptr;
  if (ownerWindow && ownerWindow->Style) SetStyle(ownerWindow->Style);
  MTreeLock lock(*this, 1);
  Flags.Movable = Flags.ResizableX = Flags.ResizableY = true;
  Flags.TabStop = Flags.Modal = Flags.Shown = false;
  if (ControlType != MControlType::Empty && ControlType != MControlType::Menu) ControlType = MControlType::Window;
  if (CaptionType == MCaptionType::None) CaptionType = MCaptionType::Large;
  Position = position;
  MStyle* style = GetEffectiveStyle();
  // The style set above converts the size; without a style it is used as given. Either way a side
  // is at least 1.
  Size = MVector2DT<int>(std::max(1, style ? style->ConvertStandardX(size.x) : size.x),
                         std::max(1, style ? style->ConvertStandardY(size.y) : size.y));
  CreateSystemWindow(caption, flag, position, Size, ownerWindow, child);
}

void MControl::CreateSystemWindow(MString const& caption, char flag, MVector2DT<int> const& position,
                                  MVector2DT<int> const& size, MControl* owner, char child) {
  MTreeLock lock(*this, 1);
  Caption = caption;
  MWindowSystem* system = MGetWindowSystem();
  if (!system) MThrow(0, "Cannot create main window.");
  // The system is asked for at least 16 by 16, while the caller's size is not altered: 1 by 40 is
  // requested as 16 by 40.
  system->CreateWindowControl(*this, caption, flag, position,
                              MVector2DT<int>(std::max(16, size.x), std::max(16, size.y)), child);
  // Without OpenGL the window paints in software.
  if (!Renderer) Renderer = new MRenderer_MBitmap(0, 1);
  // Read before the flag is set, so a repeated call does not add the window to the list twice.
  bool const registered = Flags.HasSystemWindow;
  // Marked before the owner is set, so that the platform window learns its owner too.
  Flags.HasSystemWindow = true;
  SetParentWindow(owner);
  if (!registered && MWindowsInstance) MWindowsInstance->AddWindow(*this);
}

// The owner is not a parent in the tree: the control is built with a null parent, and the owner is
// linked by SetParentWindow.
MWindow::MWindow(MControl* owner, MString const& id, MString const& caption, char flag) : MControl(nullptr, id) {
  MakeWindow(owner, caption, flag, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
}

// The size becomes the minimal client size; Size itself is not set here.
MSpacer::MSpacer(MControl* parent, MString const& id, MVector2DT<int> const& size) : MControl(parent, id) {
  ControlType = MControlType::Empty;
  MinimalClientSize = size;
  LayoutRatio = MVector2DT<int>(0, 0);
}

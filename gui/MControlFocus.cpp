// MControl: focus, activation, mouse tracking, cursors, and the parts of a window's life cycle
// that input reaches (ending a modal run, closing, hiding).
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

namespace {

using E = MSystemEventParams;

// A broken ring must not hang a walk: no tree is this large.
constexpr int MaxChainWalk = 1 << 20;

}  // namespace

// ---- focus ----

bool MControl::IsFocused() const {
  MTreeLock lock(*this, 0);
  return Window->FocusedControl == this;
}

// While the window itself is not on the screen, visibility is not asked for, so the focus can be
// chosen before the window is shown.
bool MControl::IsFocusable() const {
  MTreeLock lock(*this, 0);
  return Flags.TabStop && IsEnabled() && Flags.ReceivesMouse && (IsVisible() || !Window->IsWindowVisible());
}

void MControl::SetFocus() {
  MTreeLock lock(*this, 1);
  // A control without a parent activates its window even when the checks below then end the call.
  if (!Parent) Activate();
  if (IsFocused() || !IsFocusable()) return;
  MControl* old = Window->FocusedControl;
  Window->FocusedControl = this;
  FocusPathChild = nullptr;
  // Rebuilds the path that keys follow from the window down. With window, panel and edit nested in
  // that order, focusing edit makes panel the window's FocusPathChild and edit the panel's. Links
  // in the branch that had the focus before may stay behind, which is why IsThisOrChildFocused
  // checks every link up to the window.
  for (MControl *child = this, *up = Parent; up; child = up, up = up->Parent) up->FocusPathChild = child;
  // FocusedControl and the path have changed by now, so handlers of both records see the new
  // focus. The old control hears of its loss before this one hears of its gain.
  if (old) {
    MSystemEventParams lost;
    lost.type = E::FocusLost;
    old->EventDispatcher(lost);
  }
  MSystemEventParams gained;
  gained.type = E::FocusGained;
  EventDispatcher(gained);
}

bool MControl::IsThisOrChildFocused() const {
  MTreeLock lock(*this, 0);
  if (!Window->FocusedControl) return false;
  // One link that does not lead back to this control means the focus is in another branch. For the
  // window itself the loop does not run, and any focused control gives true.
  for (MControl const* c = this; c != Window; c = c->Parent) {
    if (!c->Parent || c->Parent->FocusPathChild != c) return false;
  }
  return true;
}

MControl* MControl::GetNextFocusableControl() const {
  MTreeLock lock(*this, 0);
  MControl* c = NextInChain;
  for (int steps = 0; c && c != this && steps < MaxChainWalk; ++steps, c = c->NextInChain) {
    if (c->IsFocusable()) return c;
  }
  // After a full round without a hit the control returns itself, even if it is not focusable. Null
  // means the chain ended or the step limit was reached.
  return c == this ? const_cast<MControl*>(this) : nullptr;
}

MControl* MControl::GetLastFocusableControl() const {
  MTreeLock lock(*this, 0);
  MControl* c = PreviousInChain;
  for (int steps = 0; c && c != this && steps < MaxChainWalk; ++steps, c = c->PreviousInChain) {
    if (c->IsFocusable()) return c;
  }
  return c == this ? const_cast<MControl*>(this) : nullptr;
}

void MControl::FocusNextControl() {
  MTreeLock lock(*this, 1);
  if (MControl* next = GetNextFocusableControl()) next->SetFocus();
}

void MControl::FocusLastControl() {
  MTreeLock lock(*this, 1);
  if (MControl* last = GetLastFocusableControl()) last->SetFocus();
}

void MControl::Activate() {
  MTreeLock lock(*this, 0);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return;
  if (IsActivatable()) {
    // A window that cannot be activated passes the request to the window of its top-level modal
    // child, if that one has a platform window.
    system->Activate(*Window);
  } else if (MControl* child = GetTopLevelModalChild()) {
    // The exclusive window may be any control of its window.
    if (child->Window->Flags.HasSystemWindow) system->Activate(*child->Window);
  }
}

// ---- the window life cycle that input reaches ----

namespace {

// A dependent window whose blocking modal run is under way goes with its owner: the run ends with
// cancel, or its loop would go on with no window on the screen to answer it.
void EndRunOfDependent(MControl& dependent) {
  if (!dependent.Flags.Modal || dependent.Flags.ShowModalNonBlocking) return;
  if (MWindowSystem* system = dependent.GetSystemOfWindow()) system->EndModal(dependent, MModalValue::Cancel);
}

}  // namespace

bool MControl::IsWindowVisible() const {
  MTreeLock lock(*this, 0);
  MWindowSystem* system = GetSystemOfWindow();
  return system && system->IsVisible(*Window);
}

// Ends the window in one of three ways: one that is not modal just closes and the value is
// dropped, a non-blocking run stores the value and closes, and a blocking run is left to the
// window system. False means there is no window system.
bool MControl::EndModal(MModalValue::Enum value) {
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return false;
  MTreeLock lock(*this, 1);
  if (!Flags.Modal) {
    CloseWindow();
  } else if (Flags.ShowModalNonBlocking) {
    // Stored before closing, because Hide compares ModalResult with Cancel when it decides whether
    // to save the state.
    ModalResult = value;
    CloseWindow();
  } else {
    system->EndModal(*this, value);
  }
  return true;
}

void MControl::Close() {
  MTreeLock lock(*this, 1);
  for (int i = 0; i < DependentWindows.GetCount(); ++i) DependentWindows[i]->Close();
  if (Flags.Modal)
    EndModal(MModalValue::Cancel);
  else
    CloseWindow();
}

void MControl::CloseWindow() {
  MTreeLock lock(*this, 1);
  for (int i = 0; i < DependentWindows.GetCount(); ++i) {
    EndRunOfDependent(*DependentWindows[i]);
    DependentWindows[i]->CloseWindow();
  }
  // Dependent windows are closed above even if this one is already hidden. The rest, with
  // ExecuteOnClose, is for a window that was still visible.
  if (!Flags.Visible) return;
  Hide();
  Flags.Shown = false;
  if (OwnerWindow) OwnerWindow->Activate();
  // The last visible window ends the application loop.
  if (MWindowsInstance && !MWindowsInstance->IsThereVisibleWindow()) {
    if (MWindowSystem* system = MGetWindowSystem()) system->EndMWindows();
  }
  ExecuteOnClose();
}

void MControl::DestroySystemWindow() {
  MTreeLock lock(*this, 1);
  // The owner never keeps a dead window in its list, with or without a platform window.
  if (OwnerWindow) {
    MList<MControl, MItemType::BorrowedPointer>& list = OwnerWindow->DependentWindows;
    // Walks backwards, so that deleting an entry does not shift those still to be checked.
    for (int i = list.GetCount() - 1; i >= 0; --i) {
      if (list[i] == this) list.Delete(i);
    }
  }
  if (MWindowsInstance) MWindowsInstance->RemoveWindow(*this);
  if (!Flags.HasSystemWindow) return;
  // Cleared before the platform call, so a second call stops at the check above and does not
  // destroy the window twice.
  Flags.HasSystemWindow = false;
  if (MWindowSystem* system = MGetWindowSystem()) system->DestroyWindowControl(*this);
}

void MControl::Hide() {
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return;
  MTreeLock lock(*this, 1);
  Flags.Modal = false;
  // With SaveStateOnAcceptOnly the state is saved only for a result below Cancel, so a cancelled
  // dialog leaves the stored state as it was.
  if (Window == this && Flags.AutoSaveState && (!Flags.SaveStateOnAcceptOnly || ModalResult < MModalValue::Cancel)) {
    SaveState();
  }
  for (int i = 0; i < DependentWindows.GetCount(); ++i) {
    EndRunOfDependent(*DependentWindows[i]);
    DependentWindows[i]->Hide();
  }
  ReleaseCapture();
  system->Hide(*this);
  // Cleared before NotifyHide, so handlers of the Hidden record already find the window's flag
  // off.
  Flags.Visible = false;
  NotifyHide();
}

void MControl::NotifyHide() {
  MTreeLock lock(*this, 1);
  if (Window && Window->Renderer) Window->Renderer->HideControl(*this);
  MSystemEventParams hidden;
  hidden.type = E::Hidden;
  EventDispatcher(hidden);
  // The count is read again after each child: a handler may add or remove children.
  for (int i = 0; i < Children.GetCount(); ++i) {
    // A child whose own flag is off is skipped together with its subtree.
    if (Children[i]->Flags.Visible) Children[i]->NotifyHide();
  }
}

void MControl::SetVisible(char visible) {
  MTreeLock lock(*this, 1);
  bool const value = visible != 0;
  if (value == Flags.Visible) return;
  // Has to be read before the flag changes, because NotifyHide is only for a control that really
  // goes from visible to hidden.
  bool const wasVisible = IsVisible();
  Flags.Visible = value;
  if (LinkedLabel) LinkedLabel->SetVisible(visible);
  if (wasVisible && !value) NotifyHide();
  if (!Window->Flags.WindowInitialized) return;
  if (!value && IsThisOrChildFocused()) FocusNextControl();
  if (!Parent) {
    Invalidate();
  } else if (Parent->IsVisible()) {
    // A control that takes part in the layout makes the parent initialize again. One outside it
    // only needs its own rectangle repainted.
    if (Flags.LaidOut)
      Parent->Initialize();
    else
      Parent->Invalidate(GetRect());
  }
}

// ---- mouse tracking ----

int MControl::DispatchAtCursor(std::uint32_t type) {
  // The record carries the pointer's position and buttons as they are now, not those of the record
  // that led here.
  MSystemEventParams record;
  record.type = type;
  MVector2DT<int> const position = GetCursorPos();
  record.x = position.x;
  record.y = position.y;
  MWindowSystem* system = GetSystemOfWindow();
  record.buttons = system ? system->GetButtons() : 0;
  return EventDispatcher(record);
}

bool MControl::IsMouseTrackingCurrent(MVector2DT<int> const& position, MControl* target) const {
  MTreeLock lock(*this, 0);
  return IsMouseTrackingCurrentInTree(position, target);
}

bool MControl::IsMouseTrackingCurrentInTree(MVector2DT<int> const& position, MControl* target) const {
  // True means there is nothing to update: during a capture, a move or a resize the tracking is
  // left as it is.
  if (CapturedControl || Flags.ResizingOrMoving) return true;
  // Asked on every pointer move, where the tracking is mostly current: the capture of the
  // parent is looked at last.
  bool current = false;
  if (target == MouseControl) {
    MWindowSystem* system = GetSystemOfWindow();
    // Where the platform reports EnterOnMoveOnly, the position is not compared. With the target
    // unchanged, MouseInside set and the pointer outside, such a platform counts as current, while
    // on others the mismatch calls for a leave.
    current = system && (system->GetCapabilities() & MWindowSystem::EnterOnMoveOnly)
                  ? Flags.MouseInside
                  : IsInsideInTree(position) == Flags.MouseInside;
  }
  return current || IsCapturedControl();
}

void MControl::ActualiseCapture(MVector2DT<int> const& position, MControl* target) {
  // Most moves change nothing here: they need no writer's hold.
  if (IsMouseTrackingCurrent(position, target)) return;
  MTreeLock lock(*this, 1);
  // Asked again because the reader's hold of the first check is gone, and another thread may have
  // changed the tracking before the writer's hold was taken.
  if (CapturedControl || Flags.ResizingOrMoving || IsCapturedControl()) return;
  if (!target) target = ControlAtPos(position);
  SetMouseControl(target);
  MWindowSystem* system = GetSystemOfWindow();
  bool const platformTracks = system && (system->GetCapabilities() & MWindowSystem::EnterOnMoveOnly);
  bool const inside = IsInside(position);
  if (!platformTracks) {
    if (inside && !Flags.MouseInside)
      LetMouseEnter();
    else if (!inside && Flags.MouseInside)
      LetMouseLeave();
  } else if (!Flags.MouseInside) {
    // With EnterOnMoveOnly only the enter is made up here, and no leave is derived from the
    // position.
    LetMouseEnter();
  }
}

void MControl::LetMouseEnter() {
  MTreeLock lock(*this, 1);
  Flags.MouseInside = true;
  if (Parent) Parent->MouseControl = this;
  DispatchAtCursor(E::MouseEnter);
  if (!Parent) {
    if (MWindowSystem* system = GetSystemOfWindow()) system->ProcessMouseEnterLeave(*this, 1);
  }
}

void MControl::LetMouseLeave() {
  MTreeLock lock(*this, 1);
  if (!Parent) {
    if (MWindowSystem* system = GetSystemOfWindow()) system->ProcessMouseEnterLeave(*this, 0);
  }
  SetMouseControl(nullptr);
  Flags.MouseInside = false;
  // Has to be null before the dispatch below, or EventDispatcher would hand the leave record to
  // the captured child instead of processing it here.
  CapturedControl = nullptr;
  if (Parent) Parent->MouseControl = nullptr;
  DispatchAtCursor(E::MouseLeave);
}

void MControl::CaptureChanged() {
  MTreeLock lock(*this, 1);
  // The recursion goes first, so the innermost captured control drops its state and gets its leave
  // record before the controls around it.
  if (CapturedControl) CapturedControl->CaptureChanged();
  Flags.MouseInside = false;
  CapturedControl = nullptr;
  for (MControl* c = this; c;) {
    // Read before the link is cut, or the walk down the tracked controls would end at the first
    // one.
    MControl* next = c->MouseControl;
    c->MouseControl = nullptr;
    c->Flags.MouseInside = false;
    c = next;
  }
  // The leave record also makes BasicEventPostProcessing forget held buttons, so a later release
  // is not taken for the end of an old press.
  DispatchAtCursor(E::MouseLeave);
}

// ---- cursors ----

int MControl::GetCursor(MVector2DT<int> const& position, MCursor**) {
  MTreeLock lock(*this, 0);
  if (!Parent) {
    int const edges = IsResizePoint(position);
    // The low two bits stand for the left and right borders, the next two for top and bottom. So
    // 0x01 gives ArrowLR, 0x04 gives ArrowUD, and a corner such as 0x05 gives Size.
    bool const horizontal = edges & 0x03, vertical = edges & 0x0c;
    if (horizontal && vertical) return MStdCursor::Size;
    if (horizontal) return MStdCursor::ArrowLR;
    if (vertical) return MStdCursor::ArrowUD;
    return MStdCursor::Arrow;
  }
  if (Flags.ClickOnPress) return MStdCursor::Link;
  if (Flags.PartOfParent) {
    // Moves the point into the parent's coordinates: x 5 in a control at 100 is x 25 in a parent
    // at 80.
    MVector2DT<int> const inParent(position.x + TotalPosition.x - Parent->TotalPosition.x,
                                   position.y + TotalPosition.y - Parent->TotalPosition.y);
    return Parent->GetCursor(inParent, nullptr);
  }
  return MStdCursor::Arrow;
}

void MControl::UpdateCursor(MVector2DT<int> const& localPosition) {
  MTreeLock lock(*this, 0);
  ChooseCursorInTree(localPosition);
}

void MControl::ChooseCursorInTree(MVector2DT<int> const& localPosition) {
  MWindowSystem* system = GetSystemOfWindow();
  MStyle* style = GetEffectiveStyle();
  // The window manager forces no cursor until it exists.
  if (!system) return;
  MCursor* cursor = nullptr;
  int number = MStdCursor::Arrow;
  // A cursor mode of the window manager (the wait cursor, say) overrides every control.
  int const mode = MWindowsInstance ? MWindowsInstance->CursorMode : -1;
  if (mode >= 0) {
    number = mode;
    if (style) cursor = style->GetCursor(static_cast<MStdCursor::Enum>(number), this, GetControlState());
  } else if (Window->Flags.Active) {
    // A control may supply a cursor of its own through the second argument. The style is asked for
    // one only when it has not. An inactive window skips this and shows the plain arrow.
    number = GetCursor(localPosition, &cursor);
    if (!cursor && style) cursor = style->GetCursor(static_cast<MStdCursor::Enum>(number), this, GetControlState());
  } else if (style) {
    cursor = style->GetCursor(MStdCursor::Arrow, this, GetControlState());
  }
  if (cursor) system->SetMouseCursor(*Window, *cursor, static_cast<MStdCursor::Enum>(number));
  // Remembered for KeepsCursorAt, which lets later moves skip all of the above while the answer
  // would be the same.
  Window->cursorChoice_ = CursorChoiceAt(localPosition);
}

MControl::CursorChoice MControl::CursorChoiceAt(MVector2DT<int> const& localPosition) const {
  CursorChoice choice;
  // The choice goes back without this control in it, so KeepsCursorAt does not match and the next
  // move chooses again. A part of its parent belongs here because GetCursor may pass its question
  // on to the parent.
  if (Flags.CursorByPlace || Flags.PartOfParent) return choice;
  choice.control = this;
  choice.mode = MWindowsInstance ? MWindowsInstance->CursorMode : -1;
  choice.active = Window->Flags.Active;
  // Only a control without a parent has resize borders in GetCursor, so only there does the cursor
  // depend on the place and need these further fields.
  if (!Parent) {
    choice.edges = ResizeEdgesNear(localPosition);
    if (choice.edges) choice.child = ControlAtPosInTree(localPosition);
    choice.size = Size;
    choice.borderKey = ResizeBorderKey();
    choice.cell = ResizeEdgesCell(localPosition);
  }
  return choice;
}

bool MControl::KeepsCursorAt(MVector2DT<int> const& localPosition) const {
  // The style's cursor for a control is taken to follow its answer, not its state (enabled,
  // focused, hovered): the presses, keys and activations that change the state choose again.
  // CursorChoiceAt's comparison, cheapest parts first: asked at every move.
  CursorChoice const& last = Window->cursorChoice_;
  if (last.control != this || last.active != Window->Flags.Active ||
      last.mode != (MWindowsInstance ? MWindowsInstance->CursorMode : -1))
    return false;
  if (Parent) return true;
  // Inside the cell the border's answer is the choice's: no border check at every move.
  MVector2DT<int> const& p = localPosition;
  // The cell's bounds are inclusive. Size and border key are compared too, because a change in
  // either moves the border under a pointer that stays put.
  if (p.x < last.cell.left || p.x > last.cell.right || p.y < last.cell.top || p.y > last.cell.bottom ||
      last.size != Size || last.borderKey != ResizeBorderKey())
    return false;
  // Away from the edges the cell is enough. Near them a child may lie over the border, so the
  // pointer must still be over the same one.
  return !last.edges || last.child == ControlAtPosInTree(localPosition);
}

void MControl::UpdateCursor() { UpdateCursorAtPointer(false); }

// With keep set, as for key presses, a cursor that still fits is left alone. Without it the cursor
// is chosen afresh. The choice is made by the innermost control under the pointer, which need not
// be this one.
void MControl::UpdateCursorAtPointer(bool keep) {
  MTreeLock lock(*this, 0);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return;
  MVector2DT<int> const position = GetCursorPos();
  if (IsInsideInTree(position)) {
    MControl* c = ControlDirectlyAtPosInTree(position);
    MVector2DT<int> const local(position.x - c->TotalPosition.x, position.y - c->TotalPosition.y);
    if (!keep || !c->KeepsCursorAt(local)) c->ChooseCursorInTree(local);
    return;
  }
  // Whatever this sets, the choice a move would keep is no longer the one shown.
  ForgetCursorChoice();
  // During a resize the pointer can run outside the window, and the resize cursor has to stay
  // until the drag ends.
  if (ResizeMode) {
    bool const horizontal = ResizeMode & 0x03, vertical = ResizeMode & 0x0c;
    MStdCursor::Enum const number = horizontal && vertical ? MStdCursor::Size
                                    : horizontal           ? MStdCursor::ArrowLR
                                                           : MStdCursor::ArrowUD;
    if (MStyle* style = GetEffectiveStyle()) {
      if (MCursor* cursor = style->GetCursor(number, this, GetControlState()))
        system->SetMouseCursor(*Window, *cursor, number);
    }
    return;
  }
  system->SetDefaultMouseCursor(*Window);
}

MVector2DT<int> MControl::GetLocalCursorPos() const {
  MVector2DT<int> const p = GetCursorPos();
  return MVector2DT<int>(p.x - TotalPosition.x, p.y - TotalPosition.y);
}

MVector2DT<int> MControl::SetCursorPos(MVector2DT<int> localPosition) {
  if (!TabletMode) {
    MTreeLock lock(*this, 0);
    if (MWindowSystem* system = GetSystemOfWindow())
      system->SetWindowMouseCursorPos(
          *Window, MVector2DT<int>(TotalPosition.x + localPosition.x, TotalPosition.y + localPosition.y));
  }
  // Read back from the pointer, so in tablet mode, where nothing is moved, the caller gets the
  // actual position and not the requested one.
  return GetLocalCursorPos();
}

MVector2DT<int> MControl::GetScreenPosUsingCursor() const {
  MVector2DT<int> screen;
  if (MWindowSystem* system = GetSystemOfWindow()) system->GetMouseCursorPos(screen);
  MVector2DT<int> const inWindow = GetCursorPos();
  // Gives the screen position of the control's origin. With the pointer at x 500 on the screen and
  // 120 in the window, a control at 30 starts at 500 + 30 - 120 = 410.
  return MVector2DT<int>(screen.x + TotalPosition.x - inWindow.x, screen.y + TotalPosition.y - inWindow.y);
}

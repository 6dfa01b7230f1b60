// MControl: dispatch of input records through the tree, the control core's own reaction to them,
// and the base PreEvent, Event and PostEvent.
#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"

namespace {

using E = MSystemEventParams;

bool IsPositional(std::uint32_t type) { return type <= E::MouseLeave; }
bool IsPress(std::uint32_t type) { return type <= E::MiddleDown; }

// The records BasicEventProcessing or BasicEventPostProcessing act on (their switches' cases):
// moves, wheel turns and keys, most of what comes, skip both calls.
constexpr std::uint32_t BasicStepTypes =
    (1u << E::LeftDown) | (1u << E::RightDown) | (1u << E::MiddleDown) | (1u << E::LeftUp) | (1u << E::RightUp) |
    (1u << E::MiddleUp) | (1u << E::LeftDoubleClick) | (1u << E::RightDoubleClick) | (1u << E::MiddleDoubleClick) |
    (1u << E::MouseEnter) | (1u << E::MouseLeave) | (1u << E::FocusGained) | (1u << E::FocusLost) |
    (1u << E::Activation);
bool TakesBasicSteps(std::uint32_t type) { return type < 32 && ((BasicStepTypes >> type) & 1); }

bool Inside(MRectT<int> const& r, MVector2DT<int> const& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

int MControl::EventDispatcher(MSystemEventParams const& record) {
  // One reader's hold for the whole record: the steps below and the handlers they call nest
  // inside it instead of each taking the lock again (a writer's hold upgrades it). A modal run
  // started by a handler gives it back while its loop runs.
  MTreeLock hold(*this, 0);
  MSynchronizationObject const* const held = GetWindowLockObject();
  // The record is copied only when held buttons are folded into it: a copy of a record the
  // caller has just filled in costs more than the rest of a motion's way through.
  MSystemEventParams folded;
  MSystemEventParams const* current = &record;
  MVector2DT<int> const position(record.x, record.y);
  MStyle* style = GetEffectiveStyle();
  int result = 0;
  if (IsPositional(current->type)) {
    MControl* target = nullptr;
    bool mayReceive = false, tracked = true;
    // The look-ups under the record's hold; a move that changes the tracking takes a writer's hold after.
    target = ControlAtPosInTree(position);
    mayReceive = target && target->IsEnabled() && target->Flags.ReceivesMouse;
    if (current->type <= E::Wheel) tracked = IsMouseTrackingCurrentInTree(position, target);
    if (!tracked) ActualiseCapture(position, target);
    if (style) {
      if (int const answer = style->Event(*this, *current)) return answer;
    }
    if (!PreEvent(target, *current)) {
      if (CapturedControl) {
        result = CapturedControl->EventDispatcher(*current);
      } else {
        bool childTook = false;
        if (mayReceive && target->IsVisible() && !IsCapturedControl()) {
          if (int const answer = target->EventDispatcher(*current)) return answer;
          childTook = true;
        }
        // A release is the control's only when the press was.
        bool const skip = (current->type == E::LeftUp && !Flags.LeftHeld) ||
                          (current->type == E::RightUp && !Flags.RightHeld) ||
                          (current->type == E::MiddleUp && !Flags.MiddleHeld);
        if (!skip) {
          if (Flags.LeftHeld || Flags.RightHeld || Flags.MiddleHeld) {
            folded = record;
            if (Flags.LeftHeld) folded.buttons |= E::LeftButton;
            if (Flags.RightHeld) folded.buttons |= E::RightButton;
            if (Flags.MiddleHeld) folded.buttons |= E::MiddleButton;
            current = &folded;
          }
          result = ProcessOwnEvent(*current);
        }
        if (!childTook) {
          // The record's hold covers the cursor choice unless a handler moved the control to another tree.
          // A move chooses again only where the pointer reached another control (or another part
          // of one whose cursor follows the place): thousands come a second.
          MVector2DT<int> const local(current->x - TotalPosition.x, current->y - TotalPosition.y);
          if (GetWindowLockObject() != held)
            UpdateCursor(local);
          else if (current->type != E::MouseMove || !KeepsCursorAt(local))
            ChooseCursorInTree(local);
        }
      }
    }
    if (result) return result;
  } else {
    if (style) {
      if (int const answer = style->Event(*this, *current)) return answer;
    }
    bool const key = current->type == E::KeyDown || current->type == E::KeyUp || current->type == E::Character;
    if (key) {
      if (int const answer = PreEvent(FocusPathChild, *current)) return answer;
    }
    if (key && Window->FocusedControl && FocusPathChild) {
      if (int const answer = FocusPathChild->EventDispatcher(*current)) return answer;
    } else {
      if (int const answer = ProcessOwnEvent(*current)) return answer;
    }
  }

  // The common tail.
  if (current->type == E::KeyUp) {
    result = OnKeyboardShortcut.Matches(MKeyboardShortcutRecord(this, *current, 0)) ? 1 : 0;
  } else if (current->type == E::KeyDown) {
    result = OnKeyboardShortcut.Execute(MEventProcessor::Global, MKeyboardShortcutRecord(this, *current, 0)) ? 1 : 0;
  }
  if (Window == this && result == 0) {
    for (int i = 0; i < PostEventControls.GetCount() && result == 0; ++i)
      result = PostEventControls[i]->PostEvent(*current);
    if (result == 0) result = PostEvent(*current);
  }
  if (current->type == E::KeyDown && Window == this && Flags.HelpKeys &&
      (current->key == E::KeyCodeF1 || (current->key == E::KeyCodeH && (current->buttons & E::ControlKey)))) {
    MControl* under = ControlDirectlyAtPos(position);
    under->DoHelp(MHelpReason::Key, under);
  }
  if (IsPress(current->type) && !Flags.PassPresses && Window->Flags.MoveByCaptionOnly) result = 1;
  return result;
}

int MControl::ProcessOwnEvent(MSystemEventParams const& event) {
  if (!TakesBasicSteps(event.type)) return Event(event);
  BasicEventProcessing(event);
  int const handled = Event(event);
  return handled | BasicEventPostProcessing(event, handled);
}

void MControl::QueueClick(MEvent<MOnClickParams>& event, MSystemEventParams const& record) {
  event.Execute(MEventProcessor::Global, MOnClickParams(this, record.x, record.y));
}

int MControl::BasicEventProcessing(MSystemEventParams const& event) {
  bool repaint = false;
  switch (event.type) {
    case E::LeftDown:
    case E::RightDown:
    case E::MiddleDown: {
      MTreeLock lock(*this, 1);
      SetFocus();
      if (event.type == E::LeftDown) {
        MVector2DT<int> const local(event.x - TotalPosition.x, event.y - TotalPosition.y);
        if (Flags.ClickOnPress && Inside(ControlRect, local)) QueueClick(OnPress, event);
        if (!Flags.NoCaptureOnPress) SetCapture();
        Flags.LeftHeld = true;
      } else {
        SetCapture();
        if (event.type == E::RightDown)
          Flags.RightHeld = true;
        else
          Flags.MiddleHeld = true;
      }
      repaint = true;
      break;
    }
    case E::LeftDoubleClick:
    case E::RightDoubleClick:
    case E::MiddleDoubleClick:
      SetCapture();
      if (event.type == E::LeftDoubleClick)
        Flags.LeftHeld = true;
      else if (event.type == E::RightDoubleClick)
        Flags.RightHeld = true;
      else
        Flags.MiddleHeld = true;
      repaint = true;
      break;
    case E::MouseEnter:
      repaint = true;
      break;
    case E::FocusGained:
    case E::FocusLost: {
      MTreeLock lock(*this, event.type == E::FocusLost ? 1 : 0);
      if (!Flags.PartOfParent) Invalidate();
      break;
    }
    case E::Activation: {
      MTreeLock lock(*this, 1);
      if (event.flag) {
        Flags.Active = true;
        UpdateCursor();
      } else {
        if (MControl* focused = Window->FocusedControl) {
          MSystemEventParams lost;
          lost.type = E::FocusLost;
          focused->Event(lost);
        }
        Flags.Active = false;
      }
      break;
    }
    default:
      break;
  }
  if (repaint && Flags.HoverRepaint && !Flags.PartOfParent) Invalidate();
  return 0;
}

int MControl::BasicEventPostProcessing(MSystemEventParams const& event, int handled) {
  // Asked only for the records that may queue a click.
  auto inside = [&] {
    return Inside(ControlRect, MVector2DT<int>(event.x - TotalPosition.x, event.y - TotalPosition.y));
  };
  switch (event.type) {
    case E::LeftUp:
    case E::RightUp:
    case E::MiddleUp: {
      MTreeLock lock(*this, 1);
      // Taken before the capture goes: giving it back may move the control.
      bool const released = inside();
      if (event.type == E::LeftUp) Flags.LeftHeld = false;
      if (event.type == E::RightUp) Flags.RightHeld = false;
      if (event.type == E::MiddleUp) Flags.MiddleHeld = false;
      ReleaseCapture();
      if (Flags.HoverRepaint && !Flags.PartOfParent) Invalidate();
      if (released) {
        QueueClick(event.type == E::LeftUp ? OnClick : event.type == E::RightUp ? OnRightClick : OnMiddleClick, event);
      }
      break;
    }
    case E::LeftDoubleClick:
    case E::RightDoubleClick:
    case E::MiddleDoubleClick: {
      MTreeLock lock(*this, 1);
      if (inside()) {
        QueueClick(event.type == E::LeftDoubleClick    ? OnDoubleClick
                   : event.type == E::RightDoubleClick ? OnRightDoubleClick
                                                       : OnMiddleDoubleClick,
                   event);
      }
      break;
    }
    case E::MouseLeave: {
      MTreeLock lock(*this, 1);
      Flags.LeftHeld = Flags.RightHeld = Flags.MiddleHeld = false;
      if (Flags.HoverRepaint && !Flags.PartOfParent) Invalidate();
      break;
    }
    default:
      break;
  }
  return handled;
}

int MControl::PreEvent(MControl*, MSystemEventParams const& event) {
  MVector2DT<int> const position(event.x, event.y);
  switch (event.type) {
    case E::LeftUp:
      if (Window == this && FinishResizeMove(position)) {
        Event(event);
        return 1;
      }
      return 0;
    case E::MouseMove:
      // Under the record's hold: only a move or resize the window runs takes the function's own
      // holds (every move comes here).
      if (Window == this && (Flags.Moving || ResizeMode != 0) && ProcessMouseMoveForResizeMove(position)) {
        Event(event);
        return 1;
      }
      return 0;
    // A key changes the held modifiers, which some controls' cursors follow (those with CursorByPlace).
    case E::KeyDown:
      UpdateCursorAtPointer(true);
      return OnKeyboardShortcut.Execute(MEventProcessor::Global, MKeyboardShortcutRecord(this, event, 1)) ? 1 : 0;
    case E::KeyUp:
      UpdateCursorAtPointer(true);
      return OnKeyboardShortcut.Matches(MKeyboardShortcutRecord(this, event, 1)) ? 1 : 0;
    default:
      return 0;
  }
}

int MControl::Event(MSystemEventParams const& event) {
  bool const navigation = event.key == E::KeyCodeTab || (event.key >= E::KeyCodeLeft && event.key <= E::KeyCodeDown);
  switch (event.type) {
    case E::KeyDown: {
      MTreeLock lock(*this, 0);
      if (event.key == E::KeyCodeTab) {
        if (event.buttons & E::ShiftKey)
          FocusLastControl();
        else
          FocusNextControl();
        return 1;
      }
      if (event.key == E::KeyCodeLeft || event.key == E::KeyCodeUp) {
        FocusLastControl();
        return 1;
      }
      if (event.key == E::KeyCodeRight || event.key == E::KeyCodeDown) {
        FocusNextControl();
        return 1;
      }
      if (event.key == E::KeyCodeEscape && Window->Flags.CloseOnEscape) {
        if (Window->CanClose()) Window->Close();
        return 1;
      }
      return 0;
    }
    case E::KeyUp:
      if (navigation) return 1;
      return event.key == E::KeyCodeEscape && Window->Flags.CloseOnEscape ? 1 : 0;
    case E::Activation:
      if (Window == this && !event.flag && Flags.CloseOnDeactivation && Flags.Modal && !GetModalChild())
        EndModal(MModalValue::Cancel);
      return 0;
    default:
      return 0;
  }
}

int MControl::PostEvent(MSystemEventParams const& event) {
  if (Window != this || event.type != E::LeftDown) return 0;
  MTreeLock lock(*this, 0);
  MVector2DT<int> const position(event.x, event.y);
  if (!Flags.Collapsed && (Flags.ResizableX || Flags.ResizableY)) {
    if (int const edges = IsResizePoint(position)) {
      ReleaseCapture();
      StartResize(position, MSet<char>(static_cast<char>(edges)));
      return 1;
    }
  }
  if (IsMovable() && (!Flags.MoveByCaptionOnly || IsInsideCaption(position))) {
    ReleaseCapture();
    StartMove(position);
    return 1;
  }
  return 0;
}

int MControl::ResendEvent(MControl& target, MSystemEventParams event) {
  if (IsPositional(event.type)) {
    event.x += TotalPosition.x + Window->Position.x - target.TotalPosition.x - target.Window->Position.x;
    event.y += TotalPosition.y + Window->Position.y - target.TotalPosition.y - target.Window->Position.y;
  }
  return target.EventDispatcher(event);
}

void MControl::SetPostEventControl() {
  MTreeLock lock(*this, 1);
  MList<MControl, MItemType::BorrowedPointer>& list = Window->PostEventControls;
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i] == this) return;
  }
  list.Add(this);
}

int MControl::GetControlState() {
  // Asked for every cursor choice: IsEnabled and IsFocused under one hold.
  MTreeLock lock(*this, 0);
  int state = 0;
  if (IsEnabledInTree()) state |= MControlState::Enabled;
  if (Window->FocusedControl == this) state |= MControlState::Focused;
  if (Flags.HoverRepaint && Flags.MouseInside) state |= MControlState::Highlighted;
  return state;
}

/*
 * Turns mouse, wheel and key events into changes of the cursor, the selected items, their order
 * and their check marks. Event receives the input and sends key-downs to HandleKeyDown; both hand
 * a target index to OnItemClick, which applies Ctrl and Shift, while DragSelection reorders items.
 * SelectedIndex is the cursor, and in a multiple selection the items also carry a Selected bit of
 * their own. SetSelected with two arguments moves the cursor, with three it changes that bit, so
 * the argument count matters. Methods lock again when they call one another, so the lock has to
 * nest.
 */
#pragma once

// The list box template: mouse, wheel and keys, selection, checks and the cursor.
#include <algorithm>
#include <cstdlib>

#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "lists/MListBoxT.h"
#include "widgets/MScrollBar.h"

namespace mlists {

// Key codes the list answers beyond those of MSystemEventParams.
enum : int { KeyHome = 1, KeyEnd = 4, KeyPageUp = 11, KeyPageDown = 12, KeySpace = 32, KeyA = 65 };

}  // namespace mlists

// Returns 1 when the list has dealt with the event and otherwise the answer of MControl::Event. An
// empty list leaves everything to the base, so the code below can count on at least one item.
template <class Item>
int MListBoxT<MList<Item, 2>>::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (GetCount() == 0) return MControl::Event(event);
  int const x = event.x - TotalPosition.x, y = event.y - TotalPosition.y;

  if (event.type == E::LeftDown || (event.type == E::MouseMove && SelectOnMove)) {
    // A move recorded earlier must not fire OnItemsMoved at the release of this press.
    ItemsMoved = false;
    if (!IsInsideClient(x, y)) return 1;
    MTreeLock lock(*this, 1);
    MousePressed = true;
    int const index = GetItemAtPos(x, y);
    if (!IsItem(index)) return 1;
    MListItemState::Set const state = (*List)[index]->State;
    if (ItemChecks && (state & MListItemState::HasCheckBox) && event.type == E::LeftDown) {
      // A press on the box toggles it and ends here, so cursor and selection stay as they were. An
      // item that is not shown yields (0, 0, -1, -1), which no point can match.
      MRectT<int> const box = GetItemCheckRect(index);
      if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
        ToggleCheck(index, 1);
        return 1;
      }
    }
    if (SkipDisabled && !(state & MListItemState::Enabled)) return 1;
    OnItemClick(event, index);
    return 1;
  }

  if (event.type == E::MouseMove) {
    MTreeLock lock(*this, 0);
    if (!MousePressed || !ItemMovable) return 1;
    // For a pointer above or below the client GetItemAtPos gives items beyond the page, and
    // DragSelection then scrolls to them.
    DragSelection(GetItemAtPos(x, y));
    return 1;
  }

  if (event.type == E::LeftUp) {
    // Reset before the inside test, so that a release outside the client ends the drag as well.
    MousePressed = false;
    // OnItemsMove fires at each step of a drag, OnItemsMoved once at its release.
    if (ItemsMoved) {
      FireNotify(OnItemsMoved);
      ItemsMoved = false;
    }
    if (!IsInsideClient(x, y)) return MControl::Event(event);
    MTreeLock lock(*this, 1);
    int const index = GetItemAtPos(x, y);
    if (index == SelectedIndex) OnItemClick(event, index);
    return 1;
  }

  if (event.type == E::Wheel) {
    MTreeLock lock(*this, 0);
    if (SelectOnMove) return 1;
    if (ScrollBar && ScrollBar->IsVisible()) {
      ScrollBar->Event(event);
      return 1;
    }
    int const d = event.wheel;
    // From 120 up the delta is divided; a smaller turn still counts as one step, so 240 gives 2
    // and -30 gives -1. With 3 columns of fixed height, 240 takes the cursor from 10 to 10 - 2 * 3
    // = 4.
    int const steps = std::abs(d) >= 120 ? d / 120 : (d > 0) - (d < 0);
    OnItemClick(event, SelectedIndex - steps * (IsVariableHeight() ? 1 : ColumnCount));
    return 1;
  }

  if (event.type == E::KeyDown && HandleKeyDown(event)) return 1;
  // Both halves of a keystroke the list uses are consumed, so the base does not receive a key-up
  // without its key-down.
  if (event.type == E::KeyDown || event.type == E::KeyUp) {
    switch (event.key) {
      case mlists::KeyHome:
      case mlists::KeyEnd:
      case mlists::KeyPageUp:
      case mlists::KeyPageDown:
      case E::KeyCodeLeft:
      case E::KeyCodeRight:
      case E::KeyCodeUp:
      case E::KeyCodeDown:
        return 1;
      case E::KeyCodeReturn:
        if (ReturnIsConsumed()) return 1;
        break;
      case mlists::KeySpace:
        // The key-up of a Space that toggled belongs to the list too.
        if (MultiSelect ||
            (ItemChecks && IsItem(SelectedIndex) && ((*List)[SelectedIndex]->State & MListItemState::HasCheckBox)))
          return 1;
        break;
      default:
        break;
    }
  }
  return MControl::Event(event);
}

// Asked for key-down and key-up of Return alike. It counts the handlers instead of firing the
// event, so asking has no effect of its own.
template <class Item>
bool MListBoxT<MList<Item, 2>>::ReturnIsConsumed() {
  if (MultiSelect) return true;
  return OnActivate.GetHandlerCount() > 0;
}

// Flips the Selected bit in a multiple selection, otherwise the check of an item that has a box.
// False means that nothing was toggled and the key may go on.
template <class Item>
bool MListBoxT<MList<Item, 2>>::ToggleAtCursor() {
  MTreeLock lock(*this, 0);
  if (!IsItem(SelectedIndex)) return false;
  MListItemState::Set const state = (*List)[SelectedIndex]->State;
  if (MultiSelect) {
    SetSelected(SelectedIndex, static_cast<char>(!(state & MListItemState::Selected)), 1);
    return true;
  }
  if (ItemChecks && (state & MListItemState::HasCheckBox)) {
    ToggleCheck(SelectedIndex, 1);
    return true;
  }
  return false;
}

// Returns true when the key is used up. Movement goes through OnItemClick with the event itself,
// so in a multiple selection Shift and Ctrl act on keys as they do on clicks.
template <class Item>
bool MListBoxT<MList<Item, 2>>::HandleKeyDown(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  int const count = GetCount();
  int const rowStep = IsVariableHeight() ? 1 : ColumnCount;
  switch (event.key) {
    case mlists::KeyHome: {
      MTreeLock lock(*this, 1);
      OnItemClick(event, 0);
      return true;
    }
    case mlists::KeyEnd:
      OnItemClick(event, count - 1);
      return true;
    case mlists::KeyPageUp:
      OnItemClick(event, SelectedIndex - VisibleCount);
      return true;
    case mlists::KeyPageDown:
      OnItemClick(event, SelectedIndex + VisibleCount);
      return true;
    case E::KeyCodeUp:
      OnItemClick(event, SelectedIndex - rowStep);
      return true;
    case E::KeyCodeDown:
      OnItemClick(event, SelectedIndex + rowStep);
      return true;
    case E::KeyCodeLeft:
    case E::KeyCodeRight: {
      MTreeLock lock(*this, 0);
      if (ColumnCount < 2) return true;
      bool const left = event.key == E::KeyCodeLeft;
      if (!IsVariableHeight()) {
        OnItemClick(event, SelectedIndex + (left ? -1 : 1));
        return true;
      }
      // With variable heights items run down the columns, so the sideways neighbour is not one
      // index away. The point tested is the middle of the item shifted by one column width: an
      // item from 100 to 199 with width 100 tests x = 149 - 100 = 49. From an outer column the
      // cursor goes to the first or last visible item.
      MRectT<int> const r = GetItemRect(SelectedIndex);
      int const m = (r.left + r.right) / 2;
      int target;
      if (left)
        target = r.left < ClientRect.left + ColumnWidth ? FirstVisible : GetItemAtPos(m - ColumnWidth, r.top);
      else
        target = r.right > ClientRect.right - ColumnWidth ? FirstVisible + VisibleCount - 1
                                                          : GetItemAtPos(m + ColumnWidth, r.top);
      OnItemClick(event, target);
      return true;
    }
    case mlists::KeyA:
      if (MultiSelect && (event.buttons & E::ControlKey)) {
        SelectAll(1, 1);
        return true;
      }
      return false;
    case E::KeyCodeReturn:
      // A tick is Space's alone: Return selects in a multiple selection, else it activates or
      // goes on to the window's default button.
      if (MultiSelect && ToggleAtCursor()) return true;
      return FireNotify(OnActivate);
    case mlists::KeySpace:
      // The help promises that Space checks; it never activates.
      return ToggleAtCursor();
    default:
      return false;
  }
}

// Moves the dragged items by the distance between the cursor and index. Pointer moves within the
// cursor's own item end at the first test, so the events fire only when the pointer reaches
// another item.
template <class Item>
void MListBoxT<MList<Item, 2>>::DragSelection(int index) {
  MTreeLock lock(*this, 1);
  if (!IsItem(index) || index == SelectedIndex) return;
  int const count = List->GetCount();
  int const d = index - SelectedIndex;
  auto selected = [&](int i) { return ((*List)[i]->State & MListItemState::Selected) != 0; };
  if (MultiSelect && d < 0) {
    // Upward the scan starts at the top, and floor is the first row still free, so the items stack
    // at the edge in their old order. With rows 1 and 2 selected and d = -2, row 1 goes to max(-1,
    // 0) = 0 and row 2 to max(0, 1) = 1.
    int floor = 0;
    for (int i = 0; i < count; ++i) {
      if (!selected(i)) continue;
      int const t = std::max(i + d, floor);
      List->Move(i, t);
      floor = t + 1;
    }
  } else if (MultiSelect) {
    // Downward the scan starts at the end, with limit as the last free row. Of 5 items with 2 and
    // 3 selected and d = 2, row 3 goes to min(5, 4) = 4 and row 2 to min(4, 3) = 3.
    int limit = count - 1;
    for (int i = count - 1; i >= 0; --i) {
      if (!selected(i)) continue;
      int const t = std::min(i + d, limit);
      List->Move(i, t);
      limit = t - 1;
    }
  } else {
    List->Move(SelectedIndex, index);
  }
  SelectedIndex = AnchorIndex = index;
  EnsureVisible(index);
  Invalidate();
  FireNotify(OnItemsMove);
  ItemsMoved = true;
}

template <class Item>
void MListBoxT<MList<Item, 2>>::OnItemClick(MSystemEventParams const& event, int index) {
  using E = MSystemEventParams;
  if (event.type == E::LeftUp) return;
  // Page, wheel and arrow steps may pass either end; such an index is dropped and the cursor
  // stays.
  if (!IsItem(index)) return;
  if (!MultiSelect) {
    SetSelected(index, 1);
    return;
  }
  MTreeLock lock(*this, 1);
  bool const ctrl = event.buttons & E::ControlKey, shift = event.buttons & E::ShiftKey;
  // A plain press on the cursor item keeps the other selected items, so a drag can start there
  // with all of them.
  if (index != SelectedIndex && !ctrl) SelectAll(0, 0);
  if (shift) {
    for (int k = std::min(AnchorIndex, index); k <= std::max(AnchorIndex, index); ++k) SetSelected(k, 1, 0);
    InvalidateItem(index);
    InvalidateItem(SelectedIndex);
    // Set directly, because SetSelected would move AnchorIndex too. With the anchor at 3, Shift on
    // 6 selects 3 to 6, and Shift on 1 afterwards selects 1 to 3.
    SelectedIndex = index;
  } else if (ctrl) {
    SetSelected(index, static_cast<char>(!((*List)[index]->State & MListItemState::Selected)), 0);
    InvalidateItem(index);
    SetSelected(index, 0);
  } else {
    if (index != SelectedIndex) SetSelected(index, 1, 0);
    InvalidateItem(index);
    SetSelected(index, 0);
  }
  // The calls above pass notify as 0, so a click fires OnSelect once, however many items changed.
  FireNotify(OnSelect);
}

// Moves the cursor and the anchor of later Shift ranges, and scrolls the item into view. The
// Selected bits stay untouched. Setting the current index again does nothing and does not notify.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetSelected(int index, char notify) {
  {
    MTreeLock lock(*this, 0);
    if (!IsItem(index) || index == SelectedIndex) return;
  }
  MTreeLock lock(*this, 1);
  if (!IsVariableHeight()) {
    Invalidate();
  } else {
    InvalidateItem(SelectedIndex);
    InvalidateItem(index);
  }
  SelectedIndex = AnchorIndex = index;
  EnsureVisible(index);
  if (notify) FireNotify(OnSelect);
}

// Changes the Selected bit of one item and leaves the cursor alone. Without MultiSelect it does
// nothing.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetSelected(int index, char state, char notify) {
  MTreeLock lock(*this, 1);
  if (!MultiSelect || !IsItem(index)) return;
  MListItemState::Set& bits = (*List)[index]->State;
  bool const on = state != 0;
  if (bool(bits & MListItemState::Selected) == on) return;
  bits = on ? (bits | MListItemState::Selected) : (bits & ~MListItemState::Selected);
  InvalidateItem(index);
  if (notify) FireNotify(OnSelect);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::SelectAll(char state, char notify) {
  MTreeLock lock(*this, 1);
  if (!List || !MultiSelect) return;
  for (int i = 0; i < List->GetCount(); ++i) {
    MListItemState::Set& bits = (*List)[i]->State;
    bits = state ? (bits | MListItemState::Selected) : (bits & ~MListItemState::Selected);
  }
  if (notify) FireNotify(OnSelect);
  Invalidate();
}

// Leaves index as the only selected item, with at most one notification. The cursor moves first,
// so that after SelectAll has cleared the bits the item at SelectedIndex can get its own back.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetSelectedOnly(int index, char notify) {
  MTreeLock lock(*this, 1);
  if (!MultiSelect) {
    SetSelected(index, notify);
    return;
  }
  if (!IsItem(index)) return;
  SetSelected(index, 0);
  SelectAll(0, 0);
  SetSelected(SelectedIndex, 1, 0);
  if (notify) FireNotify(OnSelect);
}

// Stores state in the CheckMask bits and keeps the other bits of State. An unchanged value returns
// early, so OnItemCheck fires for real changes only.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetItemCheck(int index, int state, char notify) {
  MTreeLock lock(*this, 1);
  if (!IsItem(index)) return;
  Item* item = (*List)[index];
  if (state == (item->State & MListItemState::CheckMask)) return;
  item->State = (item->State & ~MListItemState::CheckMask) | (state & MListItemState::CheckMask);
  InvalidateItem(index);
  if (notify) OnItemCheck.Execute(MEventProcessor::Global, MOnItemParams<Item*>(this, item));
}

template <class Item>
void MListBoxT<MList<Item, 2>>::ToggleCheck(int index, char notify) {
  MTreeLock lock(*this, 1);
  if (!IsItem(index)) return;
  MListItemState::Set const state = (*List)[index]->State;
  // Any check value other than 0 turns into 0, and 0 turns into 1. The item's new value then goes
  // to the whole selection, so a mixed selection ends up uniform. Disabled items keep their checks
  // on both paths.
  int const toggled = (state & MListItemState::CheckMask) == 0 ? 1 : 0;
  if (MultiSelect && (state & MListItemState::Selected))
    SetSelectionCheck(static_cast<char>(toggled), notify);
  else if (state & MListItemState::Enabled)
    SetItemCheck(index, toggled, notify);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::SetSelectionCheck(char state, char notify) {
  MTreeLock lock(*this, 1);
  if (!List || !MultiSelect) return;
  int const wanted = MListItemState::Selected | MListItemState::Enabled;
  for (int i = 0; i < List->GetCount(); ++i) {
    if (((*List)[i]->State & wanted) == wanted) SetItemCheck(i, state, notify);
  }
  Invalidate();
}

template <class Item>
int MListBoxT<MList<Item, 2>>::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  MTreeLock lock(*this, 0);
  if (ItemChecks && GetCount() > 0 && IsInsideClient(position.x, position.y)) {
    int const index = GetItemAtPos(position.x, position.y);
    // GetItemAtPos clamps to the existing items and the count is above 0 here, so index can be
    // used unchecked.
    MListItemState::Set const state = (*List)[index]->State;
    MRectT<int> const box = GetItemCheckRect(index);
    if ((state & MListItemState::HasCheckBox) && position.x >= box.left && position.x <= box.right &&
        position.y >= box.top && position.y <= box.bottom)
      return (state & MListItemState::Enabled) ? MStdCursor::Link : MStdCursor::No;
  }
  return MControl::GetCursor(position, cursor);
}

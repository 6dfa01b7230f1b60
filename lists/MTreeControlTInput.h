/*
 * Turns mouse, wheel and key events into changes of the selection, the open state and the checks.
 * Event tests a click against check box, opener and row in that order and hands keys to
 * HandleKeyDown; both routes end in the same operations, such as ToggleCheck, ToggleOpenItem and
 * SetSelectedItem. Event holds the window lock as reader while those that change items take it
 * again as writer, so the lock must stay re-entrant.
 */
#pragma once

// The tree control template: mouse, wheel and keys, opening, checks and the cursor.
#include <cstdlib>

#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "lists/MTreeControlT.h"
#include "widgets/MScrollBar.h"

namespace mlists {

// Key codes the tree answers beyond those of MSystemEventParams.
enum : int { TreeKeyHome = 1, TreeKeyEnd = 4, TreeKeyPageUp = 11, TreeKeyPageDown = 12, TreeKeySpace = 32 };

}  // namespace mlists

template <class Item>
void MTreeControlT<Item>::ToggleOpenItem(Item* item) {
  MTreeLock lock(*this, 1);
  // An item without sub-items has nothing to open, so no OnItemOpen is queued for it either.
  if (!item || !item->HasSubItems()) return;
  if (IsOpen(item)) {
    // The selection would be hidden: it goes to the closed item, quietly.
    if (SelectedItem && IsBelow(SelectedItem, item)) SelectedItem = item;
    CloseItem(item);
  } else {
    item->SetOpen(true);
    // The order matters: the last sub-item is brought into view first and the item itself second,
    // so the item wins when both do not fit on the page. The count is read after opening and may
    // still be 0.
    if (int const count = item->GetSubItemCount(); count > 0) EnsureVisible(item->GetSubItemAt(count - 1));
    EnsureVisible(item);
  }
  Actualise();
  FireItem(OnItemOpen, item);
}

template <class Item>
void MTreeControlT<Item>::ToggleCheck(Item* item) {
  MTreeLock lock(*this, 1);
  if (!item || !(item->State & MListItemState::Enabled)) return;
  // Any bit of CheckMask counts as checked: 0 becomes 1 and every other value becomes 0, so a
  // grayed item is cleared.
  int const check = (item->State & MListItemState::CheckMask) == 0 ? 1 : 0;
  SetBits(item->State, MListItemState::CheckMask, check);
  InvalidateItem(item);
  FireItem(OnItemCheck, item);
}

// True means that the point hit a check box, not that the check changed: ToggleCheck ignores a
// disabled item, yet the click is used up.
template <class Item>
bool MTreeControlT<Item>::CheckBoxClick(MVector2DT<int> const& point) {
  MTreeLock lock(*this, 0);
  if (!Root) return false;
  Item* item = IsPointCheckBox(point);
  if (!item) return false;
  ToggleCheck(item);
  return true;
}

template <class Item>
bool MTreeControlT<Item>::OpenerClick(MVector2DT<int> const& point) {
  MTreeLock lock(*this, 0);
  if (!Root) return false;
  Item* item = IsPointOpener(point);
  if (!item) return false;
  ToggleOpenItem(item);
  return true;
}

template <class Item>
void MTreeControlT<Item>::SelectPageUp() {
  SelectPage(false);
}

template <class Item>
void MTreeControlT<Item>::SelectPageDown() {
  SelectPage(true);
}

template <class Item>
void MTreeControlT<Item>::SelectPage(bool forward) {
  MTreeLock lock(*this, 1);
  if (!Root) return;
  InvalidateItem(SelectedItem);
  if (PageRows > 0 && SelectedItem) {
    // Goes row by row and stops at the end of the shown items: with PageRows 10 and 3 items below,
    // the selection moves by 3.
    for (int k = 0; k < PageRows; ++k) {
      Item* item = forward ? GetNextVisibleItem(SelectedItem) : GetPrevShownItem(SelectedItem);
      if (!item) break;
      SelectedItem = item;
    }
  }
  InvalidateItem(SelectedItem);
  EnsureVisible(SelectedItem);
  FireNotify(OnSelect);  // also when the selection could not move
}

template <class Item>
void MTreeControlT<Item>::MoveSelectionBy(bool forward) {
  if (!SelectedItem) return;
  Item* item = forward ? GetNextVisibleItem(SelectedItem) : GetPrevShownItem(SelectedItem);
  if (!item) return;
  SetSelectedItem(item, 1);
  EnsureVisible(item);
}

// Returns true for every key the tree answers, even when nothing could change, so that Event does
// not pass it on to the base control.
template <class Item>
bool MTreeControlT<Item>::HandleKeyDown(int key) {
  using E = MSystemEventParams;
  switch (key) {
    case mlists::TreeKeyHome:
    case mlists::TreeKeyEnd:
      if (Item* item = key == mlists::TreeKeyHome ? GetFirstItem() : GetLastVisibleItem()) {
        SetSelectedItem(item, 1);
        ScrollTo(item);
      }
      return true;
    case mlists::TreeKeyPageUp:
      SelectPageUp();
      return true;
    case mlists::TreeKeyPageDown:
      SelectPageDown();
      return true;
    case E::KeyCodeReturn:
      if (SelectedItem) ToggleOpenItem(SelectedItem);
      return true;
    case E::KeyCodeUp:
    case E::KeyCodeDown:
      MoveSelectionBy(key == E::KeyCodeDown);
      return true;
    case mlists::TreeKeySpace:
      if (!SelectedItem) return true;
      // Space opens or closes the item when check boxes are off or this item has none.
      if (ItemChecks && (SelectedItem->State & MListItemState::HasCheckBox))
        ToggleCheck(SelectedItem);
      else
        ToggleOpenItem(SelectedItem);
      return true;
    default:
      return false;
  }
}

template <class Item>
int MTreeControlT<Item>::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (!Root) return MControl::Event(event);
  MTreeLock lock(*this, 0);
  switch (event.type) {
    case E::LeftDown:
    case E::LeftDoubleClick: {
      // The hit tests expect client coordinates, so the control's position is taken off first.
      MVector2DT<int> const p(event.x - TotalPosition.x, event.y - TotalPosition.y);
      if (!IsInsideClient(p)) return MControl::Event(event);
      // A hit here ends the event before the row below the point is selected.
      if (CheckBoxClick(p) || OpenerClick(p)) return 1;
      if (Item* item = GetItemAtPos(p.y)) {
        SetSelectedItem(item, 1);
        if (event.type == E::LeftDoubleClick) ToggleOpenItem(item);
      }
      return 1;
    }
    case E::Wheel: {
      // With a visible scroll bar the wheel goes to the bar; without one it moves the selection.
      if (ScrollBar && ScrollBar->IsVisible()) {
        ScrollBar->Event(event);
        return 1;
      }
      // One item per event, however many notches it carries.
      if (event.wheel != 0) MoveSelectionBy(event.wheel < 0);
      return 1;
    }
    case E::KeyDown:
      if (HandleKeyDown(event.key)) return 1;
      return MControl::Event(event);
    // Releases of the keys handled above are used up as well, so the base control does not see a
    // release without its press.
    case E::KeyUp:
      switch (event.key) {
        case mlists::TreeKeyHome:
        case mlists::TreeKeyEnd:
        case mlists::TreeKeyPageUp:
        case mlists::TreeKeyPageDown:
        case E::KeyCodeReturn:
        case E::KeyCodeUp:
        case E::KeyCodeDown:
        case mlists::TreeKeySpace:
          return 1;
        default:
          return MControl::Event(event);
      }
    default:
      return MControl::Event(event);
  }
}

template <class Item>
int MTreeControlT<Item>::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  MTreeLock lock(*this, 0);
  if (Root && IsInsideClient(position) && (IsPointCheckBox(position) || IsPointOpener(position)))
    return MStdCursor::Link;
  return MControl::GetCursor(position, cursor);
}

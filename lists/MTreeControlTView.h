/*
 * Walks the tree in display order and keeps one page of it on screen; row lookups, hit tests and
 * painting step with GetNextVisibleItem, so they agree on which item sits in which row.
 * FirstVisibleItem anchors the page, null standing for the first item. ActualiseState measures the
 * page, counts the walk and lets NormalizeScroll correct the anchor until it holds, then feeds the
 * scroll bar. FirstVisibleIndex and RowsFromFirstVisible come from GetVisibleItemCount and are
 * only as fresh as the last count.
 */
#pragma once

// The tree control template: the shown items, geometry, scrolling and painting.
#include <algorithm>
#include <vector>

#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "lists/MListRowPaint.h"
#include "lists/MTreeControlT.h"
#include "widgets/MScrollBar.h"

template <class Item>
Item* MTreeControlT<Item>::GetFirstItem() {
  MTreeLock lock(*this, 0);
  if (!Root) return nullptr;
  if (ShowRoot) return Root;
  return Root->GetSubItemCount() > 0 ? Root->GetSubItemAt(0) : nullptr;
}

// Goes down into an open item, else climbs from the item through its ancestors until one has a
// next sibling. With A open over A1 and A2, followed by B, the walk is A, A1, A2, B: A2 has no
// next sibling, so its parent A supplies B. Null means the end of the tree.
template <class Item>
Item* MTreeControlT<Item>::GetNextVisibleItem(Item* item) {
  if (!item) return nullptr;
  if (IsOpen(item) && item->GetSubItemCount() > 0) return item->GetSubItemAt(0);
  for (Item* p = item; p; p = p->GetParent()) {
    if (Item* next = p->GetNext()) return next;
  }
  return nullptr;
}

// The step back: the last shown descendant of the previous sibling, or the parent when there is
// none. The answer may be a hidden Root.
template <class Item>
Item* MTreeControlT<Item>::GetPrevVisibleItem(Item* item) {
  if (!item) return nullptr;
  Item* p = item->GetPrevious();
  if (!p) return item->GetParent();
  for (int count; IsOpen(p) && (count = p->GetSubItemCount()) > 0;) p = p->GetSubItemAt(count - 1);
  return p;
}

// Gives null for a hidden Root, so that a walk upwards stops at the first item that has a row.
template <class Item>
Item* MTreeControlT<Item>::GetPrevShownItem(Item* item) {
  Item* p = GetPrevVisibleItem(item);
  return p == Root && !ShowRoot ? nullptr : p;
}

template <class Item>
Item* MTreeControlT<Item>::GetFirstVisibleItem() {
  MTreeLock lock(*this, 0);
  if (!Root) return nullptr;
  if (!FirstVisibleItem) FirstVisibleItem = GetFirstItem();
  return FirstVisibleItem;
}

template <class Item>
Item* MTreeControlT<Item>::GetLastVisibleItem() {
  MTreeLock lock(*this, 0);
  Item* item = GetFirstVisibleItem();
  if (!item) return nullptr;
  while (Item* next = GetNextVisibleItem(item)) item = next;
  return item;
}

template <class Item>
Item* MTreeControlT<Item>::GetnthVisibleItem(int n) {
  MTreeLock lock(*this, 0);
  if (n < 0) return nullptr;
  Item* item = GetFirstItem();
  for (; item && n > 0; --n) item = GetNextVisibleItem(item);
  return item;
}

template <class Item>
int MTreeControlT<Item>::GetItemVisibilityIndex(Item* item) {
  MTreeLock lock(*this, 0);
  if (!item) return -1;
  int index = 0;
  for (Item* i = GetFirstItem(); i; i = GetNextVisibleItem(i), ++index) {
    if (i == item) return index;
  }
  return -1;
}

// The row on the page, counted from the anchor. Row PageRows is included because a client area may
// show part of one more row: a height of 105 with rows of 20 gives PageRows 5 and rows 0 to 5.
template <class Item>
int MTreeControlT<Item>::GetItemShowIndex(Item* item) {
  MTreeLock lock(*this, 0);
  if (!item || PageRows < 0) return -1;
  Item* i = GetFirstVisibleItem();
  for (int row = 0; i && row <= PageRows; ++row, i = GetNextVisibleItem(i)) {
    if (i == item) return row;
  }
  return -1;
}

template <class Item>
int MTreeControlT<Item>::GetItemShowCount() {
  return ClientHeight() / GetRowHeight();
}

// Besides counting, records where the page starts and how many of its rows have items. With 12
// items, the anchor at index 8 and PageRows 10, RowsFromFirstVisible becomes 4, from which
// NormalizeScroll derives 6 empty rows.
template <class Item>
int MTreeControlT<Item>::GetVisibleItemCount() {
  MTreeLock lock(*this, 1);
  if (!Root) return 0;
  int count = 0;
  int firstIndex = -1;
  for (Item* i = GetFirstItem(); i; i = GetNextVisibleItem(i), ++count) {
    if (i == FirstVisibleItem) firstIndex = count;
  }
  if (!FirstVisibleItem) firstIndex = 0;  // stands for the first item
  // The walk did not meet the anchor, for instance because it lies below a closed parent;
  // NormalizeScroll then starts again at the first item.
  if (firstIndex < 0) {
    FirstVisibleIndex = 0;
    RowsFromFirstVisible = NotInWalk;
  } else {
    FirstVisibleIndex = firstIndex;
    RowsFromFirstVisible = std::min(count - firstIndex, PageRows);
  }
  return count;
}

// With LeftMargin 4, a client area starting at 0, LevelIndent 16 and a shown root, an item of
// depth 2 has its text at 4 + 3 * 16 = 52. Its opener takes the level to the left, from 36.
template <class Item>
int MTreeControlT<Item>::GetTextColumn(Item* item) const {
  return LeftMargin + ClientRect.left + ((ShowRoot ? 1 : 0) + item->GetDepth()) * LevelIndent;
}

template <class Item>
int MTreeControlT<Item>::GetItemRect(Item* item, MRectT<int>& rect) {
  MTreeLock lock(*this, 0);
  int const row = GetItemShowIndex(item);
  if (row >= 0) {
    int const h = GetRowHeight();
    int const top = ClientRect.top + row * h;
    rect = MRectT<int>(ClientRect.left, top, ClientRect.right, top + h - 1);
  }
  return row;
}

template <class Item>
Item* MTreeControlT<Item>::GetItemAtPos(int y) {
  MTreeLock lock(*this, 0);
  Item* item = GetFirstVisibleItem();
  for (int steps = (y - ClientRect.top) / GetRowHeight(); item && steps > 0; --steps) item = GetNextVisibleItem(item);
  return item;
}

template <class Item>
MRectT<int> MTreeControlT<Item>::GetItemCheckBoxRect(Item* item, int rowTop) {
  int const left = GetTextColumn(item);
  int const top = ClientRect.top + rowTop + GetRowHeight() / 2 - CheckBoxSize / 2;
  return MRectT<int>(left, top, left + CheckBoxSize - 1, top + CheckBoxSize - 1);
}

template <class Item>
Item* MTreeControlT<Item>::IsPointCheckBox(MVector2DT<int> const& point) {
  MTreeLock lock(*this, 0);
  if (!Root || !ItemChecks) return nullptr;
  Item* item = GetItemAtPos(point.y);
  if (!item || !(item->State & MListItemState::HasCheckBox)) return nullptr;
  int const start = GetTextColumn(item);
  return point.x >= start && point.x <= start + CheckBoxSize ? item : nullptr;
}

template <class Item>
Item* MTreeControlT<Item>::IsPointOpener(MVector2DT<int> const& point) {
  MTreeLock lock(*this, 0);
  if (!Root) return nullptr;
  Item* item = GetItemAtPos(point.y);
  if (!item || !item->HasSubItems()) return nullptr;
  int const start = GetTextColumn(item) - LevelIndent;
  return point.x >= start && point.x <= start + LevelIndent ? item : nullptr;
}

// Repaints both the row that loses the selection and the one that gains it; a null or off-page
// item has no row and is passed over. The page does not scroll here.
template <class Item>
void MTreeControlT<Item>::SetSelectedItem(Item* item, int notify) {
  MTreeLock lock(*this, 1);
  if (item == SelectedItem) return;
  InvalidateItem(SelectedItem);
  InvalidateItem(item);
  SelectedItem = item;
  if (notify) FireNotify(OnSelect);
}

template <class Item>
void MTreeControlT<Item>::InvalidateItem(Item* item) {
  MTreeLock lock(*this, 1);
  MRectT<int> rect;
  if (GetItemRect(item, rect) >= 0) MControl::Invalidate(rect);
}

template <class Item>
void MTreeControlT<Item>::ActualiseState() {
  if (ClientHeight() <= 0) return;
  MTreeLock lock(*this, 1);
  bool defaulted = false;
  // A selection left from another hierarchy (SetRoot keeps it before initialisation) counts as none.
  if (!SelectedItem || !IsInTree(SelectedItem)) {
    SelectedItem = GetFirstItem();
    defaulted = true;
  }
  // Moving the anchor outdates the counts, so each move is followed by a recount. With 12 items
  // and PageRows 10, an anchor moved from 8 to 2 then has 10 rows and the loop ends.
  do {
    PageRows = GetItemShowCount();
    if (PageRows == 0) return;
    VisibleItemCount = GetVisibleItemCount();
  } while (NormalizeScroll());
  if (defaulted || !Flags.Initialized) EnsureVisible(SelectedItem);
  ScrollBar->SetAll(0, VisibleItemCount - 1, FirstVisibleIndex, PageRows, 0);
}

// Moves the anchor up to fill rows left empty at the end of the page, stopping at the first item
// when the tree is shorter than the page. True tells the caller to count again.
template <class Item>
bool MTreeControlT<Item>::NormalizeScroll() {
  if (ClientHeight() <= 0) return false;
  MTreeLock lock(*this, 1);
  if (!Root || !FirstVisibleItem) return false;
  if (RowsFromFirstVisible == NotInWalk) {
    FirstVisibleItem = GetFirstItem();
    return true;
  }
  bool moved = false;
  for (int d = PageRows - RowsFromFirstVisible; d > 0; --d) {
    Item* prev = GetPrevShownItem(FirstVisibleItem);
    if (!prev) break;
    FirstVisibleItem = prev;
    moved = true;
  }
  return moved;
}

// Scrolls just far enough. With the page starting at 5, PageRows 10 and the item at 17, d is 12
// and the page start moves 3 items down to 8, which puts the item in the last full row. An item
// below a closed parent has index -1, so d is negative and ScrollTo opens the way to it.
template <class Item>
void MTreeControlT<Item>::EnsureVisible(Item* item) {
  if (!item) return;
  MTreeLock lock(*this, 1);
  int const d = GetItemVisibilityIndex(item) - FirstVisibleIndex;
  if (d < 0) {
    ScrollTo(item);
  } else if (d >= PageRows) {
    Item* top = GetFirstVisibleItem();
    for (int steps = d - PageRows + 1; steps > 0; --steps) {
      Item* next = GetNextVisibleItem(top);
      if (!next) break;
      top = next;
    }
    ScrollTo(top);
  }
}

template <class Item>
void MTreeControlT<Item>::ScrollTo(Item* item) {
  if (ClientHeight() <= 0) return;
  MTreeLock lock(*this, 1);
  if (!item || item == GetFirstVisibleItem() || (item == Root && !ShowRoot)) return;
  // A foreign item could never be reached: scrolling to it would start over forever.
  if (!IsInTree(item)) return;
  FirstVisibleItem = item;
  // The ancestors are opened before Actualise: a count that cannot reach the new anchor marks it
  // NotInWalk, and the page would go back to the first item.
  ExpandToItem(item, 1);
  Actualise();
  FireNotify(OnScroll);
}

template <class Item>
void MTreeControlT<Item>::OnScrollBarMove(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  if (Item* item = GetnthVisibleItem(ScrollBar->Pos)) ScrollTo(item);
}

// Where closing drops the sub-items, the selection and the anchor must leave them first, while
// IsBelow can still examine them; otherwise both could point to destroyed items. The selection
// moves to the closed item, the anchor falls back to the first item.
template <class Item>
void MTreeControlT<Item>::CloseItem(Item* item) {
  if constexpr (DropsSubItems) {
    if (SelectedItem && IsBelow(SelectedItem, item)) SelectedItem = item;
    if (FirstVisibleItem && IsBelow(FirstVisibleItem, item)) FirstVisibleItem = nullptr;
  }
  item->SetOpen(false);
}

// Changes the ancestors, not the item itself. After closing in a tree that drops sub-items, the
// caller must not use item again.
template <class Item>
void MTreeControlT<Item>::ExpandToItem(Item* item, char open) {
  if (!item) return;
  MTreeLock lock(*this, 1);
  // Collected first: closing a parent may drop the item and the inner ancestors.
  std::vector<Item*> ancestors;
  for (Item* p = item->GetParent(); p; p = p->GetParent()) ancestors.push_back(p);
  for (Item* p : ancestors) {
    if (open)
      p->SetOpen(true);
    else
      CloseItem(p);
  }
  Invalidate();
}

// Opens or closes what lies below item, or below Root when item is null, and then the ancestors of
// item. The starting item keeps its own state.
template <class Item>
void MTreeControlT<Item>::ExpandTree(Item* item, char open) {
  MTreeLock lock(*this, 1);
  if (Item* top = item ? item : Root) {
    if constexpr (DropsSubItems) {
      // Closing a loaded sub-item drops everything below it; unloaded ones are never read.
      if (!open) {
        if (top->IsLoaded()) {
          for (Item* i = top->GetSubItemCount() > 0 ? top->GetSubItemAt(0) : nullptr; i; i = i->GetNext())
            CloseItem(i);
        }
      } else {
        ForSubtree(top, [top](Item* i) {
          if (i != top) i->SetOpen(true);
        });
      }
    } else {
      ForSubtree(top, [top, open](Item* i) {
        if (i != top) i->SetOpen(open != 0);
      });
    }
  }
  ExpandToItem(item, open);
  Invalidate();
}

template <class Item>
void MTreeControlT<Item>::Paint(MDrawer& drawer) {
  if (!Root) return;
  MClipRect clip(drawer);
  clip.Set(ClientRect, 1);
  if (clip.Empty) return;
  MRectT<int> const narrowed = drawer.GetClipRect();
  int const h = GetRowHeight();
  // With rows of 20 starting at 10 and a clip from 50 to 89, rows 2 and 3 are painted. The rows
  // above are still walked, since items can only be reached from the anchor.
  int const firstRow = (narrowed.top - ClientRect.top) / h;
  int const lastRow = (narrowed.bottom - ClientRect.top) / h;
  if (lastRow < 0) return;
  MTreeLock lock(*this, 0);
  Item* item = GetFirstVisibleItem();
  // Rows past PageRows are off the page (GetItemRect gives none for them).
  int const last = std::min(lastRow, PageRows);
  for (int row = 0; item && row <= last; ++row, item = GetNextVisibleItem(item)) {
    if (row < firstRow) continue;
    int const top = ClientRect.top + row * h;
    MRectT<int> const r(ClientRect.left, top, ClientRect.right, top + h - 1);
    MRectT<int> const visible = r.Intersection(narrowed);
    if (visible.IsEmpty()) continue;
    clip.Set(visible, 0);
    if (!clip.Empty) PaintItem(drawer, MRectT<int>(r.left + 2, r.top, r.right - 2, r.bottom), ClientRect, item);
  }
}

template <class Item>
void MTreeControlT<Item>::PaintItem(MDrawer& drawer, MRectT<int> rowRect, MRectT<int> const& client, Item* item) {
  bool const enabled = (item->State & MListItemState::Enabled) != 0;
  bool const selected = item == SelectedItem;
  int const text = GetTextColumn(item);
  MListRow row;
  row.rect = rowRect;
  row.state = item->State | (selected && enabled ? MListItemState::Selected : 0);
  row.current = static_cast<char>(selected);
  row.content = MRectT<int>(text, rowRect.top, rowRect.right, rowRect.bottom);
  // Declared outside the condition because row keeps a pointer to it until the row is painted.
  MRectT<int> box;
  if (ItemChecks && (item->State & MListItemState::HasCheckBox)) {
    box = GetItemCheckBoxRect(item, rowRect.top - client.top);
    row.checkBox = &box;
    row.content.left = box.right + ItemMargin;
  }
  MRectT<int> const& content = row.content;
  auto lines = [&](MStyle& style) {
    if (!ShowLines) return;
    // Measured from text rather than content.left, so that a check box does not shift the lines.
    int x = text - LevelIndent + LineOffset;
    int const middle = (content.top + content.bottom) / 2;
    style.PaintTreeControlLine(*this, drawer, x, content.top, x, item->GetNext() ? content.bottom : middle);
    style.PaintTreeControlLine(*this, drawer, x, middle, text - LineGap, middle);
    if (item->HasSubItems()) {
      int const k = CrossSize / 2;
      MRectT<int> const cross(x - k, middle - k, x - k + CrossSize, middle - k + CrossSize);
      style.PaintTreeControlParentCross(*this, drawer, cross, x, middle, static_cast<char>(IsOpen(item)));
    }
    // The lines of the ancestors that go on below this row.
    for (Item* a = item->GetParent(); a && (ShowRoot || a != Root); a = a->GetParent()) {
      x -= LevelIndent;
      if (a->GetNext()) style.PaintTreeControlLine(*this, drawer, x, content.top, x, content.bottom);
    }
  };
  MPaintListRow(*this, drawer, row, lines, [&](MControlState::Set state) {
    item->GetContent(this, row.state).Paint(drawer, content, state);
  });
}

/*
 * Works out where items lie, which of them are shown, and paints them. Actualise settles cursor
 * and columns, then CalculatePageSize derives the visible counts and feeds the scroll bar;
 * GetItemRect, GetItemAtPos and Paint rely on these values. Items of fixed height fill the page
 * row by row, items of variable height column by column. Client rectangles include their right and
 * bottom edges, hence the many + 1 and - 1. Scrolling goes through SetFirstVisible, which
 * recalculates the page and then fires OnScroll.
 */
#pragma once

// The list box template: geometry, scrolling and painting.
#include <algorithm>

#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "lists/MListBoxItem.h"
#include "lists/MListBoxT.h"
#include "lists/MListRowPaint.h"
#include "widgets/MScrollBar.h"

// Each column needs room for a check box and a margin on both sides: 2 columns, a box of 16 and a
// margin of 4 give 2 * (16 + 8) = 48.
template <class Item>
void MListBoxT<MList<Item, 2>>::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  MListBoxBase::GetMinimalClientAreaSize(width, height);
  width = ColumnCount * (GetStyleMetric(MStyleMetrics::ListBoxItemCheckBoxSize) + 2 * ItemMargin);
  height = GetItemHeightValue() * MinVisibleRows;
}

// Has to run after a change of the items, the columns or the client size, as the layout values go
// stale otherwise.
template <class Item>
void MListBoxT<MList<Item, 2>>::Actualise() {
  MTreeLock lock(*this, 1);
  if (!List) {
    ScrollBar->SetAll(0, 0, 0, 1, 0);
    ScrollBar->SetEnabled(0);
    Invalidate();
    return;
  }
  int const count = List->GetCount();
  if (SelectedIndex < 0) SelectedIndex = 0;
  // Walks forward to the next enabled item. If there is none, the cursor runs past the end and the
  // next test puts it on the last item.
  if (SkipDisabled) {
    while (SelectedIndex < count && !((*List)[SelectedIndex]->State & MListItemState::Enabled)) ++SelectedIndex;
  }
  if (SelectedIndex >= count) SelectedIndex = count - 1;
  if (SelectedIndex < 0) SelectedIndex = 0;
  int const width = ClientRect.right - ClientRect.left + 1;
  // Both stay at least 1: they are divisors of the layout.
  if (ComputeColumnCount)
    ColumnCount = std::max(1, width / std::max(ColumnWidth, 1));
  else
    ColumnWidth = std::max(1, width / std::max(ColumnCount, 1));
  CalculatePageSize();
  // A multiple selection with items has at least one selected after this. It follows the page
  // calculation because repainting the item needs its rectangle.
  if (MultiSelect && count > 0 && GetFirstSelected() < 0) SetSelected(SelectedIndex, 1, 0);
  Invalidate();
}

// Lays out variable heights from first without changing the list box; List must exist. An item
// that does not fit opens the next column, and only the last column shows one partly. With one
// column from 0 to 99 and heights of 40, visible is 3, fully is 2, y is 80 and next is first + 3.
template <class Item>
typename MListBoxT<MList<Item, 2>>::ColumnLayout MListBoxT<MList<Item, 2>>::LayOutFrom(int first) {
  ColumnLayout out;
  int const count = List->GetCount();
  int const top = ClientRect.top, bottom = ClientRect.bottom;
  int k = first;
  for (int c = 0; c < ColumnCount; ++c) {
    bool const last = c == ColumnCount - 1;
    int y = top;
    while (k < count) {
      int const h = GetItemHeightOfItem(k);
      if (!last && y + h - 1 > bottom) break;
      ++out.visible;
      if (y + h - 1 <= bottom) {
        ++out.fully;
        y += h;
        ++k;
        continue;
      }
      ++k;  // shown partly at the end of the last column
      break;
    }
    out.y = y;
  }
  out.next = k;
  return out;
}

// Sets VisibleCount, which includes partly shown items, and FullyVisibleCount, which does not.
// FirstVisible may change here too.
template <class Item>
void MListBoxT<MList<Item, 2>>::CalculatePageSize() {
  MTreeLock lock(*this, 1);
  int const count = List ? List->GetCount() : 0;
  if (count == 0) {
    VisibleCount = FullyVisibleCount = 0;
    ScrollBar->SetAll(0, 0, 0, 1, 0);
    ScrollBar->SetEnabled(0);
    return;
  }
  int const top = ClientRect.top, bottom = ClientRect.bottom;
  if (!IsVariableHeight()) {
    int const h = GetItemHeightValue();
    int const available = bottom - top + 1;
    RowsPerPage = std::max(0, available / h);
    FullyVisibleCount = RowsPerPage * ColumnCount;
    // A partly shown row adds one item per column: 110 pixels with a height of 20 and 3 columns
    // give 15 full items and 18 visible ones.
    VisibleCount = FullyVisibleCount + (available % h != 0 ? ColumnCount : 0);
    int maximum = count - 1;
    if (ColumnCount >= 2) {
      // Rounds the count up to whole rows: with 3 columns, 10 items give 12 - 0 = 12 and 9 items
      // give 11 - 2 = 9.
      int const m = count - 1 + ColumnCount;
      maximum = m - m % ColumnCount;
    }
    ScrollBar->SetAll(0, maximum, FirstVisible, FullyVisibleCount, 0);
  } else {
    ColumnLayout page = LayOutFrom(FirstVisible);
    VisibleCount = page.visible;
    FullyVisibleCount = page.fully;
    if (page.next >= count) {
      // Everything from FirstVisible on is shown: fill the room left with the items above.
      if (ColumnCount == 1) {
        // In a single column an item above only adds its height. With the bottom at 99 and y at
        // 60, an item of 30 ends at 89 and fits; another would end at 119 and stops the loop.
        int y = page.y;
        for (int i = FirstVisible - 1; i >= 0; --i) {
          int const h = GetItemHeightOfItem(i);
          if (y + h - 1 > bottom) break;
          FirstVisible = i;
          ++VisibleCount;
          ++FullyVisibleCount;
          y += h;
        }
      } else {
        while (FirstVisible > 0) {
          int const candidate = FirstVisible - 1;
          // One more item at the front can shift every column break, so each candidate gets a full
          // layout. It is accepted only if the last item still shows completely.
          ColumnLayout const trial = LayOutFrom(candidate);
          if (trial.next < count || trial.fully != trial.visible) break;
          FirstVisible = candidate;
          VisibleCount = trial.visible;
          FullyVisibleCount = trial.fully;
        }
      }
    }
    // An item taller than the page would give 0 here, and paging needs a step of at least 1.
    FullyVisibleCount = std::max(FullyVisibleCount, 1);
    VisibleCount = std::max(VisibleCount, FullyVisibleCount);
    ScrollBar->SetAll(0, count - 1, FirstVisible, FullyVisibleCount, 0);
  }
  FirstVisible = ScrollBar->Pos;
  // The bar clamps the position without knowing the columns; a page starts a row, or the items
  // would shift between the columns.
  if (!IsVariableHeight() && FirstVisible % ColumnCount != 0) {
    FirstVisible -= FirstVisible % ColumnCount;
    ScrollBar->SetPosition(FirstVisible, 0);
  }
}

// The result is empty for an item that is not shown, while a partly shown one keeps its full
// height and reaches below the client.
template <class Item>
MRectT<int> MListBoxT<MList<Item, 2>>::GetItemRect(int index) {
  MTreeLock lock(*this, 0);
  MRectT<int> const empty(0, 0, -1, -1);
  int const count = List ? List->GetCount() : 0;
  if (count == 0 || index < FirstVisible || index >= FirstVisible + VisibleCount || index >= count) return empty;
  if (!IsVariableHeight()) {
    if (RowsPerPage == 0) return empty;
    // With FirstVisible 6 and 3 columns, index 10 has r = 4 and so lies in column 1 of row 1.
    int const r = index - FirstVisible;
    int const h = GetItemHeightValue();
    int const left = ClientRect.left + (r % ColumnCount) * ColumnWidth;
    int const top = ClientRect.top + (r / ColumnCount) * h;
    return MRectT<int>(left, top, left + ColumnWidth - 1, top + h - 1);
  }
  // This walk has to break columns exactly as LayOutFrom does, or items would be painted away from
  // where they were counted.
  int k = FirstVisible;
  for (int c = 0; c < ColumnCount && k < count; ++c) {
    bool const last = c == ColumnCount - 1;
    int const x = ClientRect.left + c * ColumnWidth;
    int y = ClientRect.top;
    while (k < count) {
      int const h = GetItemHeightOfItem(k);
      if (!last && y + h - 1 > ClientRect.bottom) break;
      if (k == index) return MRectT<int>(x, y, x + ColumnWidth - 1, y + h - 1);
      ++k;
      y += h;
      if (y - 1 > ClientRect.bottom) break;
    }
  }
  return empty;
}

// Gives -1 only for an empty list. Other points are clamped to an item, so callers that need a
// real hit must test IsInsideClient first.
template <class Item>
int MListBoxT<MList<Item, 2>>::GetItemAtPos(int x, int y) {
  MTreeLock lock(*this, 0);
  int const count = List ? List->GetCount() : 0;
  if (count == 0) return -1;
  int const c = std::clamp((x - ClientRect.left) / std::max(ColumnWidth, 1), 0, ColumnCount - 1);
  int const dy = y - ClientRect.top;
  int index;
  if (!IsVariableHeight()) {
    // Points above or below the client give rows beyond the page, which dragging uses to scroll.
    index = (dy / GetItemHeightValue()) * ColumnCount + c + FirstVisible;
  } else {
    // The largest offset inside the client. Comparing offsets with it matches the test of
    // ClientRect.bottom in LayOutFrom.
    int const height = ClientRect.bottom - ClientRect.top;
    // A divisor: an item may measure 0 pixels high.
    auto firstHeight = [&] { return std::max(GetItemHeightOfItem(FirstVisible), 1); };
    if (dy < 0) {
      index = FirstVisible + dy / firstHeight();
    } else if (dy > height) {
      index = FirstVisible + VisibleCount + (dy - height) / firstHeight();
    } else {
      int k = FirstVisible;
      index = -1;
      for (int column = 0; column <= c && index < 0; ++column) {
        bool const last = column == ColumnCount - 1;
        int bottom = 0;
        while (k < count) {
          int const h = GetItemHeightOfItem(k);
          if (bottom + h - 1 > height) {
            // A partly shown item at the end of the last column is the item under the point.
            if (column == c && last) index = k;
            break;
          }
          bottom += h;
          if (column == c && bottom > dy) {
            index = k;
            break;
          }
          ++k;
        }
        // The point lies in the blank space below a column. The answer is then the item that opens
        // the next column, or after the last column the final item through the clamp.
        if (column == c && index < 0) index = k + (last ? 1 : 0);
      }
    }
  }
  return std::clamp(index, 0, count - 1);
}

template <class Item>
int MListBoxT<MList<Item, 2>>::GetItemHeightOfItem(int index) {
  MTreeLock lock(*this, 0);
  if (!IsItem(index)) return 0;
  Item const& item = *(*List)[index];
  int width = ClientRect.right - ClientRect.left + 1;
  // The box and its margins take room from the content, which can make the item higher.
  if (ItemChecks && (item.State & MListItemState::HasCheckBox))
    width -= 2 * ItemMargin + GetStyleMetric(MStyleMetrics::ListBoxItemCheckBoxSize);
  MContent content = item.GetContent(this, item.State);
  return MListBoxItem::CalculateItemHeight(this, width, content);
}

template <class Item>
MRectT<int> MListBoxT<MList<Item, 2>>::GetItemCheckRect(int index) {
  MTreeLock lock(*this, 0);
  MRectT<int> r = GetItemRect(index);
  if (r.IsEmpty()) return r;
  int const s = GetStyleMetric(MStyleMetrics::ListBoxItemCheckBoxSize);
  int const h = IsVariableHeight() ? GetItemHeightOfItem(index) : GetItemHeightValue();
  int const left = r.left + ItemMargin;
  // Centres the box on the full item height: a height of 20 and a box of 13 put it 10 - 6 = 4
  // pixels below the top.
  int const top = r.top + h / 2 - s / 2;
  return MRectT<int>(left, top, left + s - 1, top + s - 1);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::SetFirstVisible(int index) {
  MTreeLock lock(*this, 1);
  int const count = List ? List->GetCount() : 0;
  if (count == 0) return;
  if (ColumnCount < 2 || IsVariableHeight()) {
    // Keeps the last page full: of 20 items with 8 fully visible, index 15 becomes 12.
    if (index + FullyVisibleCount > count) index = count - FullyVisibleCount;
  } else {
    // Rounds down to the start of a row, for negative values too: with 3 columns, -1 becomes -3,
    // and the clamp below makes it 0.
    index -= ((index % ColumnCount) + ColumnCount) % ColumnCount;
    if (index + FullyVisibleCount > count + ColumnCount) {
      // With 10 items, 3 columns and 6 fully visible, index 9 exceeds the limit; m is 7 and the
      // page starts at 6.
      int const m = count + ColumnCount - FullyVisibleCount;
      index = m - m % ColumnCount;
    }
  }
  index = std::clamp(index, 0, count - 1);
  // Also ends the round trip when the scroll bar reports a position that is already set.
  if (index == FirstVisible) return;
  FirstVisible = index;
  Invalidate();
  CalculatePageSize();
  FireNotify(OnScroll);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::OnScrollBarMove(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  SetFirstVisible(ScrollBar->Pos);
}

// Scrolls no further than needed: an item above becomes the first one, an item below the last one
// fully shown. With 8 fully visible from 0, index 10 asks for a start at 3.
template <class Item>
void MListBoxT<MList<Item, 2>>::EnsureVisible(int index) {
  MTreeLock lock(*this, 1);
  int const count = List ? List->GetCount() : 0;
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  if (FullyVisibleCount == 0) {
    SetFirstVisible(index);
  } else if (index < FirstVisible) {
    SetFirstVisible(index);
    Invalidate();
  } else if (index >= FirstVisible + FullyVisibleCount) {
    int before = FirstVisible;
    SetFirstVisible(index - FullyVisibleCount + 1);
    // Variable heights: the page may hold fewer items after the move, so step on until it shows.
    while (index >= FirstVisible + FullyVisibleCount && FullyVisibleCount > 0 && FirstVisible != before) {
      before = FirstVisible;
      // Rounding to a row can also fall short. With 3 columns and 6 fully visible from 0, index 10
      // asks for 5 and gets 3, which shows 3 to 8; one more row starts at 6 and shows it. The loop
      // ends when the position no longer changes.
      SetFirstVisible(FirstVisible + (IsVariableHeight() ? 1 : ColumnCount));
    }
    Invalidate();
  }
}

template <class Item>
void MListBoxT<MList<Item, 2>>::InvalidateItem(int index) {
  MTreeLock lock(*this, 0);
  if (!IsItem(index)) return;
  MRectT<int> const r = GetItemRect(index);
  if (r.right >= r.left && r.bottom >= r.top) MControl::Invalidate(r);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::Paint(MDrawer& drawer) {
  if (!List) return;
  MClipRect clip(drawer);
  clip.Set(ClientRect, 1);
  if (clip.Empty) return;
  int const count = GetCount();
  for (int i = 0; i < VisibleCount; ++i) {
    int const index = FirstVisible + i;
    if (index >= count) break;
    MRectT<int> const r = GetItemRect(index);
    // When full items end exactly at the bottom, VisibleCount still includes one that starts below
    // the client.
    if (r.top > ClientRect.bottom) break;
    clip.Set(r.Intersection(ClientRect), 1);
    if (!clip.Empty) PaintItem(drawer, r, index);
  }
}

template <class Item>
void MListBoxT<MList<Item, 2>>::PaintItem(MDrawer& drawer, MRectT<int> rect, int index) {
  MListRow row;
  MContent content;
  {
    // State and content are copied under the lock, and the drawing runs after this lock is
    // released.
    MTreeLock lock(*this, 0);
    Item const& item = *(*List)[index];
    row.state = item.State;
    content = item.GetContent(this, row.state);
  }
  row.rect = rect;
  row.content = rect;
  row.current = index == SelectedIndex;
  // The cursor item of a single selection is drawn as selected through the row's copy; the item's
  // own State stays unchanged.
  if (!MultiSelect && row.current) row.state |= MListItemState::Selected;
  MRectT<int> check;
  if (ItemChecks && (row.state & MListItemState::HasCheckBox)) {
    check = GetItemCheckRect(index);
    // The row keeps a pointer to check, which therefore has to live until MPaintListRow returns.
    row.checkBox = &check;
    row.content.left = check.right + ItemMargin;
  }
  MPaintListRow(
      *this, drawer, row, [](MStyle&) {},
      [&](MControlState::Set state) { PaintItemContent(drawer, content, row.content, state, index); });
}

template <class Item>
void MListBoxT<MList<Item, 2>>::PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect,
                                                 MControlState::Set state, int) {
  rect.left += 2;
  rect.right -= 2;
  content.Paint(drawer, rect, state);
}

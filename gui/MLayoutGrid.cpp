/*
 * Arranges controls in rows and columns, with cells that may span several of either. Add fills the
 * cells along an insertion point, and LoadControlDefinition then widens the control just added and
 * skips the fields it covers. ExecuteLayout and GetSizeOrMinSize work alike: row heights first,
 * then column widths, then the rows made only of plastic cells, whose height depends on those
 * widths. Both use the rows' Height, Ratio and AllPlastic as scratch space and set them afresh on
 * each run.
 */
#include "gui/MLayoutGrid.h"

#include <algorithm>
#include <cstring>

#include "core/MError.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MLayoutMeasure.h"
#include "io/MXmlItem.h"

using namespace MLayoutMeasure;

namespace {

// Reads the attribute found by the last HasAttribute, so it is called only after that succeeded.
int ReadInt(MXmlItem& item) { return MLocale::StringToInteger(item.GetAttribute(), 10, nullptr); }

}  // namespace

MLayoutGrid::MLayoutGrid(MControl* owner, int columns, int rows) : MLayout(owner) {
  Columns = std::clamp(columns, 1, MaxColumns);
  SetRowCount(rows);
}

// The spans share LayoutParameter: the horizontal one in the low 16 bits, the vertical one in the
// high 16, both read back as signed. A parameter of 0 therefore means spans of 0, which the layout
// code treats as 1.
int MLayoutGrid::GetHSpan(MControl const& control) { return static_cast<short>(control.LayoutParameter & 0xffff); }

int MLayoutGrid::GetVSpan(MControl const& control) {
  return static_cast<short>((static_cast<unsigned>(control.LayoutParameter) >> 16) & 0xffff);
}

// The masks keep one span from spilling into the other's half. Spans of 3 across and 2 down are
// stored as 0x00020003.
void MLayoutGrid::SetSpans(MControl& control, int hspan, int vspan) {
  control.LayoutParameter = static_cast<int>((static_cast<unsigned>(vspan & 0xffff) << 16) | (hspan & 0xffff));
}

void MLayoutGrid::AppendRow() {
  if (Rows.GetCount() >= MaxRows)
    MThrow(0, "Too many rows in a grid layout ({0}).", static_cast<unsigned>(MaxRows + 1));
  Row row;
  // Zeroing the bytes makes every cell null, which works only while Row stays plain data.
  std::memset(&row, 0, sizeof row);
  Rows.Add(row);
}

// May leave InsertionRow one past the last row; Add and OmitOneField create that row only when
// they need it.
void MLayoutGrid::Advance() {
  if (++InsertionColumn >= Columns) {
    InsertionColumn = 0;
    ++InsertionRow;
  }
}

void MLayoutGrid::LoadDefinition(MXmlItem& item) {
  MLayout::LoadDefinition(item);
  if (item.HasAttribute("columns")) SetColumnCount(ReadInt(item));
  if (item.HasAttribute("rows")) SetRowCount(ReadInt(item));
  if (item.HasAttribute("verticalfill")) VerticalFill = static_cast<unsigned char>(ReadInt(item)) != 0;
  if (item.HasAttribute("columnspancount")) ColumnSpanCount = ReadInt(item);
}

void MLayoutGrid::SetColumnCount(int columns) {
  columns = std::clamp(columns, 1, MaxColumns);
  // The columns to be dropped are emptied while Columns still includes them, so their controls are
  // unregistered rather than left in unreachable cells.
  if (columns < Columns) {
    for (int r = 0; r < Rows.GetCount(); ++r) {
      for (int c = columns; c < Columns; ++c) SetControl(c, r, nullptr);
    }
  }
  Columns = columns;
  // An insertion point beyond the last column moves on as Add's wrap would have moved it.
  if (InsertionColumn >= Columns) {
    InsertionColumn = 0;
    InsertionRow = std::min(InsertionRow + 1, Rows.GetCount());
  }
}

void MLayoutGrid::SetRowCount(int rows) {
  rows = std::max(0, rows);
  // Checked before the list changes, so a refused count leaves the grid as it was.
  if (rows > MaxRows) MThrow(0, "Too many rows in a grid layout ({0}).", static_cast<unsigned>(rows));
  while (Rows.GetCount() < rows) AppendRow();
  while (Rows.GetCount() > rows) Rows.Delete(Rows.GetCount() - 1);
  // Being equal to the row count is allowed and means that the next control opens a new row.
  InsertionRow = std::min(InsertionRow, Rows.GetCount());
}

void MLayoutGrid::SetControl(int column, int row, MControl* control) {
  if (column < 0 || column >= MaxColumns) MThrow(0, "Index out of range.");
  MControl*& cell = Rows[row].Cells[column];
  // The cell is emptied before its occupant leaves, so that leaving cannot remove the row that
  // is being filled.
  MControl* const old = cell;
  cell = nullptr;
  // The qualified call bypasses the grid's own version, which deletes a row once it is empty. Row
  // numbers thus stay valid for callers that loop over them, as SetColumnCount does.
  if (old) MLayout::UnregisterControl(*old);
  if (!control) return;
  cell = control;
  RegisterControl(*control);
  // Whatever spans the control brought along are replaced by 1 by 1.
  SetHSpan(control, 1, 0);
  SetSpans(*control, GetHSpan(*control), 1);
}

// Clamps to the whole grid, not to the columns right of the control; the layout passes cut off the
// excess. In 4 columns a span of 9 becomes 4, and with `skip` set 3 fields are passed over.
void MLayoutGrid::SetHSpan(MControl* control, int span, char skip) {
  span = std::clamp(span, 1, Columns);
  SetSpans(*control, span, GetVSpan(*control));
  if (skip) {
    for (int i = 1; i < span; ++i) OmitOneField();
  }
}

void MLayoutGrid::OmitOneField() {
  if (InsertionRow >= Rows.GetCount()) {
    InsertionRow = Rows.GetCount();
    AppendRow();
    InsertionColumn = 0;
  }
  Advance();
}

// Goes through SetControl instead of MLayout::Add, which would reset the packed spans to 0.
void MLayoutGrid::Add(MControl* control) {
  if (InsertionRow >= Rows.GetCount()) {
    InsertionRow = Rows.GetCount();
    AppendRow();
    InsertionColumn = 0;
  }
  SetControl(InsertionColumn, InsertionRow, control);
  Advance();
}

// Expects the insertion point just behind the control, as Add leaves it. A control in column 0
// with an hspan of 3 skips two fields, so in a wider grid the next one lands in column 3. A vspan
// reserves nothing in the rows below.
void MLayoutGrid::LoadControlDefinition(MControl& control, MXmlItem& item) {
  if (item.HasAttribute("hspan")) {
    int const span = std::clamp(ReadInt(item), 1, Columns);
    SetHSpan(&control, span, 0);
    for (int i = 1; i < span; ++i) OmitOneField();
  }
  // The upper limit is the largest value that the signed 16-bit half can return.
  if (item.HasAttribute("vspan")) SetSpans(control, GetHSpan(control), std::clamp(ReadInt(item), 1, 0x7fff));
}

void MLayoutGrid::UnregisterControl(MControl& control) {
  // Raises for a control that is not registered, before any cell is touched.
  MLayout::UnregisterControl(control);
  for (int r = 0; r < Rows.GetCount(); ++r) {
    Row& row = Rows[r];
    int c = 0;
    while (c < Columns && row.Cells[c] != &control) ++c;
    if (c == Columns) continue;
    row.Cells[c] = nullptr;
    bool empty = true;
    for (int k = 0; k < MaxColumns && empty; ++k) empty = row.Cells[k] == nullptr;
    if (!empty) return;
    // Later rows move up by one, so row numbers held across this call may be stale.
    Rows.Delete(r);
    // Rows above the insertion point move up with it; the insertion point never lands on a row
    // that is already filled: it continues on a new row instead.
    if (r < InsertionRow) --InsertionRow;
    // When the insertion row itself was deleted, its number now names the row that followed, which
    // may be filled; hence the test below.
    InsertionRow = std::clamp(InsertionRow, 0, Rows.GetCount());
    if (InsertionRow < Rows.GetCount() && Rows[InsertionRow].Cells[InsertionColumn]) {
      InsertionRow = Rows.GetCount();
      InsertionColumn = 0;
    }
    return;
  }
}

// Columns lying ColumnSpanCount apart form a group: with 4 columns and a count of 2, columns 0 and
// 2 are one, 1 and 3 the other. Where a group mixes ratio and fixed columns, the ratio ones become
// fixed at the group's widest width, while the fixed ones keep their own. Groups of one kind stay
// unchanged.
void MLayoutGrid::ApplyColumnGroups(Work& cols) const {
  if (ColumnSpanCount <= 0 || ColumnSpanCount >= Columns) return;
  for (int s = 0; s < ColumnSpanCount; ++s) {
    bool withRatio = false, without = false;
    int widest = 0;
    for (int c = s; c < Columns; c += ColumnSpanCount) {
      (cols.ratio[c] > 0 ? withRatio : without) = true;
      widest = std::max(widest, cols.width[c]);
    }
    if (!withRatio || !without) continue;
    for (int c = s; c < Columns; c += ColumnSpanCount) {
      if (cols.ratio[c] > 0) {
        cols.ratio[c] = 0;
        cols.width[c] = widest;
      }
    }
  }
}

// Needs the column widths already set, since each cell is asked for its height at its column's
// width. This replaces the height from the first pass; a row without a suitable cell gets 0 and is
// skipped when placing.
void MLayoutGrid::SizeAllPlasticRows(Work const& cols) {
  for (int r = 0; r < Rows.GetCount(); ++r) {
    Row& row = Rows[r];
    if (!row.AllPlastic) continue;
    int height = 0;
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = row.Cells[c];
      if (!cell || !cell->Flags.Visible || !cell->Flags.Plastic) continue;
      if (std::min(GetVSpan(*cell), Rows.GetCount() - r) > 1) continue;
      height = std::max(height, cell->GetPlasticSize(0, cols.width[c]));
    }
    row.Height = height;
  }
}

MRectT<int> MLayoutGrid::ExecuteLayout(MControl&, MRectT<int> rect) {
  int const space = GetLayoutSpace(1);
  int const gap = GetLayoutSpaceGrid(1);
  int const rowCount = Rows.GetCount();
  Work cols;
  bool spanStart[MaxColumns];
  for (int c = 0; c < MaxColumns; ++c) {
    cols.width[c] = cols.ratio[c] = 0;
    spanStart[c] = false;
  }
  // 1. Rows.
  bool anyAllPlastic = false;
  for (int r = 0; r < rowCount; ++r) {
    Row& row = Rows[r];
    row.Height = row.Ratio = 0;
    // Holds until a visible, non-plastic cell of one row's height disproves it, so a row without
    // visible cells also counts as all plastic.
    row.AllPlastic = 1;
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = row.Cells[c];
      // A cell spanning several rows sets neither height nor ratio; it takes what its rows give.
      if (!cell || !cell->Flags.Visible || std::min(GetVSpan(*cell), rowCount - r) > 1) continue;
      row.Height = std::max(row.Height, UsedHeight(*cell) + 2 * cell->LayoutBorder.y);
      row.Ratio = std::max(row.Ratio, RatioY(*cell));
      if (!cell->Flags.Plastic) row.AllPlastic = 0;
    }
    anyAllPlastic = anyAllPlastic || row.AllPlastic;
  }
  // 2. Vertical fill.
  if (VerticalFill) {
    int free = rect.bottom - rect.top + 1;
    int n = 0, total = 0;
    for (int r = 0; r < rowCount; ++r) {
      Row const& row = Rows[r];
      if (row.Ratio > 0) {
        ++n;
        total += row.Ratio;
      } else if (row.Height > 0) {
        ++n;
        free -= row.Height;
      }
    }
    // Only rows that take part have a space between them. In a height of 200 with a space of 4,
    // one fixed row of 30 and two ratio rows, 200 - 30 - 8 leaves 162 to share.
    free -= (n - 1) * space;
    for (int r = 0; r < rowCount; ++r) {
      Row& row = Rows[r];
      if (row.Ratio <= 0) continue;
      // Each share leaves both `free` and `total`, so the next row divides what really remains.
      row.Height = Share(row.Ratio, free, total);
      free -= row.Height;
      total -= row.Ratio;
    }
  }
  // 3. Columns.
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < rowCount; ++r) {
      Row const& row = Rows[r];
      MControl* cell = row.Cells[c];
      // These rows get their height from the widths later, so they cannot help to set the widths.
      if (row.AllPlastic || !cell) continue;
      if (std::min(GetHSpan(*cell), Columns - c) > 1) {
        spanStart[c] = true;
      } else if (cell->Flags.Plastic) {
        // A plastic cell gives its width for a known height, which is why the rows and the
        // vertical fill come first.
        cols.width[c] = std::max(cols.width[c], cell->GetPlasticSize(1, row.Height));
      } else if (RatioX(*cell) > 0) {
        cols.ratio[c] = std::max(cols.ratio[c], RatioX(*cell));
      } else {
        cols.width[c] = std::max(cols.width[c], UsedWidth(*cell) + 2 * cell->LayoutBorder.x);
      }
    }
    // An empty column becomes stretchable when a span starts in it or its left neighbour has a
    // width. After a column of 80, an empty column 1 gets a ratio; an equally empty column 2 does
    // not, since column 1 still has width 0.
    if (cols.width[c] == 0 && cols.ratio[c] == 0 && (spanStart[c] || (c > 0 && cols.width[c - 1] > 0)))
      cols.ratio[c] = 100;
  }
  // 4. Spanning cells.
  for (int c = 0; c < Columns; ++c) {
    for (int r = 0; r < rowCount; ++r) {
      MControl* cell = Rows[r].Cells[c];
      if (!cell || RatioX(*cell) > 0) continue;
      int const hs = std::min(GetHSpan(*cell), Columns - c);
      if (hs < 2) continue;
      int const need =
          cell->Flags.Plastic ? cell->GetPlasticSize(1, Rows[r].Height) : UsedWidth(*cell) + 2 * cell->LayoutBorder.x;
      int sum = 0;
      bool ratioInSpan = false;
      for (int k = c; k < c + hs; ++k) {
        sum += cols.width[k];
        if (cols.ratio[k] > 0) {
          ratioInSpan = true;
          break;
        }
      }
      // Without a ratio column the shortfall is spread evenly and the first column takes the
      // remainder. For a need of 100 over three columns of 30, 10 are missing: the widths become
      // 34, 33 and 33.
      if (!ratioInSpan) {
        int const shortfall = need - sum;
        if (shortfall > 0) {
          int const per = shortfall / hs;
          for (int k = c + 1; k < c + hs; ++k) cols.width[k] += per;
          cols.width[c] += shortfall - per * (hs - 1);
        }
      } else if (sum < need) {
        // The span's fixed columns are taken off the need and its ratio columns divide the rest.
        // These widths are lower bounds for the sharing in step 6.
        int rest = need, total = 0;
        for (int k = c; k < c + hs; ++k) {
          if (cols.ratio[k] > 0)
            total += cols.ratio[k];
          else
            rest -= cols.width[k];
        }
        for (int k = c; k < c + hs; ++k) {
          if (cols.ratio[k] > 0) cols.width[k] = std::max(cols.width[k], Share(cols.ratio[k], rest, total));
        }
      }
    }
  }
  // 5. Column groups.
  ApplyColumnGroups(cols);
  // 6. Widths.
  int free = rect.right - rect.left + 1 - (Columns - 1) * gap;
  int total = 0;
  for (int c = 0; c < Columns; ++c) {
    if (cols.ratio[c] > 0)
      total += cols.ratio[c];
    else
      free -= cols.width[c];
  }
  for (int c = 0; c < Columns; ++c) {
    if (cols.ratio[c] <= 0) continue;
    // A column held at its lower bound leaves less for those after it: with 100 free and two equal
    // ratios, a first column needing 70 leaves 30 for the second.
    cols.width[c] = std::max(cols.width[c], Share(cols.ratio[c], free, total));
    free -= cols.width[c];
    total -= cols.ratio[c];
  }
  // 7. Rows of plastic cells only.
  if (anyAllPlastic) SizeAllPlasticRows(cols);
  // 8. Placing.
  int y = rect.top;
  for (int r = 0; r < rowCount; ++r) {
    Row const& row = Rows[r];
    // A row without height takes no space, and its cells are not given a new rectangle.
    if (row.Height <= 0) continue;
    int x = rect.left;
    for (int c = 0; c < Columns; ++c) {
      if (MControl* cell = row.Cells[c]) {
        // Spans are cut at the grid's edge, and a stored span of 0 counts as 1.
        int const hs = std::max(1, std::min(GetHSpan(*cell), Columns - c));
        int const vs = std::max(1, std::min(GetVSpan(*cell), rowCount - r));
        // A spanning cell also covers the gaps it crosses: columns of 50 and 30 with a gap of 4
        // give a width of 84, so from x = 10 it reaches 93.
        int w = (hs - 1) * gap, h = (vs - 1) * space;
        for (int k = c; k < c + hs; ++k) w += cols.width[k];
        for (int k = r; k < r + vs; ++k) h += Rows[k].Height;
        cell->LayoutItself(MRectT<int>(x, y, x + w - 1, y + h - 1));
      }
      x += cols.width[c] + gap;
    }
    y += row.Height + space;
  }
  // 9. The rest below the rows.
  if (rowCount == 0) return rect;
  // `y` already includes the space after the last row, so the next layout starts with a gap. The
  // rectangle may be empty when the rows did not fit.
  return MRectT<int>(rect.left, y, rect.right, rect.bottom);
}

void MLayoutGrid::GetSizeOrMinSize(MControl&, int&, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                                   int& slack3, int&, SizeComputer& computer) {
  // The grid adds to the used height only: its width is demanded of the inner area.
  int const space = GetLayoutSpace(1);
  int const gap = GetLayoutSpaceGrid(1);
  int const rowCount = Rows.GetCount();
  Work cols;
  for (int c = 0; c < MaxColumns; ++c) cols.width[c] = cols.ratio[c] = 0;
  // 1. Rows.
  bool anyAllPlastic = false;
  for (int r = 0; r < rowCount; ++r) {
    Row& row = Rows[r];
    row.Height = row.Ratio = 0;
    row.AllPlastic = 1;
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = row.Cells[c];
      if (!cell || !cell->Flags.Visible || std::min(GetVSpan(*cell), rowCount - r) > 1) continue;
      row.Height = std::max(row.Height, computer.GetH(*cell));
      if (!cell->Flags.Plastic) row.AllPlastic = 0;
    }
    anyAllPlastic = anyAllPlastic || row.AllPlastic;
  }
  // 2. Columns.
  int counted = 0;
  for (int r = 0; r < rowCount; ++r) {
    Row const& row = Rows[r];
    if (row.AllPlastic) continue;
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = row.Cells[c];
      if (!cell || !cell->Flags.Visible) continue;
      ++counted;
      if (std::min(GetHSpan(*cell), Columns - c) > 1) continue;
      if (cell->Flags.Plastic) {
        cols.width[c] = std::max(cols.width[c], cell->GetPlasticSize(1, row.Height));
      } else {
        cols.width[c] = std::max(cols.width[c], computer.GetW(*cell));
        // Unlike in ExecuteLayout, a ratio column keeps its measured width too; step 4 scales from
        // it.
        cols.ratio[c] = std::max(cols.ratio[c], RatioX(*cell));
      }
    }
  }
  // With no visible cell outside the all-plastic rows the accumulators stay as they came, spacing
  // included.
  if (counted == 0) return;
  // 3. Spanning cells.
  for (int r = 0; r < rowCount; ++r) {
    Row const& row = Rows[r];
    if (row.AllPlastic) continue;
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = row.Cells[c];
      if (!cell || !cell->Flags.Visible) continue;
      int const hs = std::min(GetHSpan(*cell), Columns - c);
      if (hs < 2) continue;
      int const need = computer.GetW(*cell);
      int sum = 0;
      bool ratioInSpan = false;
      for (int k = c; k < c + hs; ++k) {
        sum += cols.width[k];
        if (cols.ratio[k] > 0) {
          ratioInSpan = true;
          break;
        }
      }
      if (!ratioInSpan && need > sum) {
        // If all spanned columns are empty, the first takes the whole need and the cell's ratio,
        // and the others stay at 0.
        if (sum == 0) {
          cols.width[c] = need;
          cols.ratio[c] = std::max(cols.ratio[c], RatioX(*cell));
        } else {
          // The shortfall goes to the columns that have a width, in proportion to it, and the last
          // of them takes the remainder. For a need of 100 over 20 and 60, the 20 missing are
          // split so that the span ends at exactly 100.
          int shortfall = need - sum, remaining = sum, last = c;
          for (int k = c; k < c + hs; ++k) {
            if (cols.width[k] > 0) last = k;
          }
          for (int k = c; k < c + hs; ++k) {
            int const width = cols.width[k];
            if (width <= 0) continue;
            int const add = k == last ? shortfall : Share(width, shortfall, remaining);
            remaining -= width;
            shortfall -= add;
            cols.width[k] += add;
          }
        }
      } else if (ratioInSpan && sum < need) {
        int rest = need, total = 0;
        for (int k = c; k < c + hs; ++k) {
          if (cols.ratio[k] > 0)
            total += cols.ratio[k];
          else
            rest -= cols.width[k];
        }
        for (int k = c; k < c + hs; ++k) {
          if (cols.ratio[k] > 0) cols.width[k] = std::max(cols.width[k], Share(cols.ratio[k], rest, total));
        }
      }
    }
  }
  // 4. Ratio columns keep their proportions, none below its own need.
  int total = 0;
  for (int c = 0; c < Columns; ++c) total += cols.ratio[c];
  if (total > 0) {
    // Finds the smallest total at which each ratio column gets its need. Ratios 100 and 300 with
    // widths 50 and 90 ask for 200 and 120; 200 wins, and the widths become 50 and 150. The wide
    // type keeps the product from overflowing.
    long long widest = 0;
    for (int c = 0; c < Columns; ++c) {
      if (cols.ratio[c] > 0) widest = std::max(widest, static_cast<long long>(cols.width[c]) * total / cols.ratio[c]);
    }
    for (int c = 0; c < Columns; ++c) {
      if (cols.ratio[c] > 0) cols.width[c] = static_cast<int>(cols.ratio[c] * widest / total);
    }
  }
  // 5. Rows of plastic cells only; 6. column groups.
  if (anyAllPlastic) SizeAllPlasticRows(cols);
  // Grouping follows the scaling here, so the widest width it hands on is a scaled one.
  ApplyColumnGroups(cols);
  // 7. Totals.
  int totalW = (Columns - 1) * gap;
  for (int c = 0; c < Columns; ++c) totalW += cols.width[c];
  int totalH = 0;
  bool anyRow = false;
  for (int r = 0; r < rowCount; ++r) {
    if (Rows[r].Height > 0) {
      // Each row brings its space, the last one included, matching where ExecuteLayout starts the
      // rest.
      totalH += Rows[r].Height + space;
      anyRow = true;
    }
  }
  if (!anyRow) totalH = space;
  usedH += totalH;
  innerH -= totalH;
  slack1 = slack3 = 0;
  // A negative inner height is the amount by which the grid exceeds the demand so far, and up to
  // one space of it is reported as slack. With 50 demanded, 53 used and a space of 5, the slack is
  // 3 and the inner height becomes 0.
  slack2 = std::max(0, std::min(space, -innerH));
  innerH = std::max(0, innerH);
  innerW = std::max(innerW, totalW);
}

// A cell's own ability to grow counts only where the grid would stretch it: across with a
// horizontal ratio, down with a vertical ratio and VerticalFill. A cell answering 3 with both
// ratios adds just 1 while VerticalFill is off.
int MLayoutGrid::DetectResizability() {
  int result = 0;
  for (int r = 0; r < Rows.GetCount(); ++r) {
    for (int c = 0; c < Columns; ++c) {
      MControl* cell = Rows[r].Cells[c];
      if (!cell || !cell->Flags.Visible) continue;
      int const own = cell->DetectResizability();
      if (RatioX(*cell) > 0) result |= own & 1;
      if (VerticalFill && RatioY(*cell) > 0) result |= own & 2;
    }
  }
  return result;
}

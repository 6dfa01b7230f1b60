// Rich-text table rows: the width distribution over the cells, measuring and painting.
#include "richtext/MSTMLTableRow.h"

#include <algorithm>

#include "draw/MDrawer.h"

MSTMLItem* MSTMLTableRow::Duplicate() const {
  auto* copy = new MSTMLTableRow;
  copy->CopyItemFields(*this);
  for (int i = 0; i < cells.GetCount(); ++i) copy->cells.Add(static_cast<MSTMLTableCell*>(cells[i]->Duplicate()));
  copy->rowHeight = rowHeight;
  copy->padding = padding;
  copy->borderAlpha = borderAlpha;
  copy->border = border;
  copy->cellSpaces = cellSpaces;
  return copy;
}

// Sets cellWidth for autosize and fixed cells and returns their sum, frames included. Percent
// cells are only counted; those still at 0 get their share as a side effect.
int MSTMLTableRow::GetConstantWidthCellSum(MSTMLState& state) {
  long long sum = 0;
  long long usedPercent = 0;
  int freeCount = 0;
  for (int i = 0; i < cells.GetCount(); ++i) {
    MSTMLTableCell& cell = *cells[i];
    long long const frame = 2LL * cell.GetInset();
    if (cell.autosize) {
      int used = 0;
      // Measured with practically no width limit, so used reports the width the content takes
      // without being squeezed.
      cell.ComputeMinimalHeight(state, 2147483647, used);
      cell.cellWidth = MSTMLSaturate(used + frame);
      sum += cell.cellWidth;
    } else if (cell.IsPercent()) {
      if (cell.width.value != 0)
        usedPercent += cell.width.value;
      else
        ++freeCount;
    } else {
      cell.cellWidth = MSTMLSaturate(cell.width.GetAbsoluteValue(state, 0) + frame);
      sum += cell.cellWidth;
    }
  }
  // With cells of 40 and 30 percent and two free ones, each free cell gets 15.
  DistributeFreePercents(state, freeCount, MSTMLSaturate(100 - usedPercent));
  return MSTMLSaturate(sum);
}

// Writes the shares into the cells' declared widths, so later passes find them already assigned.
void MSTMLTableRow::DistributeFreePercents(MSTMLState&, int freeCount, int percent) {
  if (freeCount <= 0 || cells.GetCount() == 0) return;
  long long left = percent;
  for (int i = 0; i < cells.GetCount() && freeCount > 0; ++i) {
    MSTMLTableCell& cell = *cells[i];
    if (cell.autosize || !cell.IsPercent() || cell.width.value != 0) continue;
    // Dividing what is left by the cells still waiting passes the rounding loss on: 100 over three
    // cells gives 33, 33 and 34.
    int const share = static_cast<int>(left / freeCount);
    cell.width.value = share;
    left -= share;
    --freeCount;
  }
}

void MSTMLTableRow::DetectCellWidths(MSTMLState& state, int width) {
  int const sum = GetConstantWidthCellSum(state);
  // Percentages refer to the space the constant cells leave: with width 500 and a sum of 100, a 50
  // percent cell gets 200.
  int const rest = MSTMLSaturate(static_cast<long long>(width) - sum);
  for (int i = 0; i < cells.GetCount(); ++i) {
    MSTMLTableCell& cell = *cells[i];
    if (cell.IsPercent() && !cell.autosize) cell.cellWidth = cell.width.Get(state, rest, 0);
  }
}

int MSTMLTableRow::Prepare(MSTMLState& state, MVector2DT<int> size) {
  long long const c = GetInset();
  // Must come first, because each cell is prepared with the cellWidth found here.
  DetectCellWidths(state, MSTMLSaturate(size.x - GetFixedSpace()));
  int tallest = 0;
  int const inner = MSTMLSaturate(size.y - 2 * c);
  for (int i = 0; i < cells.GetCount(); ++i)
    tallest = std::max(tallest, cells[i]->Prepare(state, MVector2DT<int>(cells[i]->cellWidth, inner)));
  height = MSTMLSaturate(tallest + 2LL * border + 2LL * padding);
  // A declared height can raise the row above its tallest cell but never cut it below that.
  if (rowHeight.IsSet()) height = rowHeight.GetLimited(state, height, size.y, 1);
  return height;
}

int MSTMLTableRow::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) {
  // A fixed height makes measuring the cells' heights needless; only the width is still worked
  // out.
  if (HasFixedHeight()) {
    usedWidth = ComputeTotallyMinimalWidth(state);
    return rowHeight.GetAbsoluteValue(state, 1);
  }
  long long used = GetFixedSpace();
  DetectCellWidths(state, MSTMLSaturate(width - used));
  int tallest = 0;
  long long need = 0;  // the widest row a percent cell asks for
  for (int i = 0; i < cells.GetCount(); ++i) {
    MSTMLTableCell& cell = *cells[i];
    int u = 0;
    tallest = std::max(tallest, cell.ComputeMinimalHeight(state, cell.cellWidth, u));
    if (!cell.IsPercent() || cell.autosize) {
      used += cell.cellWidth;
    } else if (cell.width.value > 0) {
      long long const p = cell.width.value;
      // Finds the space at which p percent yields u pixels, rounded up: u 50 and p 30 give 167,
      // and 30 percent of 167 is 50 again. The largest demand counts, not the sum, because all
      // percent cells share the same space.
      need = std::max(need, (p + static_cast<long long>(u) * 100 - 1) / p);
    }
  }
  usedWidth = MSTMLSaturate(used + need);
  return MSTMLSaturate(tallest + 2LL * border + 2LL * padding);
}

int MSTMLTableRow::ComputeTotallyMinimalWidth(MSTMLState& state) {
  long long total = GetConstantWidthCellSum(state);
  long long need = 0;
  for (int i = 0; i < cells.GetCount(); ++i) {
    MSTMLTableCell& cell = *cells[i];
    if (!cell.IsPercent() || cell.autosize || cell.width.value <= 0) continue;
    long long const p = cell.width.value;
    // The same inversion as in ComputeMinimalHeight, starting from each cell's smallest width.
    need = std::max(need, (p + static_cast<long long>(cell.ComputeTotallyMinimalWidth(state)) * 100 - 1) / p);
  }
  return MSTMLSaturate(total + need + GetFixedSpace());
}

int MSTMLTableRow::ComputeTotallyMinimalHeight(MSTMLState& state) {
  if (HasFixedHeight()) return rowHeight.GetAbsoluteValue(state, 1);
  int tallest = 0;
  for (int i = 0; i < cells.GetCount(); ++i) tallest = std::max(tallest, cells[i]->ComputeTotallyMinimalHeight(state));
  return MSTMLSaturate(tallest + 2LL * border + 2LL * padding);
}

void MSTMLTableRow::Paint(MSTMLState& state, MRectT<int> rect, char inverted) {
  char const inner = InvertRect(state, rect, inverted, border, borderAlpha);
  long long const c = GetInset();
  MRectT<int> const r = MSTMLRect(rect.left + c, rect.top + c, rect.right - c, rect.bottom - c);
  // Widths are derived again from the painted rectangle. The inset on both sides is already gone
  // from r, so it is taken out of the fixed space to avoid subtracting it twice.
  DetectCellWidths(state, MSTMLSaturate(MSTMLRectWidth(r) - (GetFixedSpace() - 2LL * c)));
  // Cells right of the clip would draw nothing; stopping there also keeps coordinates in range.
  int const clipRight = state.drawer->GetClipRect().right;
  long long x = r.left;
  for (int i = 0; i < cells.GetCount() && x <= clipRight; ++i) {
    MSTMLTableCell& cell = *cells[i];
    // Rectangles are inclusive: a cell of width 20 at x 10 ends at 29, and the next one starts at
    // 30 plus cellSpaces.
    cell.Paint(state, MSTMLRect(x, r.top, x + cell.cellWidth - 1, r.bottom), inner);
    x += static_cast<long long>(cell.cellWidth) + cellSpaces;
  }
}

// One plastic cell is enough; a row without cells is not plastic.
bool MSTMLTableRow::IsPlastic() const {
  for (int i = 0; i < cells.GetCount(); ++i)
    if (cells[i]->IsPlastic()) return true;
  return false;
}

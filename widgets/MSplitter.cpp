/*
 * Divides its area into a grid of cells separated by bars that the user can drag. Columns and Rows
 * hold a fractional size, a minimum and a resizable flag per entry, and the layout, hit testing,
 * dragging and painting all work from these two lists. A layout refreshes the minimums from the
 * controls, fits the sizes to the space left between the bars and then places each control. A drag
 * shifts size between the two neighbours of a bar and starts a new layout. SetCount has to size
 * the grid before cells are filled or saved sizes are loaded.
 */
#include "widgets/MSplitter.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

using E = MSystemEventParams;

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

MSplitter::MSplitter(MControl* parent, MString const& id, char framed) : MPanel(parent, id, framed) {
  ControlType = framed ? MControlType::Panel : MControlType::NoBackground;
  Flags.HoverRepaint = true;
  Flags.CursorByPlace = true;  // the bars have cursors of their own
  SetupSizes();
}

// x is the gap between columns, taken by a vertical bar, and y the gap between rows. Both include
// BarBorder on either side: thickness 4 with border 1 gives 6. Without a style only the borders
// remain.
MVector2DT<int> MSplitter::Gaps() {
  MStyle* style = GetEffectiveStyle();
  int const h = style ? style->GetMetrics(MStyleMetrics::HSplitterSize) : 0;
  int const v = style ? style->GetMetrics(MStyleMetrics::VSplitterSize) : 0;
  return MVector2DT<int>(v + 2 * BarBorder, h + 2 * BarBorder);
}

void MSplitter::LoadDefinition(MXmlItem& item) {
  MPanel::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "background", value)) ControlType = value ? MControlType::Control : MControlType::NoBackground;
  int columns = 1, rows = 1;
  MReadInt(item, "columns", columns);
  MReadInt(item, "rows", rows);
  SetCount(MVector2DT<int>(columns, rows));
  // Children fill the grid row by row. With 2 columns, 2 rows and 3 children, the third goes to
  // column 0 of the second row and the last cell is left alone; children beyond the grid get no
  // cell.
  int next = 0;
  for (int y = 0; y < count_.y; ++y) {
    for (int x = 0; x < count_.x && next < Children.GetCount(); ++x) SetCell(MVector2DT<int>(x, y), Children[next++]);
  }
}

void MSplitter::SetCount(MVector2DT<int> const& wanted) {
  MTreeLock lock(*this, 1);
  // A count below 1 would size the grid negatively.
  MVector2DT<int> const count(std::max(1, wanted.x), std::max(1, wanted.y));
  if (count != count_) {
    // The grid keeps nothing when it is resized: the cells that stay are carried over.
    MVector2DT<int> const kept(std::min(count.x, count_.x), std::min(count.y, count_.y));
    std::vector<Cell> old;
    for (int y = 0; y < kept.y; ++y)
      for (int x = 0; x < kept.x; ++x) old.push_back(CellAt({x, y}));
    cells_.Resize(count.y, count.x);
    // `old` was filled row by row at the kept width, so that width is the stride here. Going from
    // 3 x 2 to 2 x 4 keeps 2 x 2 cells, and cell (1, 1) is old[3].
    for (int y = 0; y < kept.y; ++y)
      for (int x = 0; x < kept.x; ++x) CellAt({x, y}) = old[static_cast<size_t>(y * kept.x + x)];
    count_ = count;
  }
  // Runs even when the count is unchanged, so both lists match the grid in either case. Entries
  // that survive keep their sizes.
  Columns.resize(static_cast<size_t>(count.x));
  Rows.resize(static_cast<size_t>(count.y));
  if (Window && Window->Flags.WindowInitialized) Initialize();
}

void MSplitter::SetCell(MVector2DT<int> const& cell, MControl* control) {
  MTreeLock lock(*this, 1);
  CellAt(cell).control = control;
  if (!control) return;
  // The layout ratio becomes the starting size of the whole column and row, so the control set
  // last in a column or row decides it. DistributeSpace later raises it to the minimum and, for
  // resizable entries without EqualShare, uses it as a weight. Clearing a cell leaves the sizes as
  // they are.
  Columns[static_cast<size_t>(cell.x)].size = control->LayoutRatio.x;
  Rows[static_cast<size_t>(cell.y)].size = control->LayoutRatio.y;
}

bool MSplitter::SetCellResizable(MVector2DT<int> const& at, char resizable) {
  MTreeLock lock(*this, 1);
  Cell& cell = CellAt(at);
  bool const changed = cell.resizable != (resizable != 0);
  cell.resizable = resizable != 0;
  // One resizable cell makes its whole row and column resizable. The flags are rebuilt from all
  // cells, because clearing one cell must not clear a row that another cell still keeps resizable.
  for (int y = 0; y < count_.y; ++y) {
    bool any = false;
    for (int x = 0; x < count_.x; ++x) any = any || CellAt({x, y}).resizable;
    Rows[static_cast<size_t>(y)].resizable = any;
  }
  for (int x = 0; x < count_.x; ++x) {
    bool any = false;
    for (int y = 0; y < count_.y; ++y) any = any || CellAt({x, y}).resizable;
    Columns[static_cast<size_t>(x)].resizable = any;
  }
  return changed;
}

// Sets the column and row of the control to its minimal size plus its layout border on both sides.
// Only the sizes change here; they take effect at the next layout. A control that is in no cell
// changes nothing.
void MSplitter::ActualiseControlSize(MControl& control) {
  MTreeLock lock(*this, 1);
  for (int y = 0; y < count_.y; ++y) {
    for (int x = 0; x < count_.x; ++x) {
      if (CellAt({x, y}).control != &control) continue;
      Columns[static_cast<size_t>(x)].size = 2 * control.LayoutBorder.x + control.MinimalSize.x;
      Rows[static_cast<size_t>(y)].size = 2 * control.LayoutBorder.y + control.MinimalSize.y;
      return;
    }
  }
}

// An entry's minimum is its largest cell plus 1. A control 50 wide with a border of 3 needs 56,
// which makes its column's minimum 57; an empty cell counts as 1, so an empty column still gets 2.
void MSplitter::ComputeMinimalSizes() {
  for (int y = 0; y < count_.y; ++y) {
    for (int x = 0; x < count_.x; ++x) {
      Cell& cell = CellAt({x, y});
      MControl* c = cell.control;
      cell.minimalWidth = c ? 2 * c->LayoutBorder.x + c->MinimalSize.x : 1;
      cell.minimalHeight = c ? 2 * c->LayoutBorder.y + c->MinimalSize.y : 1;
    }
  }
  for (int y = 0; y < count_.y; ++y) {
    int largest = 0;
    for (int x = 0; x < count_.x; ++x) largest = std::max(largest, CellAt({x, y}).minimalHeight);
    Rows[static_cast<size_t>(y)].minimum = count_.x ? largest + 1 : 1;
  }
  for (int x = 0; x < count_.x; ++x) {
    int largest = 0;
    for (int y = 0; y < count_.y; ++y) largest = std::max(largest, CellAt({x, y}).minimalWidth);
    Columns[static_cast<size_t>(x)].minimum = count_.y ? largest + 1 : 1;
  }
}

void MSplitter::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 0);
  ComputeMinimalSizes();
  MVector2DT<int> const gap = Gaps();
  // One bar fewer than there are entries: column minimums 57 and 2 with a gap of 6 need 57 + 2 + 6
  // = 65.
  width = (count_.x - 1) * gap.x;
  height = (count_.y - 1) * gap.y;
  for (RowCol const& c : Columns) width += c.minimum;
  for (RowCol const& r : Rows) height += r.minimum;
}

// Fits the entries to `space`, which excludes the bars. Non-resizable entries drop to their
// minimum and the resizable ones absorb the difference, in proportion to their sizes or, with
// EqualShare, by the same amount each. A last pass restores minimums that this broke.
void MSplitter::DistributeSpace(int space, std::vector<RowCol>& list) {
  if (space < 1 || list.empty()) return;
  double weights = 0, fixed = 0;
  for (RowCol& e : list) {
    e.size = std::max(e.size, double(e.minimum));
    if (e.resizable) {
      weights += EqualShare ? 1.0 : std::max(1.0, e.size);
      // With EqualShare the current sizes count as used, so `rest` is the amount still to hand
      // out, and it may be negative when the entries have to shrink. Without it, `rest` is the
      // whole space the resizable entries share.
      if (EqualShare) fixed += e.size;
    } else {
      e.size = e.minimum;
      fixed += std::max(e.minimum, 1);
    }
  }
  double rest = space - fixed;
  if (!EqualShare) rest = std::max(0.0, rest);
  // No entry is resizable, so the space is split evenly. Dividing what remains by the entries
  // still to come leaves no pixel over: 100 over 3 gives 33, 33 and 34.
  if (weights < 1) {
    int remaining = space;
    for (size_t i = 0; i < list.size(); ++i) {
      int const share = remaining / static_cast<int>(list.size() - i);
      list[i].size = share;
      remaining -= share;
    }
  } else if (weights != rest) {
    double const before = weights;
    for (RowCol& e : list) {
      if (!e.resizable) continue;
      // Take space 700, one fixed entry of 100 and resizable ones of 100 and 200. In proportion,
      // rest is 600 against weights of 300, giving 200 and 400. With EqualShare, rest is 300 for
      // two entries, giving 250 and 350.
      e.size = EqualShare ? e.size + rest / before : std::max(1.0, std::min(rest, e.size * rest / before));
      e.size = std::max(0.0, e.size);
    }
  }
  // Minimum repair: what lies above the minimums pays for what lies below them.
  double deficit = 0, surplus = 0;
  // Sizes 60 and 340 scaled to a space of 200 become 30 and 170. With minimums 50 and 60 the
  // deficit is 20 and the surplus 110, so the result is 50 and 150. Truncation ignores a shortage
  // of less than a pixel.
  for (RowCol const& e : list) {
    int const d = Trunc(e.size - e.minimum);
    if (d < 0)
      deficit -= d;
    else
      surplus += d;
  }
  // When the surplus cannot cover the deficit, the sizes stay as distributed.
  if (deficit <= 0 || surplus < deficit) return;
  for (RowCol& e : list) {
    if (Trunc(e.size - e.minimum) < 0) e.size = e.minimum;
  }
  // Resizable entries pay in list order, each down to its minimum at most, until the deficit is
  // covered.
  for (RowCol& e : list) {
    if (deficit <= 0) break;
    int const d = Trunc(e.size - e.minimum);
    if (!e.resizable || d < 0) continue;
    double const give = std::min(double(d), deficit);
    e.size -= give;
    deficit -= give;
  }
}

void MSplitter::InitializeControl() {
  MPanel::InitializeControl();
  MTreeLock lock(*this, 1);
  // The minimums must be fresh, since DistributeSpace raises entries to them.
  ComputeMinimalSizes();
  MVector2DT<int> const gap = Gaps();
  int const width = ClientRect.right - ClientRect.left + 1;
  int const height = ClientRect.bottom - ClientRect.top + 1;
  DistributeSpace(width - (count_.x - 1) * gap.x, Columns);
  DistributeSpace(height - (count_.y - 1) * gap.y, Rows);
  int top = 0;
  for (int y = 0; y < count_.y; ++y) {
    // Edges are inclusive whole pixels, and the next entry starts from the truncated edge. Sizes
    // 100 and 80 with a gap of 6 give 0-99 and 106-185.
    int const bottom = Trunc(top + Rows[static_cast<size_t>(y)].size - 1);
    int left = 0;
    for (int x = 0; x < count_.x; ++x) {
      int const right = Trunc(left + Columns[static_cast<size_t>(x)].size - 1);
      if (MControl* c = CellAt({x, y}).control) c->LayoutItself(MRectT<int>(left, top, right, bottom));
      left = right + gap.x + 1;
    }
    top = bottom + gap.y + 1;
  }
}

// Bit 1 stands for the horizontal and bit 2 for the vertical direction. Hidden controls and empty
// cells do not count.
int MSplitter::DetectResizability() {
  MTreeLock lock(*this, 0);
  int result = 0;
  for (int y = 0; y < count_.y; ++y) {
    for (int x = 0; x < count_.x; ++x) {
      MControl const* c = CellAt({x, y}).control;
      if (!c || !c->Flags.Visible) continue;
      if (c->LayoutRatio.x > 0) result |= 1;
      if (c->LayoutRatio.y > 0) result |= 2;
    }
  }
  return result;
}

// Yields the bars under a point in control coordinates, or -1 for none. Both indices are set where
// a column bar crosses a row bar. With `grab` the distance from the bar's start is kept for the
// drag that follows.
void MSplitter::GetSplitterIndices(int x, int y, int& column, int& row, char grab) {
  MTreeLock lock(*this, 0);
  column = row = -1;
  if (x < ClientRect.left || x > ClientRect.right || y < ClientRect.top || y > ClientRect.bottom) return;
  MVector2DT<int> const gap = Gaps();
  // The bar after entry i spans [p + size, p + size + gap); the last entry has none.
  auto find = [](std::vector<RowCol> const& list, int start, int gap, int at, int& index, int& offset, char grab) {
    // With a first size of 100 and a gap of 6, points 100 to 105 hit bar 0, and a grab at 103
    // stores offset 3.
    int p = start;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      int const from = p + Trunc(list[i].size);
      if (at >= from && at < from + gap) {
        index = int(i);
        if (grab) offset = at - from;
      }
      p = from + gap;
    }
  };
  find(Columns, ClientRect.left, gap.x, x, column, GrabOffsetX, grab);
  find(Rows, ClientRect.top, gap.y, y, row, GrabOffsetY, grab);
}

void MSplitter::ProcessSplitterMove(int position, int, int index, int gap, std::vector<RowCol>& list) {
  if (index < 0 || index + 1 >= static_cast<int>(list.size())) return;
  // Turns the wanted start of the bar into a size for the entry before it by removing the earlier
  // entries and their gaps. With sizes 100, 80 and 120, gap 6, index 1 and position 206, that is
  // 206 - 106 = 100.
  int a = position;
  for (int k = 0; k < index; ++k) a = Trunc(a - (list[static_cast<size_t>(k)].size + gap));
  RowCol& e = list[static_cast<size_t>(index)];
  RowCol& f = list[static_cast<size_t>(index + 1)];
  int const total = Trunc(e.size + f.size);
  // The neighbours trade size within a constant total, so the other entries do not move. In the
  // same example the total is 200, and a minimum of 50 on the second neighbour would stop the
  // first at 150.
  int const moved = std::max(e.minimum, std::min(a, total - f.minimum));
  e.size = moved;
  f.size = total - moved;
}

int MSplitter::Event(MSystemEventParams const& event) {
  int const x = event.x - TotalPosition.x, y = event.y - TotalPosition.y;
  switch (event.type) {
    case E::LeftDown: {
      MTreeLock lock(*this, 1);
      int column = -1, row = -1;
      GetSplitterIndices(x, y, column, row, 1);
      if (column >= 0 || row >= 0) {
        DragColumn = column;
        DragRow = row;
        Invalidate();
      }
      return 1;
    }
    case E::MouseMove: {
      if (!(event.buttons & E::LeftButton)) break;
      MTreeLock lock(*this, 1);
      if (DragColumn < 0 && DragRow < 0) return 1;
      MVector2DT<int> const gap = Gaps();
      // Subtracting the grab offset keeps the bar under the pixel where it was caught; without it
      // the bar would jump to the pointer. A grab on a crossing moves a column and a row together.
      if (DragColumn >= 0)
        ProcessSplitterMove(x - GrabOffsetX - ClientRect.left, ClientRect.right - ClientRect.left + 1, DragColumn,
                            gap.x, Columns);
      if (DragRow >= 0)
        ProcessSplitterMove(y - GrabOffsetY - ClientRect.top, ClientRect.bottom - ClientRect.top + 1, DragRow, gap.y,
                            Rows);
      Initialize();
      return 1;
    }
    case E::LeftUp: {
      MTreeLock lock(*this, 1);
      DragColumn = DragRow = -1;
      Invalidate();
      return 1;
    }
    default:
      break;
  }
  return MPanel::Event(event);
}

int MSplitter::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  // During a drag the dragged bar decides the cursor, even when the pointer has left it because a
  // minimum stopped the bar. The lookup passes no grab, so hovering leaves the stored offsets
  // alone.
  int column = DragColumn, row = DragRow;
  if (column < 0 && row < 0) GetSplitterIndices(position.x, position.y, column, row, 0);
  if (column >= 0 && row >= 0) return MStdCursor::Size;
  if (row >= 0) return MStdCursor::ArrowUD;
  if (column >= 0) return MStdCursor::ArrowLR;
  return MPanel::GetCursor(position, cursor);
}

void MSplitter::Paint(MDrawer& drawer) {
  MPanel::Paint(drawer);
  MStyle* style = GetEffectiveStyle();
  if (!style) return;
  // The bars after every entry but the last, each `thickness` wide plus the border on both sides.
  auto bars = [&](std::vector<RowCol> const& list, int start, int thickness, int dragged, auto rectAt,
                  MOrientation::Enum orientation) {
    // Must step exactly as GetSplitterIndices does, or bars would be drawn away from where they
    // can be caught. Size 100, thickness 4 and border 1 paint 101-104 and continue at 106, the
    // same gap of 6.
    int p = start;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      int const from = Trunc(p + list[i].size) + BarBorder;
      int const to = from + thickness - 1;
      style->PaintSplitter(*this, drawer, rectAt(from, to), orientation, int(i) == dragged);
      p = to + BarBorder + 1;
    }
  };
  bars(
      Columns, ClientRect.left, style->GetMetrics(MStyleMetrics::VSplitterSize), DragColumn,
      [&](int from, int to) { return MRectT<int>(from, ClientRect.top, to, ClientRect.bottom); },
      MOrientation::Vertical);
  bars(
      Rows, ClientRect.top, style->GetMetrics(MStyleMetrics::HSplitterSize), DragRow,
      [&](int from, int to) { return MRectT<int>(ClientRect.left, from, ClientRect.right, to); },
      MOrientation::Horizontal);
}

bool MSplitter::SaveState(MXmlItem& item) {
  bool const result = MPanel::SaveState(item);
  MTreeLock lock(*this, 0);
  // The names, "row" in the singular and "columns" in the plural, are the stored format, and
  // LoadState has to use the same ones.
  for (size_t i = 0; i < Rows.size(); ++i) item.SetAttribute(MString::Printf("row%d", int(i)), Rows[i].size);
  for (size_t i = 0; i < Columns.size(); ++i) item.SetAttribute(MString::Printf("columns%d", int(i)), Columns[i].size);
  return result || !Rows.empty() || !Columns.empty();
}

void MSplitter::LoadState(MXmlItem& item) {
  MPanel::LoadState(item);
  MTreeLock lock(*this, 1);
  auto load = [&](char const* pattern, std::vector<RowCol>& list) {
    // Entries without an attribute keep their size, and attributes beyond the current count are
    // not read. The loaded sizes are only stored; the next layout fits them to the space.
    for (size_t i = 0; i < list.size(); ++i) {
      MString const name = MString::Printf(pattern, int(i));
      if (!item.HasAttribute(name)) continue;
      double const value = MLocale::StringToFloat(item.GetAttribute());
      // A damaged file must not reach the layout's arithmetic.
      if (std::isfinite(value) && value >= 0) list[i].size = value;
    }
  };
  load("row%d", Rows);
  load("columns%d", Columns);
}

#pragma once

#include "richtext/MSTMLItem.h"

// Cells side by side inside the row's padding and frame lines, with gaps between them. A cell is
// absolute, a style metric, autosize (as wide as its content), a percent of what those leave, or
// free (a share of the percent the others leave). Owns its cells.
class MSTMLTableRow : public MSTMLItem {
public:
  MSTMLItem* Duplicate() const override;
  int Prepare(MSTMLState& state, MVector2DT<int> size) override;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(MSTMLState& state) override;
  int ComputeTotallyMinimalHeight(MSTMLState& state) override;
  void Paint(MSTMLState& state, MRectT<int> rect, char inverted) override;
  bool IsPlastic() const override;

  // Sets the widths of absolute, metric and autosize cells, shares the free percent among the
  // free cells and returns the sum of the fixed widths.
  int GetConstantWidthCellSum(MSTMLState& state);
  // Free cells in order each get the remaining percent divided by the remaining free count.
  void DistributeFreePercents(MSTMLState& state, int freeCount, int percent);
  // Widths of all cells for an inner width (the gaps between cells already taken off).
  void DetectCellWidths(MSTMLState& state, int width);

  MList<MSTMLTableCell, MItemType::OwnedPointer> cells;
  MSTMLSize rowHeight;
  short padding = 0;
  unsigned char borderAlpha = 255;
  short border = 0;
  short cellSpaces = 0;

private:
  int GetInset() const { return padding + border; }
  // Padding, frames and the gaps between the cells, in pixels.
  long long GetFixedSpace() const {
    return 2LL * GetInset() + static_cast<long long>(cells.GetCount() > 0 ? cells.GetCount() - 1 : 0) * cellSpaces;
  }
  bool HasFixedHeight() const { return rowHeight.IsSet() && rowHeight.IsFixed(); }
};

#pragma once

#include <vector>

#include "core/MList.h"
#include "widgets/MPanel.h"

// A panel that arranges its children in a grid of cells whose column and row bars the user drags.
// Column and row sizes act as weights (or pixels in the equal-share mode), never below the
// minimum the controls in them need, and are kept with the window's state.
class MSplitter : public MPanel {
public:
  struct Cell {
    int minimalWidth = 0;
    int minimalHeight = 0;
    bool resizable = true;
    MControl* control = nullptr;  // borrowed
  };
  struct RowCol {
    double size = 100.0;
    int minimum = 1;
    bool resizable = true;
  };

  MSplitter(MControl* parent, MString const& id, char framed = 0);

  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  bool HasHelpInfo() const override { return true; }
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // Columns and rows; counts below 1 count as 1. Controls of dropped cells stay children.
  void SetCount(MVector2DT<int> const& count);
  // The control's layout ratios become its column's and row's sizes.
  void SetCell(MVector2DT<int> const& cell, MControl* control);
  // True when the cell's flag changed; rows and columns are resizable while one of their cells is.
  bool SetCellResizable(MVector2DT<int> const& cell, char resizable);
  // The control's column and row take its minimal size (borders included).
  void ActualiseControlSize(MControl& control);
  // The column bar and row bar at a point in control coordinates (-1: none); with `grab`, the
  // pointer's offsets into them are kept for dragging.
  void GetSplitterIndices(int x, int y, int& column, int& row, char grab);
  void ComputeMinimalSizes();
  void DistributeSpace(int space, std::vector<RowCol>& list);
  // Moves the bar after entry `index` to `position`; only its two neighbours change.
  void ProcessSplitterMove(int position, int extent, int index, int gap, std::vector<RowCol>& list);

  Cell& CellAt(MVector2DT<int> const& cell) { return cells_.At(cell.y, cell.x); }
  MVector2DT<int> GetCount() const { return count_; }

  std::vector<RowCol> Rows;
  std::vector<RowCol> Columns;
  int DragColumn = -1;
  int DragRow = -1;
  int GrabOffsetX = 0;
  int GrabOffsetY = 0;
  int BarBorder = 2;
  bool EqualShare = false;

private:
  // The thickness of the bars between columns (x) and between rows (y).
  MVector2DT<int> Gaps();

  MGrid<Cell, MItemType::Value> cells_;
  MVector2DT<int> count_{0, 0};
};

#pragma once

#include "core/MList.h"
#include "gui/MLayout.h"

// Controls in rows and columns (at most 32), filled in reading order from an insertion point.
// A control may span columns (hspan) and rows (vspan), kept in its layout parameter word. Rows
// take the height of their tallest single-row cell; columns take their widest cell, or share the
// free width by ratio (an empty column after a sized one, or a span's start, gets ratio 100);
// with vertical fill, rows with a ratio share the free height. The grid takes the top of the
// rectangle and returns the rest below it. A layout pass allocates nothing.
//
// Definitions come from files users may edit: the column count is kept within 1 to 32, spans
// within the column count, "rows" within 0 to MaxRows, and the insertion point inside the rows.
class MLayoutGrid : public MLayout {
public:
  static constexpr int MaxColumns = 32;
  static constexpr int MaxRows = 4096;

  struct Row {
    MControl* Cells[MaxColumns];
    int Height;
    int Ratio;
    char AllPlastic;
  };

  // From a definition: one column, no rows.
  explicit MLayoutGrid(MControl* owner) : MLayoutGrid(owner, 1, 0) {}
  MLayoutGrid(MControl* owner, int columns, int rows);

  void LoadDefinition(MXmlItem& item) override;
  void LoadControlDefinition(MControl& control, MXmlItem& item) override;
  void UnregisterControl(MControl& control) override;
  void Add(MControl* control) override;
  void SetHSpan(MControl* control, int span, char skip) override;
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;
  int DetectResizability() override;

  void SetColumnCount(int columns);
  // Throws "Too many rows in a grid layout ({0})." above MaxRows; below 0 counts as 0.
  void SetRowCount(int rows);
  // Replaces the control in the cell (null empties it); the new control spans one cell.
  void SetControl(int column, int row, MControl* control);
  // Leaves the cell at the insertion point empty and moves on.
  void OmitOneField();

  static int GetHSpan(MControl const& control);
  static int GetVSpan(MControl const& control);
  static void SetSpans(MControl& control, int hspan, int vspan);

  int Columns = 1;
  int InsertionRow = 0;
  int InsertionColumn = 0;
  int ColumnSpanCount = 0;
  bool VerticalFill = false;
  MList<Row, MItemType::Value> Rows;

private:
  void AppendRow();
  void Advance();
  // Column widths and ratios of one pass: the working arrays live on the caller's stack.
  struct Work {
    int width[MaxColumns];
    int ratio[MaxColumns];
  };
  void ApplyColumnGroups(Work& cols) const;
  void SizeAllPlasticRows(Work const& cols);
};

#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "gui/MControl.h"

class MScrollBar;

// What list boxes and tree controls share: the row height (design units, or pixels with
// PixelItemHeight; 0 or less measures every item from its content), the minimal rows, the
// vertical scroll bar child "VScrollBar" in a right-side layout, the list attributes of the XML
// definition and the events OnSelect, OnScroll and OnActivate. Every event is queued on
// MEventProcessor::Global, so its handlers run on a later tick, outside the input and the window
// lock that caused it. Members take the window lock (reader to look, writer to change).
class MListBoxBase : public MControl {
public:
  // tree: the default row height is the style's tree metric instead of the list one.
  MListBoxBase(MControl* parent, MString const& id, char tree);
  ~MListBoxBase() override;

  void LoadDefinition(MXmlItem& item) override;
  // Refreshes MinItemHeight (fixed rows: the line height of the control's font); sizes untouched.
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override { return 3; }
  bool HasHelpInfo() const override { return true; }

  // The fixed row height in pixels: the larger of ItemHeight and MinItemHeight, through the
  // style's ConvertStandardY unless PixelItemHeight is set. At least 1: layouts divide by it.
  int GetItemHeightValue() const;
  // Stores a changed height and, once the window is initialised, lays the list out again.
  void SetItemHeight(int height);

  // A style metric of the control's style; 0 without a style.
  int GetStyleMetric(MStyleMetrics::Enum metric) const;
  bool IsVariableHeight() const { return ItemHeight <= 0; }

  int ItemHeight = 0;
  int MinItemHeight = 0;
  int ItemMargin = 4;
  int MinVisibleRows = 2;
  MScrollBar* ScrollBar = nullptr;
  MEvent<MOnNotifyParams> OnSelect;
  MEvent<MOnNotifyParams> OnScroll;
  MEvent<MOnNotifyParams> OnActivate;

  // Switches of the list and its template, in the order of their flag byte.
  bool PixelItemHeight : 1 = false;
  bool OwnsItems : 1 = false;
  bool MultiSelect : 1 = false;
  bool SelectOnMove : 1 = false;
  bool ItemMovable : 1 = false;
  bool ComputeColumnCount : 1 = false;
  bool SkipDisabled : 1 = false;
  bool ItemChecks : 1 = false;
};

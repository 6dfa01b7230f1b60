#pragma once

#include "core/MControlEnumerations.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MRectT.h"
#include "core/MVector2DT.h"

class MControl;
class MXmlItem;

// Base of the layout managers. A control owns an ordered list of layouts: laying out, it hands
// its client rectangle to the first, each places its controls in part of it and returns the
// rest for the next; sizing, each adds what it needs to eight accumulators (used width and
// height, inner width and height, left, top, right and bottom slack). The layout does not own
// its controls; it registers them (laid-out flag, owning layout) and unregisters them when it
// dies. The concrete layouts derive from it. GUI thread, under the owner's window lock.
class MLayout : public MObject {
public:
  // How a layout measures one control: its current or its minimal extent, borders included.
  class SizeComputer {
  public:
    virtual ~SizeComputer() = default;
    virtual int GetW(MControl& control) = 0;
    virtual int GetH(MControl& control) = 0;
  };
  class CurrentSizeComputer;
  class MinimalSizeComputer;

  // Appends the layout to the owner's Layouts, which owns it from then on; a null owner makes a
  // free layout.
  explicit MLayout(MControl* owner);
  MLayout(MLayout const&) = delete;
  MLayout& operator=(MLayout const&) = delete;
  ~MLayout() override;

  virtual void LoadDefinition(MXmlItem& item);
  virtual void LoadControlDefinition(MControl& control, MXmlItem& item);
  virtual void RegisterControl(MControl& control);
  virtual void UnregisterControl(MControl& control);
  virtual void Add(MControl* control);
  virtual void Delete(MControl* control);
  virtual void SetHSpan(MControl* control, int span, char flag);
  // Places the layout's controls in part of the rectangle and returns what is left.
  virtual MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect);
  virtual void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                                int& slack2, int& slack3, int& slack4, SizeComputer& computer);
  virtual void GetMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                          int& slack3, int& slack4);
  virtual void GetSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                       int& slack3, int& slack4);
  // Bit 0: the layout can grow horizontally; bit 1: vertically.
  virtual int DetectResizability();

  // The space between laid-out controls: the style metric SpaceMetric (of the first control's
  // window with a nonzero argument, 0 while the layout is empty; of the default style otherwise)
  // plus Space. The grid form uses "defgridlayoutspace".
  int GetLayoutSpace(char fromControls) const;
  int GetLayoutSpaceGrid(char fromControls) const;
  void SetDefLayoutBorder(int x, int y);
  // GetMinSize on zeroed accumulators: (used width, used height), the inner size in `inner`.
  MVector2DT<int> GetTotalMinSize(MControl& owner, MVector2DT<int>& inner);

  MList<MControl, MItemType::BorrowedPointer> Controls;
  int Space = 0;
  // "deflayoutspace" unless an owner keeps its own spacing (the scroller's gap before its bars);
  // NoSpaceMetric leaves Space alone.
  static constexpr int NoSpaceMetric = -1;
  int SpaceMetric = MStyleMetrics::DefLayoutSpace;
  int DefaultLayoutBorderX = -1;
  int DefaultLayoutBorderY = -1;
};

class MLayout::CurrentSizeComputer : public MLayout::SizeComputer {
public:
  int GetW(MControl& control) override;
  int GetH(MControl& control) override;
};

class MLayout::MinimalSizeComputer : public MLayout::SizeComputer {
public:
  int GetW(MControl& control) override;
  int GetH(MControl& control) override;
};

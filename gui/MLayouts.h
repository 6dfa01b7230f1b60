#pragma once

#include "gui/MLayout.h"

// The edge a side layout stacks along.
struct MSide {
  enum Enum { Left, Right, Top, Bottom };
};

// The stacking shared by side and client layouts. Vertical stacking puts the visible controls one
// below the other (the stack is as wide as its widest control); horizontal stacking puts them side
// by side. A control with a layout ratio (negative ratios count as 0) shares the free length in
// proportion to it, the last one getting the rest; others take their own length; a plastic
// control takes the length it needs across the stack. S, the layout space, and the control's
// extra space (its layout parameter, "space") follow each control.
class MLayoutSideBase : public MLayout {
public:
  using MLayout::MLayout;
  // "space" of the control's element into its extra space.
  void LoadControlDefinition(MControl& control, MXmlItem& item) override;

protected:
  struct Totals {
    int visible = 0;
    int ratio = 0;
    int fixed = 0;
    int plasticWithRatio = 0;
    int plasticWithoutRatio = 0;
  };
  // Largest extent across the stack; `visible` receives the number of visible controls.
  int CalculateLayoutSecondarySize(bool vertical, SizeComputer& computer, int& visible);
  Totals CalculateLayoutTotalSize(bool vertical, int secondary, int space, SizeComputer& computer);
  void AccomplishLayout(bool vertical, MRectT<int> const& rect, int fixed, int ratio, int space);
  int DistributeRatio(bool vertical, int fixed, int ratio, int space, SizeComputer& computer);
};

// Stacks its controls along one edge (left and right vertically, top and bottom side by side) and
// returns the rectangle beside the strip, less the layout space.
class MLayoutSide : public MLayoutSideBase {
public:
  MLayoutSide(MControl* owner, MSide::Enum side) : MLayoutSideBase(owner), Side(side) {}
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;
  void GetMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                  int& slack3, int& slack4) override;
  int DetectResizability() override;

  // Throws "Invalid side-layout direction." outside 0 to 3.
  int Side;

private:
  void CheckSide() const;
};

class MLayoutLeft : public MLayoutSide {
public:
  explicit MLayoutLeft(MControl* owner) : MLayoutSide(owner, MSide::Left) {}
};
class MLayoutRight : public MLayoutSide {
public:
  explicit MLayoutRight(MControl* owner) : MLayoutSide(owner, MSide::Right) {}
};
class MLayoutTop : public MLayoutSide {
public:
  explicit MLayoutTop(MControl* owner) : MLayoutSide(owner, MSide::Top) {}
};
class MLayoutBottom : public MLayoutSide {
public:
  explicit MLayoutBottom(MControl* owner) : MLayoutSide(owner, MSide::Bottom) {}
};

// Stacks its controls over the whole rectangle and leaves nothing.
class MLayoutClient : public MLayoutSideBase {
public:
  enum DirectionEnum { Horizontal, Vertical };
  MLayoutClient(MControl* owner, DirectionEnum direction) : MLayoutSideBase(owner), Direction(direction) {}
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;
  int DetectResizability() override;

  DirectionEnum Direction;
};

class MLayoutHorizontal : public MLayoutClient {
public:
  explicit MLayoutHorizontal(MControl* owner) : MLayoutClient(owner, Horizontal) {}
};
class MLayoutVertical : public MLayoutClient {
public:
  explicit MLayoutVertical(MControl* owner) : MLayoutClient(owner, Vertical) {}
};

// Places nothing and returns the rectangle shrunk by four borders. From XML ("x1", "y1", "x2") the
// bottom border equals the top one. Holds no controls: Add throws.
class MLayoutOccupyBorder : public MLayout {
public:
  // From a definition: all borders 0 until its attributes are read.
  explicit MLayoutOccupyBorder(MControl* owner) : MLayoutOccupyBorder(owner, 0, 0, 0, 0) {}
  MLayoutOccupyBorder(MControl* owner, int x1, int y1, int x2, int y2)
      : MLayout(owner), X1(x1), Y1(y1), X2(x2), Y2(y2) {}
  void LoadDefinition(MXmlItem& item) override;
  void Add(MControl* control) override;
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;

  int X1, Y1, X2, Y2;
};

// Gives the whole rectangle to its first visible control; ShowControl makes one control visible.
// With AllControlsCount (always set by the program) hidden controls count for the size too.
class MLayoutSwitch : public MLayout {
public:
  explicit MLayoutSwitch(MControl* owner) : MLayout(owner) {}
  // Shows exactly the given control (null hides all) without re-layout per control; re-initialises
  // the owner once when asked.
  void ShowControl(MControl* control, char reinitialize);
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;
  int DetectResizability() override;

  bool AllControlsCount = true;
};

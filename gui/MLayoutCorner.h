#pragma once

#include "gui/MLayouts.h"

// Frames the rectangle: a column of controls at the left and at the right, a row at the top and
// at the bottom (four free stacks), and one control in each corner cell; returns the interior.
// Controls join only from a definition, by their "target" ("corner0" to "corner3" for top-left,
// top-right, bottom-left, bottom-right, or "left", "top", "right", "bottom").
class MLayoutCorner : public MLayout {
public:
  enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };

  explicit MLayoutCorner(MControl* owner);
  ~MLayoutCorner() override;

  void Add(MControl* control) override;
  void LoadControlDefinition(MControl& control, MXmlItem& item) override;
  // A corner control that leaves (also by its own destruction) empties its corner.
  void UnregisterControl(MControl& control) override;
  MRectT<int> ExecuteLayout(MControl& owner, MRectT<int> rect) override;
  void GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                        int& slack3, int& slack4, SizeComputer& computer) override;
  int DetectResizability() override;

  // Left column width, top row height, right column width, bottom row height, and the inner size
  // the stacks demand.
  void GetBorderSizes(MControl& owner, int& left, int& top, int& right, int& bottom, int& innerW, int& innerH);

  MLayoutVertical LeftStack{nullptr};
  MLayoutVertical RightStack{nullptr};
  MLayoutHorizontal TopStack{nullptr};
  MLayoutHorizontal BottomStack{nullptr};
  MControl* Corners[4] = {nullptr, nullptr, nullptr, nullptr};
};

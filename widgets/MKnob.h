#pragma once

#include "widgets/MControlValueVerticalDragging.h"

// A knob edited by vertical dragging: the style paints the knob square at the left, the label
// above the value's text beside it. A label in the normal font is shown bold.
class MKnob : public MControlValueVerticalDragging {
public:
  MKnob(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0);
  ~MKnob() override;

  // The control's definition, then "label" as the label's text.
  void LoadDefinition(MXmlItem& item) override;
  // The larger of the value's text and the label in each direction.
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  // The label in the upper half, the value's text in the lower half.
  void Paint(MDrawer& drawer) override;
  void GetHelpInfo(MXmlItem& item) override;
  MContent GetLabelContent() override;
  // Right of the knob square (as wide as the control is high) and inside the client area.
  bool IsTextArea(MVector2DT<int> const& position) override;

  void SetLabelContent(MContent const& label);

private:
  MContent Label;
};

// A knob painted as a rotator, in the large font.
class MRotator : public MKnob {
public:
  MRotator(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0);
};

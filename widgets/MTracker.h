#pragma once

#include <utility>
#include <vector>

#include "widgets/MControlValue.h"

// A slider over a value, or over an interval when it has a maximum value (the right button and Alt
// act on the top end). A press moves the value to the pointer and the drag follows it; Ctrl or the
// middle button drags vertically in fine steps, holding the pointer in place. The style gives the
// geometry: the pointer's ratio and the button area that shows the value's text.
class MTracker : public MControlValue {
public:
  MTracker(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0,
           MValue* maxValue = nullptr, char maxValueOwned = 0);

  // The value text's width and, with TextsToFit, the least width at which each of those texts
  // stands whole beside the pointer.
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;

  // Texts the value shows, each with the ratio it shows at, that the tracker makes room for beside
  // its pointer: an owner that knows a value's widest texts lists them here. The tracker's
  // horizontal layout ratio then follows that room.
  std::vector<std::pair<double, MString>> TextsToFit;
  // Whether the style may give the tracker a button area for its text.
  bool ShowsValueButton = true;
  bool FineDragging = false;
  bool DirectDragging = false;

private:
  bool InButtonArea(MVector2DT<int> const& position);
  double PointerRatio(int x);
  // 1 for the maximum value (Alt held, an interval), else 0.
  int Target(unsigned char buttons) const;
  void SaveRatio(int which);
  void StartFineDrag(MVector2DT<int> const& position);

  MVector2DT<int> DragPoint;
  double SavedRatio = 0;
  int SavedEnd = 0;
};

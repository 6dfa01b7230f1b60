#pragma once

#include "widgets/MControlValue.h"

class MRepeaterButton;

// A value with a short list of values, stepped by two small arrow buttons at its right edge, the
// Up and Down keys and the wheel.
class MSwitcher : public MControlValue {
public:
  MSwitcher(MControl* parent, MString const& id, MValue* value = nullptr, char valueOwned = 0, char buttons = 1);

  int DetectResizability() override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;

  void OnUpButtonClick(MOnNotifyParams& params);
  void OnDownButtonClick(MOnNotifyParams& params);

  MRepeaterButton* RightButton = nullptr;
  MRepeaterButton* LeftButton = nullptr;

private:
  // One coarse step of the smallest size; the change event only when the value moved.
  void Step(int direction);
};

#pragma once

#include "core/MEventBase.h"
#include "core/MLock.h"
#include "core/MRectT.h"

class MControl;

// Lets another thread invalidate a control. The owner writes Pending (control coordinates),
// usually uniting with what is there, while it holds Lock; the window manager's tick calls
// Process on the main thread, which hands the rectangle to the control's Invalidate. The
// invalidator joins the manager's list when it first gets a control and leaves it when destroyed;
// one made while no manager existed is marked registered but never joins. The control is
// borrowed and must outlive the invalidator, or be replaced with SetControl(nullptr).
class MControlInvalidator : public MEventTarget {
public:
  explicit MControlInvalidator(MControl* control = nullptr);
  ~MControlInvalidator() override;
  MControlInvalidator(MControlInvalidator const&) = delete;
  MControlInvalidator& operator=(MControlInvalidator const&) = delete;

  void SetControl(MControl* control);
  virtual void Process();

  // ---- data ----
  unsigned char Registered = 0;
  MControl* Control = nullptr;
  MRectT<int> Pending{0, 0, -1, -1};
  MLock Lock;
};

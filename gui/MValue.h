#pragma once

#include "core/MEventBase.h"

class MXmlItem;

// The value behind a value control, as the control core sees it: the registry makes values from
// XML ("value" elements with a "type") and hands them to their controls, which own them. The
// value model itself (texts, ratios, ranges, available values) lives with the widgets.
class MValue : public MEventTarget {
public:
  ~MValue() override = default;
  // Reads the value's own attributes of its element.
  virtual void LoadDefinition(MXmlItem&) {}
};

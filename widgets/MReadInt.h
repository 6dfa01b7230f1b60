#pragma once

#include "core/MLocale.h"
#include "io/MXmlItem.h"

// Reads an integer attribute in base 10 into `value`; false (value untouched) when it is absent.
inline bool MReadInt(MXmlItem& item, char const* name, int& value) {
  if (!item.HasAttribute(name)) return false;
  value = static_cast<int>(MLocale::StringToInteger(item.GetAttribute(), 10, nullptr));
  return true;
}

#pragma once

#include <cmath>
#include <limits>

#include "core/MLocale.h"
#include "core/MString.h"
#include "io/MXmlItem.h"

// How style definitions and style settings read their numbers: integers in base 10 and decimals
// through MLocale, a default when the attribute is absent.
namespace MStyleNumbers {

inline int ReadInteger(MXmlItem& item, MString const& name, int absent) {
  if (!item.HasAttribute(name)) return absent;
  return static_cast<int>(MLocale::StringToInteger(item.GetAttribute(), 10));
}
inline int ReadInteger(MXmlItem& item, char const* name, int absent) {
  return ReadInteger(item, MString(name), absent);
}

// A switch: any integer other than 0 reads as 1.
inline char ReadFlag(MXmlItem& item, char const* name, char absent) {
  return ReadInteger(item, name, absent) != 0 ? 1 : 0;
}

inline double ReadDecimal(MXmlItem& item, MString const& name, double absent) {
  if (!item.HasAttribute(name)) return absent;
  return MLocale::StringToFloat(item.GetAttribute());
}
inline double ReadDecimal(MXmlItem& item, char const* name, double absent) {
  return ReadDecimal(item, MString(name), absent);
}

// Truncated toward zero; sizes beyond int (from a hostile file) are held at its ends, NaN is 0.
inline int TruncateToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// "MainColor0" to "MainColor3".
inline MString MainColorKey(int index) { return MString::Printf("MainColor%d", index); }

}  // namespace MStyleNumbers

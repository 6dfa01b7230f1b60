/*
 * Turns attribute text into a declared length and later into pixels: ParseString fixes the kind,
 * the getters branch on it, and the drawer supplies scaling and metrics only when a size is asked
 * for.
 */
#include "richtext/MSTMLSize.h"

#include <algorithm>

#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "richtext/MSTMLItem.h"

void MSTMLSize::ParseString(MString const& text) {
  metric = 0;
  if (text.IsEmpty()) {
    kind = Absolute;
    value = 0;
    return;
  }
  unsigned short const first = text[0].code;
  if (first < '0' || first > '9') {
    kind = Metric;
    value = 0;
    metric = MStyleMetrics::ParseString(text);
    return;
  }
  value = MSTMLSaturate(MLocale::StringToInteger(text, 10));
  kind = text.Search(MChar('%'), 0) >= 0 ? Percent : Absolute;
}

int MSTMLSize::GetAbsoluteValue(MSTMLState& state, char vertical) const {
  if (kind == Metric) return state.drawer->GetMetrics(static_cast<MStyleMetrics::Enum>(metric));
  return vertical ? state.drawer->ConvertStandardY(value) : state.drawer->ConvertStandardX(value);
}

int MSTMLSize::Get(MSTMLState& state, int reference, char vertical) const {
  // Multiplied in 64 bits, since 50 percent of 2147483647 would overflow int before the division.
  if (kind == Percent) return MSTMLSaturate(static_cast<long long>(reference) * value / 100);
  return std::min(reference, GetAbsoluteValue(state, vertical));
}

int MSTMLSize::GetLimited(MSTMLState& state, int least, int reference, char vertical) const {
  if (kind == Percent) return std::max(least, MSTMLSaturate(static_cast<long long>(reference) * value / 100));
  // The lower bound wins: least 30, reference 20 and a fixed 50 give 30.
  return std::max(least, std::min(reference, GetAbsoluteValue(state, vertical)));
}

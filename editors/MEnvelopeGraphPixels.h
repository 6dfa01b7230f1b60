#pragma once
// Pixel conversions and point tests shared by the envelope graph's sources.

#include <algorithm>
#include <cmath>

#include "editors/MGraph.h"
#include "generators/MEnvelope.h"

namespace menvgraph {

// Pixel positions are limited before they become ints: a deep zoom or a far point must not
// overflow the conversion (the drawers clip what lies outside).
inline double Limit(double v) { return std::isnan(v) ? -1e8 : std::clamp(v, -1e8, 1e8); }
inline int Trunc(double v) { return static_cast<int>(Limit(v)); }
inline int Round(double v) { return static_cast<int>(MGraph::RoundHalfUp(Limit(v))); }

inline bool IsLocked(MEnvelopeItem const& p) { return (p.flags & MEnvelopeItem::Locked) != 0; }
inline bool IsFixed(MEnvelopeItem const& p) { return (p.flags & (MEnvelopeItem::FixedX | MEnvelopeItem::FixedY)) != 0; }
// A point the mouse may take: not fixed in both directions and not locked.
inline bool Movable(MEnvelopeItem const& p) {
  unsigned const both = MEnvelopeItem::FixedX | MEnvelopeItem::FixedY;
  return (p.flags & both) != both && !IsLocked(p);
}
// A point editing may delete: fixed in neither direction and not locked.
inline bool Deletable(MEnvelopeItem const& p) { return !IsFixed(p) && !IsLocked(p); }
// Types 5 "Smooth 1" and 6 "Smooth 2" have no curvature handle.
inline bool HasHandle(MEnvelopeItem const& p) {
  return p.Type != MEnvelopeItemType::Smooth1 && p.Type != MEnvelopeItemType::Smooth2;
}

}  // namespace menvgraph

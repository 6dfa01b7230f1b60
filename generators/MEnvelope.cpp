#include "generators/MEnvelope.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "generators/MEnvelopeComputer.h"
#include "presets/MXmlStore.h"

namespace {

// Stored numbers are untrusted: a NaN, and an infinity the field's range does not clamp, would
// reach the evaluators' integer conversions, so they load as the field's default.
void StoreEnvelopeReal(MXmlStore& store, char const* name, double& value, double defaultValue) {
  store.Store(MString(name), value, defaultValue);
  if (!store.saving && !std::isfinite(value)) value = defaultValue;
}

// A field with a range (curvatures -1 .. 1, smoothing widths 0 .. 1) loads clamped into it; a NaN,
// which no comparison clamps, loads as 0.
void StoreEnvelopeBounded(MXmlStore& store, char const* name, double& value, double min, double max) {
  store.Store(MString(name), value, 0.0, min, max);
  if (!store.saving && !std::isfinite(value)) value = 0.0;
}

// A decimal integer attribute that is written only when non-zero.
void StoreEnvelopeUnits(MXmlStore& store, char const* name, int& value) {
  MString const key(name);
  if (store.saving) {
    if (value != 0)
      store.item->SetAttribute(key, value);
    else
      store.item->DeleteAttribute(key);
  } else {
    value = store.item->HasAttribute(key) ? static_cast<int>(MLocale::StringToInteger(store.item->GetAttribute(), 10))
                                          : 0;
  }
}

// floor(v), plus 1 when the fraction is at least one half.
double RoundEnvelopeCount(double v) {
  double const f = std::floor(v);
  return v - f >= 0.5 ? f + 1.0 : f;
}

int EnvelopePercentOf(double v) { return static_cast<int>(RoundEnvelopeCount(v * 100.0)); }

}  // namespace

// ---- MEnvelopeItem ------------------------------------------------------------------------------

void MEnvelopeItem::Store(MXmlStore& store) {
  StoreEnvelopeReal(store, "x", x, 0.0);
  StoreEnvelopeReal(store, "y", y, 0.0);
  StoreEnvelopeBounded(store, "c", c, -1.0, 1.0);
  StoreEnvelopeBounded(store, "cx", cx, -1.0, 1.0);
  // Files written before "Type" existed had only a curvature, drawn as "Mode 3" when non-zero.
  MEnvelopeItemType::Enum const typeDefault =
      std::fabs(c) < 1e-20 ? MEnvelopeItemType::Mode2 : MEnvelopeItemType::Mode3;
  store.StoreEnumNoDefault<MEnvelopeItemType>(MString("Type"), Type, typeDefault);

  MString const flagsKey("Flags");
  if (store.saving) {
    store.item->SetAttribute(flagsKey, static_cast<int>(flags));
  } else if (store.item->HasAttribute(flagsKey)) {
    flags = static_cast<unsigned char>(MLocale::StringToInteger(store.item->GetAttribute(), 10));
  } else {
    // Older files knew only "fixed"; their points all had locked sides and proportional room.
    MString const fixedKey("fixed");
    long long const fixed =
        store.item->HasAttribute(fixedKey) ? MLocale::StringToInteger(store.item->GetAttribute(), 10) : 0;
    flags = static_cast<unsigned char>(fixed) | LockSides | Proportional;
  }

  store.StoreEnumNoDefault<MEnvelopeSmoothingType>(MString("SmoothingType"), SmoothingType,
                                                   MEnvelopeSmoothingType::Mode1);
  // Fractions of the room beside the point: a width past 1 would reach far beyond the neighbours.
  StoreEnvelopeBounded(store, "SmoothX1", SmoothX1, 0.0, 1.0);
  if (flags & LockSides)
    SmoothX2 = SmoothX1;
  else
    StoreEnvelopeBounded(store, "SmoothX2", SmoothX2, 0.0, 1.0);
}

MString MEnvelopeItem::GetCurvatureString() const {
  static char const* const kEnvelopeOne[] = {"1 stair", "1 pulse", "1 tooth", "1 triangle", "1 wave"};
  static char const* const kEnvelopeMany[] = {" stairs", " pulses", " teeth", " triangles", " waves"};
  switch (Type) {
    case MEnvelopeItemType::Mode1:
    case MEnvelopeItemType::Mode2:
    case MEnvelopeItemType::Mode3:
    case MEnvelopeItemType::Double1:
      return MString::Printf("%d%%", EnvelopePercentOf(c));
    case MEnvelopeItemType::Free1:
      return MString::Printf("%d%% x %d%%", EnvelopePercentOf(cx), EnvelopePercentOf(c));
    case MEnvelopeItemType::Stairs:
    case MEnvelopeItemType::Pulses:
    case MEnvelopeItemType::Saw:
    case MEnvelopeItemType::Triangles:
    case MEnvelopeItemType::Sines: {
      int const kind = Type - MEnvelopeItemType::Stairs;
      double const n = RoundEnvelopeCount(c * c * 64.0);
      if (n < 2) return MString(kEnvelopeOne[kind]);
      return MString::Printf("%d%s", static_cast<int>(n), kEnvelopeMany[kind]);
    }
    default:
      return MString();
  }
}

int MEnvelopeItem::Compare(MEnvelopeItem const& other) const {
  double const d = x - other.x;
  if (d < -1e-20) return -1;
  if (d > 1e-20) return 1;
  if ((flags & (FixedX | FixedY)) == (FixedX | FixedY)) return -1;
  if ((other.flags & (FixedX | FixedY)) == (FixedX | FixedY)) return 1;
  return 0;
}

// ---- MEnvelope ----------------------------------------------------------------------------------

void MEnvelope::Store(MXmlStore& store) {
  store.Store(MString("DrawingMode"), DrawingMode, 0);
  store.Store(MString("SnapToGridX"), SnapToGridX, 0);
  store.Store(MString("SnapToGridY"), SnapToGridY, 0);
  StoreEnvelopeUnits(store, "OverrideUnitsX", OverrideUnitsX);
  StoreEnvelopeUnits(store, "OverrideUnitsY", OverrideUnitsY);
  if (StoreRange) {
    StoreEnvelopeReal(store, "MinX", MinX, 0.0);
    StoreEnvelopeReal(store, "MinY", MinY, 0.0);
    StoreEnvelopeReal(store, "MaxX", MaxX, 1.0);
    StoreEnvelopeReal(store, "MaxY", MaxY, 1.0);
  }
  store.StoreList(points, MString("Point"), true);
  if (!store.saving) Repair();
}

void MEnvelope::AddEnvelopePoints(double const& yStart, double const& yEnd) {
  for (int i = 0; i < 2; ++i) {
    auto* point = new MEnvelopeItem();
    point->x = i == 0 ? MinX : MaxX;
    point->y = i == 0 ? yStart : yEnd;
    point->flags = MEnvelopeItem::FixedX | MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
    points.Add(point);
  }
}

void MEnvelope::Repair() {
  bool disorder = false;
  double previous = MinX;
  for (int i = 0; i < points.GetCount(); ++i) {
    MEnvelopeItem& p = *points[i];
    p.x = std::max(MinX, std::min(MaxX, p.x));
    p.y = std::max(MinY, std::min(MaxY, p.y));
    if (p.x < previous) disorder = true;
    previous = p.x;
  }
  // Spacing runs over the list as it is; the sort comes after. The points kept are packed to the
  // front in one pass (deleting each in place would make a long run of dropped points quadratic):
  // a point's predecessor is the last point kept, its successor the next one not yet examined.
  int const count = points.GetCount();
  MEnvelopeItem** slots = points.GetItems();
  int kept = 0;
  for (int j = 0; j < count; ++j) {
    MEnvelopeItem* p = slots[j];
    if (!(p->flags & (MEnvelopeItem::FixedX | MEnvelopeItem::Locked))) {
      bool drop = false;
      if (kept > 0 && slots[kept - 1]->x >= p->x) {
        p->x = slots[kept - 1]->x + 1e-10;
        drop = p->x > MaxX;
      }
      if (!drop && j + 1 < count && slots[j + 1]->x <= p->x) {
        p->x = slots[j + 1]->x - 1e-10;
        drop = p->x < MinX;
      }
      if (drop) {
        delete p;
        slots[j] = nullptr;
        continue;
      }
    }
    slots[j] = nullptr;
    slots[kept++] = p;
  }
  if (kept < count) points.DeleteAllFrom(kept, true);
  if (disorder) {
    // In order of x, points fixed in both x and y first among equal x, equal points keeping their
    // order: the order MEnvelopeItem::Compare gives, in n log n.
    constexpr unsigned char fixedBoth = MEnvelopeItem::FixedX | MEnvelopeItem::FixedY;
    auto const rank = [](MEnvelopeItem const* p) { return (p->flags & fixedBoth) == fixedBoth ? 0 : 1; };
    slots = points.GetItems();
    std::stable_sort(slots, slots + points.GetCount(), [&rank](MEnvelopeItem const* a, MEnvelopeItem const* b) {
      return a->x < b->x || (a->x == b->x && rank(a) < rank(b));
    });
  }
}

void MEnvelope::DeleteDuplicities() {
  for (int i = 1; i < points.GetCount();) {
    if (std::fabs(points[i - 1]->x - points[i]->x) < 1e-20 && std::fabs(points[i - 1]->y - points[i]->y) < 1e-20)
      points.Delete(i, false, true);
    else
      ++i;
  }
}

void MEnvelope::DeleteSelection() {
  unsigned char const mask = MEnvelopeItem::Selected | MEnvelopeItem::FixedX | MEnvelopeItem::FixedY;
  for (int i = points.GetCount() - 1; i >= 0; --i) {
    if ((points[i]->flags & mask) == MEnvelopeItem::Selected) points.Delete(i, false, true);
  }
}

double MEnvelope::Get(double x) const {
  MEnvelopeComputer computer(*this);
  return computer.Get(x);
}

void MEnvelope::GetSmoothWidthExtremes(int index, double& left, double& right) const {
  if (index < 0 || index >= points.GetCount()) MThrowIndexOutOfRange();
  double const x = points[index]->x;
  bool const hasPrevious = index > 0;
  bool const hasNext = index + 1 < points.GetCount();
  if (points[index]->flags & MEnvelopeItem::Proportional) {
    double h = 1.7e308;
    if (hasPrevious) h = std::min(h, x - (points[index - 1]->x + x) / 2);
    if (hasNext) h = std::min(h, (points[index + 1]->x + x) / 2 - x);
    left = x - h;
    right = x + h;
    return;
  }
  if (!hasPrevious && !hasNext) {
    // A lone point has no neighbour to measure from: no room.
    left = right = x;
    return;
  }
  if (hasPrevious) left = (points[index - 1]->x + x) / 2;
  if (hasNext) right = (points[index + 1]->x + x) / 2;
  if (!hasPrevious) left = x - (right - x);
  if (!hasNext) right = x + (x - left);
}

void MEnvelope::GetSmoothWidthPosition(int index, double& left, double& right) const {
  double roomLeft = 0, roomRight = 0;
  GetSmoothWidthExtremes(index, roomLeft, roomRight);
  MEnvelopeItem const& p = *points[index];
  double const w1 = p.SmoothX1;
  double const w2 = (p.flags & MEnvelopeItem::LockSides) ? p.SmoothX1 : p.SmoothX2;
  // Without room the ends stay exactly at the point, whatever the widths.
  left = roomLeft == p.x ? p.x : w1 * roomLeft + (1 - w1) * p.x;
  right = roomRight == p.x ? p.x : w2 * roomRight + (1 - w2) * p.x;
}

#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "generators/MEnvelope.h"

namespace envtest {

// One point of a test envelope; flags 0 unless given (no locked sides, no proportional room).
struct PointSpec {
  double x = 0;
  double y = 0;
  MEnvelopeItemType::Enum type = MEnvelopeItemType::Mode2;
  double c = 0;
  unsigned char flags = 0;
  double smoothX1 = 0;
  double smoothX2 = 0;
  double cx = 0;
  int smoothingType = 0;
};

// Appends the points as given: no repair, so a test controls exactly what the computer sees.
inline void AddPoints(MEnvelope& envelope, std::initializer_list<PointSpec> points) {
  for (PointSpec const& p : points) {
    auto* item = new MEnvelopeItem();
    item->x = p.x;
    item->y = p.y;
    item->Type = p.type;
    item->c = p.c;
    item->cx = p.cx;
    item->flags = p.flags;
    item->SmoothX1 = p.smoothX1;
    item->SmoothX2 = p.smoothX2;
    item->SmoothingType = static_cast<MEnvelopeSmoothingType::Enum>(p.smoothingType);
    envelope.points.Add(item);
  }
}

// Expects the same points, field by field (a stored envelope read back, a copy).
inline void ExpectSamePoints(MEnvelope const& a, MEnvelope const& b) {
  ASSERT_EQ(a.points.GetCount(), b.points.GetCount());
  for (int i = 0; i < a.points.GetCount(); ++i) {
    MEnvelopeItem const& p = *a.points[i];
    MEnvelopeItem const& q = *b.points[i];
    EXPECT_EQ(p.x, q.x) << i;
    EXPECT_EQ(p.y, q.y) << i;
    EXPECT_EQ(p.cx, q.cx) << i;
    EXPECT_EQ(p.c, q.c) << i;
    EXPECT_EQ(p.SmoothX1, q.SmoothX1) << i;
    EXPECT_EQ(p.SmoothX2, q.SmoothX2) << i;
    EXPECT_EQ(p.Type, q.Type) << i;
    EXPECT_EQ(p.SmoothingType, q.SmoothingType) << i;
    EXPECT_EQ(p.flags, q.flags) << i;
  }
}

}  // namespace envtest

#pragma once

#include "core/MEditorEnumerations.h"
#include "core/MList.h"
#include "core/MString.h"

class MXmlStore;

// One breakpoint of an envelope: its position, its value, the shape of the segment that starts at
// it and the smoothing of the corner at it.
struct MEnvelopeItem {
  // Point flags.
  enum : unsigned char {
    FixedX = 0x01,        // Repair never moves or deletes it; DeleteSelection keeps it
    FixedY = 0x02,        // the editor keeps its y; DeleteSelection keeps it
    LockSides = 0x04,     // one smoothing width for both sides (SmoothX1)
    Proportional = 0x08,  // the smoothing room is the same on both sides, set by the nearer neighbour
    Selected = 0x10,
    Locked = 0x40,        // Repair does not move it
  };

  double x = 0;
  double y = 0;
  unsigned char flags = LockSides | Proportional;
  double cx = 0;  // the control point's x of "Free 1", -1..1
  double c = 0;   // curvature, -1..1; its meaning depends on Type
  double SmoothX1 = 0;  // smoothing widths, fractions of the room on the left and the right side
  double SmoothX2 = 0;
  MEnvelopeItemType::Enum Type = MEnvelopeItemType::Mode2;
  MEnvelopeSmoothingType::Enum SmoothingType = MEnvelopeSmoothingType::Mode1;

  void Store(MXmlStore& store);
  // The curvature as the editor shows it: a percentage, or the count of stairs, pulses, ...
  MString GetCurvatureString() const;
  // -1, 0 or 1 by x; at equal x a point fixed in both directions goes first.
  int Compare(MEnvelopeItem const& other) const;
};

// An editable breakpoint curve: points in ascending x inside an x and y range. The owner
// serialises access; evaluators (MEnvelopeComputer) copy what they need and are rebuilt after a
// change.
class MEnvelope {
public:
  MEnvelope() = default;

  void Store(MXmlStore& store);
  // Appends (MinX, yStart) and (MaxX, yEnd) as fixed end points; neither sorts nor repairs.
  void AddEnvelopePoints(double const& yStart, double const& yEnd);
  // Clamps the points into the range, spaces equal or crossing x apart (deleting what no longer
  // fits) and sorts them.
  void Repair();
  void DeleteDuplicities();
  // Deletes the selected points that are neither fixed in x nor in y.
  void DeleteSelection();
  double Get(double x) const;
  // The x interval the smoothing of a point may use, and where its smoothing begins and ends.
  void GetSmoothWidthExtremes(int index, double& left, double& right) const;
  void GetSmoothWidthPosition(int index, double& left, double& right) const;

  MList<MEnvelopeItem, MItemType::OwnedPointer> points;
  double MinX = 0;
  double MaxX = 1;
  double MinY = 0;
  double MaxY = 1;
  char DrawingMode = 0;
  char SnapToGridX = 0;
  char SnapToGridY = 0;
  int OverrideUnitsX = 0;
  int OverrideUnitsY = 0;
  char StoreRange = 0;  // Store includes MinX, MinY, MaxX and MaxY
};

#pragma once

#include "core/MList.h"
#include "core/MLock.h"
#include "core/MOrientation.h"
#include "core/MRectT.h"
#include "richtext/MContent.h"

class MDrawer;

// Places the labels of a graph axis for a visible range and a drawing rectangle, leaving out the
// labels that would collide with their neighbours.
class MAxisRenderer {
public:
  // One placed label.
  struct Item {
    MContent Caption;
    double Position = 0;  // pixels along the axis
    double Value = 0;     // 0..1 over the whole range
    double Ratio = 0;     // the value mapped into the visible range
    int Size = 0;         // the caption's extent along the axis
    MRectT<int> Rect{0, 0, -1, -1};
  };
  struct Mark {
    double Position = 0;
    double Value = 0;
  };
  struct Result {
    MList<Item, MItemType::OwnedPointer> Items;
    MList<Mark, MItemType::Value> Marks;
    bool ShowMarks = false;
  };
  struct Params {
    int Gap = 0;  // minimal pixels between neighbouring labels
  };

  virtual ~MAxisRenderer() = default;
  // Fills result (emptied first) for the visible range from..to of the whole 0..1 range.
  virtual void Process(MDrawer& drawer, MRectT<int> const& rect, MOrientation::Enum orientation, Result& result,
                       Params& params, double const& from, double const& to) = 0;
};

// An axis renderer over a list of labels. Its lock guards the labels, so one thread may refill
// them while another paints.
class MAxisRendererList : public MAxisRenderer {
public:
  struct ListItem {
    ListItem(double value, MContent const& caption) : Caption(caption), Value(value) {}

    MContent Caption;
    double Position = 0;
    double Value = 0;
    double Ratio = 0;
    int Size = 0;
    MRectT<int> Rect{0, 0, -1, -1};
    MList<double, MItemType::Value> MinorMarks;  // values of tick marks between labels
  };

  void Process(MDrawer& drawer, MRectT<int> const& rect, MOrientation::Enum orientation, Result& result,
               Params& params, double const& from, double const& to) override;
  void Add(double value, MContent const& caption);
  void Clear();
  // Runs f(list) under the lock, for callers that read or fill minor marks.
  template <class F>
  void WithLabels(F const& f) {
    MLocker locker(Lock);
    f(Labels);
  }

  // Marks where labels had to be left out (or the labels' minor marks when none was).
  bool ShowMarks = false;

protected:
  MLock Lock;
  MList<ListItem, MItemType::OwnedPointer> Labels;
};

// Evenly stepped integer labels: minimum, minimum + step, ... up to maximum.
class MAxisRendererIntegers : public MAxisRendererList {
public:
  MAxisRendererIntegers(int minimum, int maximum, int step);
  // Replaces the labels. A step of 0 or less gives none; equal bounds give one label at 0.
  void Initialize(int minimum, int maximum, int step);
};

// As MAxisRendererIntegers, each caption followed by "%".
class MAxisRendererPercents : public MAxisRendererList {
public:
  MAxisRendererPercents(int minimum, int maximum, int step);
  void Initialize(int minimum, int maximum, int step);
};

/*
 * Fits the captions of an axis into a rectangle without crowding and computes where marks go. The
 * integer and percent lists fill themselves with labels whose values start at 0 and run up to 1;
 * Process maps these through the visible range to pixels, pins labels at the two ends and fits the
 * others between them. Labels must be in ascending order, since only the first and last are tried
 * as ends. Process holds the lock throughout because it keeps its working sizes and positions in
 * the labels themselves.
 */
#include "widgets/MAxisRenderer.h"

#include <cmath>
#include <limits>

#include "core/MLocale.h"
#include "draw/MDrawer.h"

namespace {

constexpr double Tolerance = 1e-20;
constexpr int Unbounded = std::numeric_limits<int>::max();

// Pixels truncated toward zero; a label far outside the rectangle stays far outside without
// overflowing an int.
int Truncate(double p) {
  // Only NaN differs from itself; converting it to int would be undefined.
  if (!(p == p)) return 0;
  if (p > 1e9) return 1000000000;
  if (p < -1e9) return -1000000000;
  return static_cast<int>(p);
}

// A value's share of the visible range: from 0.25 to 0.75, 0.5 stays 0.5 and 1 becomes 1.5, beyond
// the end. The caller rules out an empty range, which would divide by zero.
struct Mapping {
  bool mapped;
  double from;
  double to;
  double operator()(double v) const { return mapped ? (v - from) / (to - from) : v; }
};

MString NumberCaption(long long n, char const* suffix) {
  MString text = MLocale::IntegerToString(n, 10, 0, MChar(' '));
  return text << suffix;
}

// Fills the list with labels minimum, minimum + step, ... (values 0..1 over the range).
void FillSteps(MAxisRendererList& list, int minimum, int maximum, int step, char const* suffix) {
  list.Clear();
  if (step <= 0 || maximum < minimum) return;
  long long const span = static_cast<long long>(maximum) - minimum;
  // The sum is a long long, so it can pass the largest int and end the loop. A step may miss the
  // maximum: 0 to 10 by 4 gives 0, 0.4 and 0.8, so no label is pinned at the upper end.
  for (long long d = 0; minimum + d <= maximum; d += step) {
    double const value = span == 0 ? 0.0 : static_cast<double>(d) / static_cast<double>(span);
    list.Add(value, MContent(NumberCaption(minimum + d, suffix), MContent::SingleLine));
  }
}

}  // namespace

void MAxisRendererList::Add(double value, MContent const& caption) {
  MLocker locker(Lock);
  Labels.Add(new ListItem(value, caption));
}

void MAxisRendererList::Clear() {
  MLocker locker(Lock);
  Labels.Clear(false, true);
}

void MAxisRendererList::Process(MDrawer& drawer, MRectT<int> const& rect, MOrientation::Enum orientation,
                                Result& result, Params& params, double const& from, double const& to) {
  MLocker locker(Lock);
  // Emptied before the early returns, so that they leave nothing from an earlier call.
  result.Items.Clear(false, true);
  result.Marks.Clear(false, true);
  result.ShowMarks = ShowMarks;
  int const count = Labels.GetCount();
  if (count == 0) return;
  bool const unmapped = std::fabs(from) <= Tolerance && std::fabs(to - 1) <= Tolerance;
  // An empty visible range has no place for anything.
  if (!unmapped && !(to - from != 0)) return;
  Mapping const r{!unmapped, from, to};
  bool const horizontal = orientation == MOrientation::Horizontal;
  double const start = horizontal ? rect.left : 0;
  double const end = horizontal ? rect.right : rect.bottom - rect.top;
  auto at = [&](double value) { return start + (end - start) * r(value); };

  for (int i = 0; i < count; ++i) {
    ListItem& label = *Labels[i];
    MVector2DT<int> const size = label.Caption.GetSize(drawer);
    label.Size = horizontal ? size.x : size.y;
    label.Ratio = r(label.Value);
    label.Position = at(label.Value);
  }

  int const gap = params.Gap;
  MList<ListItem, MItemType::BorrowedPointer> accepted;  // collected from the top down
  MList<double, MItemType::Value> rejected;
  // Along the axis only; the other extent comes with the result.
  auto place = [](ListItem& label, int low, int high) { label.Rect = MRectT<int>(low, 0, high, 0); };

  int upper = Unbounded;
  int last = count - 1;
  ListItem& top = *Labels[last];
  if (std::fabs(top.Value - 1) <= Tolerance) {
    int const x = Truncate(top.Position);
    place(top, x - top.Size + 1, x);
    accepted.Add(&top);
    // Size 20 at x 100 covers 81 to 100; with gap 5 the next label may end at 75, which leaves 76
    // to 80 free.
    upper = x - top.Size - gap;
    --last;
  }
  int lower = std::numeric_limits<int>::min();
  int first = 0;
  ListItem& bottom = *Labels[0];
  // A lone label at 0 is centred like an inner one.
  bool const startPinned = count >= 2 && std::fabs(bottom.Value) <= Tolerance;
  if (startPinned) {
    int const x = Truncate(bottom.Position);
    place(bottom, x, x + bottom.Size - 1);
    lower = x + bottom.Size + gap;
    first = 1;
  }
  // Each label placed lowers the limit for those below it, so of two that collide the higher one
  // stays.
  for (int i = last; i >= first; --i) {
    ListItem& label = *Labels[i];
    int const left = Truncate(label.Position) - label.Size / 2;
    int const right = left + label.Size - 1;
    if (left >= lower && right <= upper) {
      place(label, left, right);
      accepted.Add(&label);
      upper = left - gap - 1;
    } else if (ShowMarks && (unmapped || (label.Ratio >= 0 && label.Ratio < 1))) {
      rejected.Add(label.Value);
    }
  }
  if (startPinned) accepted.Add(&bottom);
  accepted.Reverse();

  for (int i = 0; i < accepted.GetCount(); ++i) {
    ListItem const& label = *accepted[i];
    auto* item = new Item{label.Caption, label.Position, label.Value, label.Ratio, label.Size, label.Rect};
    if (horizontal) {
      item->Rect.top = rect.top;
      item->Rect.bottom = rect.bottom;
    } else {
      // The axis grows upwards from the rectangle's bottom.
      int const low = label.Rect.left;
      int const high = label.Rect.right;
      item->Position = rect.bottom - label.Position;
      // The ends swap with the flip: 40 to 49 above a bottom of 110 becomes 61 to 70.
      item->Rect = MRectT<int>(rect.left, rect.bottom - high, rect.right, rect.bottom - low);
    }
    result.Items.Add(item);
  }

  if (!ShowMarks) return;
  auto mark = [&](double value) {
    double const p = at(value);
    result.Marks.Add(Mark{horizontal ? p : rect.bottom - p, value});
  };
  // Minor marks show only when no label was rejected for a mark. The rejected values were
  // collected from the top down, hence the backward loop.
  if (rejected.GetCount() > 0) {
    for (int i = rejected.GetCount() - 1; i >= 0; --i) mark(rejected[i]);
  } else {
    for (int i = 0; i < accepted.GetCount(); ++i) {
      MList<double, MItemType::Value> const& minor = accepted[i]->MinorMarks;
      for (int j = 0; j < minor.GetCount(); ++j) mark(minor[j]);
    }
  }
}

MAxisRendererIntegers::MAxisRendererIntegers(int minimum, int maximum, int step) {
  Initialize(minimum, maximum, step);
}

void MAxisRendererIntegers::Initialize(int minimum, int maximum, int step) {
  FillSteps(*this, minimum, maximum, step, "");
}

MAxisRendererPercents::MAxisRendererPercents(int minimum, int maximum, int step) {
  Initialize(minimum, maximum, step);
}

void MAxisRendererPercents::Initialize(int minimum, int maximum, int step) {
  FillSteps(*this, minimum, maximum, step, "%");
}

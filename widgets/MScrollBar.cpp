/*
 * Keeps a page of PageSize units, starting at Pos, inside the inclusive range Minimum to Maximum,
 * and turns mouse, wheel and key input into new positions. Input ends in SetPosition, which
 * clamps, repaints and notifies. The effective style is offered mouse events and cursor requests
 * first; the default handling relies on LocatorStart and LocatorEnd, so CalculateLocatorPosition
 * must run before it.
 */
#include "widgets/MScrollBar.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

using E = MSystemEventParams;

// Key codes of the keys a bar answers.
enum : int { KeyHome = 1, KeyEnd = 4, KeyPageUp = 11, KeyPageDown = 12 };

// Floor, plus 1 when the fraction is at least one half.
int RoundHalfUp(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

MScrollBar::MScrollBar(MControl* parent, MString const& id, MOrientation::Enum orientation, int minimum, int maximum,
                       int position, int pageSize, int step)
    : MControl(parent, id), PageSize(pageSize), Minimum(minimum), Maximum(maximum), Step(step) {
  Flags.TabStop = false;
  Flags.HoverRepaint = true;
  Flags.UseParentHelp = true;
  LayoutPlacement = 0;
  SetOrientation(orientation);
  // Comes last because it clamps against the range and page size set above; no change event fires
  // during construction.
  SetPosition(position, 0);
}

MScrollBar::~MScrollBar() = default;

void MScrollBar::SetOrientation(MOrientation::Enum orientation) {
  MTreeLock lock(*this, 1);
  // Any value other than Horizontal is stored as Vertical, so later tests need only compare with
  // Horizontal.
  Orientation = orientation == MOrientation::Horizontal ? MOrientation::Horizontal : MOrientation::Vertical;
  if (Orientation == MOrientation::Horizontal) {
    ControlType = MControlType::HScrollBar;
    LayoutRatio = MVector2DT<int>(100, 0);
  } else {
    ControlType = MControlType::VScrollBar;
    LayoutRatio = MVector2DT<int>(0, 100);
  }
  SetupSizes();
}

// Clamps so that the last unit of the page does not pass Maximum: with range 0 to 99 and page 10,
// a request for 95 would end at 104 and becomes 90. A request that clamps to the present position
// neither repaints nor notifies. The change handler is called with the writer lock still held.
void MScrollBar::SetPosition(int position, char notify) {
  MTreeLock lock(*this, 1);
  int p = position;
  if (p < Minimum)
    p = Minimum;
  else if (p + PageSize - 1 > Maximum)
    p = Maximum - PageSize + 1;
  if (p == Pos) return;
  Pos = p;
  Invalidate();
  if (notify) ExecuteOnChange();
}

void MScrollBar::SetAll(int minimum, int maximum, int position, int pageSize, char notify) {
  MTreeLock lock(*this, 1);
  Minimum = minimum;
  Maximum = maximum;
  // The page cannot exceed the number of units, and the position is limited with the reduced page.
  // For range 0 to 9, page 20 becomes 10 and the position can only be 0; the bar is then disabled,
  // since there is nowhere to scroll. Unlike SetPosition, this notifies even when nothing changed.
  PageSize = std::max(0, std::min(pageSize, maximum - minimum + 1));
  Pos = std::max(minimum, std::min(position, maximum - PageSize + 1));
  SetEnabled(maximum >= minimum + PageSize ? 1 : 0);
  Invalidate();
  if (notify) ExecuteOnChange();
}

void MScrollBar::SetFullSize(char notify) {
  MTreeLock lock(*this, 1);
  SetAll(0, 100, 0, 100, notify);
  // Must follow SetAll: 0 to 100 holds 101 units, one more than the page of 100, so SetAll has
  // just enabled the bar.
  SetEnabled(0);
}

void MScrollBar::ScrollUp(char notify) { SetPosition(Pos - Step, notify); }
void MScrollBar::ScrollDown(char notify) { SetPosition(Pos + Step, notify); }
void MScrollBar::PageUp(char notify) { SetPosition(Pos - PageSize, notify); }
void MScrollBar::PageDown(char notify) { SetPosition(Pos + PageSize, notify); }
void MScrollBar::ScrollHome(char notify) { SetPosition(Minimum, notify); }
// Relies on the clamp in SetPosition to stop at the last full page: 90 for range 0 to 99 and page
// 10.
void MScrollBar::ScrollEnd(char notify) { SetPosition(Maximum, notify); }

int MScrollBar::Length() const {
  MVector2DT<int> const size = GetSizeInUse();
  return Orientation == MOrientation::Horizontal ? size.x : size.y;
}

int MScrollBar::Along(MVector2DT<int> const& point) const {
  return Orientation == MOrientation::Horizontal ? point.x : point.y;
}

// Maps the page onto the track between the arrows. With range 0 to 99, page 10, position 45,
// length 120 and arrows of 10, the shares 0.45 and 0.55 of a 100-pixel track give 55 to 65. An
// empty range leaves the locator filling the track.
void MScrollBar::CalculateLocatorPosition(int arrowLength, int minimalLocatorLength) {
  double f = 0, e = 1;
  if (Maximum >= Minimum) {
    double const u = 1.0 / (static_cast<double>(Maximum) - Minimum + 1);
    f = std::clamp((static_cast<double>(Pos) - Minimum) * u, 0.0, 1.0);
    e = std::clamp((static_cast<double>(Pos) + PageSize - Minimum) * u, 0.0, 1.0);
  }
  double const l = Length() - 2 * arrowLength;
  e *= l;
  f *= l;
  double const m = minimalLocatorLength;
  // Both end pixels count, hence the + 1. A short locator grows equally on both sides: 45 to 55 is
  // 11 pixels, so a minimum of 15 adds 2 at each end and gives 43 to 57.
  if (m > e - f + 1) {
    double const g = (m - (e - f + 1)) / 2;
    f -= g;
    e += g;
    // A locator pushed past one end is shifted back whole, keeping its length. If the track is
    // shorter than the minimum, the start is finally held at 0.
    if (f < 0) {
      e -= f;
      f = 0;
    }
    if (e > l) {
      f -= e - l;
      e = l;
    }
    f = std::max(f, 0.0);
  }
  LocatorStart = arrowLength + RoundHalfUp(f);
  LocatorEnd = arrowLength + RoundHalfUp(e);
}

int MScrollBar::DefaultProcessScrollBarMouseEvent(int arrowLength, MSystemEventParams const& event) {
  int const length = Length();
  MVector2DT<int> const local(event.x - TotalPosition.x, event.y - TotalPosition.y);
  // Held within the bar, so a drag that leaves it still maps to the nearest end.
  int const d = std::clamp(Along(local), 0, std::max(length - 1, 0));
  // The arrow and track zones are skipped during a drag, so the pointer may cross them without
  // stepping or paging.
  if (!Dragging) {
    if (d < arrowLength) {
      SetPosition(Pos - Step, 1);
      return 1;
    }
    if (d > length - arrowLength) {
      SetPosition(Pos + Step, 1);
      return 1;
    }
    if (d < LocatorStart || d > LocatorEnd) {
      if (d < LocatorStart)
        PageUp(1);
      else
        PageDown(1);
      DragOffset = -1;
      return 1;
    }
  }
  if (event.type == E::LeftDown) {
    // Remembers where the locator was gripped, so that it does not jump to put its start under the
    // pointer.
    DragOffset = d - LocatorStart;
    Dragging = true;
  } else if (event.type == E::LeftUp) {
    DragOffset = -1;
    Dragging = false;
  } else if (event.type == E::MouseMove) {
    if (DragOffset >= 0) {
      int const track = length - 2 * arrowLength;
      // A bar no longer than its arrows has no track to map a drag onto.
      if (track <= 0) return 1;
      // Converts the locator's start in pixels back to units. With range 0 to 99, arrows of 10, a
      // 100-pixel track and a grip offset of 5, pointer 40 gives (40 - 10 - 5) * 100 / 100 = 25.
      // SetPosition clamps the overshoot at either end.
      double const p = Minimum + (static_cast<double>(d) - arrowLength - DragOffset) *
                                     (static_cast<double>(Maximum) - Minimum + 1) / track;
      SetPosition(static_cast<int>(p), 1);
    } else {
      DragOffset = -1;
      if (d < LocatorStart)
        PageUp(1);
      else
        PageDown(1);
    }
  }
  return 1;
}

// Expects a point already relative to the bar, unlike the mouse handler, which subtracts
// TotalPosition. During a drag the Move cursor stays wherever the pointer is. The cursor pointer
// may be null when only the number is wanted.
int MScrollBar::DefaultGetScrollBarCursor(int arrowLength, MVector2DT<int> const& point, MCursor** cursor) {
  int const c = Along(point);
  int const length = Length();
  int number = MStdCursor::Move;
  if (!Dragging) {
    if (c < arrowLength || c > length - arrowLength)
      number = MStdCursor::Link;
    else if (c < LocatorStart || c > LocatorEnd)
      number = MStdCursor::Arrow;
  }
  if (cursor) {
    MStyle* style = GetEffectiveStyle();
    *cursor = style ? style->GetCursor(static_cast<MStdCursor::Enum>(number), this, GetControlState()) : nullptr;
  }
  return number;
}

int MScrollBar::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  MTreeLock lock(*this, 0);
  if (MStyle* style = GetEffectiveStyle(); style && cursor) {
    *cursor = nullptr;
    style->GetScrollBarCursor(*this, position, cursor);
    if (*cursor) return MStdCursor::Arrow;
  }
  CalculateLocatorPosition(DefaultArrowLength, DefaultMinimalLocatorLength);
  return DefaultGetScrollBarCursor(DefaultArrowLength, position, nullptr);
}

int MScrollBar::Event(MSystemEventParams const& event) {
  bool const mouse = event.type == E::LeftDown || event.type == E::LeftUp ||
                     (event.type == E::MouseMove && (event.buttons & E::LeftButton));
  if (mouse) {
    // With a style present its answer is final; the default handling runs only without one.
    if (MStyle* style = GetEffectiveStyle()) return style->ProcessScrollBarMouseEvent(*this, event);
    CalculateLocatorPosition(DefaultArrowLength, DefaultMinimalLocatorLength);
    return DefaultProcessScrollBarMouseEvent(DefaultArrowLength, event);
  }
  if (event.type == E::Wheel) {
    MTreeLock lock(*this, 1);
    int const d = event.wheel;
    // Deltas from 120 up count in fractions of a notch, smaller ones as a whole notch: 30 moves
    // one Step, while 180 is 1.5 notches, so a Step of 3 gives 4.5 and moves 5. A positive delta
    // lowers a vertical position and raises a horizontal one.
    double const notches = std::abs(d) > 119 ? d / 120.0 : (d > 0) - (d < 0);
    int const v = RoundHalfUp(Step * notches);
    SetPosition(Orientation == MOrientation::Horizontal ? Pos + v : Pos - v, 1);
    return 1;
  }
  if (event.type == E::KeyDown || event.type == E::KeyUp) {
    // Key releases are reported as handled without scrolling, so neither half of the keystroke
    // reaches the base class.
    bool const down = event.type == E::KeyDown;
    switch (event.key) {
      case KeyHome:
        if (down) ScrollHome(1);
        return 1;
      case KeyEnd:
        if (down) ScrollEnd(1);
        return 1;
      case KeyPageUp:
        if (down) PageUp(1);
        return 1;
      case KeyPageDown:
        if (down) PageDown(1);
        return 1;
      case E::KeyCodeLeft:
      case E::KeyCodeDown:
        if (down) ScrollDown(1);
        return 1;
      case E::KeyCodeRight:
      case E::KeyCodeUp:
        if (down) ScrollUp(1);
        return 1;
      default:
        break;
    }
  }
  return MControl::Event(event);
}

void MScrollBar::PrepareGenerateDoc() {}

void MScrollBar::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  // The default makes a bar without the attribute vertical.
  int value = 1;
  MReadInt(item, "vertical", value);
  SetOrientation(value ? MOrientation::Vertical : MOrientation::Horizontal);
  MReadInt(item, "mmin", Minimum);
  MReadInt(item, "mmax", Maximum);
  MReadInt(item, "pagesize", PageSize);
  MReadInt(item, "increase", Step);
  MReadInt(item, "position", Pos);
}

// The names must match those LoadState reads; the position is "pos" here but "position" in a
// definition.
bool MScrollBar::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::SaveState(item);
  item.SetAttribute("mmin", Minimum);
  item.SetAttribute("mmax", Maximum);
  item.SetAttribute("pos", Pos);
  item.SetAttribute("pagesize", PageSize);
  return true;
}

void MScrollBar::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  // Starts from the present values, so missing attributes change nothing. Gathering them first
  // lets SetAll clamp page and position against the final range in one step, without a change
  // event.
  int minimum = Minimum, maximum = Maximum, position = Pos, page = PageSize;
  MReadInt(item, "mmin", minimum);
  MReadInt(item, "mmax", maximum);
  MReadInt(item, "pos", position);
  MReadInt(item, "pagesize", page);
  SetAll(minimum, maximum, position, page, 0);
}

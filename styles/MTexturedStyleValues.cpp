// MTexturedStyle: the controls that show a value on a scale (rotators and knobs, trackers and
// progress bars) and the scroll bars: their geometry, value-to-pixel mapping and painting.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MValue.h"
#include "richtext/MContent.h"
#include "richtext/MControlContent.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"
#include "widgets/MControlValue.h"
#include "widgets/MScrollBar.h"
#include "widgets/MTracker.h"

namespace {

MRectT<int> const NoRect(0, 0, -1, -1);

// Pixels between a parted text and the pointer it stands beside.
int const PartGap = 3;

// A value text measured for standing beside pointers: its width and, when it holds ", ", the
// widths of its part up to the last comma and of the part after it.
struct MeasuredText {
  int width = 0;
  int comma = -1;
  int headWidth = 0;
  int tailWidth = 0;
};

// `content` with the text's part from `start`, `count` characters long.
MContent TextPart(MContent const& content, int start, int count) {
  MContent part = content;
  part.Change().text = content.GetText().GetSubString(start, count);
  return part;
}

MContent Head(MContent const& content, int comma) { return TextPart(content, 0, comma + 1); }
MContent Tail(MContent const& content, int comma) {
  return TextPart(content, comma + 2, content.GetText().GetLength() - comma - 2);
}

MeasuredText MeasureText(MDrawer& drawer, MContent content) {
  MeasuredText measured;
  measured.width = content.GetSize(drawer).x;
  MString const text = content.GetText();
  int const comma = text.SearchFromEnd(',', text.GetLength());
  if (comma >= 0 && comma + 1 < text.GetLength() && text[comma + 1] == ' ') {
    measured.comma = comma;
    measured.headWidth = Head(content, comma).GetSize(drawer).x;
    measured.tailWidth = Tail(content, comma).GetSize(drawer).x;
  }
  return measured;
}

// Where a value text goes in `client` when pointers stand at `pointers` (their left and right
// edges): whole into `whole`, or parted at its comma into `head` and `tail`; `fits` says whether
// it stands whole and clear of every pointer.
struct TextPlace {
  MRectT<int> whole = NoRect;
  MRectT<int> head = NoRect;
  MRectT<int> tail = NoRect;
  bool fits = false;
};

// The whole client where the centred text meets no pointer; else the widest part the pointers
// leave free; else, for a text too wide for any free part, its part up to the comma left of the
// single pointer and the rest right of it (the knob of a mix then stands between the two names);
// else the widest free part, where the text is cut.
TextPlace PlaceText(MRectT<int> const& client, MeasuredText const& text,
                    std::vector<std::pair<int, int>> const& pointers) {
  TextPlace place;
  int const clientWidth = client.right - client.left + 1;
  int const left = (client.left + client.right + 1 - text.width) / 2;
  int const right = left + text.width - 1;
  bool meets = false;
  for (auto const& p : pointers) meets = meets || (p.first <= right && p.second >= left);
  if (!meets) {
    place.whole = client;
    place.fits = text.width <= clientWidth;
    return place;
  }
  // The free parts between the pointers, from the client's left to its right.
  std::vector<std::pair<int, int>> sorted = pointers;
  std::sort(sorted.begin(), sorted.end());
  int from = client.left;
  auto consider = [&](int to) {
    if (to - from > place.whole.right - place.whole.left)
      place.whole = MRectT<int>(from, client.top, to, client.bottom);
  };
  for (auto const& p : sorted) {
    consider(std::min(p.first - 1, client.right));
    from = std::max(from, p.second + 1);
  }
  consider(client.right);
  place.fits = !place.whole.IsEmpty() && place.whole.right - place.whole.left + 1 >= text.width;
  if (place.fits || text.comma < 0 || pointers.size() != 1) return place;
  int const headRight = pointers[0].first - 1 - PartGap;
  int const tailLeft = pointers[0].second + 1 + PartGap;
  if (headRight - text.headWidth + 1 >= client.left && tailLeft + text.tailWidth - 1 <= client.right) {
    place.head = MRectT<int>(headRight - text.headWidth + 1, client.top, headRight, client.bottom);
    place.tail = MRectT<int>(tailLeft, client.top, tailLeft + text.tailWidth - 1, client.bottom);
    place.whole = NoRect;
    place.fits = true;
  }
  return place;
}

// The left and right edges of a pointer centred on `x`.
std::pair<int, int> PointerEdges(int x, MVector2DT<int> pointerSize) {
  int const left = x - pointerSize.x / 2;
  return {left, left + pointerSize.x - 1};
}

// The control's own painting (its value text) where PlaceText puts it. A value's text is
// measured and its parts painted in the value's own letter case, as its Paint shows it.
void PaintTextBesidePointers(MDrawer& drawer, MControl& control, std::vector<std::pair<int, int>> const& pointers) {
  auto* content = dynamic_cast<MControlContent*>(&control);
  MRectT<int> const client = control.ClientRect;
  if (!content || pointers.empty() || client.IsEmpty()) {
    control.Paint(drawer);
    return;
  }
  TextPlace place;
  if (auto* value = dynamic_cast<MControlValue*>(&control)) {
    MTreeLock lock(control, 1);
    MControlValue::UpperCaseOff upperCaseOff(*value);
    MContent const shown = content->GetContent();
    MeasuredText const measured = MeasureText(drawer, shown);
    place = PlaceText(client, measured, pointers);
    if (!place.head.IsEmpty()) {
      Head(shown, measured.comma).Paint(drawer, place.head, drawer.GetControlState());
      Tail(shown, measured.comma).Paint(drawer, place.tail, drawer.GetControlState());
      return;
    }
  } else {
    MeasuredText measured;
    measured.width = content->GetContent().GetSize(drawer).x;
    place = PlaceText(client, measured, pointers);
  }
  if (place.whole.IsEmpty()) return;
  control.ClientRect = place.whole;
  control.Paint(drawer);
  control.ClientRect = client;
}

}  // namespace

// ---- rotators and knobs ----

MRectT<int> MTexturedStyle::RotatorDescriptor::GetClientRect(MTexturedStyle& style, MControl& control) {
  MVector2DT<int> const size = control.GetSizeInUse();
  int const side = style.ConvertStandardY(image.GetFrameSize().y);
  int const y0 = (size.y - side) / 2;
  int const left = enableValueButton ? side - 1 : 0;
  MVector2DT<int> const border = style.GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 0);
  int const bx = style.ConvertStandardX(border.x);
  int const by = style.ConvertStandardY(border.y);
  return MRectT<int>(left + bx, y0 + by, size.x - 1 - bx, y0 + side - 1 - by);
}

MVector2DT<int> MTexturedStyle::RotatorDescriptor::ClientAreaSizeToSize(MTexturedStyle& style, MControl& control,
                                                                        MVector2DT<int> size) {
  int const side = style.ConvertStandardY(image.GetFrameSize().y);
  MVector2DT<int> const border = style.GetBorderSize(static_cast<MControlType::Enum>(control.ControlType), 0);
  int const bx = style.ConvertStandardX(border.x);
  int const by = style.ConvertStandardY(border.y);
  int const width = enableValueButton ? side + 2 * bx + size.x : std::max(side, size.x + 2 * bx);
  return MVector2DT<int>(width, std::max(side, size.y + 2 * by));
}

void MTexturedStyle::RotatorDescriptor::Paint(MTexturedStyle& style, MDrawer& drawer, MControl& control, double ratio,
                                              MControlState::Set state) {
  MVector2DT<int> const size = control.GetSizeInUse();
  int const side = style.ConvertStandardY(image.GetFrameSize().y);
  int const y0 = (size.y - side) / 2;
  int const x0 = enableValueButton ? 0 : (size.x - side) / 2;
  int const x1 = x0 + side - 1;
  int const cx = (x0 + x1) / 2;
  int const cy = (2 * y0 + side - 1) / 2;
  double const angle = baseAngle - std::numbers::pi / 2 + (2 * std::numbers::pi - 2 * baseAngle) * ratio;
  double const c = std::cos(angle);
  double const s = std::sin(angle);

  if (enableValueButton) {
    int const h = style.ConvertStandardY(valueButton.GetFrameSize().y);
    int const top = cy - h / 2 + valueButtonOffsetY;
    valueButton.Paint(drawer, MRectT<int>(x1 + valueButtonOffsetX, top, size.x - 1, top + h - 1), state, 1);
  }

  MVector2DT<int> const knobSize = image.GetFrameSize().GetScaledToFitKeepingRatio(MVector2DT<int>(side, side));
  // A multi-image knob shows the frame for the value.
  frameValue = ratio;
  image.Paint(drawer, MRectT<int>(x0, cy - knobSize.y / 2, x1, cy - knobSize.y / 2 + knobSize.y - 1), state, 1);

  if (!enablePointer) return;
  MVector2DT<int> const pointer = selector.GetFrameSize();
  auto offset = [this](double along, int half) {
    return MStyleNumbers::TruncateToInt(MStyleNumbers::TruncateToInt(-(along * half)) * selectorRatio);
  };
  int const dx = offset(c, knobSize.x / 2);
  int const dy = offset(s, knobSize.y / 2);
  int const left = cx - pointer.x / 2 + dx;
  int const top = cy + dy - pointer.y / 2;
  selector.Paint(drawer, MRectT<int>(left, top, left + pointer.x - 1, top + pointer.y - 1), state, 1);
}

void MTexturedStyle::RotatorDescriptor::Paint(MTexturedStyle& style, MDrawer& drawer, MControlValue& control, char,
                                              MControlState::Set state) {
  Paint(style, drawer, static_cast<MControl&>(control), control.Value ? control.Value->GetRatio() : 0.0, state);
}

// ---- trackers and progress bars ----

void MTexturedStyle::TrackerDescriptor::GetValuePositionRange(MControl&, char withValueButton, MRectT<int>& rect,
                                                              MVector2DT<int>& pointerSize,
                                                              MRectT<int>& valueButtonRect, int& start, int& end) {
  valueButtonRect = NoRect;
  int const buttonWidth = valueButton.states[Normal].width;
  // The button only shows where the track keeps at least 0.3 of its width.
  if (enableValueButton && withValueButton && 10 * (rect.right - rect.left + 1) >= 13 * buttonWidth) {
    valueButtonRect = rect;
    valueButtonRect.left = rect.right - buttonWidth;
    rect.right = rect.right - buttonWidth - 1;
  }
  rect.left += borderSize;
  rect.right -= borderSize;
  start = rect.left;
  end = rect.right;
  pointerSize = MVector2DT<int>(0, 0);
  if (enablePointer) {
    pointerSize = pointer.GetSize();
    int const height = rect.bottom - rect.top + 1;
    // A pointer of no height has no proportions to keep.
    if (resizePointerY && pointerSize.y > 0 && pointerSize.y < height) {
      if (resizePointerX) pointerSize.x = (pointerSize.x * height + height - 1) / pointerSize.y;
      pointerSize.y = height;
    }
    start += pointerSize.x / 2;
    end -= pointerSize.x / 2;
  }
  start += valueBorderSize;
  end -= valueBorderSize;
}

MRectT<int> MTexturedStyle::TrackerDescriptor::SpanOf(MControl& control, char withValueButton, int& start, int& end) {
  MVector2DT<int> const size = control.GetSizeInUse();
  MRectT<int> rect(0, 0, size.x - 1, size.y - 1);
  MVector2DT<int> pointerSize;
  MRectT<int> buttonRect;
  GetValuePositionRange(control, withValueButton, rect, pointerSize, buttonRect, start, end);
  return buttonRect;
}

double MTexturedStyle::TrackerDescriptor::GetRatio(MControl& control, char withValueButton, int position) {
  int start = 0;
  int end = 0;
  SpanOf(control, withValueButton, start, end);
  if (end <= start) return 0;  // too narrow for its borders and pointer
  return double(position - start) / double(end - start);
}

bool MTexturedStyle::TrackerDescriptor::Paint(MDrawer& drawer, MControl& control, double first, double second,
                                              MRectT<int> rect, MControlState::Set state, char withValueButton,
                                              char pointers) {
  MRectT<int> const reference = drawer.GetClipRect();
  MVector2DT<int> pointerSize;
  MRectT<int> buttonRect;
  int start = 0;
  int end = 0;
  GetValuePositionRange(control, withValueButton, rect, pointerSize, buttonRect, start, end);
  if (!buttonRect.IsEmpty()) valueButton.Paint(drawer, buttonRect, state, 1);

  int x1 = rect.left;
  int x2 = rect.right;
  int const span = end - start - 1;
  if (first != NoPosition) x1 = start + MStyleNumbers::TruncateToInt(span * first);
  if (second != NoPosition) x2 = start + MStyleNumbers::TruncateToInt(span * second);

  if (enablePointer && resizePointerY == 0) {
    int const h = image.GetSize().y;
    rect.top = (rect.top + rect.bottom + 1 - h) / 2;
    rect.bottom = rect.top + h - 1;
  }

  if (selectorOverlay != 0) {
    image.Paint(drawer, rect, state, 1);
  } else {
    if (x1 > reference.left) {
      MClipRect clip(drawer);
      clip.Set(MRectT<int>(rect.left, rect.top, x1 - 1, rect.bottom), 1);
      if (!clip.Empty) image.Paint(drawer, rect, state, 1);
    }
    if (x2 < reference.right) {
      MClipRect clip(drawer);
      clip.Set(MRectT<int>(x2 + 1, rect.top, rect.right, rect.bottom), 1);
      if (!clip.Empty) image.Paint(drawer, rect, state, 1);
    }
  }
  {
    MClipRect clip(drawer);
    clip.Set(MRectT<int>(x1, rect.top, x2, rect.bottom), 1);
    if (!clip.Empty) selector.Paint(drawer, rect, state, 1);
  }

  if (!enablePointer) return true;
  // The control's text goes under the pointers, beside them where they would cover it.
  std::vector<std::pair<int, int>> covered;
  if (pointers) {
    for (auto const& [at, x] : {std::pair(first, x1), std::pair(second, x2)}) {
      if (at == NoPosition) continue;
      covered.push_back(PointerEdges(x, pointerSize));
    }
  }
  PaintTextBesidePointers(drawer, control, covered);
  if (pointers) {
    int const top = (rect.top + rect.bottom + 1 - pointerSize.y) / 2;
    auto paintAt = [&](int x) {
      int const left = x - pointerSize.x / 2;
      pointer.Paint(drawer, MRectT<int>(left, top, left + pointerSize.x - 1, top + pointerSize.y - 1), state, 1);
    };
    if (second != NoPosition) paintAt(x2);
    if (first != NoPosition) paintAt(x1);
  }
  return false;
}

int MTexturedStyle::TrackerDescriptor::ClientWidthForText(MTexturedStyle& style, MControl& control, MDrawer& drawer,
                                                          MContent const& text, double ratio) {
  MeasuredText const measured = MeasureText(drawer, text);
  // Without a pointer nothing covers the text; a value button holds the text apart from it.
  if (!enablePointer || (enableValueButton && ValueButtonShown(control)) || measured.width <= 0) return measured.width;
  int const border = style.GetSizeFromClientSize(control, 0, 0) / 2;
  int const offset = style.controlTypes[MControlType::Tracker].contentOffsetX;
  int const height = std::max(1, control.GetSizeInUse().y);
  // The room beside the pointer grows with the width, so the search ends well within twice the
  // text and the pointer.
  int width = measured.width;
  for (int const last =
           2 * measured.width + 4 * (pointer.GetSize().x + 2 * border + borderSize + valueBorderSize) + height;
       width < last; ++width) {
    MRectT<int> rect(0, 0, width + 2 * border - 1, height - 1);
    MVector2DT<int> pointerSize;
    MRectT<int> buttonRect;
    int start = 0;
    int end = 0;
    GetValuePositionRange(control, 0, rect, pointerSize, buttonRect, start, end);
    int const x = start + MStyleNumbers::TruncateToInt((end - start - 1) * ratio);
    MRectT<int> const client(border + offset, 0, border + offset + width - 1, height - 1);
    if (PlaceText(client, measured, {PointerEdges(x, pointerSize)}).fits) break;
  }
  return width;
}

MRectT<int> MTexturedStyle::TrackerDescriptor::ButtonArea(MControl& control) {
  int start = 0;
  int end = 0;
  return SpanOf(control, ValueButtonShown(control), start, end);
}

double MTexturedStyle::GetTrackerRatio(MTracker& control, int position) {
  return tracker.GetRatio(control, control.ShowsValueButton ? 1 : 0, position);
}

MRectT<int> MTexturedStyle::GetTrackerButtonArea(MTracker& control) { return tracker.ButtonArea(control); }

int MTexturedStyle::GetTrackerClientWidthForText(MTracker& control, MDrawer& drawer, MContent const& text,
                                                 double ratio) {
  return tracker.ClientWidthForText(*this, control, drawer, text, ratio);
}

char MTexturedStyle::ValueButtonShown(MControl& control) {
  auto* slider = dynamic_cast<MTracker*>(&control);
  return slider && slider->ShowsValueButton ? 1 : 0;
}

// ---- scroll bars ----

MTexturedStyle::ScrollBarDescriptor& MTexturedStyle::ScrollBarOf(MControl const& bar) {
  return bar.ControlType == MControlType::HScrollBar ? hScrollBar : vScrollBar;
}

void MTexturedStyle::PaintScrollBar(MScrollBar& bar, MDrawer& drawer, MControlState::Set state) {
  ScrollBarDescriptor& descriptor = ScrollBarOf(bar);
  bool dark = false;
  if (bar.Parent) {
    MColor const shape = bar.Parent->GetColor(MStdColor::Shape);
    dark = shape.red < 128 && shape.green < 128 && shape.blue < 128;
  }
  MVector2DT<int> const size = bar.GetSizeInUse();
  (dark ? descriptor.imageDark : descriptor.image).Paint(drawer, MRectT<int>(0, 0, size.x - 1, size.y - 1), state, 1);
  bar.CalculateLocatorPosition(descriptor.arrowSize, descriptor.locatorSize);
  MRectT<int> const locator = bar.ControlType == MControlType::HScrollBar
                                  ? MRectT<int>(bar.LocatorStart, 0, bar.LocatorEnd, size.y - 1)
                                  : MRectT<int>(0, bar.LocatorStart, size.x - 1, bar.LocatorEnd);
  (dark ? descriptor.locatorDark : descriptor.locator).Paint(drawer, locator, state, 1);
}

int MTexturedStyle::ProcessScrollBarMouseEvent(MScrollBar& bar, MSystemEventParams const& params) {
  return bar.DefaultProcessScrollBarMouseEvent(ScrollBarOf(bar).arrowSize, params);
}

void MTexturedStyle::GetScrollBarCursor(MScrollBar& bar, MVector2DT<int> const& point, MCursor** cursor) {
  bar.DefaultGetScrollBarCursor(ScrollBarOf(bar).arrowSize, point, cursor);
}

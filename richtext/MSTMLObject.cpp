// Rich-text objects: images, rules, rectangles and gauges, sized and placed in their boxes.
#include "richtext/MSTMLObject.h"

#include <algorithm>
#include <cmath>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "richtext/MSTML.h"

// Sizes, places and draws boxes such as images, rules, rectangles and gauges. The measuring
// methods all rest on GetObjectSize, which each kind of object answers for itself. Paint starts
// from the same size, applies the declared width and height, places the box in the rectangle and
// passes it to PaintObject, the step that draws. The base object is one pixel in size and draws
// nothing.
MVector2DT<int> MSTMLObject::GetObjectSize(MSTMLState&) { return {1, 1}; }
void MSTMLObject::PaintObject(MSTMLState&, MRectT<int>, char) {}

// The offered space is ignored: the height is the object's own, raised to a declared fixed height
// if that is larger.
int MSTMLObject::Prepare(MSTMLState& state, MVector2DT<int>) {
  height = GetObjectSize(state).y;
  // A percent height has no reference here.
  if (declaredHeight.IsFixed()) height = std::max(height, declaredHeight.GetAbsoluteValue(state, 1));
  return height;
}

// An object cannot reflow, so the offered width is ignored and usedWidth may come out larger than
// it.
int MSTMLObject::ComputeMinimalHeight(MSTMLState& state, int, int& usedWidth) {
  MVector2DT<int> const size = GetObjectSize(state);
  usedWidth = size.x;
  return size.y;
}

int MSTMLObject::ComputeTotallyMinimalWidth(MSTMLState& state) { return GetObjectSize(state).x; }
int MSTMLObject::ComputeTotallyMinimalHeight(MSTMLState& state) { return GetObjectSize(state).y; }

namespace {

// The start of a length placed in [low, high] (inclusive) by a placement 0 start, 1 centre, 2 end.
int Place(int low, int high, int length, int placement) {
  // Both ends are inclusive, hence the + 1. In 10 to 109, a length of 40 starts at 70 when placed
  // at the end and at 40 when centred.
  if (placement == 2) return MSTMLSaturate(static_cast<long long>(high) - length + 1);
  if (placement == 1) return MSTMLSaturate((static_cast<long long>(low) + high - length + 1) / 2);
  return low;
}

}  // namespace

void MSTMLObject::Paint(MSTMLState& state, MRectT<int> rect, char inverted) {
  MVector2DT<int> size = GetObjectSize(state);
  int const rw = MSTMLRectWidth(rect), rh = MSTMLRectHeight(rect);
  if (declaredWidth.IsSet()) size.x = declaredWidth.GetLimited(state, size.x, rw, 0);
  if (declaredHeight.IsSet()) size.y = declaredHeight.GetLimited(state, size.y, rh, 1);
  MRectT<int> box = rect;
  // A size that reaches or exceeds the space keeps the edges of rect, so an oversized object is
  // fitted to the rectangle on that axis.
  if (size.x < rw) {
    box.left = Place(rect.left, rect.right, size.x, horizontalPlacement);
    box.right = MSTMLSaturate(static_cast<long long>(box.left) + size.x - 1);
  }
  if (size.y < rh) {
    box.top = Place(rect.top, rect.bottom, size.y, verticalPlacement);
    box.bottom = MSTMLSaturate(static_cast<long long>(box.top) + size.y - 1);
  }
  box = box.Intersection(rect);
  PaintObject(state, box, inverted);
}

// ---- Images ----

MSTMLItem* MSTMLImage::Duplicate() const { return new MSTMLImage(*this); }

MVector2DT<int> MSTMLImage::GetObjectSize(MSTMLState& state) {
  MBaseBitmap* picture = nullptr;
  switch (sourceKind) {
    case DocumentImage:
      picture = state.document ? state.document->GetImage(sourceNumber, *state.drawer) : nullptr;
      break;
    case Icon:
      picture = state.drawer->GetIcon(static_cast<MStdIcon::Enum>(sourceNumber));
      break;
    case MessageBitmap:
      picture = state.drawer->GetBitmap(static_cast<MStdBitmap::Enum>(sourceNumber));
      break;
    default:
      break;
  }
  // A missing picture or an unknown source kind takes no room, so the text around it closes up.
  if (!picture) return {0, 0};
  return {picture->GetWidth(), picture->GetHeight()};
}

void MSTMLImage::PaintObject(MSTMLState& state, MRectT<int> box, char inverted) {
  MDrawer& drawer = *state.drawer;
  // An icon is a mask painted in the Shape colour, so it follows the inverted state. Bitmaps bring
  // their own colours and ignore it.
  if (sourceKind == Icon) {
    MAlphaMask* icon = drawer.GetIcon(static_cast<MStdIcon::Enum>(sourceNumber));
    if (!icon) return;
    MColor shape = drawer.GetColor(MStdColor::Shape);
    if (inverted) shape.SetMostDifferentBrightness();
    drawer.AlignedBlt<MAlphaMask, MColor>(box, *icon, MRectT<int>(0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1),
                                          0, shape, 1);
    return;
  }
  MBitmap* bitmap = nullptr;
  if (sourceKind == DocumentImage)
    bitmap = state.document ? state.document->GetImage(sourceNumber, drawer) : nullptr;
  else if (sourceKind == MessageBitmap)
    bitmap = drawer.GetBitmap(static_cast<MStdBitmap::Enum>(sourceNumber));
  if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return;
  if (box.IsEmpty()) return;
  // Source edges are inclusive, hence the - 1. Of the Shape colour only the alpha is used, so the
  // picture fades with it but is not tinted.
  drawer.StretchBlt(box, *bitmap, MRectT<int>(0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1),
                    drawer.GetColor(MStdColor::Shape).alpha, 1);
}

// ---- Rules ----

MSTMLItem* MSTMLLine::Duplicate() const { return new MSTMLLine(*this); }

MVector2DT<int> MSTMLLine::GetObjectSize(MSTMLState&) {
  // The spaces count on both sides: with the defaults, 6 around a thickness of 1, the rule
  // measures 13 by 13. The width is only a minimum, as the default declared width is 100 percent.
  return {MSTMLSaturate(2LL * horizontalSpace + 1), MSTMLSaturate(2LL * verticalSpace + thickness)};
}

void MSTMLLine::PaintObject(MSTMLState& state, MRectT<int> box, char inverted) {
  MColor c = color == -1 ? state.color : state.drawer->GetColor(static_cast<MStdColor::Enum>(color));
  // Scales the colour's own alpha by the rule's: 255 with a rule alpha of 200 gives 200.
  c.alpha = static_cast<unsigned char>(((c.alpha + 1) * alpha) >> 8);
  if (c.alpha == 0) return;
  if (inverted) c = InvertedRGB(c);
  // Centres the rule even in a box taller than it asked for. For a box from 0 to 12 and a
  // thickness of 1, y0 is 6.
  long long const y0 = (static_cast<long long>(box.top) + box.bottom - thickness + 1) / 2;
  state.drawer->FillRectangle(MSTMLRect(static_cast<long long>(box.left) + horizontalSpace, y0,
                                        static_cast<long long>(box.right) - horizontalSpace, y0 + thickness - 1),
                              c, 1);
}

// ---- Rectangles ----

MSTMLItem* MSTMLRectangle::Duplicate() const { return new MSTMLRectangle(*this); }

void MSTMLRectangle::PaintObject(MSTMLState& state, MRectT<int> box, char) {
  MDrawer& drawer = *state.drawer;
  if (borderColor.alpha != 0) {
    drawer.Rectangle(box, drawer.AdjustColor(borderColor), 1);
    // Shrinks the box by the outline's one pixel so that the fill does not paint over it.
    box = MSTMLRect(box.left + 1LL, box.top + 1LL, box.right - 1LL, box.bottom - 1LL);
  }
  if (color.alpha != 0) drawer.FillRectangle(box, color, 1);
}

// ---- Gauges ----

MSTMLItem* MSTMLIndicator::Duplicate() const { return new MSTMLIndicator(*this); }

namespace {

// L + trunc(offset), kept inside int: a far-off mark is drawn off the box, never overflows.
int Mark(long long left, double offset) {
  double const limit = 1073741824.0;
  if (std::isnan(offset)) offset = 0;  // an infinite span times an empty box
  // The clamp must come before the cast, because converting a double outside the range of long
  // long is undefined.
  return MSTMLSaturate(left + static_cast<long long>(std::clamp(offset, -limit, limit)));
}

}  // namespace

void MSTMLIndicator::PaintObject(MSTMLState& state, MRectT<int> box, char) {
  // Equal ends would divide by zero and a value that is not finite has no position: no bar and
  // no mark then.
  bool const measurable = max != min && std::isfinite(value) && std::isfinite(min) && std::isfinite(max) &&
                          std::isfinite(middle) && std::isfinite(max - min);
  MDrawer& drawer = *state.drawer;
  long long const l = box.left, t = box.top, r = box.right, b = box.bottom;
  // The distance between the edge pixels, not the width, so that max lands exactly on box.right.
  // In a box from 0 to 100 with min 0, max 1 and middle 0.5, xm is 50, and a value of 0.75 puts xv
  // at 75.
  double const span = static_cast<double>(r) - l;
  // Unlike the value, middle is not clamped to min and max, so its mark can lie outside the box.
  // The 0 is a filler: both uses of xm check measurable first.
  int const xm = measurable ? Mark(l, (middle - min) * span / (max - min)) : 0;
  if (measurable && color.alpha != 0) {
    // A max below min is a reversed gauge: the value is clamped between the two either way.
    double const v = std::clamp(value, std::min(min, max), std::max(min, max));
    int const xv = Mark(l, span * (v - min) / (max - min));
    // The bar can run to either side of the middle mark, so the ends are sorted into left and
    // right.
    FillShaded(drawer, MSTMLRect(std::min(xm, xv), std::min(t + 1, b - 1), std::max(xm, xv), std::max(t + 1, b - 1)),
               drawer.AdjustColor(color));
  }
  if (borderColor.alpha != 0) {
    MColor const border = drawer.AdjustColor(borderColor);
    // Drawn after the bar so that the outline and the three-pixel middle mark stay visible on top
    // of it. A transparent borderColor drops both.
    drawer.Rectangle(MSTMLRect(l + 1, t + 1, r - 1, b - 1), border, 1);
    if (measurable) drawer.FillRectangle(MSTMLRect(xm - 1LL, t + 2, xm + 1LL, b - 2), border, 1);
  }
}

/*
 * Frames a rectangle with four side stacks and up to four corner controls, and hands back the
 * interior. LoadControlDefinition sorts the controls: corner ones are registered with this layout,
 * side ones are added to a stack. The stacks have no owner, so they run only when this layout
 * calls them. Placing and sizing both start from GetBorderSizes and so agree on the thickness of
 * the frame.
 */
#include "gui/MLayoutCorner.h"

#include <algorithm>

#include "core/MControlEnumerations.h"
#include "gui/MControl.h"
#include "io/MXmlItem.h"

MLayoutCorner::MLayoutCorner(MControl* owner) : MLayout(owner) {}

// The stacks go first (bottom, top, right, left, as members), then the base unregisters the
// corner controls.
MLayoutCorner::~MLayoutCorner() = default;

// Deliberately empty: without a target there is no cell to put the control in.
void MLayoutCorner::Add(MControl*) {}

void MLayoutCorner::LoadControlDefinition(MControl& control, MXmlItem& item) {
  MCornerLayoutTarget::Enum const target = MCornerLayoutTarget::ParseString(item.GetExistingAttribute("target"));
  MLayout* stack = nullptr;
  switch (target) {
    case MCornerLayoutTarget::Left:
      stack = &LeftStack;
      break;
    case MCornerLayoutTarget::Top:
      stack = &TopStack;
      break;
    case MCornerLayoutTarget::Right:
      stack = &RightStack;
      break;
    case MCornerLayoutTarget::Bottom:
      stack = &BottomStack;
      break;
    default: {
      // The target value itself is the index, so the corner targets must keep the values and order
      // of the Corner enumeration.
      MControl*& corner = Corners[target];
      // The old occupant leaves first; its departure also empties this slot, which `corner` refers
      // to.
      if (corner) UnregisterControl(*corner);
      RegisterControl(control);
      control.LayoutPlacement = 0;
      corner = &control;
      return;
    }
  }
  // Adding comes before reading the definition because MLayout::Add resets LayoutParameter.
  stack->Add(&control);
  stack->LoadControlDefinition(control, item);
}

void MLayoutCorner::UnregisterControl(MControl& control) {
  MLayout::UnregisterControl(control);
  for (MControl*& corner : Corners) {
    if (corner == &control) corner = nullptr;
  }
}

// The side stacks give the frame's thickness by their used size and the interior's demand by their
// inner size. A corner control then widens both borders it touches: a left column of 50 and a top
// row of 15 with a 60 by 20 top-left control become 60 and 20.
void MLayoutCorner::GetBorderSizes(MControl& owner, int& left, int& top, int& right, int& bottom, int& innerW,
                                   int& innerH) {
  MVector2DT<int> inner;
  left = LeftStack.GetTotalMinSize(owner, inner).x;
  innerH = inner.y;
  right = RightStack.GetTotalMinSize(owner, inner).x;
  innerH = std::max(innerH, inner.y);
  top = TopStack.GetTotalMinSize(owner, inner).y;
  innerW = inner.x;
  bottom = BottomStack.GetTotalMinSize(owner, inner).y;
  innerW = std::max(innerW, inner.x);
  if (MControl* c = Corners[TopLeft]) {
    left = std::max(left, c->MinimalSize.x);
    top = std::max(top, c->MinimalSize.y);
  }
  if (MControl* c = Corners[TopRight]) {
    right = std::max(right, c->MinimalSize.x);
    top = std::max(top, c->MinimalSize.y);
  }
  if (MControl* c = Corners[BottomLeft]) {
    left = std::max(left, c->MinimalSize.x);
    bottom = std::max(bottom, c->MinimalSize.y);
  }
  if (MControl* c = Corners[BottomRight]) {
    right = std::max(right, c->MinimalSize.x);
    bottom = std::max(bottom, c->MinimalSize.y);
  }
}

// Rectangles include their last pixel, hence the ones added and subtracted: in 0 to 99 a left
// border of 20 covers 0 to 19, and a right border of 10 covers 90 to 99.
MRectT<int> MLayoutCorner::ExecuteLayout(MControl& owner, MRectT<int> rect) {
  int const sp = GetLayoutSpace(0);
  int l = 0, t = 0, r = 0, b = 0, iw = 0, ih = 0;
  GetBorderSizes(owner, l, t, r, b, iw, ih);
  int const x1 = rect.left, y1 = rect.top, x2 = rect.right, y2 = rect.bottom;
  if (Corners[TopLeft]) Corners[TopLeft]->LayoutItself(MRectT<int>(x1, y1, x1 + l - 1, y1 + t - 1));
  if (Corners[TopRight]) Corners[TopRight]->LayoutItself(MRectT<int>(x2 - r + 1, y1, x2, y1 + t - 1));
  if (Corners[BottomLeft]) Corners[BottomLeft]->LayoutItself(MRectT<int>(x1, y2 - b + 1, x1 + l - 1, y2));
  if (Corners[BottomRight]) Corners[BottomRight]->LayoutItself(MRectT<int>(x2 - r + 1, y2 - b + 1, x2, y2));
  // A stack keeps a space only from an occupied corner. With a top border of 20 and a space of 4,
  // the left column starts 24 below the top beside a corner control, otherwise 20. What the stacks
  // leave over is ignored.
  auto spaceAt = [&](Corner corner) { return Corners[corner] ? sp : 0; };
  LeftStack.ExecuteLayout(owner, MRectT<int>(x1, y1 + t + spaceAt(TopLeft), x1 + l - 1, y2 - b - spaceAt(BottomLeft)));
  TopStack.ExecuteLayout(owner, MRectT<int>(x1 + l + spaceAt(TopLeft), y1, x2 - r - spaceAt(TopRight), y1 + t - 1));
  RightStack.ExecuteLayout(owner,
                           MRectT<int>(x2 - r + 1, y1 + t + spaceAt(TopRight), x2, y2 - b - spaceAt(BottomRight)));
  BottomStack.ExecuteLayout(owner,
                            MRectT<int>(x1 + l + spaceAt(BottomLeft), y2 - b + 1, x2 - r - spaceAt(BottomRight), y2));
  // A border of size 0 costs no space either, so an empty side leaves the interior flush with the
  // rectangle.
  auto withSpace = [sp](int size) { return size > 0 ? size + sp : 0; };
  return MRectT<int>(x1 + withSpace(l), y1 + withSpace(t), x2 - withSpace(r), y2 - withSpace(b));
}

void MLayoutCorner::GetSizeOrMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1,
                                     int& slack2, int& slack3, int& slack4, SizeComputer&) {
  int l = 0, t = 0, r = 0, b = 0, iw = 0, ih = 0;
  GetBorderSizes(owner, l, t, r, b, iw, ih);
  int const s = GetLayoutSpace(1);
  auto has = [&](Corner corner) { return Corners[corner] ? 1 : 0; };
  int const extraW = l + r + s * std::max(has(TopLeft) + has(BottomLeft), has(TopRight) + has(BottomRight));
  int const extraH = t + b + s * std::max(has(TopLeft) + has(TopRight), has(BottomLeft) + has(BottomRight));
  usedW += extraW;
  usedH += extraH;
  // The frame's share is taken off the inner width demanded so far, and the stacks' own demand is
  // the floor. With 200 demanded, 50 for the frame and 120 for the stacks, 150 remains.
  innerW = std::max(std::max(0, innerW - extraW), iw);
  innerH = std::max(std::max(0, innerH - extraH), ih);
  slack1 = slack2 = slack3 = slack4 = 0;
}

// One stack that can grow is enough for its direction; the corner controls are not asked.
int MLayoutCorner::DetectResizability() {
  return LeftStack.DetectResizability() | RightStack.DetectResizability() | TopStack.DetectResizability() |
         BottomStack.DetectResizability();
}

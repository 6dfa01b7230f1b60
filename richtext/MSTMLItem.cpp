// Rich-text items: the base item with its highlight and fill, containers and table cells.
#include "richtext/MSTMLItem.h"

#include <algorithm>

#include "draw/MDrawer.h"

// Measures and paints items that stack into containers and table cells. The base item measures as
// zero and draws nothing; a container asks its children and combines their answers, and a cell
// does the same inside its inset. Prepare has to run before Paint, because painting places
// children by the heights that Prepare stored. Paint draws the background through InvertRect
// first, and the result tells the content whether to draw inverted.
int MSTMLItem::Prepare(MSTMLState&, MVector2DT<int>) { return 0; }
int MSTMLItem::ComputeMinimalHeight(MSTMLState&, int, int&) { return 0; }
int MSTMLItem::ComputeTotallyMinimalWidth(MSTMLState&) { return 0; }
int MSTMLItem::ComputeTotallyMinimalHeight(MSTMLState&) { return 0; }
void MSTMLItem::Paint(MSTMLState&, MRectT<int>, char) {}

// Scales the three channels by l / m, so their proportions stay while the brightest one moves by
// 16. For 200, 100, 50, m is 200 and l is 184, which gives 184, 92, 46. Alpha comes along with the
// copy.
void MSTMLItem::FillShaded(MDrawer& drawer, MRectT<int> rect, MColor color) {
  MColor shifted = color;
  int const m = std::max({color.red, color.green, color.blue});
  int const l = m >= 128 ? std::max(m - 16, 0) : std::min(m + 16, 255);
  // Black has no proportions to keep and would divide by zero, so it shifts to a grey of 16.
  if (m == 0) {
    shifted.red = shifted.green = shifted.blue = static_cast<unsigned char>(l);
  } else {
    shifted.red = static_cast<unsigned char>(color.red * l / m);
    shifted.green = static_cast<unsigned char>(color.green * l / m);
    shifted.blue = static_cast<unsigned char>(color.blue * l / m);
  }
  drawer.FillRectangleGradientDouble(rect, color, shifted, MOrientation::Vertical, 1);
}

// One background wins: invert comes first and skips the frames, then fillAlpha, then fillColor.
// The returned state must be handed to the content, or it would not match what was painted under
// it.
char MSTMLItem::InvertRect(MSTMLState& state, MRectT<int> rect, char inverted, int frames, unsigned char frameAlpha) {
  MDrawer& drawer = *state.drawer;
  MColor text = drawer.GetColor(MStdColor::Text);
  if (inverted) text = InvertedRGB(text);
  if (invert) {
    MColor f = text;
    f.alpha = static_cast<unsigned char>((text.alpha * 255 + 255) >> 8);
    FillShaded(drawer, rect, f);
    return inverted ? 0 : 1;
  }
  if (frames > 0) {
    MColor frame = text;
    // The + 1 lets a text alpha of 255 pass frameAlpha through unchanged, since (256 * frameAlpha)
    // >> 8 is frameAlpha.
    frame.alpha = static_cast<unsigned char>(((text.alpha + 1) * frameAlpha) >> 8);
    // Frames past the middle of the rectangle would draw nothing.
    for (int i = 0; i < frames && rect.left <= rect.right && rect.top <= rect.bottom; ++i) {
      drawer.Rectangle(rect, frame, 1);
      // The rectangle shrinks with each frame, so a fill further down covers only the area inside
      // the frames.
      ++rect.left;
      ++rect.top;
      --rect.right;
      --rect.bottom;
    }
  }
  if (fillAlpha != 0) {
    MColor f = text;
    f.alpha = static_cast<unsigned char>(((text.alpha + 1) * fillAlpha) >> 8);
    FillShaded(drawer, rect, f);
    return inverted;
  }
  if (fillColor.alpha != 0) {
    MColor f = fillColor;
    if (inverted) f.SetMostDifferentBrightness();
    FillShaded(drawer, rect, f);
    return 0;  // content on a solid fill is drawn normally
  }
  return inverted;
}

// ---- Containers ----

void MSTMLContainer::DuplicateChildrenInto(MSTMLContainer& copy) const {
  copy.CopyItemFields(*this);
  for (int i = 0; i < children.GetCount(); ++i) {
    // A child whose class has no Duplicate of its own returns null and is left out of the copy.
    MSTMLItem* child = children[i]->Duplicate();
    if (child) copy.children.Add(child);
  }
}

MSTMLItem* MSTMLContainer::Duplicate() const {
  auto* copy = new MSTMLContainer;
  DuplicateChildrenInto(*copy);
  return copy;
}

// Each child is offered the height its predecessors left, and the container's own height is capped
// at size.y. With size.y 100 and children returning 60 and 70, the second is offered 40 and height
// becomes 100, while the children keep 60 and 70.
int MSTMLContainer::Prepare(MSTMLState& state, MVector2DT<int> size) {
  long long sum = 0;
  for (int i = 0; i < children.GetCount(); ++i)
    sum += children[i]->Prepare(state, MVector2DT<int>(size.x, MSTMLSaturate(size.y - sum)));
  height = static_cast<int>(std::min<long long>(sum, size.y));
  return height;
}

int MSTMLContainer::ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) {
  long long sum = 0;
  usedWidth = 0;
  for (int i = 0; i < children.GetCount(); ++i) {
    // The base item returns without writing usedWidth, so this has to start at 0 for each child.
    int used = 0;
    sum += children[i]->ComputeMinimalHeight(state, width, used);
    usedWidth = std::max(usedWidth, used);
  }
  return MSTMLSaturate(sum);
}

int MSTMLContainer::ComputeTotallyMinimalWidth(MSTMLState& state) {
  int widest = 0;
  for (int i = 0; i < children.GetCount(); ++i) widest = std::max(widest, children[i]->ComputeTotallyMinimalWidth(state));
  return widest;
}

int MSTMLContainer::ComputeTotallyMinimalHeight(MSTMLState& state) {
  long long sum = 0;
  for (int i = 0; i < children.GetCount(); ++i) sum += children[i]->ComputeTotallyMinimalHeight(state);
  return MSTMLSaturate(sum);
}

void MSTMLContainer::Paint(MSTMLState& state, MRectT<int> rect, char inverted) {
  // InvertRect runs while the arguments are evaluated, so the background is painted before the
  // children.
  PaintSubItems(state, rect, InvertRect(state, rect, inverted, 0, 255));
}

void MSTMLContainer::PaintSubItems(MSTMLState& state, MRectT<int> rect, char inverted) {
  long long y = rect.top;
  // Children below the clip would draw nothing; stopping there also keeps coordinates in range.
  int const clipBottom = state.drawer->GetClipRect().bottom;
  for (int i = 0; i < children.GetCount() && y <= clipBottom; ++i) {
    MSTMLItem& child = *children[i];
    // Bottom edges are inclusive: a child of height 5 at y 10 covers 10 to 14, and the next starts
    // at 15.
    child.Paint(state, MSTMLRect(rect.left, y, rect.right, y + child.height - 1), inverted);
    y += child.height;
  }
}

bool MSTMLContainer::IsPlastic() const {
  for (int i = 0; i < children.GetCount(); ++i)
    if (children[i]->IsPlastic()) return true;
  return false;
}

// ---- Table cells ----

MSTMLItem* MSTMLTableCell::Duplicate() const {
  auto* copy = new MSTMLTableCell;
  DuplicateChildrenInto(*copy);
  // DuplicateChildrenInto covers only the base fields and the children, so a new cell field must
  // be added here. The remembered measurements are not copied; the copy measures afresh.
  copy->cellWidth = cellWidth;
  copy->width = width;
  copy->padding = padding;
  copy->borderAlpha = borderAlpha;
  copy->border = border;
  copy->verticalPlacement = verticalPlacement;
  copy->autosize = autosize;
  return copy;
}

int MSTMLTableCell::Prepare(MSTMLState& state, MVector2DT<int> size) {
  long long const g = GetInset();
  int const content = MSTMLContainer::Prepare(state, MVector2DT<int>(MSTMLSaturate(size.x - 2 * g),
                                                                     MSTMLSaturate(size.y - 2 * g)));
  // Replaces the content height that the container's Prepare stored. Paint relies on the inset
  // being included and subtracts it again.
  height = MSTMLSaturate(static_cast<long long>(content) + 2 * g);
  return height;
}

int MSTMLTableCell::ComputeMinimalHeight(MSTMLState& state, int width_, int& usedWidth) {
  if (state.pass != 0) {
    for (Measured const& m : measured_) {
      if (m.pass == state.pass && m.width == width_) {
        usedWidth = m.usedWidth;
        return m.height;
      }
    }
  }
  int const height_ = MeasureMinimalHeight(state, width_, usedWidth);
  if (state.pass != 0) {
    measured_[nextMeasured_] = Measured{state.pass, width_, height_, usedWidth};
    // Alternates between slots 0 and 1, so a new result replaces the older of the two.
    nextMeasured_ ^= 1;
  }
  return height_;
}

int MSTMLTableCell::MeasureMinimalHeight(MSTMLState& state, int width_, int& usedWidth) {
  int const g = GetInset();
  // A cell narrower than its insets passes a negative width down; paragraphs raise it to 0.
  int const h = MSTMLContainer::ComputeMinimalHeight(state, MSTMLSaturate(static_cast<long long>(width_) - 2 * g), usedWidth);
  usedWidth = MSTMLSaturate(static_cast<long long>(usedWidth) + 2 * g);
  return MSTMLSaturate(static_cast<long long>(h) + 2 * g);
}

int MSTMLTableCell::ComputeTotallyMinimalWidth(MSTMLState& state) {
  int w = MSTMLContainer::ComputeTotallyMinimalWidth(state);
  // A fixed width is a minimum for the content, with the inset added afterwards. Content of 30, a
  // fixed width of 50, padding 2 and border 1 give 56.
  if (width.IsFixed()) w = std::max(w, width.GetAbsoluteValue(state, 0));
  return MSTMLSaturate(static_cast<long long>(w) + 2 * border + 2 * padding);
}

int MSTMLTableCell::ComputeTotallyMinimalHeight(MSTMLState& state) {
  return MSTMLSaturate(static_cast<long long>(MSTMLContainer::ComputeTotallyMinimalHeight(state)) + 2 * border +
                       2 * padding);
}

void MSTMLTableCell::Paint(MSTMLState& state, MRectT<int> rect, char inverted) {
  char const inner = InvertRect(state, rect, inverted, border, borderAlpha);
  long long const g = GetInset();
  long long top = rect.top + g, bottom = rect.bottom - g;
  long long const ch = height - 2 * g;
  if (verticalPlacement == MVerticalObjectLayout::Bottom) {
    // Content taller than the cell stays at the top inset instead of starting above it.
    top = std::max(top, bottom - ch + 1);
  } else if (verticalPlacement == MVerticalObjectLayout::Center) {
    // With top 3, bottom 96 and ch 20 this gives 40, so the content covers 40 to 59 with 37 free
    // on both sides. An odd spare pixel goes above.
    long long const m = (top + bottom - ch + 2) / 2;
    if (m > top) {
      top = m;
      bottom = m + ch - 1;
    }
  }
  PaintSubItems(state, MSTMLRect(rect.left + g, top, rect.right - g, bottom), inner);
}

// The painting helpers every drawer inherits, built on its virtual operations only.
#include <algorithm>

#include "core/MError.h"
#include "core/MGuard.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"

// Turns compound painting jobs (tiled and nine-patch bitmaps, gradients, bordered rectangles,
// shadowed text, fitted images) into sequences of simple fills, blits and clip changes. Larger
// helpers call smaller ones: a nine-patch goes through the mode-driven fill, and a styled
// rectangle paints its interior first and then its border strips. Rectangles include their right
// and bottom edges, which explains the many + 1 and - 1 terms that keep neighbouring pieces from
// overlapping. Coordinates pass on unchanged except in the text helper, which adds the drawer's
// origin itself. The clip narrows gradient loops and is replaced temporarily while rounded outer
// corners are painted.
void MDrawer::FillBlt(MRectT<int> const& dest, MBitmap& bitmap, MRectT<int> const& sourceRect, MSet<char> fillMode,
                      unsigned char opacity, int op) {
  if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
  // Tested before the switch because combinations such as 5 (4 with 1) would otherwise reach the
  // default case and throw instead of drawing nothing.
  if (fillMode.GetValue() & 4) return;  // disabled
  switch (fillMode.GetValue()) {
    case 0:
      StretchBlt(dest, bitmap, sourceRect, opacity, op);
      break;
    case 1:
      StretchBltV(dest, bitmap, sourceRect, opacity, op);
      break;
    case 2:
      StretchBltH(dest, bitmap, sourceRect, opacity, op);
      break;
    case 3:
      PatBltFromRect(dest, bitmap, sourceRect, opacity, op);
      break;
    default:
      MThrow(0, "Invalid bitmap layout flags specified for processing.");
  }
}

// Cuts source and destination at the same corner distances, so only the strips between corners
// change size. With cornerSize.x 8 and a destination from 0 to 99, the columns split into 0..7,
// 8..91 and 92..99. The corner size must fit twice into both rectangles; otherwise the middle
// strips get reversed edges and the corners overlap.
void MDrawer::StretchBltWithCorners(MRectT<int> const& dest, MBitmap& bitmap, MRectT<int> const& sourceRect,
                                    MVector2DT<int> const& cornerSize, MSet<char> centreMode, MSet<char> topBottomMode,
                                    MSet<char> leftRightMode, unsigned char opacity, int op) {
  if (bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return;
  int const l = dest.left, t = dest.top, r = dest.right, b = dest.bottom;
  int const sl = sourceRect.left, st = sourceRect.top, sr = sourceRect.right, sb = sourceRect.bottom;
  int const cx = cornerSize.x, cy = cornerSize.y;
  // With equal extents the pieces would line up one to one, so a single copy replaces them. The
  // three fill modes are not consulted on this path.
  if (r - l == sr - sl && b - t == sb - st) {
    BitBlt(dest, bitmap, MVector2DT<int>(sl, st), opacity, op);
    return;
  }
  // Top and bottom strips. With cx 0 they span the whole width, which is why they depend on cy
  // alone while the corners need both sizes.
  if (cy > 0) {
    FillBlt({l + cx, t, r - cx, t + cy - 1}, bitmap, {sl + cx, st, sr - cx, st + cy - 1}, topBottomMode, opacity, op);
    FillBlt({l + cx, b - cy + 1, r - cx, b}, bitmap, {sl + cx, sb - cy + 1, sr - cx, sb}, topBottomMode, opacity, op);
  }
  if (cx > 0 && cy > 0) {
    BitBlt({l, t, l + cx - 1, t + cy - 1}, bitmap, {sl, st}, opacity, op);
    BitBlt({l, b - cy + 1, l + cx - 1, b}, bitmap, {sl, sb - cy + 1}, opacity, op);
    BitBlt({r - cx + 1, t, r, t + cy - 1}, bitmap, {sr - cx + 1, st}, opacity, op);
    BitBlt({r - cx + 1, b - cy + 1, r, b}, bitmap, {sr - cx + 1, sb - cy + 1}, opacity, op);
  }
  if (cx > 0) {
    FillBlt({l, t + cy, l + cx - 1, b - cy}, bitmap, {sl, st + cy, sl + cx - 1, sb - cy}, leftRightMode, opacity, op);
    FillBlt({r - cx + 1, t + cy, r, b - cy}, bitmap, {sr - cx + 1, st + cy, sr, sb - cy}, leftRightMode, opacity, op);
  }
  // The centre is what remains between the strips; with a zero corner size it is the whole
  // rectangle, drawn by centreMode alone.
  FillBlt({l + cx, t + cy, r - cx, b - cy}, bitmap, {sl + cx, st + cy, sr - cx, sb - cy}, centreMode, opacity, op);
}

namespace {

// Weights 0..255 over a shift of 8: an end channel of 255 comes out as 254.
MColor GradientColor(MColor from, MColor to, int t) {
  auto mix = [t](unsigned char a, unsigned char b) { return static_cast<unsigned char>((a * (255 - t) + b * t) >> 8); };
  return MColor(mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue), mix(from.alpha, to.alpha));
}

}  // namespace

// Position, not clip, decides the colour: t runs from 0 at the rectangle's first line to 255 at
// its last, so a partial repaint gives each line the same colour as a full one. For columns 0 to
// 100, column 50 gets 50 * 255 / 100 = 127.
void MDrawer::FillRectangleGradientDefault(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation,
                                           int op) {
  if (rect.IsEmpty()) return;
  MRectT<int> const clip = GetClipRect();
  if (orientation == MOrientation::Horizontal) {
    // At least 1, so that a one-pixel-wide rectangle does not divide by zero; its single column
    // gets t = 0, the from colour.
    long long const n = std::max(1, rect.right - rect.left);
    // Only columns inside both the rectangle and the clip are visited, which keeps a large
    // gradient cheap when little of it is visible. The product below is 64-bit because a wide
    // rectangle times 255 can exceed an int.
    for (int x = std::max(rect.left, clip.left), end = std::min(rect.right, clip.right); x <= end; ++x) {
      int const t = static_cast<int>((static_cast<long long>(x) - rect.left) * 255 / n);
      FillRectangle({x, rect.top, x, rect.bottom}, GradientColor(from, to, t), op);
    }
  } else {
    long long const n = std::max(1, rect.bottom - rect.top);
    for (int y = std::max(rect.top, clip.top), end = std::min(rect.bottom, clip.bottom); y <= end; ++y) {
      int const t = static_cast<int>((static_cast<long long>(y) - rect.top) * 255 / n);
      FillRectangle({rect.left, y, rect.right, y}, GradientColor(from, to, t), op);
    }
  }
}

// The inverted types reuse the same fills with a and b swapped. A type outside the eight cases
// paints nothing, so the area keeps its old content.
void MDrawer::FillRectangleGradientFull(MRectT<int> rect, MColor a, MColor b, MGradientType::Enum type, int op) {
  constexpr auto H = MOrientation::Horizontal;
  constexpr auto V = MOrientation::Vertical;
  switch (type) {
    case MGradientType::Vertical:
      FillRectangleGradient(rect, a, b, V, op);
      break;
    case MGradientType::VerticalInverted:
      FillRectangleGradient(rect, b, a, V, op);
      break;
    case MGradientType::VerticalDouble:
      FillRectangleGradientDouble(rect, a, b, V, op);
      break;
    case MGradientType::VerticalDoubleInverted:
      FillRectangleGradientDouble(rect, b, a, V, op);
      break;
    case MGradientType::Horizontal:
      FillRectangleGradient(rect, a, b, H, op);
      break;
    case MGradientType::HorizontalInverted:
      FillRectangleGradient(rect, b, a, H, op);
      break;
    case MGradientType::HorizontalDouble:
      FillRectangleGradientDouble(rect, a, b, H, op);
      break;
    case MGradientType::HorizontalDoubleInverted:
      FillRectangleGradientDouble(rect, b, a, H, op);
      break;
    default:
      break;
  }
}

// The second half runs with the colours reversed, so b meets b at the seam. Rows 0 to 9 give m = 4
// and the halves 0..4 and 5..9; starting at m + 1 keeps the seam row from being painted twice. A
// single row 5 leaves a second half of 6..5, which is empty.
void MDrawer::FillRectangleGradientDouble(MRectT<int> rect, MColor a, MColor b, MOrientation::Enum orientation,
                                          int op) {
  if (orientation == MOrientation::Vertical) {
    int const m = (rect.top + rect.bottom) / 2;  // toward zero
    FillRectangleGradient({rect.left, rect.top, rect.right, m}, a, b, MOrientation::Vertical, op);
    FillRectangleGradient({rect.left, m + 1, rect.right, rect.bottom}, b, a, MOrientation::Vertical, op);
  } else {
    int const m = (rect.left + rect.right) / 2;
    FillRectangleGradient({rect.left, rect.top, m, rect.bottom}, a, b, orientation, op);
    FillRectangleGradient({m + 1, rect.top, rect.right, rect.bottom}, b, a, orientation, op);
  }
}

// The inset shortens the bars at top and bottom, leaving room for corners or for the horizontal
// bars. Callers choose the insets of this pair so that the bars do not meet: where they did, a
// translucent colour or a combining operator would apply twice.
void MDrawer::PaintRectangleBordersLR(MRectangleDrawParams const& p, int inset) {
  MRectT<int> const& r = p.rect;
  int const w = p.borderWidth;
  FillRectangle({r.left, r.top + inset, r.left + w - 1, r.bottom - inset}, p.borderColor, p.borderOp);
  FillRectangle({r.right - w + 1, r.top + inset, r.right, r.bottom - inset}, p.borderColor, p.borderOp);
}

void MDrawer::PaintRectangleBordersUD(MRectangleDrawParams const& p, int inset) {
  MRectT<int> const& r = p.rect;
  int const w = p.borderWidth;
  FillRectangle({r.left + inset, r.top, r.right - inset, r.top + w - 1}, p.borderColor, p.borderOp);
  FillRectangle({r.left + inset, r.bottom - w + 1, r.right - inset, r.bottom}, p.borderColor, p.borderOp);
}

namespace {

// The fill stops where a visible border begins, so a translucent border blends with the background
// rather than with the fill. With a fully transparent border, borderWidth is ignored and the fill
// covers the whole rectangle. A fillColor of alpha 0 suppresses the gradient too, whatever its end
// colour.
void PaintPlainFill(MDrawer& d, MRectangleDrawParams const& p) {
  if (p.fillColor.alpha == 0) return;
  MRectT<int> inner = p.rect;
  if (p.borderColor.alpha != 0) {
    inner = MRectT<int>(inner.left + p.borderWidth, inner.top + p.borderWidth, inner.right - p.borderWidth,
                        inner.bottom - p.borderWidth);
  }
  if (p.fillColor == p.gradientEndColor) {
    d.FillRectangle(inner, p.fillColor, p.fillOp);
  } else {
    d.FillRectangleGradientFull(inner, p.fillColor, p.gradientEndColor, p.gradientType, p.fillOp);
  }
}

}  // namespace

// Picks one of four routes: square corners, round corners, cut corners deeper than the border, or
// corners shaped out of the border's own thickness. The order within each is fill first, then
// border.
void MDrawer::PaintRectangle(MRectangleDrawParams const& p) {
  bool const fill = p.fillColor.alpha != 0;
  bool const border = p.borderColor.alpha != 0;
  if (!fill && !border) return;
  int const l = p.rect.left, t = p.rect.top, r = p.rect.right, b = p.rect.bottom;
  int const w = p.borderWidth, c = p.cornerSize;
  bool const exterior = p.cornerType == MCornerType::RoundExterior || p.cornerType == MCornerType::TriangleExterior;
  // Exterior corners take their shape from the border width, not from cornerSize. A border of 1
  // gives 0 and therefore takes the square route below, as there is nothing to round or cut.
  int const corner = exterior ? w - 1 : c;

  if (corner <= 0) {
    PaintPlainFill(*this, p);
    if (border) {
      // A visible border of width 0 also lands here and still gets the one-pixel outline.
      if (w <= 1) {
        Rectangle(p.rect, p.borderColor, p.borderOp);
      } else {
        // The side bars take the full height and the horizontal bars start w pixels in, so each
        // corner block is painted once.
        PaintRectangleBordersLR(p, 0);
        PaintRectangleBordersUD(p, w);
      }
    }
    return;
  }

  switch (p.cornerType) {
    // Round corners use only the plain fillColor and a RoundRectangle outline; gradientEndColor
    // and borderWidth play no part here.
    case MCornerType::Round:
      if (fill) FillRoundRectangle(p.rect, c, p.fillColor, p.fillOp);
      if (border) RoundRectangle(p.rect, c, p.borderColor, p.borderOp);
      return;
    case MCornerType::Triangle:
      // The cut reaches past the border into the interior, so the fill itself must be an
      // eight-sided polygon. It takes fillColor alone, without the gradient.
      if (w < c) {
        MVector2DT<int> const origin(0, 0);
        MPolygonT<MVector2DT<int>> points;  // released by its destructor, also on an exception
        if (w <= 1) {
          for (MVector2DT<int> v : {MVector2DT<int>(l, t + c), MVector2DT<int>(l, b - c), MVector2DT<int>(l + c, b),
                                    MVector2DT<int>(r - c, b), MVector2DT<int>(r, b - c), MVector2DT<int>(r, t + c),
                                    MVector2DT<int>(r - c, t), MVector2DT<int>(l + c, t)})
            points.Add(v);
          if (fill) FillPolygon(points, p.fillColor, p.fillOp, origin);
          if (border) {
            // PolyLine gets an open list of points, so the first one is repeated to draw the
            // closing edge. The polygon was already filled without it.
            points.Add(points[0]);
            PolyLine(points, LineParams{p.borderColor, p.borderOp, 1}, origin);
          }
          return;
        }
        if (fill) {
          for (MVector2DT<int> v :
               {MVector2DT<int>(l + w, t + c), MVector2DT<int>(l + w, b - c), MVector2DT<int>(l + c, b - w),
                MVector2DT<int>(r - c, b - w), MVector2DT<int>(r - w, b - c), MVector2DT<int>(r - w, t + c),
                MVector2DT<int>(r - c, t + w), MVector2DT<int>(l + c, t + w)})
            points.Add(v);
          FillPolygon(points, p.fillColor, p.fillOp, origin);
        }
        if (border) {
          // One slanted piece per corner, joining the ends of the two straight bars: from the
          // outer edge at depth c to the inner edge at depth w.
          MVector2DT<int> const quads[4][4] = {
              {{l, t + c}, {l + w, t + c}, {l + c, t + w}, {l + c, t}},
              {{l, b - c}, {l + w, b - c}, {l + c, b - w}, {l + c, b}},
              {{r, b - c}, {r - w, b - c}, {r - c, b - w}, {r - c, b}},
              {{r, t + c}, {r - w, t + c}, {r - c, t + w}, {r - c, t}},
          };
          for (auto const& quad : quads) {
            points.Clear();
            for (MVector2DT<int> v : quad) points.Add(v);
            FillPolygon(points, p.borderColor, p.borderOp, origin);
          }
          // The inset is c + 1 because the corner pieces already have their ends at depth c.
          PaintRectangleBordersLR(p, c + 1);
          PaintRectangleBordersUD(p, c + 1);
        }
        return;
      }
      // Here the border is at least as thick as the cut, so the interior stays a plain rectangle
      // and the border rows below form the corners.
      break;
    case MCornerType::RoundExterior:
    case MCornerType::TriangleExterior:
      break;
    // An unlisted corner type with a positive size paints nothing; with size 0 it was already
    // drawn with square corners above.
    default:
      return;
  }

  // Exterior corners, and triangle corners at least as deep as the border: a plain fill inside,
  // the outer corners of the border rounded or cut.
  PaintPlainFill(*this, p);
  if (!border) return;
  if (p.cornerType == MCornerType::RoundExterior) {
    // Each corner is a full disc of radius w, clipped to the w by w square outside the interior so
    // that only a quarter remains. The centres are the corner pixels of the inner fill, for
    // example (l + w, t + w) at the top left.
    MClipRect clip(*this);  // restores the clip, also on an exception
    MRectT<int> const squares[4] = {{l, t, l + w - 1, t + w - 1},
                                    {l, b - w + 1, l + w - 1, b},
                                    {r - w + 1, b - w + 1, r, b},
                                    {r - w + 1, t, r, t + w - 1}};
    MVector2DT<int> const centres[4] = {{l + w, t + w}, {l + w, b - w}, {r - w, b - w}, {r - w, t + w}};
    for (int i = 0; i < 4; ++i) {
      clip.Set(squares[i], 1);
      if (!clip.Empty) FillCircle(centres[i], w, p.borderColor, p.borderOp);
    }
    // The quarter discs are in; the straight borders draw under the remembered clip again.
    if (clip.Restore) SetClipRect(clip.SavedClip);
    PaintRectangleBordersLR(p, w);
    PaintRectangleBordersUD(p, w);
    return;
  }
  // Builds the cut from rows that widen by one pixel at each end. For w = 3 the top rows start at
  // l + 2, l + 1 and l; the bottom mirrors them. The side bars then fill the height between these
  // rows.
  for (int i = 0; i < w; ++i) {
    int const cut = w - 1 - i;
    FillRectangle({l + cut, t + i, r - cut, t + i}, p.borderColor, p.borderOp);
    FillRectangle({l + cut, b - i, r - cut, b - i}, p.borderColor, p.borderOp);
  }
  PaintRectangleBordersLR(p, w);
}

// Both swaps are needed because a drag may run up or to the left, while the drawing calls expect
// ordered edges. The outline goes last, over the edge pixels of the translucent fill.
void MDrawer::DrawSelection(MRectT<int> rect, MStdColor::Enum color) {
  MColor c = GetColor(color);
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  unsigned char const alpha = c.alpha;
  // Computed in int, so alpha + 1 does not wrap at 255: 256 * 50 >> 8 gives 50. An alpha of 4 or
  // less rounds down to 0.
  c.alpha = static_cast<unsigned char>(((alpha + 1) * 50) >> 8);
  FillRectangle(rect, c, 1);
  c.alpha = 255;
  Rectangle(rect, c, 1);
}

// The origin is added here, before AlignedTextOutCore, which expects a rectangle already placed.
// Shadow and text run under separate guards, so a failure in the shadow does not keep the text
// from being attempted.
void MDrawer::AlignedTextOut(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color,
                             int op) {
  if (color.alpha == 0) return;
  rect = Shifted(rect);
  if (font.GetLineHeight() + font.lineSpacing >= 11) {
    // The shadow fades with the text: strength 100 gives 100 for opaque text and 128 * 100 >> 8 =
    // 50 for alpha 127. A result of 0 skips the extra pass.
    int const s = ((color.alpha + 1) * textShadowStrength) >> 8;
    if (s != 0) {
      // The inverted text colour, so black text gets a white shadow. It is drawn first, one pixel
      // right and down, to lie beneath the text.
      const MColor shadow(static_cast<unsigned char>(255 - color.red), static_cast<unsigned char>(255 - color.green),
                          static_cast<unsigned char>(255 - color.blue), static_cast<unsigned char>(s));
      MRectT<int> const shifted = rect.Moved(1, 1);
      MGuarded("MDrawer::AlignedTextOut", [&] { AlignedTextOutCore(font, shifted, text, alignment, shadow, op); });
    }
  }
  MGuarded("MDrawer::AlignedTextOut", [&] { AlignedTextOutCore(font, rect, text, alignment, color, op); });
}

namespace {

void StretchImage(MDrawer& d, MRectT<int> const& dest, MBitmap& image, MRectT<int> const& sourceRect,
                  unsigned char opacity, int op) {
  d.StretchBlt(dest, image, sourceRect, opacity, op);
}

// Overload for masks, letting AlignedBlt stay one template. The colour is handed to GetBitmap, so
// the stretch itself uses full opacity; a null bitmap draws nothing.
void StretchImage(MDrawer& d, MRectT<int> const& dest, MAlphaMask& mask, MRectT<int> const& sourceRect, MColor color,
                  int op) {
  if (MBitmap* bitmap = mask.GetBitmap(color)) d.StretchBlt(dest, *bitmap, sourceRect, 255, op);
}

}  // namespace

template <class Image, class Paint>
void MDrawer::AlignedBlt(MRectT<int> const& dest, Image& image, MRectT<int> const& sourceRect,
                         MSet<unsigned char> placement, Paint paint, int op) {
  // Extents are right minus left, one less than the pixel count, so adding them to x and y later
  // gives inclusive edges directly. Rejecting values below 1 also protects the divisions by sw and
  // sh.
  int const sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
  int const dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
  int w, h;
  // An image that already fits keeps its size; nothing is enlarged at this stage. Otherwise the
  // cross products, in 64 bits against overflow, find the tighter side. Extents 200 by 100 into
  // 100 by 80 compare 16000 with 10000, so the width limits: w = 100 and h = 50.
  if (dw >= sw && dh >= sh) {
    w = sw;
    h = sh;
  } else if (static_cast<long long>(dh) * sw < static_cast<long long>(dw) * sh) {
    w = static_cast<int>(static_cast<long long>(dh) * sw / sh);
    h = dh;
  } else {
    w = dw;
    h = static_cast<int>(static_cast<long long>(dw) * sh / sw);
  }
  unsigned char const bits = placement.GetValue();
  int x, y;
  // The whole-width bit wins over left, and left over right. It replaces w after the scaling
  // without recomputing h, so the aspect ratio is given up.
  if (bits & 4) {
    x = dest.left;
    w = dw;
  } else if (bits & 1) {
    x = dest.left;
  } else if (bits & 2) {
    x = dest.right - w;
  } else {
    x = dest.left + (dw - w + 1) / 2;
  }
  if (bits & 0x20) {
    y = dest.top;
    h = dh;
  } else if (bits & 8) {
    y = dest.top;
  } else if (bits & 0x10) {
    y = dest.bottom - h;
  } else {
    // The + 1 sends an odd leftover pixel above the image: a leftover of 30 gives 15, one of 31
    // gives 16.
    y = dest.top + (dh - h + 1) / 2;
  }
  // Unchanged extents allow an exact copy through the BitBltImage overload for the image type; any
  // other size has to be stretched.
  if (w == sw && h == sh) {
    BitBltImage({x, y, x + sw, y + sh}, image, {sourceRect.left, sourceRect.top}, paint, op);
  } else {
    StretchImage(*this, {x, y, x + w, y + h}, image, sourceRect, paint, op);
  }
}

// The template body is visible only in this source, so another image type needs its own
// instantiation here and a matching extern declaration in the header.
template void MDrawer::AlignedBlt<MBitmap, unsigned char>(MRectT<int> const&, MBitmap&, MRectT<int> const&,
                                                          MSet<unsigned char>, unsigned char, int);
template void MDrawer::AlignedBlt<MAlphaMask, MColor>(MRectT<int> const&, MAlphaMask&, MRectT<int> const&,
                                                      MSet<unsigned char>, MColor, int);

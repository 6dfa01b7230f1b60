#pragma once

#include "core/MArray.h"
#include "core/MControlEnumerations.h"
#include "core/MObject.h"
#include "core/MOrientation.h"
#include "core/MPolygonT.h"
#include "core/MRectT.h"
#include "core/MSet.h"
#include "core/MStdIcon.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "gui/MStyle.h"

class MAlphaMask;
class MBitmap;
class MFont;
class MString;

// A styled rectangle for MDrawer::PaintRectangle: border and fill, each with its colour operator
// (alpha 0 = not painted), an optional gradient to a second fill colour, and the shape of the
// corners (corner size is the radius of round corners or the cut of triangle corners).
struct MRectangleDrawParams {
  MRectT<int> rect{0, 0, -1, -1};
  int borderOp = 1;
  int fillOp = 1;
  MColor borderColor;
  int borderWidth = 1;
  int cornerSize = 0;
  MColor fillColor;
  MColor gradientEndColor;  // equal to fillColor: a plain fill
  MGradientType::Enum gradientType = MGradientType::Enum(0);
  MCornerType::Enum cornerType = MCornerType::Enum(0);
};

// The one drawing surface of all painting code. Every drawing operation takes inclusive integer
// rectangles and a colour operator (the MColorOp number 1 to 16, as the trailing int).
//
// The base class owns no pixels: it is a translating sub-drawer that forwards each operation to
// its parent drawer with its origin added (to rectangle edges, points and the offset of polygon
// operations; polygons themselves are never copied). Its size is the size override, or the
// parent's size minus the origin when the override is 0. The drawer into a bitmap
// (MDrawerToMBitmap) and the OpenGL drawer draw for real; MDrawerUsingStyle adds the answers of a
// style. A drawer without a parent draws nothing, is 0 x 0 and has an empty clip: style drawers
// handed out for measuring have none.
//
// The non-virtual helpers (pattern fills, nine-patch blits, gradients, styled rectangles, text
// with shadow, fitted images) are built on the virtual operations only, so they behave the same
// on every drawer (draw/MDrawerHelpers.cpp). A drawer lives for one paint on the painting
// thread; the parent is borrowed and must outlive it.
class MDrawer : public MObject {
public:
  struct LineParams {
    MColor color;
    int op = 1;
    int width = 1;  // the software drawer draws one-pixel lines whatever the width
  };

  MDrawer() = default;
  MDrawer(MDrawer* parent, MVector2DT<int> origin, MVector2DT<int> size = {0, 0})
      : parentDrawer(parent), originX(origin.x), originY(origin.y), sizeWidth(size.x), sizeHeight(size.y) {}
  MDrawer(MDrawer const&) = delete;
  MDrawer& operator=(MDrawer const&) = delete;
  ~MDrawer() override = default;

  virtual int GetWidth();
  virtual int GetHeight();
  virtual MAlphaMask* GetIcon(MStdIcon::Enum icon);
  virtual MBitmap* GetBitmap(MStdBitmap::Enum bitmap);
  // -1 asks a style drawer for the control's own font choice.
  virtual MFont* GetFont(MStdFont::Enum font);
  virtual MColor GetColor(MStdColor::Enum color);
  virtual MColor AdjustColor(MColor color);
  virtual int GetMetrics(MStyleMetrics::Enum metric);
  virtual int ConvertStandardX(int value);
  virtual int ConvertStandardY(int value);
  virtual MControlState::Set GetControlState() const;
  virtual void SetControlState(MControlState::Set state);
  // The clip rectangle in this drawer's coordinates; setting replaces it (no intersection).
  virtual MRectT<int> GetClipRect() const;
  virtual void SetClipRect(MRectT<int> const& rect);

  virtual void PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op);
  virtual void BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op);
  virtual void AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op);
  virtual void StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op);
  // BitBlt and AlphaMask of this drawer under one name, for the image templates.
  virtual void BitBltImage(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op);
  virtual void BitBltImage(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op);
  virtual void StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op);
  virtual void StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op);
  // Text without shadow and without this drawer's origin; painting code calls AlignedTextOut.
  virtual void AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment,
                                  MColor color, int op);
  // Connected lines: the first point after LineFinish (or on a fresh drawer) only moves the pen.
  virtual void LineTo(MVector2DT<int> const& point, LineParams const& params);
  virtual void Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params);
  virtual void LineToF(MVector2DT<double> const& point, LineParams const& params);
  virtual void LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params);
  virtual void LineFinish();
  virtual void Rectangle(MRectT<int> rect, MColor color, int op);
  virtual void FillRectangle(MRectT<int> rect, MColor color, int op);
  virtual void FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation, int op);
  virtual void RoundRectangle(MRectT<int> rect, int radius, MColor color, int op);
  virtual void FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op);
  virtual void Circle(MVector2DT<int> centre, int radius, MColor color, int op);
  virtual void FillCircle(MVector2DT<int> centre, int radius, MColor color, int op);
  virtual void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op);
  // Polygon operations add offset to every point; the polygon is taken by reference because the
  // graph operations of some drawers append points for the duration of the call.
  virtual void PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params, MVector2DT<int> const& offset);
  virtual void PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                         MVector2DT<int> const& offset);
  virtual void FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op, MVector2DT<int> const& offset);
  virtual void FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                            MVector2DT<int> const& offset);
  virtual void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                                       MVector2DT<int> const& offset);
  // The area between the line and the horizontal line at baseY (in the polygon's coordinates).
  virtual void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                                    MVector2DT<int> const& offset);
  // The band between an upper and a lower line.
  virtual void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper, MPolygonT<MVector2DT<double>>& lower,
                                            MColor color, int op, MVector2DT<int> const& offset);
  // Sets one pixel inside the clip to the colour, without operator.
  virtual void SetPixel(MVector2DT<int> const& point, MColor color);

  // ---- helpers built on the operations above ----

  // The source rectangle drawn into dest by an MBitmapFill mode: 0 stretched, 1 scaled vertically
  // and repeated across, 2 scaled horizontally and repeated down, 3 repeated; any mode holding 4
  // draws nothing; others throw.
  void FillBlt(MRectT<int> const& dest, MBitmap& bitmap, MRectT<int> const& sourceRect, MSet<char> fillMode,
               unsigned char opacity, int op);
  // Nine-patch: corners of cornerSize unscaled, edges and centre by their fill modes.
  void StretchBltWithCorners(MRectT<int> const& dest, MBitmap& bitmap, MRectT<int> const& sourceRect,
                             MVector2DT<int> const& cornerSize, MSet<char> centreMode, MSet<char> topBottomMode,
                             MSet<char> leftRightMode, unsigned char opacity, int op);
  // One FillRectangle per visible column (orientation 1) or row (any other).
  void FillRectangleGradientDefault(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation, int op);
  void FillRectangleGradientFull(MRectT<int> rect, MColor a, MColor b, MGradientType::Enum type, int op);
  // a at both outer edges, b at the seam in the middle.
  void FillRectangleGradientDouble(MRectT<int> rect, MColor a, MColor b, MOrientation::Enum orientation, int op);
  void PaintRectangle(MRectangleDrawParams const& params);
  void PaintRectangleBordersLR(MRectangleDrawParams const& params, int inset);
  void PaintRectangleBordersUD(MRectangleDrawParams const& params, int inset);
  // The selection rectangle of a rubber band: rect normalised (edges given in either order), filled
  // with the standard colour at a fifth of its alpha and outlined in it opaque.
  void DrawSelection(MRectT<int> rect, MStdColor::Enum color);
  // Text placed by this drawer's origin, with a shadow (text-shadow strength) under fonts whose
  // line pitch is 11 pixels or more. Never throws.
  void AlignedTextOut(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color, int op);
  // The source placed in dest by placement bits (1 left, 2 right, 4 whole width, 8 top, 0x10
  // bottom, 0x20 whole height; centred otherwise), shrunk to fit keeping its aspect ratio.
  template <class Image, class Paint>
  void AlignedBlt(MRectT<int> const& dest, Image& image, MRectT<int> const& sourceRect, MSet<unsigned char> placement,
                  Paint paint, int op);

  // ---- data ----
  MDrawer* parentDrawer = nullptr;
  int originX = 0;
  int originY = 0;
  int sizeWidth = 0;
  int sizeHeight = 0;
  unsigned char textShadowStrength = 0;

protected:
  MRectT<int> Shifted(MRectT<int> r) const {
    r.left += originX;
    r.top += originY;
    r.right += originX;
    r.bottom += originY;
    return r;
  }
  template <class T>
  MVector2DT<T> Shifted(MVector2DT<T> p) const {
    return MVector2DT<T>(p.x + originX, p.y + originY);
  }
};

extern template void MDrawer::AlignedBlt<MBitmap, unsigned char>(MRectT<int> const&, MBitmap&, MRectT<int> const&,
                                                                 MSet<unsigned char>, unsigned char, int);
extern template void MDrawer::AlignedBlt<MAlphaMask, MColor>(MRectT<int> const&, MAlphaMask&, MRectT<int> const&,
                                                             MSet<unsigned char>, MColor, int);

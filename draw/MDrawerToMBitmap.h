#pragma once

#include "draw/MDrawer.h"

// The drawer that rasterises every operation into a true-colour MBitmap. Each primitive checks
// its colour operator (outside 1 to 16 it draws nothing), builds that operator's value from its
// colour (white with the opacity as alpha for blits) and calls the bitmap's raster template of
// that operator; opaque fills and Copy blits go to the bitmap's fast block operations.
//
// The target bitmap is borrowed: the creator sets it before the first operation. Without a
// target the drawer draws nothing, is 0 x 0 and has an empty clip (the style drawers handed out
// for measuring have none). The pen of connected lines and the clip rectangle live in the target;
// the drawer keeps the count of points since the last LineFinish. The failures of the block
// operations, text and polygons are swallowed as every drawing primitive's are. Painting thread.
class MDrawerToMBitmap : public MDrawer {
public:
  MDrawerToMBitmap() = default;
  explicit MDrawerToMBitmap(MBitmap* target) : targetBitmap(target) {}

  int GetWidth() override;
  int GetHeight() override;
  MRectT<int> GetClipRect() const override;
  // Clamped to the bitmap; replaces the old clip and may leave it empty.
  void SetClipRect(MRectT<int> const& rect) override;

  void PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                      int op) override;
  void BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op) override;
  void AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) override;
  void StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  void StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  void StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  void AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color,
                          int op) override;
  void LineTo(MVector2DT<int> const& point, LineParams const& params) override;
  void Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params) override;
  void LineToF(MVector2DT<double> const& point, LineParams const& params) override;
  void LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params) override;
  void LineFinish() override;
  void Rectangle(MRectT<int> rect, MColor color, int op) override;
  void FillRectangle(MRectT<int> rect, MColor color, int op) override;
  void FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation, int op) override;
  void RoundRectangle(MRectT<int> rect, int radius, MColor color, int op) override;
  void FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op) override;
  void Circle(MVector2DT<int> centre, int radius, MColor color, int op) override;
  void FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) override;
  void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) override;
  void PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params, MVector2DT<int> const& offset) override;
  void PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                 MVector2DT<int> const& offset) override;
  void FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op, MVector2DT<int> const& offset) override;
  void FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                    MVector2DT<int> const& offset) override;
  void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                               MVector2DT<int> const& offset) override;
  // Appends the two baseline corners to the caller's polygon for the fill and takes them off
  // again, also when the fill is interrupted.
  void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                            MVector2DT<int> const& offset) override;
  // Appends the lower line reversed to the upper polygon for the fill and takes it off again.
  void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper, MPolygonT<MVector2DT<double>>& lower,
                                    MColor color, int op, MVector2DT<int> const& offset) override;
  void SetPixel(MVector2DT<int> const& point, MColor color) override;

  // ---- data ----
  MBitmap* targetBitmap = nullptr;
  unsigned char drawerFlag = 0;  // for the window system; no drawing operation reads it
  int pointCounter = 0;
};

#pragma once

#include "core/MList.h"
#include "core/MPolygonT.h"
#include "core/MRectT.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "draw/MDrawer.h"

#include <vector>

class MBitmap;
class MControl;
class MOpenGLTexture;

// The OpenGL drawer of one window. The window system keeps one per window record, makes the
// window's context current, binds the drawer to the window control once (MControl::InitializeOpenGL)
// and wraps every paint in StartPainting and FinishPainting, presenting the buffers afterwards.
//
// Frame strategy: with the frame-buffer extension and textures larger than 4096 pixels the drawer
// paints into an offscreen RGB texture that keeps the window image between frames, so only dirty
// rectangles repaint, and each frame ends by drawing that texture as one quad. Otherwise it paints
// straight into the back buffer and sets the window's RepaintWholeWindow, because the back buffer
// does not survive a swap. GL errors are read and dropped after each step; only the frame-buffer
// set-up reacts to them, by falling back to whole repaints.
//
// The drawer never owns a context: every call needs the window's context current. Drawing
// coordinates have (0, 0) at the top-left and y growing downward; an integer vertex lands on a
// pixel centre. The statics are shared by every drawer without a lock (GUI thread only).
//
// Primitives run between StartPainting and FinishPainting. The colour operator picks a GL blend
// function (operators GL cannot blend draw as alpha blending); images are one textured quad each
// from the textures of MOpenGLTexture; curved shapes, thick lines and graphs are vertex arrays
// built in grow-only scratch lists, their soft edges per-vertex colours fading to alpha 0 over one
// pixel. Each primitive drops its own exceptions. A LineTo strip stays open until LineFinish and
// must not be interleaved with other primitives. Polylines and graphs draw from 2 points and
// polygons from 3, as the drawer into bitmaps does. Rectangle outlines and polygons cover the
// pixels the drawer into bitmaps covers: outlines as quads over their pixels, polygons (concave or
// self-intersecting too) and the filled graphs as triangles from MOpenGLTessellator, fractional
// points truncated to their pixel as there.
//
// Under the operators whose blend function ignores the source alpha (Modulate, Copy, Invert,
// Subtract) a smoothed GL line would give its partly covered pixels the whole effect. There the
// one-pixel lines, circle and rounded-rectangle outlines walk the pixels of the drawer into
// bitmaps (raster/) and draw each as a quad whose colour carries its coverage
// (MOpenGLCommands::CoverageColor); a chain takes that road when its first LineTo does.
class MDrawerOpenGL : public MDrawer {
public:
  MDrawerOpenGL();
  ~MDrawerOpenGL() override;

  // Textures may have sizes that are not powers of two; switched off for good by a small
  // GL_MAX_TEXTURE_SIZE or a failed exact-size upload.
  static char NPOTTexturesSupported;
  // GL_MAX_TEXTURE_SIZE read by the last InitializeControl.
  static int MaxTextureSize;
  // The shared context objects of drawers with their own context; none exist here, so they stay
  // null and are only released when set.
  static void* GlobalPixelFormat;
  static void* GlobalOpenGLContext;

  // Back to the state before InitializeControl (the view is gone). The frame buffer and texture
  // names are forgotten, not deleted: their context may be gone with the view.
  void Clear();
  // When the GUI module ends: the shared objects, then the window system's OpenGL globals.
  static void ReleaseGlobals();
  // The window system's OpenGL globals, released by ReleaseGlobals when a window system installs
  // it; null here, as the X11 window system releases its shared context and visual with itself.
  static void (*ReleaseCocoaGlobals)();

  // Binds the drawer to its window; the window's context must be current.
  void InitializeControl(MControl& control);
  // Only the frame-buffer binding: the window system owns and selects the context.
  void SelectContext();
  void UnSelectContext();
  // True when painting goes into the frame texture (binds the frame buffer, re-specifies the
  // texture when its size changes).
  bool UpdateFrameBuffer();

  void StartPainting(MVector2DT<int> const& size);
  // Applies a changed clip rectangle as the scissor box; every primitive calls it first.
  void UpdateBeforeDrawing();
  void FinishPainting();
  // The window's pixels (the current read buffer), opaque, top row first. Never throws.
  void GetScreenShot(MBitmap& bitmap);

  int GetWidth() override { return width_; }
  int GetHeight() override { return height_; }
  MRectT<int> GetClipRect() const override { return clipRect_; }
  void SetClipRect(MRectT<int> const& rect) override;

  // ---- images, text, lines and rectangles ----

  // Draws the part src of the texture (in the texture's pixel coordinates; beyond its size the
  // texture repeats) over dest, edges half a pixel outside dest's pixels, texels multiplied by the
  // current colour. Nothing for a null texture or an empty dest.
  void PaintGLTexture(MRectT<int> const& dest, MRectT<int> const& src, MOpenGLTexture* texture, int op);
  void PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                      int op) override;
  void BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity, int op) override;
  // Nothing at all, not even a texture lookup, when dest misses the clip.
  void AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) override;
  void StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  void StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  void StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity, int op) override;
  // One AlphaMask per glyph.
  void AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment, MColor color,
                          int op) override;
  // One GL line strip from the first LineTo to LineFinish, with the blend function and width of
  // its first call; later calls change only the colour. A chain drawn pixel by pixel draws each
  // segment at its call, with that call's colour and operator.
  void LineTo(MVector2DT<int> const& point, LineParams const& params) override;
  void LineToF(MVector2DT<double> const& point, LineParams const& params) override;
  void LineFinish() override;
  void Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params) override;
  void LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params) override;
  // Exactly the pixels of the outline the drawer into bitmaps draws, under every operator.
  void Rectangle(MRectT<int> rect, MColor color, int op) override;
  void FillRectangle(MRectT<int> rect, MColor color, int op) override;
  void FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation, int op) override;
  // Always alpha blending.
  void SetPixel(MVector2DT<int> const& point, MColor color) override;

  // ---- shapes, thick lines and graphs ----

  // A radius of 0 or less draws Rectangle, FillRectangle or SetPixel instead.
  void RoundRectangle(MRectT<int> rect, int radius, MColor color, int op) override;
  void FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op) override;
  void Circle(MVector2DT<int> centre, int radius, MColor color, int op) override;
  // Solid to radius - 0.5, fading out over the next pixel.
  void FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) override;
  // Corners pushed out half a pixel along their bisectors, so the pixels the corners address are
  // covered.
  void FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) override;
  void PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params, MVector2DT<int> const& offset) override;
  // Above width 1 a solid band of the width less one pixel with a one-pixel feather on each side;
  // under an operator that ignores the alpha a solid band of the whole width, without feathers.
  void PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                 MVector2DT<int> const& offset) override;
  // One GL_TRIANGLES array under the nonzero winding rule; an outline without area, or with a point
  // that is not a number, draws nothing.
  void FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op, MVector2DT<int> const& offset) override;
  void FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                    MVector2DT<int> const& offset) override;
  // For curves whose x grows: the thickness is measured vertically, and steep parts are widened
  // to join their neighbours. Feathers as PolyLineF.
  void PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                               MVector2DT<int> const& offset) override;
  void PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                            MVector2DT<int> const& offset) override;
  // The curve closed along the base, or the upper line followed by the whole lower line backward,
  // filled as a polygon.
  void PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper, MPolygonT<MVector2DT<double>>& lower,
                                    MColor color, int op, MVector2DT<int> const& offset) override;

  // Quarter-circle values into the two double lists, for t_i = (i + 1) pi / (2 (count + 1)):
  // radius sin t_i and radius cos t_i, or with inverse radius (1 - cos t_i) and radius (1 - sin t_i).
  void ComputeTempSinCos(double radius, int count, char inverse);

  // ---- state (read by the primitives and tests) ----
  MControl* GetWindowControl() const { return windowControl_; }
  bool IsScissorDirty() const { return scissorDirty_ != 0; }
  unsigned GetFrameBuffer() const { return frameBuffer_; }
  unsigned GetFrameTexture() const { return frameTexture_; }
  MVector2DT<int> GetFrameTextureSize() const { return {frameTextureWidth_, frameTextureHeight_}; }
  // The frame texture size for a drawing size: the size itself with non-power-of-two textures,
  // else each side (below 3 unchanged) raised to a power of two, and at least 64.
  static MVector2DT<int> FrameTextureSizeFor(MVector2DT<int> size);

  // Vertices issued into the open line strip (points of a chain drawn pixel by pixel); 0 when
  // none is open.
  int lineStripCount = 0;

  // ---- pixel batches (the shapes drawn pixel by pixel) ----

  // A batch of quads over pixels and runs of one row, each with its coverage's colour under the
  // operator, sent as one array by DrawPixels.
  void BeginPixels(MColor color, int op);
  void AddPixels(int x0, int x1, int y, unsigned coverage);
  void DrawPixels();
  // The pixels of the drawer into bitmaps' one-pixel lines into the open batch.
  void AddLinePixels(MVector2DT<int> from, MVector2DT<int> to);
  void AddLinePixels(MVector2DT<double> from, MVector2DT<double> to);
  // The clip rectangle within the drawing area: the walks visit only its pixels.
  MRectT<int> PixelClip() const;
  // Scratch lists of the shape primitives: grown to what a call needs, never shrunk, so drawing
  // allocates nothing once warm.
  MStaticList<double> firstDoubles;
  MStaticList<double> secondDoubles;
  MStaticList<MVector2DT<double>> lineShifts;
  MStaticList<MVector2DT<float>> firstVertices;
  MStaticList<MVector2DT<float>> secondVertices;
  MStaticList<MColor> colors;

private:
  void StripVertex(float x, float y, LineParams const& params);
  // The 4 n + 8 outline points of a rounded rectangle of radius n into the first vertex list,
  // around rect grown by grow on every side.
  void RoundRectangleVertices(MRectT<int> const& rect, int n, double grow);
  void Segment(float x0, float y0, float x1, float y1, LineParams const& params);
  // Line and LineF: a GL segment, or the pixels under an operator that ignores the alpha.
  template <class P>
  void OneSegment(MVector2DT<P> const& from, MVector2DT<P> const& to, LineParams const& params);
  void ResetState();
  void SetWholeRepaint(bool whole);

  int width_ = 0;
  int height_ = 0;
  MControl* windowControl_ = nullptr;
  MRectT<int> clipRect_{0, 0, -1, -1};
  char scissorDirty_ = 0;
  unsigned frameBuffer_ = 0;
  unsigned frameTexture_ = 0;
  int frameTextureWidth_ = 0;
  int frameTextureHeight_ = 0;
  // The open batch; the vectors keep their capacity.
  std::vector<MVector2DT<float>> pixelVertices_;
  std::vector<MColor> pixelColors_;
  MColor pixelColor_;
  int pixelOp_ = 0;
  // The open chain is drawn pixel by pixel, from these pens.
  bool stripPixels_ = false;
  MVector2DT<int> stripPen_;
  MVector2DT<double> stripPenF_;
};

// One unit normal per point of the polygon into shift, grown as needed: the end points take their
// segment's normal, interior points the bisector of their two segments (at a turn of roughly 150
// degrees or more, their first segment's normal), each then multiplied by scale. For a curve
// whose x grows the normals point down. Fewer than 2 points leave the list as it is.
void MDrawerOpenGLGenerateLineShift(MStaticList<MVector2DT<double>>& shift,
                                    MPolygonT<MVector2DT<double>> const& polygon, double scale);

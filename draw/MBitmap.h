#pragma once

#include <cstddef>

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MPolygonT.h"
#include "core/MRectT.h"
#include "core/MSet.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "draw/MBaseBitmap.h"
#include "draw/MColor.h"
#include "raster/MColorOperators.h"

class MAlphaMask;
class MFont;
class MStream;

// The 256 colours of a palettised image.
struct MPalette {
  MColor entries[256];
};

// The framework's in-memory image: 32-bit MColor pixels row after row from the top (pixel (x, y)
// is element y * width + x), or palettised: 256 palette colours and one index byte per pixel.
// A new true-colour image is white and opaque. The clip rectangle (MBaseBitmap) limits every
// drawing primitive; the whole-image operations ignore it.
//
// The image owns its one pixel block: Create, CreatePalletized, Duplicate (copying) replace it,
// Clear and the destructor free it, Attach and Init hand it from one image to another. A block of
// 2^32 bytes or more, or a failed allocation, throws "Out of memory." and leaves the image
// cleared. Whole-image operations that change pixels in place and the two fast block operations
// set the changed flag. On a palettised image the colour operations change the palette and leave
// the indices alone. One thread at a time.
class MBitmap : public MBaseBitmap {
public:
  // Bytes ahead of the index bytes of a palettised block: the palette, then four bytes where the
  // index location was kept in 32-bit builds. The index bytes start right after them.
  static constexpr std::size_t PaletteBlockHeader = 1028;

  MBitmap() = default;
  explicit MBitmap(MVector2DT<int> size);
  MBitmap(MBitmap const& other);
  MBitmap& operator=(MBitmap const& other);
  ~MBitmap() override;

  // Makes this image a copy of other (size, form and pixels; no texture); the clip rectangle
  // becomes the whole image.
  virtual void Duplicate(MBitmap const& other);
  // mask gets this image's size and each pixel's alpha (a palettised pixel's palette alpha) as
  // coverage.
  virtual void CreateAlphaMask(MAlphaMask& mask) const;

  // Forgets the block and the textures without freeing them (after Attach handed them on).
  void Init();
  // Frees the textures and the block; the image is then empty.
  void Clear();
  // A white opaque true-colour image of the size; nothing happens when the image is already true
  // colour of that size. A width or height below 1 leaves the image empty.
  void Create(MVector2DT<int> size);
  // A palettised image of the size with the palette copied in; the index bytes are left for the
  // caller to write. Nothing happens when the image is already palettised of that size.
  void CreatePalletized(MVector2DT<int> size, MPalette const& palette);
  // Takes over other's size, form, block and first texture. Its own first texture is deleted, its
  // own block is not freed (Clear first); the caller must Init other afterwards.
  void Attach(MBitmap& other);

  bool IsPalletized() const { return palletized_; }
  bool IsEmpty() const { return block_ == nullptr; }

  // Pixels of a true-colour image (null when empty or palettised).
  MColor* GetPixels() { return palletized_ ? nullptr : reinterpret_cast<MColor*>(block_); }
  MColor const* GetPixels() const { return palletized_ ? nullptr : reinterpret_cast<MColor const*>(block_); }
  MColor* GetRow(int y) { return GetPixels() + std::size_t(y) * std::size_t(width_); }
  MColor const* GetRow(int y) const { return GetPixels() + std::size_t(y) * std::size_t(width_); }
  MColor& GetItem(int x, int y) { return GetRow(y)[x]; }
  MColor const& GetItem(int x, int y) const { return GetRow(y)[x]; }

  // Palette and index bytes of a palettised image (null otherwise).
  MColor* GetPalette() { return palletized_ ? reinterpret_cast<MColor*>(block_) : nullptr; }
  MColor const* GetPalette() const { return palletized_ ? reinterpret_cast<MColor const*>(block_) : nullptr; }
  unsigned char* GetIndices() { return palletized_ ? block_ + PaletteBlockHeader : nullptr; }
  unsigned char const* GetIndices() const { return palletized_ ? block_ + PaletteBlockHeader : nullptr; }

  // Image files. Each loader clears the image first and decodes into a new block; the clip
  // rectangle ends up on the whole image. Failures throw MException; after a failed load the image
  // holds what was built so far (at least cleared). Images above 2^28 pixels are refused before
  // any allocation. PNG: grey and palette files become palettised (grey as the grey ramp), the
  // others true colour. JPEG: an opaque true-colour image. TGA: colour-mapped files palettised.
  void LoadPNG(MString const& path);
  void LoadPNG(MStream& stream);
  // Writes 8-bit samples at compression level 9: colour type 3 with all 256 entries (tRNS only when
  // an alpha is not 255) for a palettised image, else type 6. An empty image is refused.
  void SavePNG(MString const& path);
  void SavePNG(MStream& stream);
  void LoadJPG(MStream& stream);
  void LoadTGA(MStream& stream);

  // Whole-image operations.
  void MirrorY();
  // The same result as MirrorY, swapping through a small buffer.
  void FlipVertically();
  // dest becomes this image turned 90 degrees clockwise (R) or counter-clockwise (L), of size
  // (height, width), in the same form; dest's changed flag is left alone.
  void GetRotatedR(MBitmap& dest) const;
  void GetRotatedL(MBitmap& dest) const;
  // Red, green and blue become 255 minus themselves.
  void Invert();
  void SetAlpha(unsigned char alpha);
  void Fill(MColor color);
  // Recolours every pixel toward color (see MColor::Colorize).
  void Colorize(MColor color, bool withSaturation, bool withBrightness);
  // Saturation becomes offset + saturation * factor, clamped to 0..255.
  void ChangeSaturation(int offset, float factor);
  void InvertBrightness();
  // Softens the inner pixels in place toward the mean of their four neighbours; amount 0..1. The
  // outermost rows and columns stay; images below 3 x 3 stay unchanged.
  void Blur(float amount);

  // Bilinear sample of a true-colour image at a fractional position inside it. The weights of
  // each blend sum to 255: a channel of 255 comes out as 253.
  MColor GetItemf(float x, float y) const;

  // Copies source pixels unchanged (alpha included) into dest, whose top-left pixel comes from
  // srcPos; clipped by ClipBlockTransfer. True-colour images; source and this must not overlap.
  void BitBltFast(MRectT<int> dest, MBitmap const& source, MVector2DT<int> srcPos);
  // Stores the colour (alpha unchanged, nothing blended) into the clipped rectangle.
  void FillRectangleFast(MRectT<int> rect, MColor color);

  // Raster primitives: templates over the colour operator (MColorOpT<MColorOp::AlphaBlend> ...),
  // clipped to the clip rectangle. Each family is defined in its header under raster/. They draw
  // into true-colour images only: a palettised image (or source) has no room for the 4-byte
  // pixels, so nothing is drawn there.

  // Spans one pixel thick between inclusive ends given in either order, and the one-pixel outline
  // of a rectangle, at full coverage (raster/MSpans.h).
  template <MColorOp::Enum Op>
  void HLine(int x1, int y, int x2, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void VLine(int x, int y1, int y2, MColorOpT<Op> const& op);
  template <MColorOp::Enum C, MAlphaOp::Enum A>
  void VLine(int x, int y1, int y2, MCompoundProcessor<C, A> const& op);
  template <MColorOp::Enum Op>
  void Rectangle(MRectT<int> const& rect, MColorOpT<Op> const& op);

  // Block transfers through the operator, whose alpha is the opacity (raster/MBlits.h): the
  // source block whose top-left pixel is sourcePos into dest; sourceRect repeated over dest with
  // one copy's top-left at (originX, originY); the operator colour through the coverage of the
  // mask area at maskPos (inverted: 255 minus each byte), visiting only the mask's spans when it
  // has a span list.
  template <MColorOp::Enum Op>
  void BitBlt(MRectT<int> dest, MBitmap const& source, MVector2DT<int> sourcePos, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void PatBltFromRect(MRectT<int> dest, MBitmap const& source, MRectT<int> sourceRect, MColorOpT<Op> const& op,
                      int originX, int originY);
  template <MColorOp::Enum Op>
  void AlphaMask(MRectT<int> dest, MAlphaMask const& mask, MVector2DT<int> maskPos, MColorOpT<Op> const& op,
                 int inverted);

  // Stretched transfers (raster/MStretchBlits.h): source positions x0..x1 and y0..y1 are the
  // sample positions of the first and last destination column and row; every pixel takes a
  // bilinear sample (GetItemf). StretchBltH repeats the source rows y0..y1 down the rectangle,
  // StretchBltV the columns x0..x1 across it.
  template <MColorOp::Enum Op>
  void StretchBlt(MRectT<int> dest, MBitmap const& source, float x0, float y0, float x1, float y1,
                  MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void StretchBltH(MRectT<int> dest, MBitmap const& source, float x0, int y0, float x1, int y1,
                   MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void StretchBltV(MRectT<int> dest, MBitmap const& source, int x0, float y0, int x1, float y1,
                   MColorOpT<Op> const& op);
  // This image becomes src stretched over size (with Copy), or a copy of src when size is this
  // image's current size. Sets the changed flag.
  void CreateSized(MBitmap const& src, MVector2DT<int> size);
  // Stretches this image to size; nothing at all when size is the current size.
  void ChangeSize(MVector2DT<int> size);

  // Lines (raster/MLines.h): Line between integer pixel centres, smoothed across the line with
  // both ends at full coverage; LineF between fractional points, sampled every unit of length and
  // spread over 2 x 2 pixels. LineTo and LineToF draw from the pen (pen, penF) and move it.
  template <MColorOp::Enum Op>
  void Line(MVector2DT<int> a, MVector2DT<int> b, MColorOpT<Op> const& op);
  template <MColorOp::Enum C, MAlphaOp::Enum A>
  void Line(MVector2DT<int> a, MVector2DT<int> b, MCompoundProcessor<C, A> const& op);
  template <MColorOp::Enum Op>
  void LineTo(MVector2DT<int> const& to, MColorOpT<Op> const& op);
  template <MColorOp::Enum C, MAlphaOp::Enum A>
  void LineTo(MVector2DT<int> const& to, MCompoundProcessor<C, A> const& op);
  template <MColorOp::Enum Op>
  void LineF(MVector2DT<double> a, MVector2DT<double> b, MColorOpT<Op> const& op);

  // Round shapes, anti-aliased (raster/MRoundShapes.h): a filled disc, a circle outline, a filled
  // rounded rectangle and a rounded-rectangle outline. Nothing is drawn into a palettised image.
  template <MColorOp::Enum Op>
  void FillCircle(MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void Circle(MVector2DT<int> const& centre, int radius, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void FillRoundRectangle(MRectT<int> const& rect, int radius, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void RoundRectangle(MRectT<int> const& rect, int radius, MColorOpT<Op> const& op);

  // Filled polygons (raster/MPolygons.h): nonzero winding, integer coordinates at pixel centres,
  // boundary pixels included on every side, each pixel painted at most once at full coverage. A
  // non-horizontal edge of an outline: x is the edge's x on the current scanline in 16.16 fixed
  // point (held in 64 bits), (x1, y1) the upper end, (x2, y2) the lower one (y1 < y2), direction
  // +1 where the outline runs downward and -1 where it runs upward.
  struct PolygonEdge {
    long long x;
    int x1, y1, x2, y2;
    int direction;
  };
  // An edge of the active list: the same fields, x following the scanline.
  struct PolygonEdgeWorking {
    long long x;
    int x1, y1, x2, y2;
    int direction;
  };
  // Sorts the edges in place and fills the outline they describe.
  template <MColorOp::Enum Op>
  void FillPolygonProcessing(MStaticList<PolygonEdge>& edges, MColorOpT<Op> const& op);
  // Closed outlines: a triangle; integer vertices plus offset; double vertices plus offset, each
  // coordinate truncated toward zero (kept inside the int range; a NaN vertex paints nothing).
  template <MColorOp::Enum Op>
  void FillPolygon(MArray<MVector2DT<int>, 3> const& points, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void FillPolygon(MPolygonT<MVector2DT<int>> const& polygon, MVector2DT<int> const& offset, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void FillPolygon(MPolygonT<MVector2DT<double>> const& polygon, MVector2DT<int> const& offset,
                   MColorOpT<Op> const& op);

  // Open chains through the vertices plus offset (raster/MPolygons.h); the pen starts on the first
  // vertex and ends on the last. LineToF draws from the fractional pen.
  template <MColorOp::Enum Op>
  void LineToF(MVector2DT<double> const& to, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void PolyLine(MPolygonT<MVector2DT<int>> const& polygon, MVector2DT<int> const& offset, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op>
  void PolyLineF(MPolygonT<MVector2DT<double>> const& polygon, MVector2DT<int> const& offset, MColorOpT<Op> const& op);

  // Text (raster/MTextOut.h): AlignedTextOut lays the text out in rect with the alignment flags of
  // MFont (centre, right, justify, bottom, vertical centre, single line) and paints each glyph's
  // mask in the operator's colour; TextOut paints the glyphs of a prepared layout (taken by value,
  // though it still moves the layout's source). Lines that would start below rect are not drawn;
  // the clip rectangle limits the pixels; nothing is drawn into a palettised image.
  template <MColorOp::Enum Op>
  void AlignedTextOut(MRectT<int> rect, MString const& text, MFont& font, MSet<char> flags, MColorOpT<Op> const& op);
  template <MColorOp::Enum Op, class Drawer>
  void TextOut(Drawer drawer, MColorOpT<Op> const& op);

  // Pen positions of connected lines; a caller sets them before the first connected line.
  MVector2DT<int> pen;
  MVector2DT<double> penF;

private:
  // The clipped spans behind HLine, VLine and Rectangle; P is an operator object or a compound
  // processor.
  template <class P>
  void SpanH(int x1, int y, int x2, P const& op);
  template <class P>
  void SpanV(int x, int y1, int y2, P const& op);
  template <class P>
  void LineT(MVector2DT<int> a, MVector2DT<int> b, P const& op);
  template <class P>
  void LineToT(MVector2DT<int> const& to, P const& op);

  // Applies op to every pixel, or to every palette entry of a palettised image.
  template <class Op>
  void ForEachColor(Op op);
  // dest gets size (height, width) and the pixel (x, y) at map(x, y).
  template <class Map>
  void RotateInto(MBitmap& dest, Map map) const;
  // The image takes over a block from MAllocateOrThrow that a decoder filled whole: a palette
  // header and indices when palletized, else the pixels.
  void AdoptBlock(unsigned char* block, MVector2DT<int> size, bool palletized);
  // Frees the block; the caller resets the fields.
  void FreeBlock();
  // Allocates the block of an image of the size (not yet set), in the current form.
  void AllocateBlock(std::size_t bytes);
  std::size_t ElementBytes() const;
  unsigned char* Elements() { return palletized_ ? block_ + PaletteBlockHeader : block_; }
  unsigned char const* Elements() const { return palletized_ ? block_ + PaletteBlockHeader : block_; }

  bool palletized_ = false;
  unsigned char* block_ = nullptr;
};

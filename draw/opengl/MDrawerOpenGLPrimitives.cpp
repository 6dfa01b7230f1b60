// The OpenGL drawer's images, text, lines and rectangles.
#include "core/MGuard.h"
#include "core/MString.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MFontLayout.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLCommands.h"
#include "draw/opengl/MOpenGLTexture.h"
#include "raster/MLineWalks.h"

#include <GL/glew.h>
#include "draw/opengl/MOpenGLError.h"

#include <algorithm>
#include <cmath>

namespace gl = MOpenGLCommands;

namespace {

// Blits multiply the texels by white with the opacity as alpha.
MColor BlitColor(unsigned char opacity) { return MColor(255, 255, 255, opacity); }

// Limits dest to the image from the source position, as the drawer into bitmaps does. Before the
// source's top-left corner nothing is drawn: texture coordinates there would wrap round (GL_REPEAT)
// to the far edge of the image.
MRectT<int> SourceOf(MRectT<int>& dest, MVector2DT<int> pos, MVector2DT<int> size) {
  if (pos.x < 0) {
    dest.left -= pos.x;
    pos.x = 0;
  }
  if (pos.y < 0) {
    dest.top -= pos.y;
    pos.y = 0;
  }
  dest.right = std::min(dest.right, dest.left + size.x - 1 - pos.x);
  dest.bottom = std::min(dest.bottom, dest.top + size.y - 1 - pos.y);
  return MRectT<int>(pos.x, pos.y, pos.x + dest.right - dest.left, pos.y + dest.bottom - dest.top);
}

// A destination quad covering exactly the pixels of r.
void QuadCorners(MRectT<int> const& r, float (&x)[2], float (&y)[2]) {
  x[0] = float(r.left) - 0.5f;
  x[1] = float(r.right) + 0.5f;
  y[0] = float(r.top) - 0.5f;
  y[1] = float(r.bottom) + 0.5f;
}

// The four corners of that quad, inside an open GL_QUADS.
void QuadVertices(MRectT<int> const& r) {
  float x[2], y[2];
  QuadCorners(r, x, y);
  gl::Vertex(x[0], y[0]);
  gl::Vertex(x[1], y[0]);
  gl::Vertex(x[1], y[1]);
  gl::Vertex(x[0], y[1]);
}

}  // namespace

void MDrawerOpenGL::PaintGLTexture(MRectT<int> const& dest, MRectT<int> const& src, MOpenGLTexture* texture, int op) {
  MGuarded("MDrawerOpenGL::PaintGLTexture", [&] {
    if (!texture || dest.IsEmpty()) return;
    UpdateBeforeDrawing();
    MDiscardGLError();
    gl::BlendOf(op);
    MDiscardGLError();
    // Pixel positions of the source to texture coordinates, whether the texture holds the source
    // exactly, stretched, or in its top-left corner.
    double const u = texture->uScale / double(texture->width);
    double const v = texture->vScale / double(texture->height);
    float const uL = float(src.left * u), uR = float((src.right + 1) * u);
    float const vT = float(src.top * v), vB = float((src.bottom + 1) * v);
    float x[2], y[2];
    QuadCorners(dest, x, y);
    gl::BindTexture(texture->textureName);
    gl::Begin(GL_QUADS);
    gl::TexCoord(uL, vT);
    gl::Vertex(x[0], y[0]);
    gl::TexCoord(uR, vT);
    gl::Vertex(x[1], y[0]);
    gl::TexCoord(uR, vB);
    gl::Vertex(x[1], y[1]);
    gl::TexCoord(uL, vB);
    gl::Vertex(x[0], y[1]);
    gl::End();
    gl::BindTexture(0);
    MDiscardGLError();
  });
}

void MDrawerOpenGL::PatBltFromRect(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                                   int op) {
  MGuarded("MDrawerOpenGL::PatBltFromRect", [&] {
    gl::Color(BlitColor(opacity));
    MOpenGLTexture* t = MOpenGLTexture::Get(source, sourceRect, *this, 1);
    // Texture coordinates beyond the source repeat it from dest's top-left corner.
    PaintGLTexture(dest, MRectT<int>(0, 0, dest.right - dest.left, dest.bottom - dest.top), t, op);
  });
}

void MDrawerOpenGL::BitBlt(MRectT<int> dest, MBitmap& source, MVector2DT<int> sourcePos, unsigned char opacity,
                           int op) {
  MGuarded("MDrawerOpenGL::BitBlt", [&] {
    MRectT<int> src = SourceOf(dest, sourcePos, source.GetSize());
    gl::Color(BlitColor(opacity));
    MOpenGLTexture* t = MOpenGLTexture::Get(source, src, *this, 0);
    PaintGLTexture(dest, src, t, op);
  });
}

void MDrawerOpenGL::AlphaMask(MRectT<int> dest, MAlphaMask& mask, MVector2DT<int> maskPos, MColor color, int op) {
  MGuarded("MDrawerOpenGL::AlphaMask", [&] {
    if (!dest.Intersects(clipRect_)) return;
    MRectT<int> const src = SourceOf(dest, maskPos, mask.GetSize());
    gl::Color(color);
    // An alpha texture under GL_MODULATE: the colour with alpha scaled by the coverage.
    PaintGLTexture(dest, src, MOpenGLTexture::Get(mask, *this), op);
  });
}

void MDrawerOpenGL::StretchBlt(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                               int op) {
  MGuarded("MDrawerOpenGL::StretchBlt", [&] {
    gl::Color(BlitColor(opacity));
    MOpenGLTexture* t = MOpenGLTexture::Get(source, sourceRect, *this, 0);
    PaintGLTexture(dest, sourceRect, t, op);
  });
}

void MDrawerOpenGL::StretchBltH(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                                int op) {
  MGuarded("MDrawerOpenGL::StretchBltH", [&] {
    gl::Color(BlitColor(opacity));
    MOpenGLTexture* t = MOpenGLTexture::Get(source, sourceRect, *this, 1);
    // The source's whole width over dest; its height repeated down.
    PaintGLTexture(dest, MRectT<int>(0, 0, sourceRect.right - sourceRect.left, dest.bottom - dest.top), t, op);
  });
}

void MDrawerOpenGL::StretchBltV(MRectT<int> dest, MBitmap& source, MRectT<int> sourceRect, unsigned char opacity,
                                int op) {
  MGuarded("MDrawerOpenGL::StretchBltV", [&] {
    gl::Color(BlitColor(opacity));
    MOpenGLTexture* t = MOpenGLTexture::Get(source, sourceRect, *this, 1);
    PaintGLTexture(dest, MRectT<int>(0, 0, dest.right - dest.left, sourceRect.bottom - sourceRect.top), t, op);
  });
}

void MDrawerOpenGL::AlignedTextOutCore(MFont& font, MRectT<int> rect, MString const& text, MSet<char> alignment,
                                       MColor color, int op) {
  MGuarded("MDrawerOpenGL::AlignedTextOutCore", [&] {
    MDiscardGLError();
    MFont::StringSource source(text, &font, 0);
    MFont::Drawer<MFont::StringSource> layout(rect, source, alignment);
    MFont::GetNextParams glyph;
    while (layout.linesStarted < layout.lineCount) {
      if (!layout.GetNext(glyph)) {
        // Lines that would start below the rectangle are not drawn.
        if (layout.nextLineTop > layout.rect.bottom) return;
        layout.InitNextLine();
        if (++layout.linesStarted >= layout.lineCount) return;
        continue;
      }
      if (glyph.kind != 0 || !glyph.mask) continue;
      MAlphaMask& mask = *glyph.mask;
      AlphaMask(
          MRectT<int>(glyph.maskX, glyph.maskY, glyph.maskX + mask.GetWidth() - 1, glyph.maskY + mask.GetHeight() - 1),
          mask, MVector2DT<int>(0, 0), color, op);
    }
  });
}

// The strip opens at its first vertex with that call's blend function and width; inside it only
// vertices and colours may be sent.
void MDrawerOpenGL::StripVertex(float x, float y, LineParams const& params) {
  if (lineStripCount == 0) {
    UpdateBeforeDrawing();
    MSetGLLine(params);
    gl::Begin(GL_LINE_STRIP);
  } else {
    gl::Color(params.color);
  }
  gl::Vertex(x, y);
  ++lineStripCount;
}

void MDrawerOpenGL::LineTo(MVector2DT<int> const& point, LineParams const& params) {
  MGuarded("MDrawerOpenGL::LineTo", [&] {
    if (lineStripCount == 0) stripPixels_ = gl::IgnoresAlpha(params.op);
    if (!stripPixels_) {
      StripVertex(float(point.x), float(point.y), params);
      return;
    }
    if (lineStripCount > 0 && point != stripPen_) {
      BeginPixels(params.color, params.op);
      AddLinePixels(stripPen_, point);
      DrawPixels();
    }
    stripPen_ = point;
    stripPenF_ = MVector2DT<double>(point.x, point.y);
    ++lineStripCount;
  });
}

void MDrawerOpenGL::LineToF(MVector2DT<double> const& point, LineParams const& params) {
  MGuarded("MDrawerOpenGL::LineToF", [&] {
    if (lineStripCount == 0) stripPixels_ = gl::IgnoresAlpha(params.op);
    if (!stripPixels_) {
      StripVertex(float(point.x), float(point.y), params);
      return;
    }
    if (lineStripCount > 0 &&
        (std::fabs(stripPenF_.x - point.x) >= 1e-20 || std::fabs(stripPenF_.y - point.y) >= 1e-20)) {
      BeginPixels(params.color, params.op);
      AddLinePixels(stripPenF_, point);
      DrawPixels();
    }
    stripPenF_ = point;
    stripPen_ =
        MVector2DT<int>(mraster::TruncToInt(std::floor(point.x + 0.5)), mraster::TruncToInt(std::floor(point.y + 0.5)));
    ++lineStripCount;
  });
}

void MDrawerOpenGL::LineFinish() {
  MGuarded("MDrawerOpenGL::LineFinish", [&] {
    if (lineStripCount == 0) return;
    lineStripCount = 0;
    if (stripPixels_) {
      stripPixels_ = false;
      return;
    }
    gl::End();
  });
}

void MDrawerOpenGL::Segment(float x0, float y0, float x1, float y1, LineParams const& params) {
  UpdateBeforeDrawing();
  MSetGLLine(params);
  gl::Begin(GL_LINES);
  gl::Vertex(x0, y0);
  gl::Vertex(x1, y1);
  gl::End();
}

template <class P>
void MDrawerOpenGL::OneSegment(MVector2DT<P> const& from, MVector2DT<P> const& to, LineParams const& params) {
  if (!gl::IgnoresAlpha(params.op)) {
    Segment(float(from.x), float(from.y), float(to.x), float(to.y), params);
    return;
  }
  BeginPixels(params.color, params.op);
  AddLinePixels(from, to);
  DrawPixels();
}

void MDrawerOpenGL::Line(MVector2DT<int> const& from, MVector2DT<int> const& to, LineParams const& params) {
  MGuarded("MDrawerOpenGL::Line", [&] { OneSegment(from, to, params); });
}

void MDrawerOpenGL::LineF(MVector2DT<double> const& from, MVector2DT<double> const& to, LineParams const& params) {
  MGuarded("MDrawerOpenGL::LineF", [&] { OneSegment(from, to, params); });
}

void MDrawerOpenGL::Rectangle(MRectT<int> rect, MColor color, int op) {
  MGuarded("MDrawerOpenGL::Rectangle", [&] {
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    // Quads over the pixels the drawer into bitmaps draws: the top and bottom rows whole (either
    // end first), the side columns between them. A smoothed line would also touch the neighbouring
    // pixels, in full colour under the operators that ignore the coverage. A one-row rectangle gets
    // its row twice and a one-column one its column twice, as there.
    int const left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    gl::Begin(GL_QUADS);
    QuadVertices(MRectT<int>(left, rect.top, right, rect.top));
    QuadVertices(MRectT<int>(left, rect.bottom, right, rect.bottom));
    if (rect.bottom - rect.top >= 2) {
      QuadVertices(MRectT<int>(rect.left, rect.top + 1, rect.left, rect.bottom - 1));
      QuadVertices(MRectT<int>(rect.right, rect.top + 1, rect.right, rect.bottom - 1));
    }
    gl::End();
  });
}

void MDrawerOpenGL::FillRectangle(MRectT<int> rect, MColor color, int op) {
  MGuarded("MDrawerOpenGL::FillRectangle", [&] {
    if (rect.IsEmpty()) return;
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    gl::Begin(GL_QUADS);
    QuadVertices(rect);
    gl::End();
  });
}

void MDrawerOpenGL::FillRectangleGradient(MRectT<int> rect, MColor from, MColor to, MOrientation::Enum orientation,
                                          int op) {
  MGuarded("MDrawerOpenGL::FillRectangleGradient", [&] {
    if (rect.IsEmpty()) return;
    UpdateBeforeDrawing();
    gl::Color(from);
    gl::BlendOf(op);
    float x[2], y[2];
    QuadCorners(rect, x, y);
    gl::Begin(GL_QUADS);
    if (orientation == MOrientation::Horizontal) {
      gl::Vertex(x[0], y[0]);
      gl::Vertex(x[0], y[1]);
      gl::Color(to);
      gl::Vertex(x[1], y[1]);
      gl::Vertex(x[1], y[0]);
    } else {
      gl::Vertex(x[0], y[0]);
      gl::Vertex(x[1], y[0]);
      gl::Color(to);
      gl::Vertex(x[1], y[1]);
      gl::Vertex(x[0], y[1]);
    }
    gl::End();
  });
}

void MDrawerOpenGL::SetPixel(MVector2DT<int> const& point, MColor color) {
  MGuarded("MDrawerOpenGL::SetPixel", [&] {
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(1);
    gl::Begin(GL_POINTS);
    gl::Vertex(float(point.x), float(point.y));
    gl::End();
  });
}

// ---- pixel batches ----

MRectT<int> MDrawerOpenGL::PixelClip() const {
  return MRectT<int>(std::max(0, clipRect_.left), std::max(0, clipRect_.top), std::min(width_ - 1, clipRect_.right),
                     std::min(height_ - 1, clipRect_.bottom));
}

void MDrawerOpenGL::BeginPixels(MColor color, int op) {
  pixelVertices_.clear();
  pixelColors_.clear();
  pixelColor_ = color;
  pixelOp_ = op;
}

void MDrawerOpenGL::AddPixels(int x0, int x1, int y, unsigned coverage) {
  float x[2], yy[2];
  QuadCorners(MRectT<int>(x0, y, x1, y), x, yy);
  pixelVertices_.insert(pixelVertices_.end(), {{x[0], yy[0]}, {x[1], yy[0]}, {x[1], yy[1]}, {x[0], yy[1]}});
  pixelColors_.insert(pixelColors_.end(), 4, gl::CoverageColor(pixelColor_, pixelOp_, coverage));
}

void MDrawerOpenGL::DrawPixels() {
  if (pixelVertices_.empty()) return;
  UpdateBeforeDrawing();
  gl::BlendOfCoverage(pixelOp_);
  // Quads that share a pixel blend into it one after the other, as the walks paint it twice.
  gl::DrawArrays(GL_QUADS, pixelVertices_.data(), 1, pixelColors_.data(), int(pixelVertices_.size()));
  MDiscardGLError();
}

void MDrawerOpenGL::AddLinePixels(MVector2DT<int> from, MVector2DT<int> to) {
  mraster::WalkLine(PixelClip(), from, to, [this](int x, int y, unsigned k) { AddPixels(x, x, y, k); });
}

void MDrawerOpenGL::AddLinePixels(MVector2DT<double> from, MVector2DT<double> to) {
  mraster::WalkLineF(PixelClip(), from, to, [this](int x, int y, unsigned k) { AddPixels(x, x, y, k); });
}

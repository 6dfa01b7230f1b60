// The OpenGL drawer's rounded rectangles, circles, triangles, polylines, polygons, thick lines and
// graphs: vertex arrays built in the drawer's scratch lists.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "core/MGuard.h"
#include "core/MMemory.h"
#include "draw/opengl/MDrawerOpenGL.h"
#include "draw/opengl/MOpenGLCommands.h"
#include "draw/opengl/MOpenGLTessellator.h"
#include "kernels/mksArith.h"
#include "kernels/mksMagnitude.h"
#include "kernels/mksThreshold.h"
#include "kernels/mksVectorMath.h"
#include "raster/MPolygons.h"
#include "raster/MRoundShapes.h"

#include <GL/glew.h>
#include "draw/opengl/MOpenGLError.h"

// The vector kernels read a list of points as interleaved doubles (a vector as a complex number).
static_assert(sizeof(MVector2DT<double>) == 2 * sizeof(double) && offsetof(MVector2DT<double>, y) == sizeof(double) &&
                  std::is_standard_layout_v<MVector2DT<double>>,
              "MVector2DT<double> must stay two packed doubles");
static_assert(sizeof(mk64fc) == sizeof(MVector2DT<double>));

namespace gl = MOpenGLCommands;

namespace {

constexpr double HalfPi = 1.57079632679489661923;

// Grows a scratch list to at least n entries; it never shrinks.
template <class T>
T* Grow(MStaticList<T>& list, int n) {
  if (list.GetCount() < n) {
    list.SetCount(n);
    list.AllocateUp();
  }
  return list.GetItems();
}

// per x radius + extra vertices; a radius whose count exceeds an int cannot be held in memory.
int CurveVertices(int per, int radius, int extra) {
  if (radius > (0x7fffffff - extra) / per) MThrowOutOfMemory();
  return per * radius + extra;
}

MVector2DT<float> Vertex(double x, double y) { return MVector2DT<float>(float(x), float(y)); }

MColor Transparent(MColor c) {
  c.alpha = 0;
  return c;
}

// Scales entries first..last to unit length, at most 256 at a time through one buffer; lengths
// below 1e-10 count as 1e-10, so a zero vector stays zero.
void Normalise(MVector2DT<double>* v, int first, int last) {
  double lengths[256];
  for (int i = first; i <= last; i += 256) {
    int const m = std::min(256, last - i + 1);
    mksMagnitude_64fc(reinterpret_cast<mk64fc const*>(v + i), lengths, m);
    mksThreshold_LT_64f_I(lengths, m, 1e-10);
    mksInv_64f_A53(lengths, lengths, m);
    for (int k = 0; k < m; ++k) {
      v[i + k].x *= lengths[k];
      v[i + k].y *= lengths[k];
    }
  }
}

// The 4n + 4 points of a circle of radius r from its quarter values S_i = r sin t_i and
// C_i = r cos t_i: top, n points, right, n points, bottom, n points, left, n points (clockwise on
// screen), every step vertices apart.
void Ring(MVector2DT<float>* out, int step, double cx, double cy, double r, double const* s, double const* c, int n) {
  auto put = [&](double x, double y) {
    *out = Vertex(x, y);
    out += step;
  };
  put(cx, cy - r);
  for (int i = 0; i < n; ++i) put(cx + s[i], cy - c[i]);
  put(cx + r, cy);
  for (int i = 0; i < n; ++i) put(cx + c[i], cy + s[i]);
  put(cx, cy + r);
  for (int i = 0; i < n; ++i) put(cx - s[i], cy + c[i]);
  put(cx - r, cy);
  for (int i = 0; i < n; ++i) put(cx - c[i], cy - s[i]);
}

// Every drawer's polygon tessellator (GUI thread only).
MOpenGLTessellator& Tessellator() {
  static MOpenGLTessellator tessellator;
  return tessellator;
}

// Fills the tessellator's outline as triangles.
void FillTessellated(MDrawerOpenGL& drawer, MColor color, int op) {
  std::vector<MVector2DT<float>> const& triangles = Tessellator().Fill();
  if (triangles.empty()) return;
  drawer.UpdateBeforeDrawing();
  gl::Color(color);
  gl::BlendOf(op);
  gl::DrawArrays(GL_TRIANGLES, triangles.data(), 1, nullptr, int(triangles.size()));
  MDiscardGLError();
}

// An outline point where the drawer into bitmaps fills it: plus the offset, truncated to a pixel.
template <class P>
void AddFillPoint(P const& p, MVector2DT<int> const& offset) {
  Tessellator().outline.emplace_back(mraster::TruncatedCoordinate(double(p.x), offset.x),
                                     mraster::TruncatedCoordinate(double(p.y), offset.y));
}

// False (and the outline left empty) when a point is not a number: there is no outline to fill.
template <class P>
bool StartFill(MPolygonT<P> const& polygon, int n) {
  Tessellator().outline.clear();
  P const* p = polygon.GetItems();
  for (int i = 0; i < n; ++i)
    if (std::isnan(double(p[i].x)) || std::isnan(double(p[i].y))) return false;
  return true;
}

// The outline's points, filled as triangles from the tessellator.
template <class P>
void FillOutline(MDrawerOpenGL& drawer, MPolygonT<P>& polygon, MColor color, int op, MVector2DT<int> const& offset) {
  int const n = polygon.GetCount();
  if (n < 3 || !StartFill(polygon, n)) return;
  for (int i = 0; i < n; ++i) AddFillPoint(polygon[i], offset);
  FillTessellated(drawer, color, op);
}

// The visits of the round outlines into the drawer's pixel batch.
struct PixelVisitor {
  MDrawerOpenGL& drawer;
  void Pixel(int x, int y, unsigned coverage) { drawer.AddPixels(x, x, y, coverage); }
  void Run(int y, int x0, int x1) { drawer.AddPixels(x0, x1, y, 255); }
};

// A shape's visits, visit(clip, visitor), drawn as one pixel batch.
template <class Visit>
void DrawVisits(MDrawerOpenGL& drawer, MColor color, int op, Visit visit) {
  drawer.BeginPixels(color, op);
  PixelVisitor visitor{drawer};
  visit(drawer.PixelClip(), visitor);
  drawer.DrawPixels();
}

}  // namespace

void MDrawerOpenGLGenerateLineShift(MStaticList<MVector2DT<double>>& shift,
                                    MPolygonT<MVector2DT<double>> const& polygon, double scale) {
  int const n = polygon.GetCount();
  if (n < 2) return;
  MVector2DT<double> const* p = polygon.GetItems();
  MVector2DT<double>* s = Grow(shift, n);
  for (int i = 1; i < n; ++i) s[i] = MVector2DT<double>(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  Normalise(s, 1, n - 1);
  s[0] = s[1];
  for (int i = 0; i < n; ++i) s[i] = MVector2DT<double>(-s[i].y, s[i].x);
  // Interior points take the bisector of their two segments' normals; entry i + 1 still holds its
  // own segment's normal when entry i is replaced.
  for (int i = 1; i + 1 < n; ++i) {
    MVector2DT<double> const sum(s[i].x + s[i + 1].x, s[i].y + s[i + 1].y);
    // Nearly opposite segments have no usable bisector: keep the first segment's normal.
    if (std::fabs(sum.x) + std::fabs(sum.y) > 0.5) s[i] = sum;
  }
  Normalise(s, 1, n - 2);
  if (std::fabs(scale - 1.0) >= 1e-20) mksMulC_64f_I(scale, reinterpret_cast<double*>(s), 2 * n);
}

void MDrawerOpenGL::ComputeTempSinCos(double radius, int count, char inverse) {
  if (count < 1) return;
  double* a = Grow(firstDoubles, count);
  double* b = Grow(secondDoubles, count);
  for (int i = 0; i < count; ++i) a[i] = i + 1;
  mksMulC_64f_I(HalfPi / (count + 1), a, count);
  if (inverse)
    mksSinCos_64f_A53(a, b, a, count);
  else
    mksSinCos_64f_A53(a, a, b, count);
  mksMulC_64f_I(radius, a, count);
  mksMulC_64f_I(radius, b, count);
  if (inverse) {
    for (int i = 0; i < count; ++i) {
      a[i] = radius - a[i];
      b[i] = radius - b[i];
    }
  }
}

// ---- rounded rectangles, circles, triangles ----

void MDrawerOpenGL::RoundRectangleVertices(MRectT<int> const& rect, int n, double grow) {
  ComputeTempSinCos(n, n, 1);
  double const* A = firstDoubles.GetItems();
  double const* B = secondDoubles.GetItems();
  MDiscardGLError();
  double const L = rect.left - grow, T = rect.top - grow, R = rect.right + grow, Bt = rect.bottom + grow;
  MVector2DT<float>* v = Grow(firstVertices, 4 * n + 8);
  *v++ = Vertex(L + n, T);
  *v++ = Vertex(R - n, T);
  for (int i = 0; i < n; ++i) *v++ = Vertex(R - B[i], T + A[i]);
  *v++ = Vertex(R, T + n);
  *v++ = Vertex(R, Bt - n);
  for (int i = 0; i < n; ++i) *v++ = Vertex(R - A[i], Bt - B[i]);
  *v++ = Vertex(R - n, Bt);
  *v++ = Vertex(L + n, Bt);
  for (int i = 0; i < n; ++i) *v++ = Vertex(L + B[i], Bt - A[i]);
  *v++ = Vertex(L, Bt - n);
  *v++ = Vertex(L, T + n);
  for (int i = 0; i < n; ++i) *v++ = Vertex(L + A[i], T + B[i]);
}

namespace {

// The radius the drawer into bitmaps draws: at most half the width and half the height.
int RoundRadius(MRectT<int> const& rect, int radius) {
  return int(
      std::min({(long long)radius, ((long long)rect.right - rect.left) / 2, ((long long)rect.bottom - rect.top) / 2}));
}

}  // namespace

void MDrawerOpenGL::RoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  radius = RoundRadius(rect, radius);
  if (radius <= 0) {
    Rectangle(rect, color, op);
    return;
  }
  MGuarded("MDrawerOpenGL::RoundRectangle", [&] {
    if (gl::IgnoresAlpha(op)) {
      DrawVisits(*this, color, op, [&](MRectT<int> const& clip, PixelVisitor& v) {
        mraster::VisitRoundRectangle(clip, rect, radius, v);
      });
      return;
    }
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    gl::LineWidth(1.0f);
    int const count = CurveVertices(4, radius, 8);
    RoundRectangleVertices(rect, radius, 0.0);
    gl::DrawArrays(GL_LINE_LOOP, firstVertices.GetItems(), 1, nullptr, count);
    MDiscardGLError();
  });
}

void MDrawerOpenGL::FillRoundRectangle(MRectT<int> rect, int radius, MColor color, int op) {
  radius = RoundRadius(rect, radius);
  if (radius <= 0) {
    FillRectangle(rect, color, op);
    return;
  }
  MGuarded("MDrawerOpenGL::FillRoundRectangle", [&] {
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    // Around the pixels' outer edges, as FillRectangle.
    int const count = CurveVertices(4, radius, 8);
    RoundRectangleVertices(rect, radius, 0.5);
    gl::DrawArrays(GL_POLYGON, firstVertices.GetItems(), 1, nullptr, count);
    MDiscardGLError();
  });
}

void MDrawerOpenGL::Circle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (radius <= 0) {
    SetPixel(centre, color);
    return;
  }
  MGuarded("MDrawerOpenGL::Circle", [&] {
    if (gl::IgnoresAlpha(op)) {
      DrawVisits(*this, color, op,
                 [&](MRectT<int> const& clip, PixelVisitor& v) { mraster::VisitCircle(clip, centre, radius, v); });
      return;
    }
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    gl::LineWidth(1.0f);
    int const n = radius, count = CurveVertices(4, n, 4);
    ComputeTempSinCos(n, n, 0);
    MVector2DT<float>* v = Grow(firstVertices, count);
    Ring(v, 1, centre.x, centre.y, n, firstDoubles.GetItems(), secondDoubles.GetItems(), n);
    gl::DrawArrays(GL_LINE_LOOP, v, 1, nullptr, count);
    MDiscardGLError();
  });
}

void MDrawerOpenGL::FillCircle(MVector2DT<int> centre, int radius, MColor color, int op) {
  if (radius <= 0) {
    SetPixel(centre, color);
    return;
  }
  MGuarded("MDrawerOpenGL::FillCircle", [&] {
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    int const n = radius;
    int const strip = CurveVertices(8, n, 10), ring = 4 * n + 4;
    double const inner = n - 0.5, outer = n + 0.5;
    ComputeTempSinCos(inner, n, 0);
    MVector2DT<float>* v = Grow(firstVertices, strip);
    // Inner points at the even vertices, outer points at the odd ones, the first pair repeated at
    // the end to close the edge strip.
    Ring(v, 2, centre.x, centre.y, inner, firstDoubles.GetItems(), secondDoubles.GetItems(), n);
    mksMulC_64f_I(outer / inner, firstDoubles.GetItems(), n);
    mksMulC_64f_I(outer / inner, secondDoubles.GetItems(), n);
    Ring(v + 1, 2, centre.x, centre.y, outer, firstDoubles.GetItems(), secondDoubles.GetItems(), n);
    v[strip - 2] = v[0];
    v[strip - 1] = v[1];
    gl::DrawArrays(GL_POLYGON, v, 2, nullptr, ring);
    MColor* c = Grow(colors, strip);
    MColor const clear = Transparent(color);
    for (int i = 0; i < strip; i += 2) {
      c[i] = color;
      c[i + 1] = clear;
    }
    gl::DrawArrays(GL_TRIANGLE_STRIP, v, 1, c, strip);
    MDiscardGLError();
  });
}

void MDrawerOpenGL::FillTriangle(MVector2DT<int> a, MVector2DT<int> b, MVector2DT<int> c, MColor color, int op) {
  MGuarded("MDrawerOpenGL::FillTriangle", [&] {
    UpdateBeforeDrawing();
    gl::Color(color);
    gl::BlendOf(op);
    auto unit = [](MVector2DT<int> from, MVector2DT<int> to) {
      double const x = to.x - from.x, y = to.y - from.y;
      double const length = std::sqrt(x * x + y * y);
      return length > 0 ? MVector2DT<double>(x / length, y / length) : MVector2DT<double>();
    };
    MVector2DT<double> const e0 = unit(a, b), e1 = unit(b, c), e2 = unit(c, a);
    // Each corner moves out half a pixel along its bisector.
    gl::Begin(GL_TRIANGLES);
    gl::Vertex(float(a.x + 0.5 * (e2.x - e0.x)), float(a.y + 0.5 * (e2.y - e0.y)));
    gl::Vertex(float(b.x + 0.5 * (e0.x - e1.x)), float(b.y + 0.5 * (e0.y - e1.y)));
    gl::Vertex(float(c.x + 0.5 * (e1.x - e2.x)), float(c.y + 0.5 * (e1.y - e2.y)));
    gl::End();
  });
}

// ---- polylines and polygons ----

void MDrawerOpenGL::PolyLine(MPolygonT<MVector2DT<int>>& polygon, LineParams const& params,
                             MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::PolyLine", [&] {
    int const n = polygon.GetCount();
    if (n < 2) return;
    if (gl::IgnoresAlpha(params.op)) {
      BeginPixels(params.color, params.op);
      MVector2DT<int> pen(polygon[0].x + offset.x, polygon[0].y + offset.y);
      for (int i = 1; i < n; ++i) {
        MVector2DT<int> const to(polygon[i].x + offset.x, polygon[i].y + offset.y);
        if (to != pen) AddLinePixels(pen, to);
        pen = to;
      }
      DrawPixels();
      return;
    }
    UpdateBeforeDrawing();
    MSetGLLine(params);
    gl::Begin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i) gl::Vertex(float(polygon[i].x + offset.x), float(polygon[i].y + offset.y));
    gl::End();
  });
}

void MDrawerOpenGL::PolyLineF(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                              MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::PolyLineF", [&] {
    int const n = polygon.GetCount();
    if (n < 2) return;
    UpdateBeforeDrawing();
    MVector2DT<double> const* p = polygon.GetItems();
    double const ox = offset.x, oy = offset.y;
    if (params.width <= 1 && gl::IgnoresAlpha(params.op)) {
      BeginPixels(params.color, params.op);
      MVector2DT<double> pen(p[0].x + ox, p[0].y + oy);
      for (int i = 1; i < n; ++i) {
        MVector2DT<double> const to(p[i].x + ox, p[i].y + oy);
        if (std::fabs(pen.x - to.x) >= 1e-20 || std::fabs(pen.y - to.y) >= 1e-20) AddLinePixels(pen, to);
        pen = to;
      }
      DrawPixels();
      return;
    }
    if (params.width <= 1) {
      MSetGLLine(params);
      MVector2DT<float>* v = Grow(firstVertices, n);
      for (int i = 0; i < n; ++i) v[i] = Vertex(p[i].x + ox, p[i].y + oy);
      gl::DrawArrays(GL_LINE_STRIP, v, 1, nullptr, n);
      return;
    }
    MColor const c = params.color, c0 = Transparent(params.color);
    gl::BlendOf(params.op);
    // Solid for h on each side of the centre line, transparent one pixel further out (k S). An
    // operator that ignores the alpha would give the fading feathers their whole effect: there
    // the band is solid over the whole width instead.
    bool const feathers = !gl::IgnoresAlpha(params.op);
    double const h = params.width * 0.5 - (feathers ? 0.5 : 0.0), k = (1 + h) / h;
    MVector2DT<float>* v = Grow(firstVertices, 2 * n);
    MColor* col = Grow(colors, 2 * n);
    MDrawerOpenGLGenerateLineShift(lineShifts, polygon, h);
    MVector2DT<double> const* s = lineShifts.GetItems();
    for (int i = 0; feathers && i < n; ++i) {
      v[2 * i] = Vertex(p[i].x + ox + k * s[i].x, p[i].y + oy + k * s[i].y);
      v[2 * i + 1] = Vertex(p[i].x + ox + s[i].x, p[i].y + oy + s[i].y);
      col[2 * i] = c0;
      col[2 * i + 1] = c;
    }
    if (feathers) {
      gl::DrawArrays(GL_TRIANGLE_STRIP, v, 1, col, 2 * n);
      for (int i = 0; i < n; ++i) {
        v[2 * i] = Vertex(p[i].x + ox - k * s[i].x, p[i].y + oy - k * s[i].y);
        v[2 * i + 1] = Vertex(p[i].x + ox - s[i].x, p[i].y + oy - s[i].y);
      }
      gl::DrawArrays(GL_TRIANGLE_STRIP, v, 1, col, 2 * n);
    }
    for (int i = 0; i < n; ++i) {
      v[2 * i] = Vertex(p[i].x + ox + s[i].x, p[i].y + oy + s[i].y);
      v[2 * i + 1] = Vertex(p[i].x + ox - s[i].x, p[i].y + oy - s[i].y);
    }
    gl::Color(c);
    gl::DrawArrays(GL_TRIANGLE_STRIP, v, 1, nullptr, 2 * n);
  });
}

void MDrawerOpenGL::FillPolygon(MPolygonT<MVector2DT<int>>& polygon, MColor color, int op,
                                MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::FillPolygon", [&] { FillOutline(*this, polygon, color, op, offset); });
}

void MDrawerOpenGL::FillPolygonF(MPolygonT<MVector2DT<double>>& polygon, MColor color, int op,
                                 MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::FillPolygonF", [&] { FillOutline(*this, polygon, color, op, offset); });
}

// ---- graphs ----

void MDrawerOpenGL::PaintHorizontalPolyLine(MPolygonT<MVector2DT<double>>& polygon, LineParams const& params,
                                            MVector2DT<int> const& offset) {
  if (params.width <= 1) {
    PolyLineF(polygon, params, offset);
    return;
  }
  MGuarded("MDrawerOpenGL::PaintHorizontalPolyLine", [&] {
    int const n = polygon.GetCount();
    if (n < 2) return;
    UpdateBeforeDrawing();
    MColor const c = params.color, c0 = Transparent(params.color);
    gl::Color(c);
    gl::BlendOf(params.op);
    // Without feathers (an operator that ignores the alpha) the band is solid over the whole width.
    bool const feathers = !gl::IgnoresAlpha(params.op);
    double const h = params.width * 0.5 - (feathers ? 0.5 : 0.0);
    MVector2DT<double> const* p = polygon.GetItems();
    double const ox = offset.x, oy = offset.y;
    // Core band, top at the even vertices and bottom at the odd ones: its thickness is measured
    // vertically, not across the curve.
    MVector2DT<float>* core = Grow(firstVertices, 2 * n);
    MVector2DT<float>* edge = Grow(secondVertices, 2 * n);
    MColor* col = Grow(colors, 2 * n);
    for (int i = 0; i < n; ++i) {
      core[2 * i] = Vertex(p[i].x + ox, p[i].y + oy - h);
      core[2 * i + 1] = Vertex(p[i].x + ox, p[i].y + oy + h);
    }
    // Widening passes, alternately backward and forward: a point's band grows to reach its
    // neighbour's, so steep parts join without gaps.
    auto widen = [&](int i, int j) {
      float const top = core[2 * i].y, bottom = core[2 * i + 1].y;
      float const nt = core[2 * j].y, nb = core[2 * j + 1].y;
      core[2 * i].y = std::min({top, nt, nb});
      core[2 * i + 1].y = std::max({bottom, nt, nb});
    };
    for (int pass = 2; pass <= params.width; ++pass) {
      if (pass % 2 == 0) {
        for (int i = n - 1; i >= 1; --i) widen(i, i - 1);
      } else {
        for (int i = 0; i <= n - 2; ++i) widen(i, i + 1);
      }
    }
    for (int i = 0; i < n; ++i) {
      col[2 * i] = c;
      col[2 * i + 1] = c0;
    }
    // Feathers one pixel wide along the normals (downward for a curve whose x grows).
    if (!feathers) {
      gl::DrawArrays(GL_TRIANGLE_STRIP, core, 1, nullptr, 2 * n);
      return;
    }
    MDrawerOpenGLGenerateLineShift(lineShifts, polygon, 1.0);
    MVector2DT<double> const* s = lineShifts.GetItems();
    for (int i = 0; i < n; ++i) {
      edge[2 * i] = core[2 * i];
      edge[2 * i + 1] = Vertex(core[2 * i].x - s[i].x, core[2 * i].y - s[i].y);
    }
    gl::DrawArrays(GL_TRIANGLE_STRIP, edge, 1, col, 2 * n);
    MDrawerOpenGLGenerateLineShift(lineShifts, polygon, 1.0);
    s = lineShifts.GetItems();
    for (int i = 0; i < n; ++i) {
      edge[2 * i] = core[2 * i + 1];
      edge[2 * i + 1] = Vertex(core[2 * i + 1].x + s[i].x, core[2 * i + 1].y + s[i].y);
    }
    gl::DrawArrays(GL_TRIANGLE_STRIP, edge, 1, col, 2 * n);
    gl::Color(c);
    gl::DrawArrays(GL_TRIANGLE_STRIP, core, 1, nullptr, 2 * n);
  });
}

void MDrawerOpenGL::PaintHorizontalGraph(MPolygonT<MVector2DT<double>>& polygon, int baseY, MColor color, int op,
                                         MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::PaintHorizontalGraph", [&] {
    // The curve closed along the base, filled as the drawer into bitmaps fills it.
    int const n = polygon.GetCount();
    if (n < 2 || !StartFill(polygon, n)) return;
    for (int i = 0; i < n; ++i) AddFillPoint(polygon[i], offset);
    AddFillPoint(MVector2DT<double>(polygon[n - 1].x, baseY), offset);
    AddFillPoint(MVector2DT<double>(polygon[0].x, baseY), offset);
    FillTessellated(*this, color, op);
  });
}

void MDrawerOpenGL::PaintHorizontalIntervalGraph(MPolygonT<MVector2DT<double>>& upper,
                                                 MPolygonT<MVector2DT<double>>& lower, MColor color, int op,
                                                 MVector2DT<int> const& offset) {
  MGuarded("MDrawerOpenGL::PaintHorizontalIntervalGraph", [&] {
    // The upper line, then the whole lower line backward, as one outline.
    int const n = upper.GetCount(), m = lower.GetCount();
    if (n < 2 || !StartFill(upper, n) || !StartFill(lower, m)) return;
    for (int i = 0; i < n; ++i) AddFillPoint(upper[i], offset);
    for (int i = m - 1; i >= 0; --i) AddFillPoint(lower[i], offset);
    FillTessellated(*this, color, op);
  });
}

// Polygon fills for the OpenGL drawer, cut into triangles by the GLU tessellator.
#include "draw/opengl/MOpenGLTessellator.h"

#include <array>
#include <cmath>
#include <deque>

#include "core/MMemory.h"

#include <GL/glew.h>
#include <GL/glu.h>

struct MOpenGLTessellator::State {
  GLUtesselator* tess = nullptr;
  // Every vertex handed to GLU or made by its combine callback; a deque keeps their addresses.
  std::deque<std::array<double, 3>> vertices;
  // What the boundary pass gives, then the same contours grown.
  std::vector<std::vector<MVector2DT<double>>> contours;
  std::vector<std::vector<MVector2DT<double>>> grown;
  std::vector<MVector2DT<float>> triangles;
  bool boundary = false;
  bool failed = false;
};

namespace {

using State = MOpenGLTessellator::State;
using Point = MVector2DT<double>;

State& Of(void* data) { return *static_cast<State*>(data); }

void GLAPIENTRY OnBegin(GLenum, void* data) {
  State& s = Of(data);
  if (!s.boundary) return;
  try {
    s.contours.emplace_back();
  } catch (...) {
    s.failed = true;
  }
}

// No exception may pass through GLU's C frames: a failed allocation marks the run as failed.
void GLAPIENTRY OnVertex(void* vertex, void* data) {
  auto const& v = *static_cast<std::array<double, 3> const*>(vertex);
  State& s = Of(data);
  if (s.failed) return;
  try {
    if (s.boundary)
      s.contours.back().emplace_back(v[0], v[1]);
    else
      s.triangles.emplace_back(float(v[0]), float(v[1]));
  } catch (...) {
    s.failed = true;
  }
}

void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data) {
  State& s = Of(data);
  try {
    s.vertices.push_back({coords[0], coords[1], 0.0});
    *out = &s.vertices.back();
  } catch (...) {
    s.failed = true;
    *out = &s.vertices.front();  // any valid vertex: the run's output is dropped
  }
}

// Registered only so that GLU sends separate triangles, never fans or strips.
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {}

void GLAPIENTRY OnError(GLenum, void* data) { Of(data).failed = true; }

template <class F>
_GLUfuncptr Callback(F* f) {
  return reinterpret_cast<_GLUfuncptr>(f);
}

// One tessellation of the given contours under the nonzero rule: boundary contours into
// s.contours, or triangles into s.triangles.
void Run(State& s, std::vector<Point> const* contours, std::size_t count, bool boundary) {
  s.boundary = boundary;
  s.failed = false;
  s.vertices.clear();
  gluTessProperty(s.tess, GLU_TESS_BOUNDARY_ONLY, boundary ? GL_TRUE : GL_FALSE);
  gluTessBeginPolygon(s.tess, &s);
  for (std::size_t c = 0; c < count; ++c) {
    gluTessBeginContour(s.tess);
    for (Point const& p : contours[c]) {
      s.vertices.push_back({p.x, p.y, 0.0});
      gluTessVertex(s.tess, s.vertices.back().data(), &s.vertices.back());
    }
    gluTessEndContour(s.tess);
  }
  gluTessEndPolygon(s.tess);
}

// Each contour's points moved outward by FillGrowth, so that every line of the outline moves that
// far. Seen with y upward and the normal +z, GLU turns outer contours counter-clockwise and holes
// clockwise, so the filled side is always on the left and the outside on the right.
void GrowContour(std::vector<Point> const& contour, std::vector<Point>& out) {
  out.clear();
  for (Point const& p : contour)
    if (out.empty() || p.x != out.back().x || p.y != out.back().y) out.push_back(p);
  while (out.size() > 1 && out.back().x == out.front().x && out.back().y == out.front().y) out.pop_back();
  std::size_t const n = out.size();
  if (n < 3) {
    out.clear();
    return;
  }
  auto outward = [&](std::size_t i) {  // unit normal of the edge from point i to the next
    Point const& a = out[i];
    Point const& b = out[(i + 1) % n];
    double const dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    return Point(dy / length, -dx / length);
  };
  std::vector<Point> const points = out;
  double const g = MOpenGLTessellator::FillGrowth;
  Point before = outward(n - 1);
  for (std::size_t i = 0; i < n; ++i) {
    Point const after = outward(i);
    Point const sum(before.x + after.x, before.y + after.y);
    double const k = 1 + before.x * after.x + before.y * after.y;  // 2 cos^2 of half the turn
    double const length = std::hypot(sum.x, sum.y);
    Point shift;
    if (k >= 1.0 / 8) {
      shift = Point(sum.x * g / k, sum.y * g / k);  // the mitre: FillGrowth from both lines
    } else if (length > 1e-12) {
      shift = Point(sum.x * 4 * g / length, sum.y * 4 * g / length);  // a spike's mitre, cut short
    } else {
      shift = Point(after.x * g, after.y * g);
    }
    out[i] = Point(points[i].x + shift.x, points[i].y + shift.y);
    before = after;
  }
}

}  // namespace

MOpenGLTessellator::MOpenGLTessellator() : state_(std::make_unique<State>()) {
  state_->tess = gluNewTess();
  if (!state_->tess) MThrowOutOfMemory();
  GLUtesselator* t = state_->tess;
  gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(t, 0, 0, 1);
  gluTessCallback(t, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
  gluTessCallback(t, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
  gluTessCallback(t, GLU_TESS_ERROR_DATA, Callback(&OnError));
}

MOpenGLTessellator::~MOpenGLTessellator() {
  if (state_->tess) gluDeleteTess(state_->tess);
}

std::vector<MVector2DT<float>> const& MOpenGLTessellator::Fill() {
  State& s = *state_;
  s.triangles.clear();
  s.contours.clear();
  for (Point const& p : outline)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return s.triangles;
  if (outline.size() < 3) return s.triangles;
  Run(s, &outline, 1, true);
  if (s.failed) return s.triangles;
  if (s.grown.size() < s.contours.size()) s.grown.resize(s.contours.size());
  for (std::size_t i = 0; i < s.contours.size(); ++i) GrowContour(s.contours[i], s.grown[i]);
  Run(s, s.grown.data(), s.contours.size(), false);
  if (s.failed || s.triangles.size() % 3 != 0) s.triangles.clear();
  return s.triangles;
}

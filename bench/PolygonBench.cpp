// Polygon fill of the software raster against cairo (CAIRO_ANTIALIAS_NONE, the winding rule, an
// ARGB32 image surface): a self-intersecting star of 1,000 vertices and 10,000 small triangles in
// a 1024 x 1024 image, AlphaBlend at pen alpha 200. The ratio table prints cairo time / our time.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "raster/MPolygons.h"

namespace {

// Each shape is built once from fixed arithmetic and kept in a function-local static, so both
// contenders fill identical vertices. The bodies differ in what they repeat: ours hands over ready
// polygons, while cairo gets its path anew for every fill. Neither image is cleared between
// iterations, so the blending goes on over earlier results.
constexpr int kSide = 1024;
MColorOpT<MColorOp::AlphaBlend> const kOp{MColor(30, 90, 200, 200)};

// Every 499th point of a circle of 1,000: a star that crosses itself at every turn.
std::vector<MVector2DT<int>> const& Star() {
  static const std::vector<MVector2DT<int>> s = [] {
    std::vector<MVector2DT<int>> v;
    for (int i = 0; i < 1000; ++i) {
      // 499 and 1000 share no factor, so all 1000 points are visited once. Each step turns 179.64
      // degrees: i = 1 gives about (12, 515), almost opposite the start at (1012, 512).
      const double a = 2 * M_PI * double((i * 499) % 1000) / 1000.0;
      v.push_back({int(512 + 500 * std::cos(a)), int(512 + 500 * std::sin(a))});
    }
    return v;
  }();
  return s;
}

std::vector<MArray<MVector2DT<int>, 3>> const& Triangles() {
  static const std::vector<MArray<MVector2DT<int>, 3>> t = [] {
    std::vector<MArray<MVector2DT<int>, 3>> v;
    unsigned x = 1;
    // Dropping the low 16 bits keeps the value within 0 to 65535, so the remainder is never
    // negative. The first call gives 16838 % 1004 = 774.
    auto next = [&x](int n) { return int((x = x * 1103515245u + 12345u) >> 16) % n; };
    for (int i = 0; i < 10000; ++i) {
      // The origin is at most 1003 and a corner adds at most 19, so no coordinate passes 1022 and
      // nothing needs clipping.
      const int cx = next(kSide - 20), cy = next(kSide - 20);
      v.push_back({{{cx + next(20), cy + next(20)}, {cx + next(20), cy + next(20)}, {cx + next(20), cy + next(20)}}});
    }
    return v;
  }();
  return t;
}

struct Cairo {
  // The surface member must stay declared before cr, because members are initialised in that order
  // and cairo_create needs the surface.
  Cairo() : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide)), cr(cairo_create(surface)) {
    cairo_set_source_rgba(cr, 30 / 255.0, 90 / 255.0, 200 / 255.0, 200 / 255.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

void StarOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  MPolygonT<MVector2DT<int>> star;
  for (auto const& p : Star()) star.Add(p);
  for (auto _ : s) {
    b.FillPolygon(star, {0, 0}, kOp);
    benchmark::ClobberMemory();
  }
}

void StarCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    // Half a pixel moves integer vertices to cairo's pixel centres. The path is rebuilt each time
    // because cairo_fill consumes it.
    cairo_move_to(c.cr, Star()[0].x + 0.5, Star()[0].y + 0.5);
    for (auto const& p : Star()) cairo_line_to(c.cr, p.x + 0.5, p.y + 0.5);
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
}

void TrianglesOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    for (auto const& t : Triangles()) b.FillPolygon(t, kOp);
    benchmark::ClobberMemory();
  }
}

void TrianglesCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    for (auto const& t : Triangles()) {
      cairo_move_to(c.cr, t[0].x + 0.5, t[0].y + 0.5);
      cairo_line_to(c.cr, t[1].x + 0.5, t[1].y + 0.5);
      cairo_line_to(c.cr, t[2].x + 0.5, t[2].y + 0.5);
      cairo_close_path(c.cr);
      // One fill per triangle lets overlapping triangles blend over each other; a single joint
      // path would paint their union once.
      cairo_fill(c.cr);
    }
    // Completes any pending drawing within the measured time.
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("star/ours/1000", StarOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("star/cairo/1000", StarCairo)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("triangles/ours/10000", TrianglesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("triangles/cairo/10000", TrianglesCairo)->Unit(benchmark::kMicrosecond);
  return benchratio::Main(argc, argv, "cairo");
}

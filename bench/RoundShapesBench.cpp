// Round shapes of the software raster against cairo on an ARGB32 image surface (default
// antialiasing) and against FillRectangleFast of the same area: a 256 x 256 rounded rectangle of
// radius 16 filled and outlined with AlphaBlend, 1,000 discs of radius 1 to 64, and 10,000 rings
// of radius 4 (the tree markers). The ratio table prints cairo time / our time.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "raster/MRoundShapes.h"

namespace {

constexpr int kSide = 1024;
// The Cairo constructor repeats these four numbers, so a change here must be made there too or the
// two sides blend different colours.
const MColor kPen(30, 90, 200, 200);
MColorOpT<MColorOp::AlphaBlend> const kOp{kPen};

struct Cairo {
  Cairo() : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide)), cr(cairo_create(surface)) {
    cairo_set_source_rgba(cr, 30 / 255.0, 90 / 255.0, 200 / 255.0, 200 / 255.0);
    // Cairo's default is 2.0; both stroke benchmarks depend on this width.
    cairo_set_line_width(cr, 1.0);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Only builds the path. cairo_arc first draws a line from the current point to its start, which
  // gives three of the straight sides; cairo_close_path adds the left one. For (100, 100, 356,
  // 356, 16) the first arc ends at (356, 116) and the second starts at (356, 340), so the right
  // side lies between them.
  void RoundedRect(double l, double t, double r, double b, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, r - radius, t + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, r - radius, b - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, l + radius, b - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, l + radius, t + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  }
  // Declared before cr because members are initialised in this order and cairo_create needs the
  // surface.
  cairo_surface_t* surface;
  cairo_t* cr;
};

void Finish(Cairo& c) {
  cairo_surface_flush(c.surface);
  benchmark::ClobberMemory();
}

void FillRoundOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    // The corners are inclusive pixels: 100 to 355 is 256 pixels. The bitmap is never cleared, so
    // each pass blends over the last one.
    b.FillRoundRectangle({100, 100, 355, 355}, 16, kOp);
    benchmark::ClobberMemory();
  }
}
void FillRoundCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    // Cairo takes edges, not pixels, hence 356 for the same 256-pixel side.
    c.RoundedRect(100, 100, 356, 356, 16);
    cairo_fill(c.cr);
    Finish(c);
  }
}
void FillRoundFast(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    b.FillRectangleFast({100, 100, 355, 355}, kPen);
    benchmark::ClobberMemory();
  }
}
void OutlineRoundOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    b.RoundRectangle({100, 100, 355, 355}, 16, kOp);
    benchmark::ClobberMemory();
  }
}
void OutlineRoundCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    // A stroke is centred on its path, so at 100.5 a width of 1 covers 100 to 101, exactly one
    // pixel column. Whole coordinates would smear it over two.
    c.RoundedRect(100.5, 100.5, 355.5, 355.5, 16);
    cairo_stroke(c.cr);
    Finish(c);
  }
}

// 37 and 64 share no factor, so any 64 successive indices give each radius from 1 to 64 once: 1,
// 38, 11 and so on.
int DiscRadius(int i) { return 1 + (i * 37) % 64; }
// Coordinates run from 64 to 959, so even a radius of 64 stays within pixels 0 to 1023. The
// sequence repeats after 896 indices.
MVector2DT<int> DiscCentre(int i) { return {64 + (i * 131) % (kSide - 128), 64 + (i * 71) % (kSide - 128)}; }

void DiscsOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    for (int i = 0; i < 1000; ++i) b.FillCircle(DiscCentre(i), DiscRadius(i), kOp);
    benchmark::ClobberMemory();
  }
}
void DiscsCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    for (int i = 0; i < 1000; ++i) {
      MVector2DT<int> const p = DiscCentre(i);
      // The half moves the centre from the pixel's corner to its middle. cairo_fill clears the
      // path, so no line joins one disc to the next.
      cairo_arc(c.cr, p.x + 0.5, p.y + 0.5, DiscRadius(i), 0, 2 * M_PI);
      cairo_fill(c.cr);
    }
    Finish(c);
  }
}
void DiscsFast(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    for (int i = 0; i < 1000; ++i) {
      MVector2DT<int> const p = DiscCentre(i);
      int const r = DiscRadius(i);
      // The disc's bounding square, 2r + 1 pixels a side: radius 4 gives 9 x 9.
      b.FillRectangleFast({p.x - r, p.y - r, p.x + r, p.y + r}, kPen);
    }
    benchmark::ClobberMemory();
  }
}
void RingsOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  for (auto _ : s) {
    for (int i = 0; i < 10000; ++i) b.Circle(DiscCentre(i), 4, kOp);
    benchmark::ClobberMemory();
  }
}
void RingsCairo(benchmark::State& s) {
  Cairo c;
  for (auto _ : s) {
    for (int i = 0; i < 10000; ++i) {
      MVector2DT<int> const p = DiscCentre(i);
      cairo_arc(c.cr, p.x + 0.5, p.y + 0.5, 4, 0, 2 * M_PI);
      cairo_stroke(c.cr);
    }
    Finish(c);
  }
}

void Register(char const* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  Register("fill_round/ours/256", FillRoundOurs);
  Register("fill_round/cairo/256", FillRoundCairo);
  Register("fill_round/fast_rect/256", FillRoundFast);
  Register("outline_round/ours/256", OutlineRoundOurs);
  Register("outline_round/cairo/256", OutlineRoundCairo);
  Register("discs/ours/1000", DiscsOurs);
  Register("discs/cairo/1000", DiscsCairo);
  Register("discs/fast_rect/1000", DiscsFast);
  Register("rings/ours/10000", RingsOurs);
  Register("rings/cairo/10000", RingsCairo);
  return benchratio::Main(argc, argv, "cairo");
}

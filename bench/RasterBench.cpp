// Shape drawing of the software raster against pixman and cairo.
//  - spans: 1024 horizontal spans over a 1024 x 1024 image, AlphaBlend at pen alpha 128, against
//    pixman_image_composite32 OVER of a solid colour on the same area; Color is timed too, and
//    its cost is printed relative to AlphaBlend.
//  - mask: FillCircle and LineF into a 1024 x 1024 coverage mask against cairo filling the same
//    discs and stroking the same one-pixel lines on an A8 surface with anti-aliasing.
//  - blits: BitBlt AlphaBlend of a 1024 x 1024 source against pixman OVER of an a8r8g8b8 source
//    (throughput only: pixman works premultiplied), once with every alpha value (a gradient) and
//    once with artwork like the style's (mostly opaque or clear, see Artwork); StretchBlt 512 -> 1024 per axis against
//    pixman's bilinear scaling; 10,000 glyph-sized masks through AlphaMask (span lists) against
//    pixman OVER with an a8 mask; 10,000 LineF segments against cairo strokes of width 1 on an
//    ARGB32 surface.
// The ratio table prints baseline time / our time.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "raster/MBlits.h"
#include "raster/MLines.h"
#include "raster/MSpans.h"
#include "raster/MStretchBlits.h"

namespace {

constexpr int kSide = 1024;
const MColor kPen(200, 120, 40, 128);

template <MColorOp::Enum Op>
void SpansOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  MColorOpT<Op> const pen{kPen};
  for (auto _ : s) {
    for (int y = 0; y < kSide; ++y) b.HLine(0, y, kSide - 1, pen);
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(std::int64_t(s.iterations()) * kSide * kSide);
}

void SpansPixman(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, reinterpret_cast<uint32_t*>(b.GetPixels()), kSide * 4);
  // Premultiplied: 128/255 of the colour.
  const pixman_color_t colour = {0x6464, 0x3c3c, 0x1414, 0x8080};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(dst);
  s.SetItemsProcessed(std::int64_t(s.iterations()) * kSide * kSide);
}

struct Disc {
  int x, y, r;
};
struct Segment {
  double x0, y0, x1, y1;
};

// The same shapes for both contenders: 64 discs of radius 8 to 71 and 64 lines across the area.
std::vector<Disc> const& Discs() {
  static const std::vector<Disc> d = [] {
    std::vector<Disc> v;
    for (int i = 0; i < 64; ++i) v.push_back({(i * 397) % kSide, (i * 613) % kSide, 8 + i});
    return v;
  }();
  return d;
}
std::vector<Segment> const& Segments() {
  static const std::vector<Segment> l = [] {
    std::vector<Segment> v;
    for (int i = 0; i < 64; ++i)
      v.push_back({double((i * 37) % kSide) + 0.3, double((i * 101) % kSide) + 0.6,
                   double((i * 577 + 300) % kSide) + 0.5, double((i * 211 + 500) % kSide) + 0.2});
    return v;
  }();
  return l;
}

void CirclesOurs(benchmark::State& s) {
  MAlphaMask m;
  m.Create({kSide, kSide});
  m.Fill(0);
  for (auto _ : s) {
    for (Disc const& d : Discs()) m.FillCircle<MAlphaOp::Add>({d.x, d.y}, d.r, MAlphaOpT<MAlphaOp::Add>{40});
    benchmark::ClobberMemory();
  }
}

void LinesOurs(benchmark::State& s) {
  MAlphaMask m;
  m.Create({kSide, kSide});
  m.Fill(0);
  for (auto _ : s) {
    for (Segment const& l : Segments())
      m.LineF<MAlphaOp::Add>({l.x0, l.y0}, {l.x1, l.y1}, MAlphaOpT<MAlphaOp::Add>{40});
    benchmark::ClobberMemory();
  }
}

struct CairoA8 {
  CairoA8() : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kSide, kSide)), cr(cairo_create(surface)) {
    cairo_set_source_rgba(cr, 0, 0, 0, 40 / 255.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  }
  ~CairoA8() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

void CirclesCairo(benchmark::State& s) {
  CairoA8 c;
  for (auto _ : s) {
    for (Disc const& d : Discs()) {
      cairo_arc(c.cr, d.x + 0.5, d.y + 0.5, d.r, 0, 2 * M_PI);
      cairo_fill(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
}

void LinesCairo(benchmark::State& s) {
  CairoA8 c;
  cairo_set_line_width(c.cr, 1.0);
  for (auto _ : s) {
    for (Segment const& l : Segments()) {
      cairo_move_to(c.cr, l.x0 + 0.5, l.y0 + 0.5);
      cairo_line_to(c.cr, l.x1 + 0.5, l.y1 + 0.5);
      cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
}

MBitmap Gradient(int w, int h) {
  MBitmap b({w, h});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.GetItem(x, y) = MColor(x & 255, y & 255, (x ^ y) & 255, (x + y) & 255);
  return b;
}

pixman_image_t* Wrap(MBitmap& b) {
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, b.GetWidth(), b.GetHeight(),
                                  reinterpret_cast<uint32_t*>(b.GetPixels()), b.GetWidth() * 4);
}

// A bitmap like the style's artwork: an opaque rounded panel with a vertical shade over most of
// the image, a one-pixel anti-aliased edge, a soft shadow below it and clear pixels (all bytes 0,
// as pixman's premultiplied pixels are) elsewhere. The destination is an opaque window colour.
MBitmap Artwork(int side) {
  MBitmap b({side, side});
  double const inset = side / 16.0, radius = side / 12.0, lo = inset, hi = side - 1 - inset;
  // Distance outside the rounded rectangle (negative inside), shifted by dy for the shadow.
  auto outside = [&](double x, double y) {
    double const cx = std::clamp(x, lo + radius, hi - radius), cy = std::clamp(y, lo + radius, hi - radius);
    return std::hypot(x - cx, y - cy) - radius;
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      double const panel = std::clamp(0.5 - outside(x, y), 0.0, 1.0);
      double const shadow = std::clamp(1.0 - outside(x, y - side / 80.0) / (side / 60.0), 0.0, 1.0) * 0.4;
      double const a = panel + shadow * (1.0 - panel);
      if (a <= 0.0) {
        b.GetItem(x, y) = MColor(0, 0, 0, 0);
        continue;
      }
      auto const shade = static_cast<unsigned char>(120 + 100 * y / side);
      double const c = panel / a;  // the panel's share of the colour; the shadow is black
      b.GetItem(x, y) = MColor(static_cast<unsigned char>(shade * c), static_cast<unsigned char>(shade * c),
                               static_cast<unsigned char>((shade + 20) * c), static_cast<unsigned char>(a * 255 + 0.5));
    }
  return b;
}

MBitmap WindowColour(int side) {
  MBitmap b({side, side});
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) b.GetItem(x, y) = MColor(236, 236, 236, 255);
  return b;
}

MBitmap GradientSquare(int side) { return Gradient(side, side); }
MBitmap Blank(int side) { return MBitmap({side, side}); }

// The source Source(kSide) blitted onto Dest(kSide).
template <MBitmap (*Source)(int), MBitmap (*Dest)(int)>
void BlitOurs(benchmark::State& s) {
  MBitmap src = Source(kSide), dst = Dest(kSide);
  MColorOpT<MColorOp::AlphaBlend> const op{MColor(255, 255, 255, 255)};
  for (auto _ : s) {
    dst.BitBlt({0, 0, kSide - 1, kSide - 1}, src, {0, 0}, op);
    benchmark::ClobberMemory();
  }
}

template <MBitmap (*Source)(int), MBitmap (*Dest)(int)>
void BlitPixman(benchmark::State& s) {
  MBitmap src = Source(kSide), dst = Dest(kSide);
  pixman_image_t *ps = Wrap(src), *pd = Wrap(dst);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
}

// The share of clear, opaque and partly covered pixels of the artwork.
void PrintArtworkMix() {
  MBitmap const b = Artwork(kSide);
  long counts[3] = {0, 0, 0};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      unsigned const a = b.GetItem(x, y).alpha;
      ++counts[a == 0 ? 0 : a == 255 ? 1 : 2];
    }
  double const n = double(kSide) * kSide;
  std::printf("artwork: %.1f%% clear, %.1f%% opaque, %.1f%% partly covered\n", 100 * counts[0] / n, 100 * counts[1] / n,
              100 * counts[2] / n);
}

void StretchOurs(benchmark::State& s) {
  MBitmap src = Gradient(kSide / 2, kSide / 2), dst({kSide, kSide});
  MColorOpT<MColorOp::Copy> const op{MColor(255, 255, 255, 255)};
  for (auto _ : s) {
    dst.StretchBlt({0, 0, kSide - 1, kSide - 1}, src, 0.0f, 0.0f, kSide / 2 - 1.0f, kSide / 2 - 1.0f, op);
    benchmark::ClobberMemory();
  }
}

void StretchPixman(benchmark::State& s) {
  MBitmap src = Gradient(kSide / 2, kSide / 2), dst({kSide, kSide});
  pixman_image_t *ps = Wrap(src), *pd = Wrap(dst);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(ps, &t);
  pixman_image_set_filter(ps, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kSide, kSide);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
}

// A glyph-like 12 x 16 mask: a ring with empty corners.
constexpr int kGlyphW = 12, kGlyphH = 16, kGlyphs = 10000;
void Glyph(unsigned char* c) {
  for (int y = 0; y < kGlyphH; ++y)
    for (int x = 0; x < kGlyphW; ++x) {
      double const dx = (x - 5.5) / 5.5, dy = (y - 7.5) / 7.5, r = dx * dx + dy * dy;
      c[y * kGlyphW + x] =
          r < 0.3 || r > 1.0 ? 0 : static_cast<unsigned char>(255 * (1.0 - std::fabs(r - 0.65) / 0.35));
    }
}

void MasksOurs(benchmark::State& s) {
  MBitmap dst({kSide, kSide});
  MAlphaMask m;
  m.Create({kGlyphW, kGlyphH});
  Glyph(m.GetCoverage());
  m.DetectLineList();
  MColorOpT<MColorOp::AlphaBlend> const op{MColor(20, 30, 40, 255)};
  for (auto _ : s) {
    for (int i = 0; i < kGlyphs; ++i) {
      int const x = (i * 13) % (kSide - kGlyphW), y = (i * 7) % (kSide - kGlyphH);
      dst.AlphaMask({x, y, x + kGlyphW - 1, y + kGlyphH - 1}, m, {0, 0}, op, 0);
    }
    benchmark::ClobberMemory();
  }
}

void MasksPixman(benchmark::State& s) {
  MBitmap dst({kSide, kSide});
  std::vector<uint32_t> bits(kGlyphH * kGlyphW / 4 + kGlyphH);
  pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kGlyphW, kGlyphH, bits.data(), kGlyphW);
  Glyph(reinterpret_cast<unsigned char*>(bits.data()));
  const pixman_color_t colour = {0x1414, 0x1e1e, 0x2828, 0xffff};
  pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
  pixman_image_t* pd = Wrap(dst);
  for (auto _ : s) {
    for (int i = 0; i < kGlyphs; ++i) {
      int const x = (i * 13) % (kSide - kGlyphW), y = (i * 7) % (kSide - kGlyphH);
      pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, pd, 0, 0, 0, 0, x, y, kGlyphW, kGlyphH);
    }
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(mask);
  pixman_image_unref(pd);
}

std::vector<Segment> const& RandomSegments() {
  static const std::vector<Segment> v = [] {
    std::vector<Segment> out;
    unsigned x = 12345;
    auto next = [&] {
      x = x * 1103515245u + 12345u;
      return double((x >> 8) % (kSide * 16)) / 16.0;
    };
    for (int i = 0; i < 10000; ++i) out.push_back({next(), next(), next(), next()});
    return out;
  }();
  return v;
}

void LinesFOurs(benchmark::State& s) {
  MBitmap dst({kSide, kSide});
  MColorOpT<MColorOp::AlphaBlend> const op{MColor(20, 30, 40, 255)};
  for (auto _ : s) {
    for (Segment const& l : RandomSegments()) dst.LineF({l.x0, l.y0}, {l.x1, l.y1}, op);
    benchmark::ClobberMemory();
  }
}

void LinesFCairo(benchmark::State& s) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 20 / 255.0, 30 / 255.0, 40 / 255.0, 1.0);
  cairo_set_line_width(cr, 1.0);
  for (auto _ : s) {
    for (Segment const& l : RandomSegments()) {
      cairo_move_to(cr, l.x0 + 0.5, l.y0 + 0.5);
      cairo_line_to(cr, l.x1 + 0.5, l.y1 + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("spans/ours/1024", SpansOurs<MColorOp::AlphaBlend>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("spans/pixman/1024", SpansPixman)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("spans_color/ours/1024", SpansOurs<MColorOp::Color>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_circles/ours/1024", CirclesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_circles/cairo/1024", CirclesCairo)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_lines/ours/1024", LinesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_lines/cairo/1024", LinesCairo)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("blit/ours/1024", BlitOurs<GradientSquare, Blank>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("blit/pixman/1024", BlitPixman<GradientSquare, Blank>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("blit_artwork/ours/1024", BlitOurs<Artwork, WindowColour>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("blit_artwork/pixman/1024", BlitPixman<Artwork, WindowColour>)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("stretch/ours/1024", StretchOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("stretch/pixman/1024", StretchPixman)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("glyph_masks/ours/1024", MasksOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("glyph_masks/pixman/1024", MasksPixman)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("linef/ours/1024", LinesFOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("linef/cairo/1024", LinesFCairo)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  PrintArtworkMix();
  benchratio::Reporter reporter(std::vector<std::string>{"pixman", "cairo"});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  // The Color operator against AlphaBlend, both ours.
  benchratio::Reporter::PrintHeading("Color");
  reporter.PrintRatio("spans                  AlphaBlend n=1024    ", "spans_color/ours/1024", "spans/ours/1024");
  benchmark::Shutdown();
  return 0;
}

// Shape drawing of the software raster against pixman and cairo.
//  - spans: 1024 horizontal spans over a 1024 x 1024 image, AlphaBlend at pen alpha 128, against
//    pixman_image_composite32 OVER of a solid colour on the same area; Color is timed too, and
//    its cost is printed relative to AlphaBlend.
//  - mask: FillCircle and LineF into a 1024 x 1024 coverage mask against cairo filling the same
//    discs and stroking the same one-pixel lines on an A8 surface with anti-aliasing.
// The ratio table prints baseline time / our time.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "raster/MSpans.h"

namespace {

constexpr int kSide = 1024;
const MColor kPen(200, 120, 40, 128);

template <MColorOp::Enum Op>
void SpansOurs(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  const MColorOpT<Op> pen{kPen};
  for (auto _ : s) {
    for (int y = 0; y < kSide; ++y) b.HLine(0, y, kSide - 1, pen);
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(std::int64_t(s.iterations()) * kSide * kSide);
}

void SpansPixman(benchmark::State& s) {
  MBitmap b({kSide, kSide});
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide,
                                                 reinterpret_cast<uint32_t*>(b.GetPixels()), kSide * 4);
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
const std::vector<Disc>& Discs() {
  static const std::vector<Disc> d = [] {
    std::vector<Disc> v;
    for (int i = 0; i < 64; ++i) v.push_back({(i * 397) % kSide, (i * 613) % kSide, 8 + i});
    return v;
  }();
  return d;
}
const std::vector<Segment>& Segments() {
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
    for (const Disc& d : Discs()) m.FillCircle<MAlphaOp::Add>({d.x, d.y}, d.r, MAlphaOpT<MAlphaOp::Add>{40});
    benchmark::ClobberMemory();
  }
}

void LinesOurs(benchmark::State& s) {
  MAlphaMask m;
  m.Create({kSide, kSide});
  m.Fill(0);
  for (auto _ : s) {
    for (const Segment& l : Segments())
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
    for (const Disc& d : Discs()) {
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
    for (const Segment& l : Segments()) {
      cairo_move_to(c.cr, l.x0 + 0.5, l.y0 + 0.5);
      cairo_line_to(c.cr, l.x1 + 0.5, l.y1 + 0.5);
      cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
    benchmark::ClobberMemory();
  }
}

// The Color operator against AlphaBlend, from the runs above.
class Reporter : public benchratio::Reporter {
public:
  Reporter() : benchratio::Reporter("pixman") {}
  void ReportRuns(const std::vector<Run>& runs) override {
    benchratio::Reporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
      times_[r.run_name.str()] = r.GetAdjustedRealTime();
    }
  }
  void PrintExtra() const {
    auto find = [&](const char* name) {
      auto it = times_.find(name);
      return it == times_.end() ? 0.0 : it->second;
    };
    const double blend = find("spans/ours/1024"), color = find("spans_color/ours/1024");
    if (blend > 0 && color > 0) std::printf("Color costs %.2f x AlphaBlend on spans\n", color / blend);
    for (const char* shape : {"circles", "lines"}) {
      const double ours = find((std::string("mask_") + shape + "/ours/1024").c_str());
      const double cairo = find((std::string("mask_") + shape + "/cairo/1024").c_str());
      if (ours > 0 && cairo > 0) std::printf("mask %-8s cairo time / our time %.2f\n", shape, cairo / ours);
    }
  }

private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("spans/ours/1024", SpansOurs<MColorOp::AlphaBlend>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("spans/pixman/1024", SpansPixman)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("spans_color/ours/1024", SpansOurs<MColorOp::Color>)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_circles/ours/1024", CirclesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_circles/cairo/1024", CirclesCairo)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_lines/ours/1024", LinesOurs)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mask_lines/cairo/1024", LinesCairo)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  reporter.PrintExtra();
  benchmark::Shutdown();
  return 0;
}

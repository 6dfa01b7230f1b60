// The graph editor's costs against the work it stands on:
//   paint/editor vs paint/polyline        an 800 x 400 editor whose one layer draws a curve of 10^5
//                                         points, against the same curve drawn straight into a
//                                         bitmap of that size: the editor's own cost (labels,
//                                         grid, clip, the layer walk);
//   waveform/columns vs waveform/minmax   CreateBitmap of ten minutes of stereo into 800 x 400,
//                                         against the same samples through mksMinMax_32f column
//                                         by column;
//   stretch/image vs stretch/pixman       the audio image onto the field (a field-sized image: a
//                                         1:1 blit), against pixman's scaled composite of the same
//                                         bitmap at the same opacity;
//   drag/repaint                          a one-pixel drag of the line, then the repaint of an
//                                         editor holding the waveform, the line and 256 bars.
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "bench/BenchRatio.h"
#include "bench/GraphBenchSupport.h"
#include "draw/MClipRect.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "editors/MAudioBufferBitmap.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MBarGraph.h"
#include "editors/MGraphEditor.h"
#include "editors/MLineGraph.h"
#include "gui/MSystemEventParams.h"
#include "kernels/mksMinMax.h"

namespace {

constexpr int kWidth = 800, kHeight = 400, kPoints = 100000;
constexpr int kSamples = 10 * 60 * 44100;

// A curve of kPoints points over the whole width of a rectangle.
MPolygonT<MVector2DT<double>> Curve(MRectT<int> const& r) {
  // The points are spaced by t = i / (kPoints - 1), which reaches exactly 1 for the last one, so
  // the curve ends on the rectangle's right edge. The product of sine and cosine stays within
  // -1..1, so y keeps between 5% and 95% of the height.
  MPolygonT<MVector2DT<double>> points;
  double const w = r.right - r.left, h = r.bottom - r.top;
  for (int i = 0; i < kPoints; ++i) {
    double const t = double(i) / (kPoints - 1);
    points.Add(MVector2DT<double>(r.left + t * w, r.top + h * (0.5 + 0.45 * std::sin(t * 40) * std::cos(t * 7))));
  }
  return points;
}

// Both paint benchmarks draw with this one pen, so the difference between them does not come from
// the line style.
MDrawer::LineParams const kCurvePen{MColor(200, 40, 40, 255), MColorOp::AlphaBlend, 1};

// The benchmark's layer: the curve, clipped as a layer clips its curves.
class CurveGraph : public MGraph {
public:
  void Paint(MGraphEditor& editor, MDrawer& drawer) override {
    MClipRect clip(drawer);
    clip.Set(editor.CurveClip, 1);
    if (clip.Empty) return;
    drawer.PaintHorizontalPolyLine(points, kCurvePen, MVector2DT<int>(0, 0));
  }
  MPolygonT<MVector2DT<double>> points;
};

struct EditorStage : GraphEditorStage {
  EditorStage() : GraphEditorStage(MVector2DT<int>(kWidth, kHeight)) {}
};

void PaintPolyline(benchmark::State& s) {
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  MDrawerToMBitmap drawer(&target);
  // The temporary stage only supplies the laid-out field and is gone at the end of this statement.
  // Curve returns its points by value, so nothing refers to the stage afterwards, and the
  // coordinates equal those in PaintEditor.
  MPolygonT<MVector2DT<double>> points = Curve(EditorStage().editor->Field);
  for (auto _ : s) {
    drawer.PaintHorizontalPolyLine(points, kCurvePen, MVector2DT<int>(0, 0));
    benchmark::ClobberMemory();
  }
}

void PaintEditor(benchmark::State& s) {
  EditorStage stage;
  CurveGraph curve;
  curve.points = Curve(stage.editor->Field);
  stage.editor->AddGraph(curve, 0);
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  StyledDrawer drawer(&target, stage.machine.style.font);
  for (auto _ : s) {
    stage.editor->Paint(drawer);
    benchmark::ClobberMemory();
  }
}

MAudioBuffer& TenMinutes() {
  // Built on the first call and kept for the whole run: both waveform benchmarks call this before
  // their timed loop and so read the same samples. Two channels of floats take about 212 MB.
  static MAudioBuffer audio = [] {
    MAudioBuffer a;
    a.Create(2, 44100, kSamples, 0);
    for (int c = 0; c < 2; ++c) {
      float* p = a.GetChannel(c);
      std::uint32_t r = 12345u + c;
      for (int i = 0; i < kSamples; ++i) {
        r = r * 1664525u + 1013904223u;
        // r wraps modulo 2^32; its top 23 bits, less 2^22, divided by 2^24 give noise within
        // -0.25..0.25. Added to a tone of amplitude 0.7, the signal stays within the -1..1 that
        // CreateBitmap is given.
        p[i] = float(std::sin(i * 0.01 * (c + 1))) * 0.7f + float(int(r >> 9) - (1 << 22)) / float(1 << 24);
      }
    }
    return a;
  }();
  return audio;
}

void WaveformMinMax(benchmark::State& s) {
  MAudioBuffer& audio = TenMinutes();
  std::vector<float> lo(kWidth), hi(kWidth);
  for (auto _ : s) {
    for (int c = 0; c < 2; ++c) {
      float const* p = audio.GetChannel(c);
      std::int64_t begin = 0;
      for (int k = 0; k < kWidth; ++k) {
        // The product needs 64 bits: for the last column it is 800 * 26,460,000, about 2.1 *
        // 10^10. Each column holds 33,075 samples, and starting it at the previous end leaves none
        // out and counts none twice.
        std::int64_t const end = (std::int64_t(k + 1) * kSamples) / kWidth;
        // The second channel overwrites the first one's extremes; only the cost of finding them
        // counts here.
        mksMinMax_32f(p + begin, int(end - begin), &lo[k], &hi[k]);
        begin = end;
      }
    }
    benchmark::DoNotOptimize(lo.data());
    benchmark::DoNotOptimize(hi.data());
  }
}

void WaveformColumns(benchmark::State& s) {
  MAudioBuffer& audio = TenMinutes();
  MBitmap image(MVector2DT<int>(kWidth, kHeight));
  for (auto _ : s) {
    CreateBitmap(audio, image, 0, 0, kSamples - 1, -1, 1, MColor(255, 0, 0, 255), MColor(0, 0, 255, 255),
                 MAudioBuffer::BitmapTransformation::None);
    benchmark::ClobberMemory();
  }
}

// A field-sized waveform image.
MBitmap WaveImage(MVector2DT<int> size) {
  MAudioBuffer audio;
  audio.Create(2, 44100, 441000, 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 441000; ++i) audio.GetChannel(c)[i] = float(std::sin(i * 0.003 * (c + 1)) * 0.8);
  MBitmap image(size);
  image.Fill(MColor(255, 255, 255, 0));
  CreateBitmap(audio, image, 0, 0, 440999, -1, 1, MColor(255, 0, 0, 255), MColor(0, 0, 255, 255),
               MAudioBuffer::BitmapTransformation::None);
  return image;
}

// Right and bottom are inclusive: 770 - 41 + 1 = 730 wide and 360 - 5 + 1 = 356 high, the size
// written in the stretch benchmarks' names.
constexpr MRectT<int> kField(41, 5, kWidth - 30, kHeight - 40);

// What the image layer does: its image has the field's size, so the stretch is a 1:1 blit.
void StretchImage(benchmark::State& s) {
  MVector2DT<int> const size(kField.right - kField.left + 1, kField.bottom - kField.top + 1);
  MBitmap image = WaveImage(size);
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  MDrawerToMBitmap drawer(&target);
  for (auto _ : s) {
    drawer.BitBlt(kField, image, MVector2DT<int>(0, 0), 200, MColorOp::AlphaBlend);
    benchmark::ClobberMemory();
  }
}

void StretchPixman(benchmark::State& s) {
  MVector2DT<int> const size(kField.right - kField.left + 1, kField.bottom - kField.top + 1);
  MBitmap image = WaveImage(size);
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  // pixman works directly on the pixels of the two MBitmaps, so both must outlive the pixman
  // images. The stride is in bytes: four per pixel, with no padding between rows.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, size.x, size.y,
                                                 reinterpret_cast<uint32_t*>(image.GetPixels()), size.x * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                 reinterpret_cast<uint32_t*>(target.GetPixels()), kWidth * 4);
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  // pixman's colour channels have 16 bits: 200 * 257 = 51400 is to 65535 as 200 is to 255, the
  // opacity StretchImage passes to BitBlt.
  pixman_color_t const opacity{0, 0, 0, 200 * 257};
  pixman_image_t* mask = pixman_image_create_solid_fill(&opacity);
  for (auto _ : s) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, kField.left, kField.top, size.x, size.y);
    benchmark::ClobberMemory();
  }
  // Drops the pixman wrappers only; the pixel memory belongs to the bitmaps.
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

void DragRepaint(benchmark::State& s) {
  EditorStage stage;
  MGraphEditor& editor = *stage.editor;
  MAudioBuffer audio;
  audio.Create(2, 44100, 441000, 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 441000; ++i) audio.GetChannel(c)[i] = float(std::sin(i * 0.003 * (c + 1)) * 0.8);
  MAudioImageGraph image;
  image.SetAudio(&audio, MTypeStorage<MBitmap, MBitmap const&>(), 0);
  std::vector<float> values(256);
  for (int i = 0; i < 256; ++i) values[i] = float(1.0 / (i + 1));
  int count = 256;
  MBarGraph<MHarmonicBarGraphBase> bars;
  // The layer gets pointers to the values and to their count, so both locals have to live as long
  // as it paints.
  bars.Values = values.data();
  bars.Count = &count;
  double position = 0.25;
  MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>> line;
  line.Value = &position;
  editor.AddGraph(line, 0);
  editor.AddGraph(bars, 0);
  editor.AddGraph(image, 0);
  MBitmap target(MVector2DT<int>(kWidth, kHeight));
  StyledDrawer drawer(&target, stage.machine.style.font);
  editor.Paint(drawer);  // renders the image once

  MSystemEventParams e;
  int x = int(line.MapX.ToPixel(position));
  // The press lands on the line's own pixel, half-way down the field. No release is sent, so every
  // move in the loop belongs to the same drag.
  e.type = MSystemEventParams::LeftDown;
  e.x = x;
  e.y = (editor.Field.top + editor.Field.bottom) / 2;
  editor.Event(e);
  e.type = MSystemEventParams::MouseMove;
  int step = 1;
  for (auto _ : s) {
    // Turns round 10 pixels before either edge of the field, so that each iteration moves the
    // mouse by exactly one pixel however long the run. With the right edge at 770 and x at 760,
    // 761 is too far: step becomes -1 and x 759.
    if (x + step > editor.Field.right - 10 || x + step < editor.Field.left + 10) step = -step;
    x += step;
    e.x = x;
    editor.Event(e);
    editor.Paint(drawer);
    benchmark::ClobberMemory();
  }
  // Runs what is still queued in the global event processor while the editor and its layers exist,
  // outside the timed loop.
  MEventProcessor::Global.ExecuteEvents();
}

BENCHMARK(PaintPolyline)->Name("paint/polyline/800x400")->Unit(benchmark::kMillisecond);
BENCHMARK(PaintEditor)->Name("paint/editor/800x400")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveformMinMax)->Name("waveform/minmax/10min")->Unit(benchmark::kMillisecond);
BENCHMARK(WaveformColumns)->Name("waveform/columns/10min")->Unit(benchmark::kMillisecond);
BENCHMARK(StretchImage)->Name("stretch/image/730x356")->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchPixman)->Name("stretch/pixman/730x356")->Unit(benchmark::kMicrosecond);
BENCHMARK(DragRepaint)->Name("drag/repaint")->Unit(benchmark::kMillisecond);

}  // namespace

// Names the reference of each pair; the words must stay equal to the middle part of the benchmark
// names above. drag/repaint has no reference.
int main(int argc, char** argv) { return benchratio::Main(argc, argv, {"polyline", "minmax", "pixman"}); }

// A wizard-like 800 x 600 scene painted by the drawer into a bitmap against the same scene painted
// by cairo on an ARGB32 image surface: a vertical gradient background, a nine-patch frame (corners
// of 8 pixels, edges stretched, centre left out), twenty filled and outlined rectangles, thirty
// lines of text and four filled polygons. Our scene goes through a sub-drawer, as a control paints.
// The polygons are aliased on both sides (our fill is aliased); cairo's text and stretched edges
// use its defaults (grey antialiasing, bilinear filter). The ratio prints cairo time / our time.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"

namespace {

// A frame of 32 with corners of 8 leaves 16 pixels of edge between them to be stretched.
constexpr int kWidth = 800, kHeight = 600, kPixels = 13, kFrame = 32, kCorner = 8;
const MColor kTop(230, 236, 245), kBottom(180, 190, 210);
const MColor kFill(70, 120, 200, 160), kOutline(20, 40, 90), kText(10, 10, 20), kPolygon(200, 90, 40, 190);

// All four edges are inclusive: r and b are the last column and row inside the box.
struct Box {
  int l, t, r, b;
};

std::vector<Box> Boxes() {
  std::vector<Box> boxes;
  for (int i = 0; i < 20; ++i) {
    // Five columns by four rows. Box 7 is in column 2, row 1: l = 340, t = 140, r = 459, b = 179,
    // so 120 x 40 pixels.
    int const l = 60 + (i % 5) * 140, t = 80 + (i / 5) * 60;
    boxes.push_back({l, t, l + 119, t + 39});
  }
  return boxes;
}

std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i)
    lines.push_back("Step " + std::to_string(i + 1) + ": the installer copies the product files into place");
  return lines;
}

std::vector<std::vector<MVector2DT<int>>> Polygons() {
  std::vector<std::vector<MVector2DT<int>>> out;
  for (int i = 0; i < 4; ++i) {
    // x takes the values 80, 250, 420 and 590, so the rightmost point is at 710 and the lowest at
    // 530, inside the scene.
    int const x = 80 + i * 170, y = 420;
    out.push_back(
        {{x, y}, {x + 60, y - 20}, {x + 120, y + 10}, {x + 100, y + 90}, {x + 40, y + 110}, {x - 10, y + 60}});
  }
  return out;
}

// The frame image: an opaque dark rim of 3 pixels and a half-transparent light inside.
MBitmap FrameImage() {
  MBitmap b({kFrame, kFrame});
  for (int y = 0; y < kFrame; ++y)
    for (int x = 0; x < kFrame; ++x) {
      // For a side of 32 the rim is indices 0 to 2 and 29 to 31.
      bool const rim = x < 3 || y < 3 || x >= kFrame - 3 || y >= kFrame - 3;
      b.GetItem(x, y) = rim ? MColor(60, 70, 90, 255) : MColor(250, 250, 255, 128);
    }
  return b;
}

// Holds the scene's content in the forms both painters need, so that no conversion of strings or
// points is timed. The default member initialisers run before the constructor's body, so lines and
// polygonPoints are already filled when it loops over them.
struct Setup {
  Setup() {
    // The font library is started before the font is loaded. SceneCairo also depends on this,
    // since it opens its face with the same library handle.
    MFontLibrary::Start();
    MFontDescriptor d;
    d.filePath = MString(M_FONT_FIXTURE);
    font.Load(d);
    font.SetSize(-kPixels, 0);
    for (std::string const& line : lines) texts.push_back(MString(line));
    for (auto const& p : polygonPoints) {
      polygons.emplace_back();
      for (MVector2DT<int> v : p) polygons.back().Add(v);
    }
  }
  MFont font;
  MBitmap frame = FrameImage();
  std::vector<Box> boxes = Boxes();
  std::vector<std::string> lines = Lines();
  std::vector<MString> texts;
  std::vector<std::vector<MVector2DT<int>>> polygonPoints = Polygons();
  std::vector<MPolygonT<MVector2DT<int>>> polygons;
};

// Built on the first call and shared by both benchmarks, whichever of them runs first.
Setup& Shared() {
  static Setup setup;
  return setup;
}

void PaintOurs(MDrawer& d, Setup& s) {
  d.FillRectangleGradient({0, 0, kWidth - 1, kHeight - 1}, kTop, kBottom, MOrientation::Vertical, MColorOp::AlphaBlend);
  // The corners are inclusive, so the frame covers columns 40 to 759, which is 720 pixels, the
  // same area as the cairo scene's.
  d.StretchBltWithCorners({40, 40, kWidth - 41, kHeight - 41}, s.frame, {0, 0, kFrame - 1, kFrame - 1},
                          {kCorner, kCorner}, 4, 0, 0, 255, MColorOp::AlphaBlend);
  for (Box const& b : s.boxes) {
    d.FillRectangle({b.l, b.t, b.r, b.b}, kFill, MColorOp::AlphaBlend);
    d.Rectangle({b.l, b.t, b.r, b.b}, kOutline, MColorOp::AlphaBlend);
  }
  for (int i = 0; i < 30; ++i) {
    // Lines are 17 pixels apart and each box is 17 rows high, so they touch without overlapping.
    // The last one starts at 553 and ends at 569.
    int const top = 60 + i * 17;
    d.AlignedTextOut(s.font, {60, top, 740, top + 16}, s.texts[i], 0x10, kText, MColorOp::AlphaBlend);
  }
  for (auto& p : s.polygons) d.FillPolygon(p, kPolygon, MColorOp::AlphaBlend, {0, 0});
}

void SceneOurs(benchmark::State& state) {
  Setup& s = Shared();
  MBitmap target({kWidth, kHeight});
  MDrawerToMBitmap root(&target);
  root.SetClipRect({0, 0, kWidth - 1, kHeight - 1});
  // The sub-drawer covers the whole target at offset zero, so coordinates are the same as in the
  // cairo scene.
  MDrawer control(&root, {0, 0}, {kWidth, kHeight});
  PaintOurs(control, s);  // warms the glyph cache
  for (auto _ : state) {
    PaintOurs(control, s);
    // Makes the compiler treat the painted pixels as read, so the writes can't be dropped.
    benchmark::ClobberMemory();
  }
}

void SourceRgba(cairo_t* cr, MColor c) {
  // cairo wants channels from 0 to 1 and colour not multiplied by alpha; alpha 160 becomes about
  // 0.63.
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// One piece of the frame: the source rectangle (sx, sy, sw, sh) scaled onto (x, y, w, h).
void FramePiece(cairo_t* cr, cairo_surface_t* frame, double sx, double sy, double sw, double sh, double x, double y,
                double w, double h) {
  // Save and restore confine the clip and the transformation to this piece; otherwise they would
  // add up from call to call.
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  // After moving to the target corner and scaling, one unit is one source pixel, so shifting the
  // image by (-sx, -sy) puts source point (sx, sy) on (x, y). For the top edge w / sw is 704 / 16,
  // a stretch of 44.
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, frame, -sx, -sy);
  // Where the filter reaches past the image's border it repeats the border pixels instead of
  // blending with transparent ones.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void SceneCairo(benchmark::State& state) {
  Setup& s = Shared();
  FT_Face face = nullptr;
  // cairo gets a face of its own, opened from the same font file that Setup loads.
  if (FT_New_Face(static_cast<FT_Library>(MFontLibrary::Library), M_FONT_FIXTURE, 0, &face) != 0) {
    state.SkipWithError("no face");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  static cairo_user_data_key_t key;
  // cairo doesn't take ownership of the face and may keep the font face in its caches after the
  // last destroy here. Tying FT_Done_Face to the font face's end frees the face no sooner than
  // cairo is done with it. The key is static because its address is the identifier.
  cairo_font_face_set_user_data(cairoFace, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kPixels);
  cairo_set_line_width(cr, 1.0);

  // The frame image as premultiplied ARGB32.
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFrame, kFrame);
  {
    unsigned char* data = cairo_image_surface_get_data(frame);
    int const stride = cairo_image_surface_get_stride(frame);
    for (int y = 0; y < kFrame; ++y)
      for (int x = 0; x < kFrame; ++x) {
        const MColor c = s.frame.GetItem(x, y);
        // Integer division rounds down: red 250 at alpha 128 gives 32000 / 255 = 125.
        auto pm = [&](unsigned char v) { return static_cast<unsigned>(v * c.alpha / 255); };
        // The stride is in bytes, so the row is found before the cast to 32-bit pixels.
        reinterpret_cast<unsigned*>(data + y * stride)[x] =
            (unsigned(c.alpha) << 24) | (pm(c.red) << 16) | (pm(c.green) << 8) | pm(c.blue);
      }
    // cairo must be told that pixels were changed behind its back before it uses the surface as a
    // source.
    cairo_surface_mark_dirty(frame);
  }
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kTop.red / 255.0, kTop.green / 255.0, kTop.blue / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, kBottom.red / 255.0, kBottom.green / 255.0, kBottom.blue / 255.0);

  auto draw = [&] {
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    // Here r and b lie one past the last pixel, at 760 and 560, whereas PaintOurs passes the
    // inclusive 759 and 559.
    const double l = 40, t = 40, r = kWidth - 40, b = kHeight - 40, c = kCorner, e = kFrame - 2 * kCorner;
    // The corners are copied at scale 1; the four edges after them are stretched along one axis.
    // No piece covers the centre.
    FramePiece(cr, frame, 0, 0, c, c, l, t, c, c);
    FramePiece(cr, frame, 0, kFrame - c, c, c, l, b - c, c, c);
    FramePiece(cr, frame, kFrame - c, 0, c, c, r - c, t, c, c);
    FramePiece(cr, frame, kFrame - c, kFrame - c, c, c, r - c, b - c, c, c);
    FramePiece(cr, frame, c, 0, e, c, l + c, t, r - l - 2 * c, c);
    FramePiece(cr, frame, c, kFrame - c, e, c, l + c, b - c, r - l - 2 * c, c);
    FramePiece(cr, frame, 0, c, c, e, l, t + c, c, b - t - 2 * c);
    FramePiece(cr, frame, kFrame - c, c, c, e, r - c, t + c, c, b - t - 2 * c);
    for (Box const& box : s.boxes) {
      SourceRgba(cr, kFill);
      // The + 1 turns inclusive edges into a width: 60 to 179 is 120 pixels.
      cairo_rectangle(cr, box.l, box.t, box.r - box.l + 1, box.b - box.t + 1);
      cairo_fill(cr);
      SourceRgba(cr, kOutline);
      // A line of width 1 is centred on its path, so the half pixel makes it cover whole pixels:
      // at l = 60 it spans 60 to 61. The width without + 1 puts the right line on column r itself.
      cairo_rectangle(cr, box.l + 0.5, box.t + 0.5, box.r - box.l, box.b - box.t);
      cairo_stroke(cr);
    }
    SourceRgba(cr, kText);
    for (int i = 0; i < 30; ++i) {
      // cairo places text by its baseline, not its top, so y is 11 pixels below the line's top: 71
      // for the first line.
      cairo_move_to(cr, 60, 60 + i * 17 + kPixels - 2);
      cairo_show_text(cr, s.lines[i].c_str());
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SourceRgba(cr, kPolygon);
    for (auto const& p : s.polygonPoints) {
      // The half pixel moves each point to the centre of its pixel.
      cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
      for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x + 0.5, p[i].y + 0.5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    // The setting stays with the context, so without this reset the next call of draw would fill
    // and stroke its rectangles without antialiasing.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Completes any pending drawing inside the timed call.
    cairo_surface_flush(surface);
  };
  draw();  // warms cairo's glyph cache
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  // These calls drop this function's references; cairo frees an object when the last one goes, so
  // the context can still hold the surface until it is destroyed.
  cairo_pattern_destroy(gradient);
  cairo_surface_destroy(frame);
  cairo_destroy(cr);
  cairo_font_face_destroy(cairoFace);
  cairo_surface_destroy(surface);
}

BENCHMARK(SceneOurs)->Name("scene/ours/800x600")->Unit(benchmark::kMicrosecond);
BENCHMARK(SceneCairo)->Name("scene/cairo/800x600")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchratio::Main(argc, argv, {"cairo"}); }

// Text into a bitmap against cairo: a paragraph of 1,000 glyphs wrapped into 900 pixels and
// painted with AlignedTextOut<AlphaBlend> (layout included, glyph cache warm), and the same lines
// drawn by cairo_show_text on an ARGB32 image surface through a cairo FreeType font face of the
// same file at the same pixel size (lines precomputed, so cairo does no layout). Both faces come
// from the one FreeType library of the program. The ratio table prints cairo time / our time.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "draw/MFont.h"
#include "draw/MFontLayout.h"
#include "raster/MTextOut.h"

namespace {

constexpr int kWidth = 1024, kHeight = 320, kPixels = 16;
MRectT<int> const kRect(10, 10, 909, 309);

std::string Paragraph() {
  static char const* const words[] = {"Lorem",       "ipsum",      "dolor",      "sit", "amet,",
                                      "consectetur", "adipiscing", "elit,",      "sed", "do",
                                      "eiusmod",     "tempor",     "incididunt", "ut",  "labore"};
  std::string text;
  for (int i = 0; text.size() < 1000; ++i) {
    if (!text.empty()) text += ' ';
    text += words[i % 15];
  }
  text.resize(1000);
  return text;
}

struct Setup {
  Setup() {
    MFontLibrary::Start();
    MFontDescriptor d;
    d.filePath = MString(M_FONT_FIXTURE);
    font.Load(d);
    font.SetSize(-kPixels, 0);
    text.SetUTF8(Paragraph().c_str());
    // The lines our layout makes, for cairo.
    MFont::StringSource source(text, &font, 0);
    MFont::Drawer<MFont::StringSource> layout(kRect, source, MSet<char>());
    std::string const utf8 = Paragraph();
    for (int line = 0; line < layout.lineCount; ++line) {
      int const start = layout.consumedTotal - layout.consumed;
      lines.push_back(
          {utf8.substr(size_t(start), size_t(layout.toDraw)), layout.penX, layout.penY + layout.lineAscent});
      layout.InitNextLine();
    }
  }
  struct Line {
    std::string text;
    int x, baseline;
  };
  MFont font;
  MString text;
  std::vector<Line> lines;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

const MColor kPen(20, 20, 40, 255);

void ParagraphOurs(benchmark::State& s) {
  Setup& setup = Shared();
  MBitmap b({kWidth, kHeight});
  MColorOpT<MColorOp::AlphaBlend> const op{kPen};
  b.AlignedTextOut(kRect, setup.text, setup.font, 0, op);  // warms the glyph cache
  for (auto _ : s) {
    b.AlignedTextOut(kRect, setup.text, setup.font, 0, op);
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * 1000);
}

void ParagraphCairo(benchmark::State& s) {
  Setup& setup = Shared();
  FT_Face face = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(MFontLibrary::Library), M_FONT_FIXTURE, 0, &face) != 0) {
    s.SkipWithError("no face");
    return;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // cairo may keep the font face after our last reference: it ends the FreeType face itself.
  static cairo_user_data_key_t key;
  cairo_font_face_set_user_data(cairoFace, &key, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kPixels);
  cairo_set_source_rgba(cr, 20 / 255.0, 20 / 255.0, 40 / 255.0, 1.0);
  auto draw = [&] {
    for (auto const& line : setup.lines) {
      cairo_move_to(cr, line.x, line.baseline);
      cairo_show_text(cr, line.text.c_str());
    }
    cairo_surface_flush(surface);
  };
  draw();  // warms cairo's glyph cache
  for (auto _ : s) {
    draw();
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * 1000);
  cairo_destroy(cr);
  cairo_font_face_destroy(cairoFace);
  cairo_surface_destroy(surface);
}

BENCHMARK(ParagraphOurs)->Name("paragraph/ours/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(ParagraphCairo)->Name("paragraph/cairo/1000")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchratio::Main(argc, argv, "cairo"); }

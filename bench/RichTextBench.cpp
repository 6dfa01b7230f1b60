// A 20 KB help page in rich text (headings, paragraphs, tables, bullet lists), parsed once:
// its height at 600 pixels against the floor of laying out the same words as one plain string
// (paragraphs separated by line feeds) through the font layouter at the same width; the narrowest
// width for that height (bisection); and painting it into a 600-pixel-wide bitmap. The ratio
// table prints plain time / rich-text time (above 1: the rich text is faster). Before the runs it
// prints how many layouts one GetWidth runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchRatio.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MFont.h"
#include "draw/MFontLayout.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLParagraph.h"
#include "richtext/MSTMLTableRow.h"

namespace {

constexpr int kWidth = 600;

std::string HelpPage() {
  static char const* const words[] = {"install", "the",    "plug-ins", "into",     "folder",  "choose",
                                      "which",   "formats", "you",     "need",     "and",     "press",
                                      "Next",    "to",      "continue", "settings", "are",    "kept"};
  int k = 0;
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += words[k++ % 18];
    }
    return s + ".";
  };
  std::string page;
  for (int section = 0; page.size() < 20000; ++section) {
    page += "<header1>Section " + std::to_string(section) + "</header1>";
    page += "<p>" + sentence(40) + " <b>" + sentence(6) + "</b> " + sentence(30) + "</p>";
    page += "<p>" + sentence(25) + " <i>" + sentence(5) + "</i> <cred>" + sentence(4) + "</cred></p>";
    if (section % 2 == 0) {
      page += "<tr padding=\"2\" cellspaces=\"4\"><td width=\"30%\">" + sentence(8) + "</td><td>" + sentence(20) +
              "</td><td autosize=\"1\">" + sentence(2) + "</td></tr>";
    } else {
      for (int item = 0; item < 4; ++item) page += "<li>" + sentence(12) + "</li>";
    }
    page += "<hline/>";
  }
  return page;
}

// The fixture font for every standard font, a bullet icon and black text.
class StyledDrawer : public MDrawerToMBitmap {
public:
  explicit StyledDrawer(MBitmap* target, MFont& font, MAlphaMask& icon)
      : MDrawerToMBitmap(target), font_(font), icon_(icon) {}
  MFont* GetFont(MStdFont::Enum) override { return &font_; }
  MAlphaMask* GetIcon(MStdIcon::Enum) override { return &icon_; }
  MColor GetColor(MStdColor::Enum color) override {
    return color == MStdColor::Text ? MColor(0, 0, 0, 255) : MColor(80, 80, 160, 255);
  }

private:
  MFont& font_;
  MAlphaMask& icon_;
};

// Counts the layouts of the whole document.
class CountingSTML : public MSTML {
public:
  using MSTML::MSTML;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override {
    ++layouts;
    return MSTML::ComputeMinimalHeight(state, width, usedWidth);
  }
  int layouts = 0;
};

void CollectWords(MSTMLContainer& c, MString& out) {
  for (int i = 0; i < c.children.GetCount(); ++i) {
    if (auto* p = dynamic_cast<MSTMLParagraph*>(c.children[i])) {
      for (int w = 0; w < p->words.GetCount(); ++w) out << p->words[w]->text;
      out << MCRLF;
    } else if (auto* row = dynamic_cast<MSTMLTableRow*>(c.children[i])) {
      for (int k = 0; k < row->cells.GetCount(); ++k) CollectWords(*row->cells[k], out);
    }
  }
}

struct Setup {
  Setup() : page(MString(HelpPage())), drawer(nullptr, font, icon) {
    MFontLibrary::Start();
    MFontDescriptor d;
    d.filePath = MString(M_FONT_FIXTURE);
    font.Load(d);
    font.SetSize(-13, 0);
    icon.Create({9, 9});
    icon.Fill(255);
    CollectWords(page, plain);
    height = page.GetHeight(drawer, kWidth, nullptr, MStdFont::Normal);
    target = MBitmap(MVector2DT<int>(kWidth, height));
    drawer.targetBitmap = &target;
  }
  MFont font;
  MAlphaMask icon;
  CountingSTML page;
  MString plain;
  MBitmap target;
  StyledDrawer drawer;
  int height = 0;
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void HeightPlain(benchmark::State& s) {
  Setup& setup = Shared();
  for (auto _ : s) {
    MFont::StringSource source(setup.plain, &setup.font);
    benchmark::DoNotOptimize(MFont::Drawer<MFont::StringSource>::ComputeMinimalHeight(source, kWidth, nullptr, 3));
  }
}

void HeightRichText(benchmark::State& s) {
  Setup& setup = Shared();
  for (auto _ : s) benchmark::DoNotOptimize(setup.page.GetHeight(setup.drawer, kWidth, nullptr, MStdFont::Normal));
}

void WidthRichText(benchmark::State& s) {
  Setup& setup = Shared();
  for (auto _ : s) benchmark::DoNotOptimize(setup.page.GetWidth(setup.drawer, setup.height, MStdFont::Normal));
}

void PaintRichText(benchmark::State& s) {
  Setup& setup = Shared();
  for (auto _ : s) {
    setup.page.Paint(setup.drawer, MRectT<int>(0, 0, kWidth - 1, setup.height - 1), 0, MStdFont::Normal, MColor());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(HeightPlain)->Name("height/plain/600")->Unit(benchmark::kMicrosecond);
BENCHMARK(HeightRichText)->Name("height/stml/600")->Unit(benchmark::kMicrosecond);
BENCHMARK(WidthRichText)->Name("width/stml")->Unit(benchmark::kMillisecond);
BENCHMARK(PaintRichText)->Name("paint/stml/600")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Setup& setup = Shared();
  setup.page.layouts = 0;
  int const width = setup.page.GetWidth(setup.drawer, setup.height, MStdFont::Normal);
  std::printf("page: %d characters of mark-up, %d characters of text, %d x %d pixels\n", int(HelpPage().size()),
              setup.plain.GetLength(), kWidth, setup.height);
  std::printf("GetWidth for height %d: width %d after %d layouts\n", setup.height, width, setup.page.layouts);
  return benchratio::Main(argc, argv, "plain");
}

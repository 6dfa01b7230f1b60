// A single-line edit 400 pixels wide (fixture font, 12 px) holding a long line with the cursor at
// its end: one repaint after a paste of 10^5 or 10^6 characters (a single-line edit keeps the
// first MEdit::MaxSingleLinePaste of them) and one repaint of a text of that length set by the
// program, each against the floor of repainting a text that only fills the field. After the runs
// the ratio floor time / contender time is printed (median and spread): 1.0 means a repaint
// costs what the visible width costs, whatever the length of the text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/BenchRatio.h"
#include "draw/MBitmap.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "io/MClipboard.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/RegisterWidgets.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 24;

// Opaque black text, so every glyph is really drawn.
struct InkStyle : rttest::FontStyle {
  MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) override { return MColor(0, 0, 0, 255); }
};

struct Machine : guitest::HeadlessMachine<InkStyle> {
  Machine() {
    RegisterWidgets();
    MClipboard::Install(nullptr);
  }
};

MString Line(int length) {
  std::string s;
  s.reserve(static_cast<std::size_t>(length) + 8);
  unsigned x = 1;
  while (static_cast<int>(s.size()) < length) {
    x = x * 1103515245u + 12345u;
    s += "abcdefghij klmnopqrstuvwxyz"[(x >> 16) % 27];
  }
  MString text;
  text.SetUTF8(s.c_str());
  return text;
}

struct Field {
  explicit Field(Machine& machine) : edit(new MEdit(&root, MString("edit"))), drawer(*edit, machine.style) {
    edit->Size = MVector2DT<int>(kWidth, kHeight);
    edit->ClientRect = MRectT<int>(0, 0, kWidth - 1, kHeight - 1);
    drawer.targetBitmap = &bitmap;
    bitmap.FillRectangleFast(MRectT<int>(0, 0, kWidth - 1, kHeight - 1), MColor(255, 255, 255, 255));
  }
  void Paint() {
    drawer.SetClipRect(MRectT<int>(0, 0, kWidth - 1, kHeight - 1));
    edit->Paint(drawer);
  }
  MControl root{nullptr, MString("root")};
  MEdit* edit;  // owned by root
  MBitmap bitmap{MVector2DT<int>(kWidth, kHeight)};
  MDrawerUsingStyle<MDrawerToMBitmap> drawer;
};

// The repaint of a text set by the program, the cursor at its end.
void RepaintOf(benchmark::State& s, Machine& machine, MString const& text) {
  Field field(machine);
  field.edit->SetText(text);
  field.edit->SetTextCursorPos(text.GetLength());
  field.Paint();  // the view moves to the cursor once
  for (auto _ : s) field.Paint();
}

// A text that only fills the field.
void Floor(benchmark::State& s) {
  Machine machine;
  int const fits = kWidth / std::max(1, machine.style.font.GetTextWidth(MString("m")));
  RepaintOf(s, machine, Line(fits));
}

void Long(benchmark::State& s) {
  Machine machine;
  RepaintOf(s, machine, Line(static_cast<int>(s.range(0))));
}

// The paste into an empty edit and the repaint after it.
void Pasted(benchmark::State& s) {
  Machine machine;
  Field field(machine);
  MClipboard::Set(Line(static_cast<int>(s.range(0))));
  for (auto _ : s) {
    field.edit->SetText(MString());
    field.edit->PasteSelection();
    field.Paint();
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    char const* name;
    void (*fn)(benchmark::State&);
  };
  // The floor ignores the size: it is registered beside each contender for the ratio table.
  for (Case c : {Case{"repaint/floor", Floor}, Case{"repaint/long", Long}, Case{"repaint/pasted", Pasted}})
    benchmark::RegisterBenchmark(c.name, c.fn)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(7);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("floor");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

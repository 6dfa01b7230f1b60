// A 200 KB licence text in a read-only multi-line edit 600 pixels wide (fixture font, 12 px):
// the full line layout, and the layout after one typed character, against the floor of wrapping
// the same text once with the font's fitting walk (GetTextLengthToFit line after line, each call
// given only the next 256 characters, so the floor copies no more text than it measures). After
// the runs the ratio floor time / contender time is printed (median and spread): 1.0 means the
// edit lays out as fast as the bare font walk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/BenchRatio.h"
#include "draw/MFont.h"
#include "tests/richtext/ContentTestSupport.h"
#include "widgets/MEdit.h"
#include "widgets/RegisterWidgets.h"

namespace {

constexpr int kWidth = 600;

MString const& LicenceText() {
  static MString text = [] {
    char const* words[] = {"the",      "software", "is",    "provided", "as",      "is",       "without",
                           "warranty", "of",       "any",   "kind",     "express", "or",       "implied",
                           "including", "merchantability", "fitness", "for", "a", "particular", "purpose"};
    std::string s;
    unsigned x = 1;
    while (s.size() < 200 * 1024) {
      x = x * 1103515245u + 12345u;
      s += words[(x >> 16) % (sizeof words / sizeof *words)];
      s += ((x >> 8) % 97 == 0) ? "\n\n" : " ";
    }
    MString text;
    text.SetUTF8(s.c_str());
    return text;
  }();
  return text;
}

struct Machine : guitest::HeadlessMachine<rttest::FontStyle> {
  Machine() { RegisterWidgets(); }
};

MEdit& MakeEdit(MControl& root) {
  auto* edit = new MEdit(&root, MString("licence"), LicenceText());
  edit->Size = MVector2DT<int>(kWidth + 1, 400);
  edit->ClientRect = MRectT<int>(0, 0, kWidth, 399);
  edit->SetReadOnly(1);
  edit->SetMultiLine(1);
  return *edit;
}

void Floor(benchmark::State& s) {
  Machine machine;
  MString const& text = LicenceText();
  int const length = text.GetLength();
  for (auto _ : s) {
    int lines = 0;
    for (int pos = 0; pos < length; ++lines) {
      int const n = std::min(256, length - pos);
      pos += std::max(1, machine.style.font.GetTextLengthToFit(text.GetSubString(pos, n), kWidth - 1, nullptr));
    }
    benchmark::DoNotOptimize(lines);
  }
}

void FullLayout(benchmark::State& s) {
  Machine machine;
  MControl root(nullptr, MString("root"));
  MEdit& edit = MakeEdit(root);
  for (auto _ : s) {
    edit.ActualiseLineList();
    benchmark::DoNotOptimize(edit.GetLines().size());
  }
}

void Keystroke(benchmark::State& s) {
  Machine machine;
  MControl root(nullptr, MString("root"));
  MEdit& edit = MakeEdit(root);
  edit.SetReadOnly(0);
  edit.ActualiseLineList();
  edit.SetTextCursorPos(LicenceText().GetLength() / 2);
  for (auto _ : s) {
    edit.InsertCharacter(MChar('x'));
    benchmark::DoNotOptimize(edit.GetLines().size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    char const* name;
    void (*fn)(benchmark::State&);
  };
  for (Case c : {Case{"wrap200k/floor", Floor}, Case{"wrap200k/layout", FullLayout}, Case{"wrap200k/keystroke", Keystroke}})
    benchmark::RegisterBenchmark(c.name, c.fn)->Unit(benchmark::kMicrosecond)->Repetitions(7);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("floor");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

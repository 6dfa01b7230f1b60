// Block evaluation of 8192 envelope values (double and float, SSE items and plain items) against
// the baseline: a plain loop of the single-value Get, one position at a time. Envelopes of 4, 32
// and 256 points cycling through every segment type, with smoothed corners among them ("env"),
// and the same without the two shapes that cost a pow or a sin per value in either form
// ("Mode 3" and "Sines"; "cheap"), which shows what the block forms gain where they can.
// Further down: building from a million points (the repair after loading, the evaluator).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "kernels/MSystemInformation.h"

namespace {

constexpr int kValues = 8192;

MEnvelope MixedEnvelope(int points, bool cheap) {
  MEnvelope envelope;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xFFFF) / 65535.0;
  };
  for (int i = 0; i < points; ++i) {
    auto* p = new MEnvelopeItem();
    p->x = (i + 0.3 * next()) / points;
    p->y = next();
    int type = i % 12;
    if (cheap && type == MEnvelopeItemType::Mode3) type = MEnvelopeItemType::Mode2;
    if (cheap && type == MEnvelopeItemType::Sines) type = MEnvelopeItemType::Mode1;
    p->Type = static_cast<MEnvelopeItemType::Enum>(type);
    p->c = 0.2 + 0.6 * next();
    if (i % 3 == 1) p->c = -p->c;
    p->cx = 0.5 - next();
    p->flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
    if (i % 4 == 2) p->SmoothX1 = 0.5;
    p->SmoothingType = static_cast<MEnvelopeSmoothingType::Enum>(i % 8 == 2);
    envelope.points.Add(p);
  }
  envelope.Repair();
  return envelope;
}

template <class T>
void Single(benchmark::State& state, int points, bool cheap) {
  MEnvelope const envelope = MixedEnvelope(points, cheap);
  MEnvelopeComputer computer(envelope);
  std::vector<T> out(kValues);
  double const step = 1.0 / kValues;
  for (auto _ : state) {
    computer.SetPosition(0);
    for (int i = 0; i < kValues; ++i) out[i] = static_cast<T>(computer.Get(i * step));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

template <class T>
void Block(benchmark::State& state, int points, bool cheap, bool sse) {
  bool const saved = MSystemInformation::SSE2Available;
  MSystemInformation::SSE2Available = sse;
  MEnvelope const envelope = MixedEnvelope(points, cheap);
  MEnvelopeComputer computer(envelope);
  MSystemInformation::SSE2Available = saved;
  std::vector<T> out(kValues);
  for (auto _ : state) {
    computer.SetPosition(0);
    computer.Get(out.data(), 0, 1.0 / kValues, kValues);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// Building at 10^5 and 10^6 points: the repair of an envelope loaded out of order (every point
// reversed, against a plain stable sort of the same points by x), and the evaluator of an
// envelope with every corner smoothed (against the same envelope unsmoothed).

MEnvelope ReversedEnvelope(int points, bool smoothed) {
  MEnvelope envelope;
  unsigned seed = 777;
  for (int i = points - 1; i >= 0; --i) {
    seed = seed * 1103515245u + 12345u;
    auto* p = new MEnvelopeItem();
    p->x = (i + 0.5) / points;
    p->y = ((seed >> 8) & 0xFFFF) / 65535.0;
    p->Type = static_cast<MEnvelopeItemType::Enum>(i % 5);
    p->c = 0.5;
    p->flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
    if (smoothed) p->SmoothX1 = 0.5;
    envelope.points.Add(p);
  }
  return envelope;
}

void RepairReversed(benchmark::State& state, int points, bool repair) {
  MEnvelope const reversed = ReversedEnvelope(points, false);
  for (auto _ : state) {
    state.PauseTiming();
    MEnvelope envelope = reversed;
    state.ResumeTiming();
    if (repair) {
      envelope.Repair();
    } else {
      MEnvelopeItem** slots = envelope.points.GetItems();
      std::stable_sort(slots, slots + points,
                       [](MEnvelopeItem const* a, MEnvelopeItem const* b) { return a->x < b->x; });
    }
    benchmark::DoNotOptimize(envelope.points.GetItems());
    state.PauseTiming();
    envelope.points.Clear(false, true);  // the points' release is not the job measured
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void BuildComputer(benchmark::State& state, int points, bool smoothed) {
  MEnvelope envelope = ReversedEnvelope(points, smoothed);
  envelope.Repair();
  MEnvelopeComputer computer(envelope);
  for (auto _ : state) {
    computer.Initialize(envelope);
    benchmark::DoNotOptimize(computer.items.GetItems());
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void Register() {
  char name[96];
  for (int many : {100000, 1000000}) {
    std::snprintf(name, sizeof name, "repair/stable_sort/%d", many);
    benchmark::RegisterBenchmark(name, RepairReversed, many, false)->Unit(benchmark::kMillisecond);
    std::snprintf(name, sizeof name, "repair/repair/%d", many);
    benchmark::RegisterBenchmark(name, RepairReversed, many, true)->Unit(benchmark::kMillisecond);
    std::snprintf(name, sizeof name, "build/unsmoothed/%d", many);
    benchmark::RegisterBenchmark(name, BuildComputer, many, false)->Unit(benchmark::kMillisecond);
    std::snprintf(name, sizeof name, "build/smoothed/%d", many);
    benchmark::RegisterBenchmark(name, BuildComputer, many, true)->Unit(benchmark::kMillisecond);
  }
  for (bool cheap : {false, true}) {
    char const* mix = cheap ? "cheap" : "env";
    for (int points : {4, 32, 256}) {
      for (char const* kind : {"double", "float"}) {
        bool const isDouble = kind[0] == 'd';
        std::snprintf(name, sizeof name, "%s%d_%s/single/%d", mix, points, kind, kValues);
        benchmark::RegisterBenchmark(name, isDouble ? Single<double> : Single<float>, points, cheap);
        std::snprintf(name, sizeof name, "%s%d_%s/block_sse/%d", mix, points, kind, kValues);
        benchmark::RegisterBenchmark(name, isDouble ? Block<double> : Block<float>, points, cheap, true);
        std::snprintf(name, sizeof name, "%s%d_%s/block_plain/%d", mix, points, kind, kValues);
        benchmark::RegisterBenchmark(name, isDouble ? Block<double> : Block<float>, points, cheap, false);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  return benchratio::Main(argc, argv, {"single", "stable_sort", "unsmoothed"});
}

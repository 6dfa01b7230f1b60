// Block evaluation of 8192 envelope values (double and float, SSE items and plain items) against
// the baseline: a plain loop of the single-value Get, one position at a time. Envelopes of 4, 32
// and 256 points cycling through every segment type, with smoothed corners among them ("env"),
// and the same without the two shapes that cost a pow or a sin per value in either form
// ("Mode 3" and "Sines"; "cheap"), which shows what the block forms gain where they can.
#include <benchmark/benchmark.h>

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

void Register() {
  char name[96];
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
  return benchratio::Main(argc, argv, "single");
}

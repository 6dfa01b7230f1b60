// Loads a stored envelope (with its range), builds its evaluator and evaluates it: single values
// left to right and back, and blocks in double and float across and beyond the range. Within
// ranges short of the overflow of their differences every value must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "GeneratorFuzzSupport.h"
#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "presets/MXmlStore.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  MXmlItem item;
  if (!ParseFuzzElement(data, size, item)) return 0;
  MEnvelope envelope;
  envelope.StoreRange = 1;
  MXmlStore store(0, item);
  envelope.Store(store);

  MEnvelopeComputer computer(envelope);  // the repaired points have only known types
  bool const moderate = std::fabs(envelope.MinX) <= 1e12 && std::fabs(envelope.MaxX) <= 1e12 &&
                        std::fabs(envelope.MinY) <= 1e12 && std::fabs(envelope.MaxY) <= 1e12;
  auto check = [moderate](double v, char const* what) {
    if (moderate && !std::isfinite(v)) FuzzFault(what);
  };
  double const low = envelope.MinX, high = envelope.MaxX;
  double const span = high - low;
  constexpr int kCount = 512;
  double const step = span > 0 && std::isfinite(span) ? span / kCount : 1.0 / kCount;
  for (int i = 0; i <= kCount; ++i) {
    check(computer.Get(low + i * step), "a single value is not finite");
  }
  computer.SetPosition(low - step);
  for (int i = kCount; i >= 0; i -= 37) {
    computer.SetPosition(low + i * step);
    check(computer.Get(low + i * step), "a value going back is not finite");
  }
  std::vector<double> values(kCount + 64);
  std::vector<float> floats(kCount + 64);
  computer.SetPosition(low - 32 * step);
  computer.Get(values.data(), low - 32 * step, step, static_cast<int>(values.size()));
  computer.SetPosition(low - 32 * step);
  computer.Get(floats.data(), low - 32 * step, step, static_cast<int>(floats.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    check(values[i], "a block value is not finite");
    check(floats[i], "a float block value is not finite");
  }
  return 0;
}

// Loads a stored signal generator (a preset, a clipboard content, an editor's state), which renders
// its period, then saves and loads it again. The text form keeps twelve significant digits, so
// the first save may round a longer number; from there on a save and a load must change nothing:
// the generator loaded from the first save and the one loaded from its own save render the same
// period, byte for byte. Every period must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "GeneratorFuzzSupport.h"
#include "generators/MSignalGenerator.h"

namespace {

// Loads item into a new generator; null when the element's custom sample is damaged (the period
// is not rendered then).
std::unique_ptr<MSignalGenerator> LoadGenerator(MXmlItem& item) {
  auto g = std::make_unique<MSignalGenerator>();
  try {
    g->Load(item);
  } catch (MException const&) {
    return nullptr;
  }
  for (int n = 0; n < MSignalGenerator::PeriodSize; ++n)
    if (!std::isfinite(g->Period[n])) FuzzFault("a loaded period is not finite");
  return g;
}

std::unique_ptr<MSignalGenerator> SavedAndLoaded(MSignalGenerator& g) {
  MXmlItem saved;
  saved.SetName(MString("generator"));
  g.Save(saved);
  auto loaded = LoadGenerator(saved);
  if (!loaded) FuzzFault("a saved generator does not load");
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  MXmlItem item;
  if (!ParseFuzzElement(data, size, item)) return 0;
  auto first = LoadGenerator(item);
  if (!first) return 0;
  auto second = SavedAndLoaded(*first);
  auto third = SavedAndLoaded(*second);
  if (std::memcmp(second->Period, third->Period, sizeof(second->Period)) != 0)
    FuzzFault("the period changed through saving and loading");
  return 0;
}

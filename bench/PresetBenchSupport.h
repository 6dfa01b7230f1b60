#pragma once

// What the preset benchmarks share: an object with about 2 KB of settings, presets filled from
// it, and the floor's bare inflating of a compressed preset.

#include <zlib.h>

#include <string>
#include <vector>

#include "core/MArray.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"

namespace presetbench {

inline unsigned NextRandom() {
  static unsigned seed = 2024;
  return seed = seed * 1664525u + 1013904223u;
}

// A synthesizer-like object: 64 step values and a few settings.
class BenchSynth {
public:
  static constexpr bool PresetRandomizer = true;

  void Store(MXmlStore& store) {
    store.StoreArrayOfTypes(steps, MString("Item"), 0);
    store.Store(MString("Level"), level, 0.5);
    store.Store(MString("Mode"), mode, char(0));
  }
  bool SavePreset(MXmlItem& preset, int, MControl*, char) {
    MXmlStore store(1, preset);
    Store(store);
    return true;
  }
  static bool GetPresetContent(MXmlItem&, MContent&, MControl*) { return false; }

  MArray<float, 64> steps{};
  double level = 0.5;
  char mode = 0;
};

// A plain preset of about 2 KB: the object's attributes and a few points.
inline void FillPreset(MXmlItem& preset, int index) {
  preset.SetAttribute(MString("name"), MString::Printf("Preset %d", index));
  preset.SetAttribute(MString("info"), MString());
  BenchSynth synth;
  for (int i = 0; i < 64; ++i) synth.steps[i] = static_cast<float>(NextRandom() % 100000) / 100000.0f;
  synth.level = static_cast<double>(NextRandom() % 1000000) / 999983.0;
  synth.mode = 1;
  synth.SavePreset(preset, 0, nullptr, 1);
  for (int p = 0; p < 16; ++p) {
    auto* point = new MXmlItem(preset, MString("Point"));
    point->SetAttribute(MString("x"), static_cast<double>(NextRandom() % 100000) / 99991.0);
    point->SetAttribute(MString("y"), static_cast<double>(NextRandom() % 100000) / 99989.0);
  }
}

inline std::string Compact(MXmlItem const& item) {
  MMemoryStream stream;
  item.Save(stream, 1, MString("utf-8"));
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

inline int HexDigit(char c) { return c <= '9' ? c - '0' : (c & 7) + 9; }

// A compressed preset's hexadecimal text to bytes, inflated into text (sized for the plain text);
// answers the plain text's length, 0 when zlib could not inflate it.
inline uLongf InflateHex(std::string const& hex, std::vector<Bytef>& packed, std::vector<Bytef>& text) {
  packed.resize(hex.size() / 2);
  for (std::size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<Bytef>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
  uLongf size = text.size();
  return uncompress(text.data(), &size, packed.data(), packed.size()) == Z_OK ? size : 0;
}

// Makes `module`, named "bench", the program's module and the application's, whose user data
// folder holds the preset files.
inline void InstallBenchModule(MModule* module) {
  module->name = "bench";
  MModuleInstance = module;
  MApplicationInstance = module;
}

}  // namespace presetbench

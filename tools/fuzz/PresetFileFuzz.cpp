// A preset file or folder import read with the bounded reader, then what the managers do with it:
// the flat list (bit 1 of the first byte drops the randomizer's folders), each listed preset's ID
// resolved back, compressing, and every preset expanded again. A preset this run compressed must
// expand to what its text reads back as; a stored compressed value may be damaged (a clean
// error).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "tools/fuzz/PresetFuzzSupport.h"

namespace {

// The element written and read back as text once: what a compressed preset may come back as,
// whatever the text reader makes of values and attributes on a round trip.
std::string Reread(MXmlItem const& item) {
  std::string const text = presetfuzz::Text(item);
  MMemoryStream stream;
  stream.Attach(const_cast<char*>(text.data()), static_cast<int>(text.size()));
  MXmlItem again;
  again.Load(stream);
  return presetfuzz::Text(again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  MXmlItem root;
  if (!presetfuzz::LoadInput(data, size, root)) return 0;

  MPointerList<MXmlItem> list;
  MPresetManagerBase::GetPresetList(root, list, (data[0] & 2) ? 1 : 0);
  for (int i = 0; i < list.GetCount() && i < 64; ++i) {
    MString const id = MPresetManagerBase::GetPresetID(*list[i], list);
    int const found = MPresetManagerBase::GetPresetIndexByID(root, list, id);
    if (found < -1 || found >= list.GetCount()) __builtin_trap();
  }

  MXmlItem compressed;
  compressed = root;
  MPresetManagerBase::Compress(compressed);
  MPointerList<MXmlItem> after;
  MPresetManagerBase::GetPresetList(compressed, after, 0);
  MPointerList<MXmlItem> before;
  MPresetManagerBase::GetPresetList(root, before, 0);
  if (after.GetCount() != before.GetCount()) __builtin_trap();
  MString const compressedKey("compressed");
  for (int i = 0; i < after.GetCount() && i < 64; ++i) {
    MXmlItem expanded;
    bool const made = after[i]->HasAttribute(compressedKey) && !before[i]->HasAttribute(compressedKey);
    try {
      MPresetManagerBase::Expand(*after[i], expanded);
    } catch (MException const&) {
      if (made) __builtin_trap();
      continue;
    }
    if (made && presetfuzz::Text(expanded) != Reread(*before[i])) __builtin_trap();
  }
  return 0;
}

#pragma once

// What the preset targets share: the input's first byte chooses whether the rest is deflated
// before it is read (so the inflating road is reached), and the bounded reader of exchange replies
// reads it (a folder import reads the same way, within a larger bound).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"

namespace presetfuzz {

// Reads the input after its first byte into item, deflated first when bit 0 of that byte is set.
// False when the reader refused it.
inline bool LoadInput(uint8_t const* data, size_t size, MXmlItem& item) {
  std::vector<char> bytes;
  if (data[0] & 1) {
    uLongf packedSize = compressBound(size - 1);
    bytes.resize(packedSize);
    if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &packedSize, data + 1, size - 1, 9) != Z_OK) return false;
    bytes.resize(packedSize);
  } else {
    bytes.assign(data + 1, data + size);
  }
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  try {
    MPresetManagerBase::LoadUntrusted(item, stream);
  } catch (MException const&) {
    return false;
  }
  return true;
}

// The tree as compact text, to compare trees.
inline std::string Text(MXmlItem const& item) {
  MMemoryStream stream;
  item.Save(stream, 1, MString("utf-8"));
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

}  // namespace presetfuzz

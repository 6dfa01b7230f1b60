// Feeds arbitrary bytes to MXmlItem::Load and saves whatever tree it built in both layouts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  // An exact-size copy, so that any read past the input lands outside the allocation.
  std::vector<char> bytes(data, data + size);
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(size));
  MXmlItem item;
  try {
    item.Load(stream);
  } catch (MException const&) {}
  for (char compact : {0, 1}) {
    MMemoryStream out;
    try {
      item.Save(out, compact, MString("utf-8"));
    } catch (MException const&) {}
  }
  return 0;
}

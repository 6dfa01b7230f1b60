// MXmlItem::LoadCompressed on arbitrary bytes: with the first byte odd the rest is deflated first,
// so the text is read through the inflater; otherwise the bytes go in as they are (mostly the
// plain-text fallback, or a damaged zlib stream).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  std::vector<char> bytes;
  if (data[0] & 1) {
    uLongf compressedSize = compressBound(size - 1);
    bytes.resize(compressedSize);
    if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &compressedSize, data + 1, size - 1, 9) != Z_OK) return 0;
    bytes.resize(compressedSize);
  } else {
    bytes.assign(data + 1, data + size);
  }
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  MXmlItem item;
  try {
    item.LoadCompressed(stream);
  } catch (MException const&) {}
  MMemoryStream out;
  try {
    item.SaveCompressed(out, MString("utf-8"));
  } catch (MException const&) {}
  return 0;
}

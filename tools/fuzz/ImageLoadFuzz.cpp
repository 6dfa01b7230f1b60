// Feeds arbitrary bytes to the image loaders: the first byte chooses PNG (0), JPEG (1) or TGA (2),
// the rest is the file. A decoded image is saved as PNG and loaded again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "io/MMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  // An exact-size copy, so that any read past the input lands outside the allocation.
  std::vector<char> bytes(data + 1, data + size);
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
  MBitmap image;
  try {
    switch (data[0] % 3) {
      case 0:
        image.LoadPNG(stream);
        break;
      case 1:
        image.LoadJPG(stream);
        break;
      default:
        image.LoadTGA(stream);
        break;
    }
  } catch (MException const&) {}
  if (image.IsEmpty() || std::size_t(image.GetWidth()) * std::size_t(image.GetHeight()) > (1u << 20)) return 0;
  MMemoryStream out;
  image.SavePNG(out);
  out.Seek(0, MStream::Begin);
  MBitmap back;
  back.LoadPNG(out);
  return 0;
}

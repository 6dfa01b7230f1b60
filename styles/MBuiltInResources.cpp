/*
 * Turns base64 text into a zlib stream, inflates it and hands the bytes to the module loader.
 * Decoding, inflating and the final length check all report failure through the same exception.
 * The unpacked string is a function-local static, so the pointers taken from it stay valid after
 * the calls return.
 */
#include "styles/MBuiltInResources.h"

#include <memory>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MModuleInstance.h"
#include "io/MZLibStream.h"

namespace {

[[noreturn]] void ThrowDamaged() { throw MException(MString(), MString("Built-in resources are damaged."), 0); }

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string DecodeBase64(std::string_view text) {
  // Empty text passes and decodes to an empty string.
  if (text.size() % 4 != 0) ThrowDamaged();
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int padding = 0;
    unsigned group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char const c = text[i + k];
      // Padding only at the very end, at most two.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        // Padding still shifts, so the group keeps its 24-bit layout: "TQ==" gives 19 and 16, and
        // group >> 16 is 77, 'M'.
        group <<= 6;
        continue;
      }
      int const value = Base64Value(c);
      // Also rejects a digit after padding, as in "TQ=A".
      if (value < 0 || padding > 0) ThrowDamaged();
      group = (group << 6) | static_cast<unsigned>(value);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

}  // namespace

std::string MUnpackBuiltInResources(std::string_view text, int size) {
  std::string packed = DecodeBase64(text);
  MMemoryStream source;
  source.Attach(packed.data(), static_cast<int>(packed.size()));
  auto inflater = std::make_unique<MZLibStream>(&source, 0);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  int got = 0;
  try {
    // One byte beyond the size shows data longer than stated.
    while (got < size + 1) {
      // A read may return less than asked, so `got` accumulates; for size 10 the first request is
      // 11 bytes.
      int const n = inflater->Read(out.data() + got, size + 1 - got);
      if (n <= 0) break;
      got += n;
    }
  } catch (MException&) {
    ThrowDamaged();
  }
  if (got != size) ThrowDamaged();
  out.resize(static_cast<std::size_t>(size));
  return out;
}

MBuiltInBytes MBuiltInResources() {
  // If unpacking throws, the static stays uninitialized and the next call tries again.
  static std::string const bytes =
      MUnpackBuiltInResources(std::string_view(MBuiltInPackedText, MBuiltInPackedLength), MBuiltInUnpackedSize);
  return {bytes.data(), static_cast<int>(bytes.size())};
}

void MUseBuiltInResources() {
  MBuiltInBytes const block = MBuiltInResources();
  // Points into that static string, so the buffer must not be freed.
  MModuleResourceBuffer = block.bytes;
  MModuleResourceBufferSize = block.size;
}

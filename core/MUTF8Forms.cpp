/*
 * Converts texts to UTF-8 and back and tests raw bytes for strict UTF-8. Encode and Decode are
 * lenient: they run the header's code point walk and decoding machine and never report failure.
 * The strict pair is separate from them and answers only whether bytes are well formed. Nothing is
 * kept between calls.
 */
#include "core/MUTF8Forms.h"

namespace MUTF8Forms {

MCHARBuffer Encode(MString const& text, bool terminator) {
  // One UTF-16 unit needs at most three bytes (a surrogate pair takes four for its two units),
  // plus one for the terminator. The product is formed in 64 bits because it can exceed an int.
  long long worst = 3LL * text.GetLength() + 1;
  if (worst > 0x7fffffff) worst = 0x7fffffff;
  MCHARBuffer bytes;
  bytes.Allocate(static_cast<int>(worst));
  unsigned char* w = reinterpret_cast<unsigned char*>(bytes.GetWritableBytes());
  int n = 0;
  ForEachCodePoint(text, [&](long cp) { EncodeCodePoint(cp, [&](unsigned char b) { w[n++] = b; }); });
  if (terminator) w[n++] = 0;
  bytes.Allocate(n);
  return bytes;
}

MString Decode(MCHARBuffer const& bytes) {
  int size = bytes.GetSize();
  unsigned char const* b = reinterpret_cast<unsigned char const*>(bytes.GetPointer());
  // A byte yields at most one unit; a four-byte sequence yields two.
  MString text;
  text.PrepareToModifyAndResize(size + 1);
  MChar* out = text.GetUnicodeBuffer();
  int count = 0;
  Decoder decoder;
  for (int i = 0; i < size; ++i) {
    // Inside a sequence a zero byte goes to the decoder as a breaking byte: C3 00 41 gives U+0001
    // and then "A".
    if (b[i] == 0 && !decoder.Pending()) break;
    long cp = decoder.Feed(b[i]);
    if (cp < 0) continue;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      out[count++] = MChar(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)));
      out[count++] = MChar(static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out[count++] = MChar(static_cast<unsigned short>(cp));
    }
  }
  // A sequence still incomplete at the last byte adds no unit.
  text.SetLength(count);
  return text;
}

std::size_t StrictSequenceLength(std::string_view bytes, std::size_t at) {
  // Positions past the end read as 0, which no tail range accepts, so a sequence cut short fails
  // without its own length test.
  auto byte = [&](std::size_t i) { return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u; };
  auto tail = [&](std::size_t i) { return byte(i) >= 0x80 && byte(i) <= 0xBF; };
  if (at >= bytes.size()) return 0;
  unsigned const lead = byte(0);
  if (lead < 0x80) return 1;
  // Leads C0 and C1 could only start overlong forms; like stray tail bytes, they reach the final
  // return of 0.
  if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 0;
  // The second byte's range shuts out overlong forms (E0, F0), surrogates (ED) and values past
  // U+10FFFF (F4).
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned const low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return byte(1) >= low && byte(1) <= high && tail(2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned const low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return byte(1) >= low && byte(1) <= high && tail(2) && tail(3) ? 4 : 0;
  }
  return 0;
}

bool IsStrictUTF8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t const length = StrictSequenceLength(bytes, at);
    // Without this exit a length of 0 would keep the loop at the same position forever. Empty
    // input counts as valid.
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace MUTF8Forms

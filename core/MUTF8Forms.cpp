#include "core/MUTF8Forms.h"

namespace MUTF8Forms {

MCHARBuffer Encode(MString const& text, bool terminator) {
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
    if (b[i] == 0 && !decoder.Pending()) break;
    long cp = decoder.Feed(b[i]);
    if (cp < 0) continue;
    if (cp >= 0x10000) {
      out[count++] = MChar(static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10)));
      out[count++] = MChar(static_cast<unsigned short>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out[count++] = MChar(static_cast<unsigned short>(cp));
    }
  }
  text.SetLength(count);
  return text;
}

}  // namespace MUTF8Forms

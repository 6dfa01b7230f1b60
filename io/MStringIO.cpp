// The one member of MString defined in io/: Save writes to a stream, and streams live above core/.
// Everything else of MString, the UTF-8 conversions included, is core/.
#include "core/MString.h"
#include "core/MUTF8Forms.h"
#include "io/MStream.h"

void MString::Save(MStream& stream) const {
  constexpr int kMaxRecord = 65535;
  MCHARBuffer bytes = GetUTF8(false);
  int n = bytes.GetSize();
  if (n > kMaxRecord) {
    // Cut after the last whole character that fits, never inside a multi-byte sequence. (A literal
    // is ASCII: one byte per character, so the cut falls at the limit.)
    if (IsStatic()) {
      n = kMaxRecord;
    } else {
      int fits = 0;
      bool full = false;
      MUTF8Forms::ForEachCodePoint(*this, [&](long cp) {
        if (full) return;
        int next = fits + MUTF8Forms::EncodedLength(cp);
        if (next > kMaxRecord)
          full = true;
        else
          fits = next;
      });
      n = fits;
    }
  }
  unsigned char count[2] = {static_cast<unsigned char>(n & 0xFF), static_cast<unsigned char>(n >> 8)};
  stream.Write(count, 2);
  if (n > 0) stream.Write(bytes.GetPointer(), n);
}

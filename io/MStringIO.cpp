// The UTF-8 conversions of MString and its stream record: thin calls of the UTF-8 codec.
#include <cstring>

#include "core/MString.h"
#include "io/MEncoding.h"
#include "io/MStream.h"
#include "io/MUTF8Forms.h"

MCHARBuffer MString::GetUTF8(bool terminator) const {
  if (IsStatic()) return GetASCII(terminator);
  return MEncoding::UTF8.Encode(*this, terminator ? 1 : 0);
}

void MString::SetUTF8(MCHARBuffer const& buffer) { *this = MEncoding::UTF8.Decode(buffer); }

void MString::SetUTF8(char const* text) {
  MCHARBuffer view;
  std::size_t n = text ? std::strlen(text) : 0;
  if (n > 0x7fffffffu) n = 0x7fffffff;
  if (n > 0) view.Attach(const_cast<char*>(text), static_cast<int>(n));
  SetUTF8(view);
}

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

#pragma once

#include "core/MString.h"

// The UTF-8 encoder's reading of a text, shared by the codec and MString::Save.
namespace MUTF8Forms {

// Code points of a UTF-16 text in the encoder's reading: a low surrogate without a high one is
// dropped, a high surrogate not followed by a low one is dropped. Calls emit(codePoint).
template <class Emit>
void ForEachCodePoint(MString const& text, Emit emit) {
  int held = -1;
  int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    unsigned short u = text[i].code;
    if (held >= 0) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        emit(0x10000 + static_cast<long>(held - 0xD800) * 1024 + (u - 0xDC00));
        held = -1;
        continue;
      }
      held = -1;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) continue;
    if (u >= 0xD800 && u <= 0xDBFF) {
      held = u;
      continue;
    }
    emit(u);
  }
}

// Writes the UTF-8 form of one code point through put(byte).
template <class Put>
void EncodeCodePoint(long cp, Put put) {
  if (cp <= 0x7F) {
    put(static_cast<unsigned char>(cp));
  } else if (cp <= 0x7FF) {
    put(static_cast<unsigned char>(0xC0 | (cp >> 6)));
    put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0xFFFF) {
    put(static_cast<unsigned char>(0xE0 | (cp >> 12)));
    put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
  } else if (cp >= 0x10FE01 && cp <= 0x10FEFF) {
    // Stored texts carry these code points as one byte; keep writing them that way.
    put(static_cast<unsigned char>(cp & 0xFF));
  } else {
    put(static_cast<unsigned char>(0xF0 | (cp >> 18)));
    put(static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F)));
    put(static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<unsigned char>(0x80 | (cp & 0x3F)));
  }
}

// The number of bytes EncodeCodePoint writes for a code point.
inline int EncodedLength(long cp) {
  if (cp <= 0x7F) return 1;
  if (cp <= 0x7FF) return 2;
  if (cp <= 0xFFFF) return 3;
  if (cp >= 0x10FE01 && cp <= 0x10FEFF) return 1;
  return 4;
}

}  // namespace MUTF8Forms

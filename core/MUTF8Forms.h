#pragma once

#include <cstddef>
#include <string_view>

#include "core/MBuffer.h"
#include "core/MString.h"

// The UTF-8 forms of texts: pure conversions, shared by MString, the UTF-8 codec and the string
// record of MString::Save.
namespace MUTF8Forms {

// The UTF-8 bytes of a text (surrogates read as ForEachCodePoint does), with a zero byte after
// them when terminator is set.
MCHARBuffer Encode(MString const& text, bool terminator);
// The text of UTF-8 bytes; a zero byte outside a sequence ends them, a broken sequence gives
// U+0001, a byte order mark is dropped.
MString Decode(MCHARBuffer const& bytes);

// Strict UTF-8, for bytes that name something (a file): no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut short. A lenient reading would drop or replace bytes and so name
// another thing than the bytes do.
// The length of the well-formed sequence that starts at `at` (1 for ASCII), or 0.
std::size_t StrictSequenceLength(std::string_view bytes, std::size_t at);
// Whether all the bytes are such sequences.
bool IsStrictUTF8(std::string_view bytes);

// The code point a high and a low surrogate make.
constexpr long FromSurrogates(unsigned short high, unsigned short low) {
  return 0x10000 + static_cast<long>(high - 0xD800) * 1024 + (low - 0xDC00);
}

// The code point whose units start at index, before end, and their count: a high surrogate with a
// low one after it makes one code point of two units; any other unit, a lone surrogate too, is
// one of its own.
inline long CodePointAt(MString const& text, int index, int end, int& length) {
  MChar const c = text[index];
  length = c.IsHighSurrogate() && index + 1 < end && text[index + 1].IsLowSurrogate() ? 2 : 1;
  return length == 2 ? FromSurrogates(c.code, text[index + 1].code) : c.code;
}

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
        emit(FromSurrogates(static_cast<unsigned short>(held), u));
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

// The decoding machine. Feed returns -1 while a sequence is incomplete or a byte is skipped,
// otherwise the code point (U+0001 for a broken sequence). `End` tells whether a zero byte outside
// a sequence ends the data.
class Decoder {
public:
  long Feed(unsigned char b) {
    if (pending_ == 0) {
      if (b < 0x80) return b;
      if ((b & 0xE0) == 0xC0) {
        Start(1, b & 0x1F);
      } else if ((b & 0xF0) == 0xE0) {
        Start(2, b & 0x0F);
      } else if ((b & 0xF8) == 0xF0) {
        Start(3, b & 0x07);
      }
      return -1;
    }
    if ((b & 0xC0) != 0x80) {
      // The breaking byte goes with the broken sequence; it is not read again as a lead byte.
      pending_ = 0;
      return 1;
    }
    value_ = value_ * 64 + (b & 0x3F);
    if (--pending_ > 0) return -1;
    if (value_ == 0xFEFF) return -1;
    return value_;
  }
  bool Pending() const { return pending_ > 0; }

private:
  void Start(int pending, long value) {
    pending_ = pending;
    value_ = value;
  }
  int pending_ = 0;
  long value_ = 0;
};

}  // namespace MUTF8Forms

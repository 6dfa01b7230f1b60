/*
 * Converts between bytes and digit pairs in pieces of at most 128 bytes, as the 256-character
 * local buffers hold two digits for each.
 */
#include "io/MHexaStream.h"

void MHexaStream::Write(void const* data, int n) {
  unsigned char const* bytes = static_cast<unsigned char const*>(data);
  char text[256];
  while (n > 0) {
    int piece = n < 128 ? n : 128;
    for (int i = 0; i < piece; ++i) {
      // The high four bits come first: 0x3F is written as "3F".
      text[2 * i] = MChar::HexaCharacters[bytes[i] >> 4];
      text[2 * i + 1] = MChar::HexaCharacters[bytes[i] & 15];
    }
    inner_->Write(text, 2 * piece);
    bytes += piece;
    n -= piece;
  }
}

int MHexaStream::Read(void* data, int n) {
  unsigned char* bytes = static_cast<unsigned char*>(data);
  char text[256];
  int total = 0;
  while (n > 0) {
    int piece = n < 128 ? n : 128;
    // Five characters read give two bytes; the fifth is already taken from the inner stream.
    int count = inner_->Read(text, 2 * piece) / 2;
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i) {
      int high = MChar(text[2 * i]).ConvertHexaToNumber();
      int low = MChar(text[2 * i + 1]).ConvertHexaToNumber();
      bytes[i] = static_cast<unsigned char>((high << 4) | low);
    }
    total += count;
    // A short piece ends the call, so the total may be less than asked for.
    if (count < piece) break;
    bytes += piece;
    n -= piece;
  }
  return total;
}

void MHexaStream::Seek(long long offset, SeekOrigin origin) { inner_->Seek(2 * offset, origin); }

// Between the two digits of a byte this rounds down: 7 gives 3.
long long MHexaStream::GetPosition() const { return inner_->GetPosition() / 2; }

long long MHexaStream::GetSize() const { return inner_->GetSize() / 2; }

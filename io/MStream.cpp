/*
 * Supplies the default behaviour of a byte stream. The primitives, such as Read, Write,
 * GetPosition and GetSize, only throw here, while the line, text, hexadecimal and copy helpers are
 * loops over Read or Write. A subclass that overrides those two therefore gets the helpers working
 * without further code. The free functions at the end serve loaders that need a fixed number of
 * bytes or reject what they have read.
 */
#include "io/MStream.h"

#include <cstring>

#include "core/MBuffer.h"
#include "core/MError.h"
#include "core/MException.h"
#include "io/MEncoding.h"

namespace {

// Characters GetString drops: controls other than tab and line feed.
struct StrayControl {
  bool Belongs(MChar c) const { return c.code < 32 && c.code != 9 && c.code != 10; }
};

}  // namespace

void MStream::ThrowNotImplemented(char const* service) { MThrowNotImplemented(service); }

void MStream::ThrowInvalidSeekOrigin() { MThrowText(MString("Invalid seek origin."), 2); }

// Needs 0 <= position <= size, which keeps the differences below in range. With size 100, position
// 40 and origin Current, offset 70 exceeds 100 - 40 = 60 and gives 100, offset -50 is below -40
// and gives 0, and offset 10 gives 50.
long long MStream::ClampedSeekTarget(long long offset, SeekOrigin origin, long long position, long long size) {
  long long base;
  switch (origin) {
    case Begin:
      base = 0;
      break;
    case Current:
      base = position;
      break;
    case End:
      base = size;
      break;
    default:
      ThrowInvalidSeekOrigin();
  }
  // Clamping before adding avoids overflow.
  if (offset > size - base) return size;
  if (offset < -base) return 0;
  return base + offset;
}

void MStream::ThrowOperatorError() { MThrow(256, "Could not read required data from stream."); }

// No return statement is needed in these defaults, as ThrowNotImplemented is declared
// [[noreturn]].
MStream* MStream::GetStream() { ThrowNotImplemented("return substream"); }

void MStream::Write(void const*, int) { ThrowNotImplemented("write to stream"); }

void MStream::WriteSpace(int size) {
  static char const filler[1024] = {};
  while (size > 0) {
    // 2500 bytes go out as 1024, 1024 and 452.
    int n = size < 1024 ? size : 1024;
    Write(filler, n);
    size -= n;
  }
}

int MStream::Read(void*, int) { ThrowNotImplemented("read from stream"); }

int MStream::ReadLineToBuffer(char* buffer, int size) {
  // Below 2 there is no room for a character beside the terminator, so nothing is taken from the
  // stream.
  if (size < 2) {
    if (size == 1) buffer[0] = 0;
    return 1;
  }
  // Stays 2 until a byte is stored, so an unterminated last line still counts as a line. Dropped
  // carriage returns do not change it: a stream holding just one gives 2.
  int status = 2;
  int stored = 0;
  for (;;) {
    unsigned char b;
    if (Read(&b, 1) <= 0) {
      buffer[stored] = 0;
      return status;
    }
    if (b == 13) continue;
    if (b == 0 || b == 10) {
      buffer[stored] = 0;
      return 0;
    }
    buffer[stored++] = static_cast<char>(b);
    status = 0;
    // Checked right after storing, without looking ahead for the line's end. With size 4, "abc"
    // and a line feed give "abc" with 1, then an empty piece with 0.
    if (stored == size - 1) {
      buffer[stored] = 0;
      return 1;
    }
  }
}

void MStream::WriteString(MString const& text) {
  MCHARBuffer bytes = MEncoding::UTF8.Encode(text, 0);
  if (bytes.GetSize() > 0) Write(bytes.GetPointer(), bytes.GetSize());
}

void MStream::WriteLine(MString const& text) {
  WriteString(text);
  char const lf = 10;
  Write(&lf, 1);
}

// Turns the target into a forward distance and reads that many bytes away. Current therefore needs
// nothing but Read, Begin also needs GetPosition, and End needs GetSize as well.
void MStream::Seek(long long offset, SeekOrigin origin) {
  long long distance;
  switch (origin) {
    case Begin:
      distance = offset - GetPosition();
      break;
    case Current:
      distance = offset;
      break;
    case End:
      distance = GetSize() + offset - GetPosition();
      break;
    default:
      ThrowInvalidSeekOrigin();
  }
  if (distance < 0) ThrowNotImplemented("backward seek in a stream");
  char scratch[1024];
  while (distance > 0) {
    int wanted = distance < 1024 ? static_cast<int>(distance) : 1024;
    int got = Read(scratch, wanted);
    // The data has ended; a target beyond it leaves the stream at its end without an error.
    if (got < wanted) break;
    distance -= wanted;
  }
}

long long MStream::GetPosition() const { ThrowNotImplemented("get stream position"); }

void MStream::Flush() { ThrowNotImplemented("flush stream"); }

bool MStream::Eof() const { ThrowNotImplemented("end of stream test"); }

void MStream::Truncate() { ThrowNotImplemented("truncate stream"); }

long long MStream::GetSize() const { ThrowNotImplemented("stream size detection"); }

long long MStream::GetRemainingSize() const {
  try {
    return GetSize() - GetPosition();
  } catch (MException const& e) {
    if (e.code != 1) throw;  // only "not implemented" means it cannot tell
    return -1;
  }
}

bool MStream::IsOpen() const { return true; }

bool MStream::ReadLine(MString& line) {
  line.Clear();
  char piece[256];
  int status;
  do {
    status = ReadLineToBuffer(piece, sizeof piece);
    // A piece may hold zero bytes (memory streams store them); the text ends at the first one.
    line << static_cast<char const*>(piece);
  } while (status == 1);
  // Status 2 can also follow a full piece: an unterminated last line of 255 characters fills the
  // buffer with status 1, and the next call finds the end. The text is not empty then, so it
  // counts as a line.
  return !(status == 2 && line.IsEmpty());
}

MString MStream::ReadLine() {
  MString line;
  if (!ReadLine(line)) MThrow(256, "Could not load a line from stream.");
  return line;
}

MString MStream::GetString(char fromStart) {
  if (fromStart) Seek(0, Begin);
  MString text;
  char piece[256];
  for (;;) {
    int n = Read(piece, sizeof piece);
    if (n < 1) break;
    for (int i = 0; i < n; ++i) {
      // Has to come before the cut below, which would remove zero characters and join the texts
      // they separate: a, zero, b becomes two lines instead of "ab".
      if (piece[i] == 0) piece[i] = 10;
    }
    text.AddCharacterBuffer(piece, n);
  }
  StrayControl stray;
  // Carriage returns go too, so CR LF ends up as a single line feed.
  text.CutOffInsideT(stray);
  return text;
}

MString MStream::GetHexaString(char fromStart) {
  if (fromStart) Seek(0, Begin);
  MString text;
  unsigned char piece[128];
  char digits[256];
  for (;;) {
    int n = Read(piece, sizeof piece);
    if (n < 1) break;
    for (int i = 0; i < n; ++i) {
      // The high half comes first: byte 47 gives 2 and 15, written "2F". A full piece of 128 bytes
      // fills digits exactly.
      digits[2 * i] = MChar::HexaCharacters[piece[i] >> 4];
      digits[2 * i + 1] = MChar::HexaCharacters[piece[i] & 15];
    }
    text.AddCharacterBuffer(digits, 2 * n);
  }
  return text;
}

void MStream::WriteBinarizedHexaString(MString const& hex) {
  int pairs = hex.GetLength() / 2;
  for (int i = 0; i < pairs; ++i) {
    int high = hex[2 * i].ConvertHexaToNumber();
    int low = hex[2 * i + 1].ConvertHexaToNumber();
    // For "4a" the halves are 4 and 10, giving 64 | 10 = 74.
    unsigned char byte = static_cast<unsigned char>((high << 4) | low);
    Write(&byte, 1);
  }
}

void MStream::CopyThrough(MStream& target, char* buffer, int bufferSize) {
  int n;
  do {
    n = Read(buffer, bufferSize);
    if (n < 1) break;
    // Relies on Read coming short only at the end of the data. Through a 4096-byte buffer, 10000
    // bytes move as 4096, 4096 and 1808, and the short last piece ends the loop without another
    // read.
    target.Write(buffer, n);
  } while (n == bufferSize);
}

void MStream::CopyTo(MStream& target) {
  char buffer[4096];
  CopyThrough(target, buffer, sizeof buffer);
}

void MStream::CopyToLarge(MStream& target) {
  constexpr int kSize = 1048576;
  // An allocated buffer, because 1 MiB is too much to put on the stack.
  MBuffer buffer;
  buffer.Allocate(kSize);
  CopyThrough(target, buffer.GetWritableBytes(), kSize);
}

void MReadExactly(MStream& stream, void* data, int size) {
  // A size of zero or less succeeds without touching the stream.
  if (size > 0 && stream.Read(data, size) < size) MStream::ThrowOperatorError();
}

void MThrowInvalidContents(char const* detail) {
  MString message = MTranslated("Invalid file contents. ");
  message << MTranslated(detail);
  MThrowText(message, 256);
}

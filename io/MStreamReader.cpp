#include "io/MStreamReader.h"

#include <cstring>

#include "core/MError.h"
#include "core/MException.h"
#include "io/MStream.h"

void MStreamReader::ThrowNoMoreData() { MThrowText(MString("No more data in source stream."), 256); }

void MStreamReader::Refill() {
  int count = source ? source->Read(buffer.bytes, buffer.size) : 0;
  limit = count > 0 ? count : 0;
  position = 0;
  if (count <= 0) ThrowNoMoreData();
}

void MStreamReader::EnsureBuffer(int count) {
  if (limit - count >= position) return;
  int rest = limit - position;
  if (position != 0 && rest != 0) {
    int move = rest;
    if (move > buffer.size - position) move = buffer.size - position;
    std::memmove(buffer.bytes, buffer.bytes + position, static_cast<std::size_t>(move));
  }
  int got = source ? source->Read(buffer.bytes + rest, buffer.size - rest) : 0;
  // Keep position and limit consistent so that a caller who catches the end may stop cleanly.
  limit = rest;
  position = 0;
  if (got <= 0) ThrowNoMoreData();
  limit = rest + got;
}

MStreamWriter::~MStreamWriter() {
  // A destructor lets nothing out: a failed last flush is the writer's owner's to notice.
  try {
    Flush();
  } catch (...) {}
}

void MStreamWriter::Flush() {
  if (sink && length > 0) sink->Write(buffer.bytes, length);
  length = 0;
}

#pragma once

#include <memory>

#include "io/MStream.h"
#include "io/MXmlItem.h"

// Writes large resource library archives (the payload format that MLargeResourceLibrary
// reads): file data back to back, then the header text, its MD5, its stored size and the flags.
// Flag 1 compresses each file as its own stream, flag 2 the header, flag 4 makes the compressor
// bzip2 instead of zlib; other bits are stored as given. Used by the mkpayload tool, the tests
// and the demo; the framework itself only reads archives.
class MPayloadWriter {
public:
  // Writes to `out` from its current position, which counts as offset 0 of the archive.
  // `quality` is the compression streams' percentage (100: zlib level 9, bzip2 blocks of 900 k).
  MPayloadWriter(MStream& out, unsigned flags, int quality = 100);
  MPayloadWriter(MPayloadWriter const&) = delete;
  MPayloadWriter& operator=(MPayloadWriter const&) = delete;

  // Stores the content from its position to its end and sets the element's "filestart" and
  // "filesize" (the content's own size, compressed or not).
  void AddFile(MXmlItem& element, MStream& content);
  // Stores bytes in the data part that no element describes.
  void WriteData(void const* data, int size);
  // Bytes written so far.
  long long GetPosition() const { return position_; }

  // Writes the header as XML text ("utf-8", indented or compact) and the trailer.
  void Finish(MXmlItem const& header, char compact = 0);
  // Writes the text (from its position to its end) as the header, and the trailer.
  void FinishText(MStream& text);

private:
  // Copies the rest of `source` into the archive, through a compressor when `compress` is set.
  // Returns the bytes taken from the source.
  long long Store(MStream& source, bool compress, MStream* digest);

  MStream& out_;
  unsigned flags_;
  int quality_;
  long long position_ = 0;
  // Store's copy buffer, made once per writer: a payload of many small files would otherwise
  // allocate and clear a fresh one for each.
  std::unique_ptr<char[]> buffer_;
};

#pragma once

#include "core/MString.h"
#include "io/MEncoding.h"
#include "io/MIOForward.h"
#include "io/MStreamReader.h"

// Reads text in a named encoding from a stream, line by line. The stream is borrowed and must
// outlive the reader; the codec is a process-wide object. One thread at a time.
class MStreamTextReader {
public:
  MStreamTextReader() = default;
  // Opens at once; see Open.
  MStreamTextReader(MStream& stream, MString const& encoding, int bufferSize);
  // Opens at once, reading ahead into the caller's memory (at least 2 bytes), which must outlive
  // the reader: a caller that loads many small texts keeps one block for all of them.
  MStreamTextReader(MStream& stream, MString const& encoding, char* buffer, int bufferSize);
  MStreamTextReader(MStreamTextReader const&) = delete;
  MStreamTextReader& operator=(MStreamTextReader const&) = delete;
  ~MStreamTextReader();

  // Finds the codec (unknown names throw "No codec found for encoding {0}." and leave the reader
  // closed), lets it read its header from the stream (the UTF-16 byte-order mark) and sizes the
  // read-ahead buffer (at least 2 bytes, so that a UTF-16 unit always fits).
  void Open(MStream& stream, MString const& encoding, int bufferSize);
  // Detaches from the stream; the buffer is kept for a later Open.
  void Close();
  bool IsOpen() const { return codec_ != nullptr; }

  // The next line without its terminator; false when nothing was left.
  bool ReadLine(MString& line);

  MStream* GetStream() const { return stream_; }
  MEncoding::Codec* GetCodec() const { return codec_; }
  // Decodes the lines read from now on with another codec (an encoding a document declares); the
  // bytes already buffered are decoded by it too. No header is read.
  void SetCodec(MEncoding::Codec* codec) {
    M_ASSERT(codec != nullptr && codec_ != nullptr, "codec switched on a closed text reader");
    codec_ = codec;
  }
  MStreamReader& GetReader() { return reader_; }

private:
  void Start(MStream& stream, MEncoding::Codec* codec);

  MStream* stream_ = nullptr;
  MStreamReader reader_;
  MEncoding::Codec* codec_ = nullptr;
};

// Writes text in a named encoding to a stream through a buffer (1024 bytes unless the opener
// asks for another size, at least 16). The stream is borrowed and must outlive the writer. Waiting bytes reach the
// stream when the buffer fills, at Close or at destruction. One thread at a time.
class MStreamTextWriter {
public:
  MStreamTextWriter() = default;
  // Opens at once; see Open.
  MStreamTextWriter(MStream& stream, MString const& encoding, int bufferSize = 1024);
  MStreamTextWriter(MStreamTextWriter const&) = delete;
  MStreamTextWriter& operator=(MStreamTextWriter const&) = delete;
  ~MStreamTextWriter();

  // Finds the codec (unknown names throw and leave the writer closed) and lets it write its header
  // to the stream (the UTF-16 byte-order mark).
  void Open(MStream& stream, MString const& encoding, int bufferSize = 1024);
  // Writes the waiting bytes, then detaches from the stream.
  void Close();
  // Drops the waiting bytes unwritten (the stream has failed), then detaches from the stream.
  void Discard();
  bool IsOpen() const { return codec_ != nullptr; }

  void WriteString(MString const& text);
  // The text and one line feed.
  void WriteLine(MString const& text);

  MStream* GetStream() const { return stream_; }
  MEncoding::Codec* GetCodec() const { return codec_; }
  MStreamWriter& GetWriter() { return writer_; }

private:
  MStream* stream_ = nullptr;
  MStreamWriter writer_;
  MEncoding::Codec* codec_ = nullptr;
};

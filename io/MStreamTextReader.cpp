/*
 * Joins a codec, a byte buffer and a borrowed stream into reading and writing text by lines. The
 * codec converts the text, working on reader_ or writer_; the classes here look it up by name,
 * size the buffer and attach or detach the stream. A set codec_ marks the object as open. Opening
 * passes the header directly between codec and stream before the buffer is attached, so it
 * precedes the buffered text.
 */
#include "io/MStreamTextReader.h"

#include "core/MAssert.h"
#include "core/MException.h"

MStreamTextReader::MStreamTextReader(MStream& stream, MString const& encoding, int bufferSize) {
  Open(stream, encoding, bufferSize);
}

MStreamTextReader::MStreamTextReader(MStream& stream, MString const& encoding, char* buffer, int bufferSize) {
  M_ASSERT(buffer != nullptr && bufferSize >= 2, "a text reader's read-ahead holds at least 2 bytes");
  MEncoding::Codec* codec = MEncoding::GetCodec(encoding);
  codec->ReadHeader(stream);
  reader_.buffer.Attach(buffer, bufferSize);
  Start(stream, codec);
}

MStreamTextReader::~MStreamTextReader() { Close(); }

void MStreamTextReader::Open(MStream& stream, MString const& encoding, int bufferSize) {
  Close();
  MEncoding::Codec* codec = MEncoding::GetCodec(encoding);
  codec->ReadHeader(stream);
  reader_.buffer.Allocate(bufferSize < 2 ? 2 : bufferSize);
  Start(stream, codec);
}

void MStreamTextReader::Start(MStream& stream, MEncoding::Codec* codec) {
  reader_.source = &stream;
  // Equal limit and position mean nothing is unread, so the first request for bytes goes to the
  // stream.
  reader_.limit = 0;
  reader_.position = 0;
  stream_ = &stream;
  codec_ = codec;
}

void MStreamTextReader::Close() {
  stream_ = nullptr;
  reader_.source = nullptr;
  // Bytes read ahead but not yet decoded are lost here, and the stream has already moved past
  // them.
  reader_.limit = 0;
  reader_.position = 0;
  codec_ = nullptr;
}

bool MStreamTextReader::ReadLine(MString& line) {
  M_ASSERT(codec_ != nullptr, "text reader used while closed");
  return codec_->ReadLine(reader_, line);
}

MStreamTextWriter::MStreamTextWriter(MStream& stream, MString const& encoding, int bufferSize) {
  Open(stream, encoding, bufferSize);
}

MStreamTextWriter::~MStreamTextWriter() {
  // Flushing may fail (a full disk, or no memory); the MStreamWriter destructor would meet the
  // same error, so drop it here: a destructor lets nothing out.
  try {
    Close();
  } catch (...) {
    // A throwing Write leaves Flush before it resets the length, so it is reset here.
    writer_.length = 0;
  }
}

void MStreamTextWriter::Open(MStream& stream, MString const& encoding, int bufferSize) {
  // Waiting bytes still go to the previous stream. If that fails, Open ends here with the writer
  // attached as before.
  Close();
  MEncoding::Codec* codec = MEncoding::GetCodec(encoding);
  codec->WriteHeader(stream);
  // Codecs write runs straight into the buffer, so it holds at least a character's bytes.
  writer_.buffer.Allocate(bufferSize < 16 ? 16 : bufferSize);
  writer_.sink = &stream;
  writer_.length = 0;
  stream_ = &stream;
  codec_ = codec;
}

void MStreamTextWriter::Close() {
  writer_.Flush();
  writer_.sink = nullptr;
  stream_ = nullptr;
  codec_ = nullptr;
}

void MStreamTextWriter::Discard() {
  // With nothing waiting, the Flush inside Close does not touch the failed stream.
  writer_.length = 0;
  Close();
}

void MStreamTextWriter::WriteString(MString const& text) {
  M_ASSERT(codec_ != nullptr, "text writer used while closed");
  codec_->WriteString(writer_, text);
}

void MStreamTextWriter::WriteLine(MString const& text) {
  M_ASSERT(codec_ != nullptr, "text writer used while closed");
  codec_->WriteLine(writer_, text);
}

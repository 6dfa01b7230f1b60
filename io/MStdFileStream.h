#pragma once

#include <cstdio>

#include "core/MSet.h"
#include "core/MString.h"
#include "io/MFileStream.h"
#include "io/MStream.h"

// The file stream on the C library's buffered I/O: the base of the console stream. The path is
// used as given (not corrected). Open modes, texts and codes as MFileStream; like it, creating
// never writes through a link at the path. Positions are 64-bit. One thread at a time.
class MStdFileStream : public MStream {
public:
  MStdFileStream() = default;
  ~MStdFileStream() override;

  void Open(MString const& path, MSet<unsigned char> mode);
  // Closes the input handle and, when it is another one, the output handle.
  virtual void Close();

  void Write(void const* data, int size) override;
  int Read(void* data, int size) override;
  // Origins are passed to the C library unchanged (0 set, 1 current, 2 end).
  void Seek(long long offset, SeekOrigin origin) override;
  long long GetPosition() const override;
  void Flush() override;
  bool Eof() const override;
  // Cuts the file at the current position and reopens it for reading only: the stream no longer
  // writes afterwards.
  void Truncate() override;
  long long GetSize() const override;
  bool IsOpen() const override { return input_ || output_; }

protected:
  void CheckOpen() const;

  MString path_;
  std::FILE* input_ = nullptr;
  std::FILE* output_ = nullptr;
  long long sizeAtOpen_ = 0;
};

// The process's standard input and output as a stream. Text is written in its 8-bit form; lines
// are read with the C library's line reader, so a long line arrives in pieces, each complete
// (status 0). The standard handles are never closed by the destructor.
class MConsoleStream : public MStdFileStream {
public:
  MConsoleStream();
  ~MConsoleStream() override;

  void Write(void const* data, int size) override;
  int Read(void* data, int size) override;
  int ReadLineToBuffer(char* buffer, int size) override;
  void WriteString(MString const& text) override;
  void WriteLine(MString const& text) override;
};

#pragma once

class MAudioBuffer;
class MStream;

// The RIFF/WAVE reader behind MAudioBuffer::LoadWAV: Initialize reads the header and the chunks up
// to the sample data, Read brings the samples into a buffer already created with the file's
// length and channel count. Lives for one load on the caller's stack; owns its work buffer.
//
// Every header field is checked before it sizes anything: a format chunk shorter than 16 bytes,
// no channels, fewer than 8 bits, sample data before the format, or a data chunk longer than the
// bytes left in the stream all end in the reader error ("Invalid file contents. " + text, code
// 256). The stream must report its size and position (file and memory streams do).
class MWAVReader {
public:
  MWAVReader() = default;
  MWAVReader(MWAVReader const&) = delete;
  MWAVReader& operator=(MWAVReader const&) = delete;
  ~MWAVReader();

  void Initialize(MStream& stream);
  void Read(MAudioBuffer& buffer);
  // Frees the work buffer.
  void Release();

  int GetChannels() const { return channels_; }
  int GetBitsPerSample() const { return bitsPerSample_; }
  int GetDataLength() const { return dataLength_; }
  int GetSampleRate() const { return sampleRate_; }
  bool IsFloatingPoint() const { return floatingPointFlag_ != 0; }

private:
  int floatingPointFormat_ = 0;
  MStream* stream_ = nullptr;
  int channels_ = 0;
  int bitsPerSample_ = 0;
  int dataLength_ = 0;
  int remaining_ = 0;
  int sampleRate_ = 0;
  void* workBuffer_ = nullptr;
  char floatingPointFlag_ = 0;
  int workSize_ = 0;
};

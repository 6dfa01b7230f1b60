#pragma once

#include <cstddef>

#include "core/MString.h"

class MObject;
class MStream;

// A piece of audio in memory: up to eight channels of float samples of equal length, with the
// sample rate and the bit depth of the source they came from. Samples are nominally -1..1 (the
// readers scale integer formats into that range; nothing clamps them).
//
// The buffer owns one block per allocated channel: a zero word, the samples, and one zero sample
// after the last, so code that looks one sample before or after a channel reads 0. Allocation
// does not initialise the samples. The channel count survives Clear, so a cleared buffer still
// reports its last channel count with length 0.
//
// The readers (Load and the Load<Format> family) take files from anywhere: every header field is
// checked, and wrong contents end in MException "Invalid file contents. " + the reader's text
// (code 256). The WAV, AIFF and MAF1 readers clear the buffer first and may leave it partly filled
// when they fail; the FLAC reader touches the buffer only once decoding succeeded, the MPEG reader
// only its rate and bit depth before its samples are complete. Held by value, used by one thread
// at a time.
class MAudioBuffer {
public:
  struct BitmapTransformation {
    enum Enum { None = 0, Abs = 1, Sqr = 2, dB = 3, dBAccurate = 4 };
  };
  using TransformFunction = double (*)(double const&);
  // The transform function of each BitmapTransformation value, indexed by the value.
  static TransformFunction const TransformFunctions[5];

  // An attachment slot: index -1 when empty; the object is deleted by the destructor when kind is
  // 2 (an owned pointer).
  struct Slot {
    int index = -1;
    int kind = 0;
    MObject* object = nullptr;
  };

  static constexpr int MaxChannels = 8;

  MAudioBuffer();
  // Copies as assignment does.
  MAudioBuffer(MAudioBuffer const& other);
  // Copies rate, scale, bit depth, the floating-point flag and the samples; not the text and not
  // the slots.
  MAudioBuffer& operator=(MAudioBuffer const& other);
  ~MAudioBuffer();

  // Gives the buffer min(channels, 8) channels of length samples. Keeps the blocks (and their
  // samples) when the shape is unchanged and no reallocation is forced. A failed allocation
  // throws "Out of memory." (code 0) and leaves the buffer cleared.
  void Allocate(int channels, int length);
  // Like Allocate, but also reallocates when the sample rate changes (the rate is stored first);
  // a nonzero zero fills every channel with 0 afterwards, also when nothing was reallocated.
  void Create(int channels, double sampleRate, int length, char zero);
  // Frees the samples (unless they are borrowed) and sets the length to 0.
  void Clear();
  void FillWithZeros();

  // Loads a file, choosing the reader by the extension (ignoring case and diacritics) or, for
  // other extensions, trying WAV, AIFF, MAF1 and FLAC in turn (then MPEG for "mpg"/"mpeg").
  // Throws "Unknown audio format {0}." when no reader accepts the file and "Empty audio file."
  // when the reader produced no samples.
  void Load(MString const& path);
  // Each opens the file for reading and calls the reader of the same name.
  void LoadWAV(MString const& path);
  void LoadAIFF(MString const& path);
  void LoadMAF(MString const& path);
  void LoadFLAC(MString const& path);
  void LoadMP3(MString const& path);

  void LoadWAV(MStream& stream);
  void LoadAIFF(MStream& stream);
  void LoadMAF(MStream& stream);
  void LoadFLAC(MStream& stream);
  // MPEG audio (Layers I to III, MPEG-1, MPEG-2 and MPEG-2.5), raw or behind an ID3v2 tag, an
  // "INFO" block, up to 1024 bytes of junk, in the "data" chunk of a RIFF file or as audio stream
  // 0xC0 of an MPEG-1 system stream, decoded to 1 or 2 channels at the stream's rate, bit depth
  // 16. The whole stream is decoded, up to the 2^31 - 1 samples per channel a buffer holds; a
  // truncated stream gives what it holds. The stream is read forward only, peeks seeking back.
  // Samples in the buffer are replaced only once decoding succeeded; its rate and bit depth are
  // set once the first frame decoded.
  void LoadMP3(MStream& stream);

  // Fills the buffer from interleaved little-endian samples, bits per sample 8 (unsigned), 16, 24,
  // 32 or 64 (integers, or floats when floatingPoint is nonzero for 32 and 64). Every frame holds
  // channels + skipped samples; the first channels go to the buffer, the rest are stepped over.
  // Allocates the buffer itself; any other bit depth throws "Invalid source bitrate." (code 0)
  // before allocating.
  void Convert(void const* source, int byteCount, int bitsPerSample, int channels, char floatingPoint, int skipped);

  float* GetChannel(int channel) const { return channels_[channel]; }
  int GetLength() const { return length_; }
  int GetChannelCount() const { return channelCount_; }
  int GetAllocatedLength() const { return allocatedLength_; }
  double GetSampleRate() const { return sampleRate_; }
  void SetSampleRate(double rate) { sampleRate_ = rate; }
  float GetScale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }
  int GetBitDepth() const { return bitDepth_; }
  void SetBitDepth(int bits) { bitDepth_ = bits; }
  bool IsFloatingPointSource() const { return floatingPointSource_ != 0; }
  void SetFloatingPointSource(bool floatingPoint) { floatingPointSource_ = floatingPoint ? 1 : 0; }
  // While set, Allocate and Create allocate new blocks even for an unchanged shape.
  void SetForceReallocation(bool force) { forceReallocation_ = force ? 1 : 0; }
  // While set, Clear does not free the channel memory.
  void SetBorrowedSamples(bool borrowed) { borrowedSamples_ = borrowed ? 1 : 0; }
  MString const& GetText() const { return text_; }
  void SetText(MString const& text) { text_ = text; }
  Slot const& GetSlot(int i) const { return slots_[i]; }
  // Takes ownership of the object when kind is 2; the previous occupant is released first.
  void SetSlot(int i, int index, int kind, MObject* object);

private:
  // Convert over samples in either byte order (AIFF stores them most significant byte first).
  // The byte count is 64-bit: decoded MPEG audio may exceed 2 GiB while its frames still fit.
  void ConvertSamples(void const* source, long long byteCount, int bitsPerSample, int channels, char floatingPoint,
                      int skipped, bool bigEndian);
  // The conversion of ConvertSamples into existing channels: `frames` frames of the source (a
  // valid bit depth) into out[0..outChannels), outChannels <= channels.
  static void ConvertInto(void const* source, int frames, int bitsPerSample, int channels, char floatingPoint,
                          int skipped, bool bigEndian, float* const* out, int outChannels);
  // Frees the current samples and takes the blocks (laid out as Allocate makes them, from
  // AllocateSampleBlock or realloc) as channels of the given length.
  void AdoptChannels(void* const* blocks, int channels, int length);
  // malloc for sample blocks, replaceable in tests (MAudioBufferTestSeam.h); free with std::free.
  static void* AllocateSampleBlock(std::size_t size);
  void ReleaseSlot(Slot& slot);
  // Frees the channel blocks as Clear does and resets the pointers.
  void FreeChannels();

  int reserved_ = 1;
  float* channels_[MaxChannels] = {};
  void* blocks_[MaxChannels] = {};
  int length_ = 0;
  double sampleRate_ = 44100.0;
  int channelCount_ = 1;
  float scale_ = 0.0f;
  int allocatedLength_ = 0;
  int bitDepth_ = 16;
  char floatingPointSource_ = 1;
  int forceReallocation_ = 0;
  MString text_;
  char borrowedSamples_ = 0;
  Slot slots_[MaxChannels];
};

// The value transforms of the waveform drawing.
double AudioSampleTransformNone(double const& v);
double AudioSampleTransformAbs(double const& v);
double AudioSampleTransformSqr(double const& v);
// -80 dB..0 dB onto 0..1; 0 below 0.0001.
double AudioSampleTransformdB(double const& v);
// -120 dB..0 dB onto 0..1; 0 below 0.000001.
double AudioSampleTransformdBAccurate(double const& v);

// The value of an 80-bit big-endian IEEE 754 extended-precision number (10 bytes).
double ConvertFromIeeeExtended(unsigned char const* bytes);

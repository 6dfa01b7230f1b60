/*
 * Manages the sample blocks of an audio buffer and chooses the reader that fills it from a file.
 * Whenever Allocate, Create, AdoptChannels or assignment replaces blocks, Clear runs before the
 * new shape is stored, because freeing walks the channels by the old count. Load picks path
 * readers, which open a file stream and hand it to the stream overloads. Attachment slots live
 * apart from the samples: Clear leaves them alone, and SetSlot and the destructor release them.
 */
#include "audio/MAudioBuffer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/MAudioBufferTestSeam.h"
#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MObject.h"
#include "core/MTestSeam.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "kernels/mksCopy.h"

namespace {

using BlockAllocator = void* (*)(std::size_t);
struct BlockAllocatorSeam : MTestSeam<BlockAllocatorSeam, BlockAllocator> {};

// A replacement set through the seam must return memory that std::free accepts, or null to act out
// a failed allocation, because FreeChannels releases blocks that way.
void* AllocateBlock(std::size_t size) {
  BlockAllocator const allocate = BlockAllocatorSeam::Get();
  return allocate ? allocate(size) : std::malloc(size);
}

}  // namespace

#if M_TEST_SEAMS
void MSetAudioBlockAllocatorForTests(void* (*allocate)(std::size_t size)) { BlockAllocatorSeam::Set(allocate); }
#endif

void* MAudioBuffer::AllocateSampleBlock(std::size_t size) { return AllocateBlock(size); }

// The entries stand in the order of the BitmapTransformation values; swapping two would pick the
// wrong curve without any error.
MAudioBuffer::TransformFunction const MAudioBuffer::TransformFunctions[5] = {
    AudioSampleTransformNone, AudioSampleTransformAbs, AudioSampleTransformSqr, AudioSampleTransformdB,
    AudioSampleTransformdBAccurate};

double AudioSampleTransformNone(double const& v) { return v; }
double AudioSampleTransformAbs(double const& v) { return std::fabs(v); }
double AudioSampleTransformSqr(double const& v) { return v * v; }
double AudioSampleTransformdB(double const& v) {
  double const a = std::fabs(v);
  // The factor is 1/80: 0.1 is -20 dB and gives -0.25 + 1 = 0.75. At 0.0001 the curve itself
  // reaches 0, so the cut makes no jump, and log10 never sees 0.
  return a < 0.0001 ? 0.0 : 20.0 * std::log10(a) * 0.0125 + 1.0;
}
double AudioSampleTransformdBAccurate(double const& v) {
  double const a = std::fabs(v);
  // Here the factor is 1/120, so 0.001, at -60 dB, gives 0.5.
  return a < 0.000001 ? 0.0 : 20.0 * std::log10(a) * 0.0083333333333333332 + 1.0;
}

MAudioBuffer::MAudioBuffer() = default;

// The default member initialisers run first, so the Clear inside assignment finds null pointers
// and frees nothing.
MAudioBuffer::MAudioBuffer(MAudioBuffer const& other) { *this = other; }

MAudioBuffer::~MAudioBuffer() {
  Clear();
  for (Slot& slot : slots_) ReleaseSlot(slot);
}

void MAudioBuffer::ReleaseSlot(Slot& slot) {
  if (slot.index != -1 && slot.kind == 2) delete slot.object;
  slot = Slot();
}

void MAudioBuffer::SetSlot(int i, int index, int kind, MObject* object) {
  M_ASSERT(i >= 0 && i < MaxChannels, "attachment slot out of range");
  ReleaseSlot(slots_[i]);
  slots_[i] = Slot{index, kind, object};
}

void MAudioBuffer::FreeChannels() {
  if (!borrowedSamples_) {
    int const count = channelCount_ < MaxChannels ? channelCount_ : MaxChannels;
    for (int c = 0; c < count; ++c) {
      // A channel pointer normally lies 4 bytes inside its block, so the block pointer is the one
      // to free; the channel pointer is freed only when no block is recorded.
      if (blocks_[c]) {
        std::free(blocks_[c]);
      } else if (channels_[c]) {
        std::free(channels_[c]);
      }
    }
  }
  for (int c = 0; c < MaxChannels; ++c) {
    blocks_[c] = nullptr;
    channels_[c] = nullptr;
  }
}

void MAudioBuffer::Clear() {
  // Must come before the borrowed flag is reset, since that flag decides whether the memory is
  // freed.
  FreeChannels();
  allocatedLength_ = 0;
  forceReallocation_ = 0;
  borrowedSamples_ = 0;
  length_ = 0;
}

void MAudioBuffer::Allocate(int channels, int length) {
  M_ASSERT(length >= 0, "audio buffer length below 0");
  int const n = channels < MaxChannels + 1 ? channels : MaxChannels;
  if (n == channelCount_ && length == length_ && forceReallocation_ == 0) return;
  Clear();
  length_ = length;
  // Set before the loop so that Clear, after a failed allocation, reaches the blocks already made;
  // the channels not yet reached are still null.
  channelCount_ = n;
  forceReallocation_ = 0;
  // For 100 samples this is 408 bytes: a zero word at 0, the samples from 4 to 403 and a zero word
  // at 404.
  std::size_t const bytes = 4 * static_cast<std::size_t>(length) + 8;
  for (int c = 0; c < n; ++c) {
    auto* block = static_cast<unsigned char*>(AllocateBlock(bytes));
    if (!block) {
      // Nothing half-built stays behind: the caller sees an empty buffer and the error.
      Clear();
      MThrowOutOfMemory();
    }
    std::memset(block, 0, 4);
    std::memset(block + bytes - 4, 0, 4);
    blocks_[c] = block;
    channels_[c] = reinterpret_cast<float*>(block + 4);
  }
  allocatedLength_ = length;
}

void MAudioBuffer::AdoptChannels(void* const* blocks, int channels, int length) {
  M_ASSERT(channels >= 1 && channels <= MaxChannels && length >= 0, "adopted channels out of range");
  Clear();
  channelCount_ = channels;
  for (int c = 0; c < channels; ++c) {
    blocks_[c] = blocks[c];
    channels_[c] = reinterpret_cast<float*>(static_cast<unsigned char*>(blocks[c]) + 4);
  }
  length_ = length;
  allocatedLength_ = length;
}

void MAudioBuffer::Create(int channels, double sampleRate, int length, char zero) {
  int const n = channels < MaxChannels + 1 ? channels : MaxChannels;
  // The negated comparison makes a NaN rate count as a change.
  if (n != channelCount_ || !(std::fabs(sampleRate_ - sampleRate) < 1e-20) || length != length_ ||
      forceReallocation_ != 0) {
    // Setting the length to 0 is what makes Allocate act when only the rate differs: going from
    // 44100 to 48000 with 1000 samples, it compares 1000 with 0 and builds new blocks.
    Clear();
    sampleRate_ = sampleRate;
    Allocate(n, length);
  }
  if (zero) FillWithZeros();
}

void MAudioBuffer::FillWithZeros() {
  if (length_ <= 0) return;
  int const count = channelCount_ < MaxChannels ? channelCount_ : MaxChannels;
  for (int c = 0; c < count; ++c) {
    if (channels_[c]) mksZero_32f(channels_[c], length_);
  }
}

MAudioBuffer& MAudioBuffer::operator=(MAudioBuffer const& other) {
  // Without this, Clear would free the very samples that are to be copied.
  if (this == &other) return *this;
  Clear();
  reserved_ = 1;
  allocatedLength_ = 0;
  sampleRate_ = other.sampleRate_;
  scale_ = other.scale_;
  bitDepth_ = other.bitDepth_;
  floatingPointSource_ = other.floatingPointSource_;
  borrowedSamples_ = 0;
  Allocate(other.channelCount_, other.length_);
  if (length_ > 0) {
    for (int c = 0; c < channelCount_; ++c) {
      if (channels_[c] && other.channels_[c]) mksCopy_32f(other.channels_[c], channels_[c], length_);
    }
  }
  return *this;
}

// ---- Loading ----

void MAudioBuffer::Load(MString const& path) {
  MString const extension = MPathFormat<0>::ExtractExtension(path);
  auto is = [&extension](char const* name) { return MLocale::CompareStringsNoCS(extension, MString(name)) == 0; };
  // A known extension gets one reader and no second try: its exception goes straight to the
  // caller.
  if (is("mp3")) {
    LoadMP3(path);
  } else if (is("flac")) {
    LoadFLAC(path);
  } else if (is("wav")) {
    LoadWAV(path);
  } else if (MLocale::CompareStringsNoCS(extension, 0, MString("aif"), 0, 3) == 0) {
    LoadAIFF(path);
  } else if (is("maf")) {
    LoadMAF(path);
  } else {
    using Reader = void (MAudioBuffer::*)(MString const&);
    // The casts select the path overloads; the stream overloads have the same names.
    Reader const trials[] = {static_cast<Reader>(&MAudioBuffer::LoadWAV), static_cast<Reader>(&MAudioBuffer::LoadAIFF),
                             static_cast<Reader>(&MAudioBuffer::LoadMAF), static_cast<Reader>(&MAudioBuffer::LoadFLAC)};
    // Each attempt opens the file anew and so starts at its beginning. Only MException means "try
    // the next reader"; other exceptions leave Load.
    auto attempt = [this, &path](Reader reader) {
      try {
        (this->*reader)(path);
        return true;
      } catch (MException const&) {
        return false;
      }
    };
    bool loaded = false;
    for (Reader reader : trials) {
      if ((loaded = attempt(reader))) break;
    }
    if (!loaded && (is("mpg") || is("mpeg"))) loaded = attempt(static_cast<Reader>(&MAudioBuffer::LoadMP3));
    if (!loaded) MThrow(0, "Unknown audio format {0}.", path);
  }
  // A reader can return normally without samples, as LoadMP3 does when no PCM comes out of the
  // decoder.
  if (length_ <= 0) MThrowText(MString("Empty audio file."), 0);
}

void MAudioBuffer::LoadWAV(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  LoadWAV(file);
}

void MAudioBuffer::LoadAIFF(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  LoadAIFF(file);
}

void MAudioBuffer::LoadMAF(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  LoadMAF(file);
}

void MAudioBuffer::LoadFLAC(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  LoadFLAC(file);
}

void MAudioBuffer::LoadMP3(MString const& path) {
  MFileStream file(path, MSet<unsigned char>(OpenRead));
  LoadMP3(file);
}

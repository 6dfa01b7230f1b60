// MAudioBuffer's FLAC reader: libFLAC's stream decoder over an MStream.
#include <FLAC/stream_decoder.h>

#include <bit>
#include <climits>
#include <vector>

#include "audio/MAudioBuffer.h"
#include "audio/MFLACContext.h"
#include "core/MError.h"
#include "io/MStream.h"
#include "kernels/mksArith.h"
#include "kernels/mksConvert.h"
#include "kernels/mksCopy.h"

// The result is a libFLAC read status as a number: 0 to continue, 1 at the end of the stream, 2 to
// abort. Exceptions from the source become 2, because they must not unwind through the C library.
int MFLACContext::Read(unsigned char* buffer, std::size_t* bytes) {
  if (*bytes == 0) return 2;
  int const wanted = *bytes > INT_MAX ? INT_MAX : static_cast<int>(*bytes);
  try {
    int const got = source->Read(buffer, wanted);
    *bytes = static_cast<std::size_t>(got);
    return got == 0 ? 1 : 0;
  } catch (...) {
    *bytes = 0;
    return 2;
  }
}

void MFLACContext::SetStreamInfo(std::uint64_t total, unsigned rate, unsigned channelsInStream, unsigned bits) {
  // Only the low 32 bits are kept, so an announced 3,000,000,000 turns negative and IsValid
  // rejects it, as it does 0. Deliver takes the length from the collected bytes, not from this
  // count.
  totalSamples = static_cast<int>(static_cast<std::uint32_t>(total));
  sampleRate = rate;
  channelCount = channelsInStream;
  bitsPerSample = bits;
  // These factors lift 8, 16 and 24-bit samples to the full 32-bit range, so that Deliver can use
  // one scale: a 16-bit 16384 becomes 2^30 and ends near 0.5.
  switch (bits) {
    case 8:
      multiplier = 16777216;
      break;
    case 16:
      multiplier = 65536;
      break;
    case 24:
      multiplier = 256;
      break;
    default:
      multiplier = 1;
      break;
  }
  // Room for the announced samples up front saves copying the streams as they grow. The count is
  // the file's word, so it is believed only up to 16 bytes per byte of input.
  if (!source) return;
  long long bound = 0;
  try {
    bound = source->GetSize() * 16;
  } catch (...) {
    return;
  }
  // Capping the count at 2^40 keeps the product within 64 bits. A 1,000-byte file that announces
  // 1,000,000 samples asks for 4,000,000 bytes here and is cut to 16,000 per channel.
  long long bytes = static_cast<long long>(total > (1ull << 40) ? (1ull << 40) : total) * 4;
  if (bytes > bound) bytes = bound;
  // At most 1 GiB per channel, so the cast to int below keeps the value.
  if (bytes > (1 << 30)) bytes = 1 << 30;
  unsigned const count = channelsInStream < MaxChannels ? channelsInStream : MaxChannels;
  try {
    for (unsigned c = 0; c < count; ++c) {
      // A channel that already holds samples is left alone if stream information arrives again.
      if (channels[c].GetSize() == 0) channels[c].Allocate(static_cast<int>(bytes));
    }
  } catch (...) {
    // Only a reservation: the streams still grow as samples arrive.
  }
}

bool MFLACContext::Collect(unsigned blockSize, unsigned frameChannels, std::int32_t const* const* samples) {
  // Only the channels this frame has: the stream information may announce more than a frame holds.
  unsigned const count = frameChannels < MaxChannels ? frameChannels : MaxChannels;
  // Keeps the byte count of one channel within int.
  if (blockSize > INT_MAX / 4) return false;
  int const bytes = static_cast<int>(blockSize) * 4;
  try {
    std::vector<std::int32_t> scaled;
    for (unsigned c = 0; c < count; ++c) {
      // Samples that need no scaling are written straight from the decoder's array.
      if (multiplier == 1) {
        channels[c].Write(samples[c], bytes);
        continue;
      }
      scaled.resize(blockSize);
      // 32-bit wrapping product, as the samples of a valid stream never overflow it.
      auto const m = static_cast<std::uint32_t>(multiplier);
      for (unsigned i = 0; i < blockSize; ++i) {
        scaled[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(samples[c][i]) * m);
      }
      channels[c].Write(scaled.data(), bytes);
    }
  } catch (...) {
    return false;
  }
  return true;
}

// LoadFLAC asks this before Deliver, whose loops rely on a channel count of 1 to 8 to stay inside
// the channel arrays.
bool MFLACContext::IsValid() const {
  return bitsPerSample >= 8 && bitsPerSample <= 64 && totalSamples > 0 && sampleRate >= 11000 &&
         sampleRate <= 9999999 && channelCount >= 1 && channelCount <= 8;
}

void MFLACContext::Deliver(MAudioBuffer& buffer) const {
  int const length = static_cast<int>(channels[0].GetSize() / 4);
  buffer.SetBitDepth(static_cast<int>(bitsPerSample));
  buffer.Create(static_cast<int>(channelCount), sampleRate, length, 0);
  // All channels are converted up to the shortest one. With 4096 samples in channel 0 and 4000 in
  // channel 1, both get 4000 samples and 96 zeros, so no channel is read past its collected data.
  int shortest = length;
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    int const n = static_cast<int>(channels[c].GetSize() / 4);
    if (n < shortest) shortest = n;
  }
  float const scale = std::bit_cast<float>(0x30000001u);  // about 1/2147483647
  for (int c = 0; c < buffer.GetChannelCount(); ++c) {
    float* out = buffer.GetChannel(c);
    if (shortest > 0) {
      // Collect stored the samples as 32-bit integers; they become floats of the same size first
      // and are then scaled in place.
      mksConvert_32s32f(reinterpret_cast<std::int32_t const*>(channels[c].GetBuffer().GetBytes()), out, shortest);
      mksMulC_32f_I(scale, out, shortest);
    }
    // Create does not clear: a channel that decoded fewer samples than channel 0 ends in silence.
    if (length > shortest) mksZero_32f(out + shortest, length - shortest);
  }
}

namespace {

// clientData is the address of the context on LoadFLAC's stack, handed over when the decoder was
// initialised.
MFLACContext& ContextOf(void* clientData) { return *static_cast<MFLACContext*>(clientData); }

FLAC__StreamDecoderReadStatus MFLAC_read(FLAC__StreamDecoder const*, FLAC__byte buffer[], std::size_t* bytes,
                                         void* clientData) {
  return static_cast<FLAC__StreamDecoderReadStatus>(ContextOf(clientData).Read(buffer, bytes));
}

FLAC__StreamDecoderSeekStatus MFLAC_seek(FLAC__StreamDecoder const*, FLAC__uint64 offset, void* clientData) {
  // Larger offsets would not fit the signed position passed to Seek.
  if (offset > static_cast<FLAC__uint64>(LLONG_MAX)) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  try {
    ContextOf(clientData).source->Seek(static_cast<long long>(offset), MStream::Begin);
  } catch (...) {
    return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus MFLAC_tell(FLAC__StreamDecoder const*, FLAC__uint64* offset, void* clientData) {
  try {
    *offset = static_cast<FLAC__uint64>(ContextOf(clientData).source->GetPosition());
  } catch (...) {
    return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus MFLAC_length(FLAC__StreamDecoder const*, FLAC__uint64* length, void* clientData) {
  // As in the other callbacks, an exception is turned into a status that libFLAC understands.
  try {
    *length = static_cast<FLAC__uint64>(ContextOf(clientData).source->GetSize());
  } catch (...) {
    return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool MFLAC_eof(FLAC__StreamDecoder const*, void* clientData) {
  try {
    return ContextOf(clientData).source->Eof();
  } catch (...) {
    // A source that cannot answer counts as ended, so the decoder does not go on asking for data.
    return true;
  }
}

FLAC__StreamDecoderWriteStatus MFLAC_writeoutput(FLAC__StreamDecoder const*, FLAC__Frame const* frame,
                                                 FLAC__int32 const* const buffer[], void* clientData) {
  // An abort makes the decoding call in LoadFLAC return false, and the load then fails.
  return ContextOf(clientData).Collect(frame->header.blocksize, frame->header.channels, buffer)
             ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
             : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void MFLAC_meta(FLAC__StreamDecoder const*, FLAC__StreamMetadata const* metadata, void* clientData) {
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  FLAC__StreamMetadata_StreamInfo const& info = metadata->data.stream_info;
  ContextOf(clientData).SetStreamInfo(info.total_samples, info.sample_rate, info.channels, info.bits_per_sample);
}

// libFLAC refuses to initialise without an error callback, so one has to be given even though it
// does nothing.
void MFLAC_error(FLAC__StreamDecoder const*, FLAC__StreamDecoderErrorStatus, void*) {}

}  // namespace

void MAudioBuffer::LoadFLAC(MStream& stream) {
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  if (!decoder) MThrowText(MString("Error allocating flac decoder."), 0);
  FLAC__stream_decoder_set_md5_checking(decoder, true);
  MFLACContext context;
  context.source = &stream;
  if (FLAC__stream_decoder_init_stream(decoder, MFLAC_read, MFLAC_seek, MFLAC_tell, MFLAC_length, MFLAC_eof,
                                       MFLAC_writeoutput, MFLAC_meta, MFLAC_error,
                                       &context) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    // The decoder is a plain C handle that no destructor releases, so it is deleted by hand before
    // the throw.
    FLAC__stream_decoder_delete(decoder);
    MThrowText(MString("Error initializing flac decoder."), 0);
  }
  bool const ok = FLAC__stream_decoder_process_until_end_of_stream(decoder) != 0;
  // The samples are in the context by now, so the decoder can go before the result is checked, and
  // the throw below cannot leak it.
  FLAC__stream_decoder_delete(decoder);
  if (!ok || !context.IsValid()) MThrowText(MString("Could not load flac file."), 0);
  context.Deliver(*this);
}

#pragma once
// mpadec::mpegaudiodecoder: decodes an MPEG audio elementary stream (Layers I, II and III of MPEG-1,
// the lower sampling frequencies of MPEG-2, and the 8/11.025/12 kHz rates of MPEG-2.5 for Layer III)
// read from a borrowed source bytestream, and is
// itself a bytestream of interleaved PCM: 16-bit integers or 32-bit floats in 16-bit scale. Reads
// deliver whole or partial output frames of 1152 samples per channel (fewer with down-sampling);
// after the last frame one more frame follows, synthesised from zero subband samples (Layer III:
// the released overlap of the last frame, then zeros), and then the end of data. On a seekable source the output is seekable by byte position; its length is an
// estimate from the first frame's bit rate. Nothing throws: failures are integer results.
// The decoder allocates nothing; the class-wide tables are built once, the first time any decoder
// opens, and are read-only afterwards, so decoders may run on different threads at once. One
// decoder is used by one thread at a time.

#include <cstdint>

#include "audio/mpadec/bytestream.h"

namespace mpadec {

// 16-bit conversion of a synthesised value: truncation toward zero, then saturation.
inline int16_t tosample16(float v) {
  if (v >= 32767.0f) return 32767;
  if (v > -32768.0f) return static_cast<int16_t>(static_cast<int>(v));
  return v <= -32768.0f ? -32768 : 0;  // not a number (a volume of infinity times silence) gives 0
}

class mpegaudiodecoder : public bytestream {
public:
  mpegaudiodecoder() = default;
  ~mpegaudiodecoder() override;

  // Probes the first header of source (on a seekable source, from its start). layer: 0..2 for
  // Layers I..III; version: 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5; bitrate in bits per second (Layer III
  // on a seekable source: the mean over 8 frames). Returns 1 on success, 0 otherwise.
  static int getheader(bytestream& source, int& layer, int& version, int& frequency, int& stereo, int& bitrate);

  // format != 0: 16-bit output, else float. downsampling is clamped to 0..2; channels: 0 as the
  // stream, 1 mono, 2 stereo, -2 the mono mix on both. Returns 0, or -1 when no frame decodes.
  int open(bytestream& source, int& frequency, int& stereo, int format, int downsampling, int channels);

  int rawclose() override;
  int rawread(void* buf, int n) override;
  int rawpeek(void* buf, int n) override;
  int rawseek(int p) override;
  int rawcontrol(int code, void* p, int a) override;

  // The subband samples of the last decoded output frame, [channel][slot][subband].
  float const (&subbands() const)[2][36][32] { return sbs_; }

  // Layer III inverse MDCT of one subband with its window (block type 0, 1, 3: 36 points; 2: three
  // overlapped 12-point transforms of the coefficients at stride 3): out receives the 18 samples
  // of this granule (the first half plus overlap), overlap receives the second half.
  static void imdct(float* out, float const* in, float* overlap, int type);

  // Class-wide constant tables (transcribed from the standards).
  static int const freqtab[4];
  static int const lsftab[4];
  static int const ratetab[2][3][16];
  static uint8_t const atab0[16], atab1[16], atab2[8], atab3[4], atab4[16], atab5[8], atab6[16];
  static uint8_t const* const alloctabs[5][32];
  static int const alloctablens[5];
  static uint8_t const alloctabbits[3][32];

  // Layer III constant tables. Versions index 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5; frequencies as freqtab.
  // sfbandl: long band boundaries (22 bands, ending at 576); sfbands: short band boundaries in lines
  // of the window-interleaved layout (13 bands x 3 windows, ending at 576). sfbtab: per partition
  // set (0..5 the lower sampling frequencies' sets, 6 the MPEG-1 grouping), per block kind (long,
  // short, mixed), the cumulative boundaries of the four scale-factor groups as indexes into the
  // values in reading order. Huffman tables: binary decoding trees, a negative entry -d a branch
  // (bit 0: next entry, bit 1: d + 1 entries on), a leaf 16 x + y (tables 0..31) or the bits
  // v w x y (tables 32 and 33, A and B).
  static int16_t const sfbandl[3][3][23];
  static int16_t const sfbands[3][3][14];
  static uint8_t const pretab[22];
  static float const citab[8];
  static uint8_t const slentab[2][16];
  static uint8_t const sfbtab[7][3][5];
  static int16_t const* const htabs[34];
  static uint8_t const htablinbits[34];

  struct allocclass {
    int levels;  // grouped classes: 3, 5 or 9; others 0
    int bits;    // code width (one code for three grouped values)
    int offset;
    float scale;
  };
  static float multiple[64];
  static float rangefac[16];
  static allocclass alloc[17];

  // Layer III tables built once (see buildtables).
  static float pow43tab[8207];
  static float ggaintab[256];
  static float pow2tab[65];
  static float ktab[3][32][2];
  static float csatab[8][2];

private:
  static void buildtables();
  static void init12();
  static void init3();
  static void initsynth();

  // Bit buffer and frame synchronisation.
  unsigned mpgetbits(int n);
  void refillbits();
  bool sync7FF();
  bool decodehdr(bool first);
  int framebytes() const;
  void skiptoframeend();

  int decode(void* out);
  void decode1();
  void decode2();
  void decode1frame(int slot0);

  // Layer III (layer3.cpp). Side information of one granule and channel.
  struct grsistruct {
    int gr, ch;
    int blocktype;  // 0 when window switching is off
    int mixed;
    int mainstart;  // first bit of its main data in the reservoir
    int table[3];
    int count1table;  // 32 + count1table_select
    int region1start, region2start;
    int bigvalues;    // lines (2 x big_values, at most 576)
    int count1limit;  // 576
    int mainend;      // mainstart + part2_3_length
    int subblockgain[3];  // x 4
    int preflag, scalefacscale, globalgain, scalefaccompress;
    int scfsi[4];
    int isselector;  // ktab row
  };
  void openlayer3(int bitrate);
  void decode3();
  void seekinit3(int e);
  bool readmain(bool store);
  void readsfsi();
  void readgrsi(grsistruct& gi, int gr, int ch);
  void readscalefac(grsistruct& gi);
  void readhuffman(grsistruct& gi);
  void doscale(grsistruct const& gi);
  void jointstereo(int gr);
  void hybrid(grsistruct const& gi, int slot0);
  void flush3(int slot0);
  void setl3equal(float const* factors);
  void clearoverlap();

  void opensynth();
  void clearsynth();
  void synth(void* out);
  template <int n>
  void synthn(void* out);
  void setequal(float const* factors);
  void setstereo(float const* matrix);
  template <bool Int16>
  void writeslot(void* out, float const* l, float const* r, int n);

  // Bit reader: the bytes in use, their readable size and the bit position in use.
  uint8_t* bitbytes_ = frame_;
  int* bitpos_ = &framepos_;
  int bitlimit_ = kFrameBuffer + 4;

  // Input.
  bytestream* src_ = nullptr;
  static constexpr int kFrameBuffer = 16384;
  uint8_t frame_[kFrameBuffer + 8] = {};
  int threshold_ = kFrameBuffer;
  int held_ = 0;
  int framepos_ = 0;  // bit position in frame_
  int hdrbyte_ = 0;   // byte index of the current header's 0xFF

  // Current header.
  int layer_ = 0, crc_ = 0, bitrateindex_ = 0, freqindex_ = 0, padding_ = 0, mode_ = 0, modeext_ = 0, version_ = 0;
  // Stream constants.
  int opening_ = 0, slayer_ = 0, sfreqindex_ = 0, sversion_ = 0, smodeclass_ = 0, srcnotseekable_ = 0;
  // Frame size model.
  int unit_ = 1;
  int64_t quotient_ = 0, remainder_ = 0;
  int sizefreq_ = 1;
  int preroll_ = 0, seeknopreroll_ = 0;

  // Output.
  uint8_t outframe_[9216] = {};
  int framecounter_ = 0;
  int readoffset_ = 0;
  int bufframe_ = -1;  // frame index held in outframe_, -1 none
  int estframes_ = 0;
  int bytesperframe_ = 0;
  int endflag_ = 0;
  int probedrate_ = 0;

  float sbs_[2][36][32] = {};

  // Layers I and II work areas.
  int alloc1_[2][32] = {};
  float factor1_[2][32] = {};
  allocclass const* alloc2_[2][32] = {};
  int scfsi_[2][32] = {};
  float factor2_[2][32][3] = {};

  // Layer III work areas.
  grsistruct grsi_[2][2] = {};
  int scalefac_[2][39] = {};
  float xr_[2][576] = {};
  int nzbound_[2] = {};  // lines beyond this bound are zero
  float overlap_[2][32][18] = {};
  int16_t reorder_[3][576] = {};  // long, short, mixed
  static constexpr int kReservoir = 4096;
  uint8_t reservoir_[kReservoir + 16] = {};  // zeroed slack for the bit readers
  int resfill_ = 0;
  int respos_ = 0;
  uint8_t ispos_[576] = {};
  float l3equal_[576] = {};
  float l3equal3_[192] = {};
  int l3equalon_ = 0;

  // Synthesis configuration.
  int downmix_ = 0, duplicate_ = 0, outchannels_ = 1, downsampling_ = 0, matrixon_ = 0, streamchannels_ = 1,
      synthchannels_ = 1, bytespersample_ = 2, requestchannels_ = 0;
  float matrix_[9] = {};
  float equal_[32] = {};
  int equalon_ = 0;
  float volume_ = 1.0f;
  // Synthesis state: the 16 most recent matrixed vectors per channel.
  int ringpos_ = 0;
  float ring_[2][16][64] = {};

public:
  // Synthesis tables: the window per down-sampling, as [16 vector ages][j].
  static float wintab[3][16][32];
  static float dwin[1024], dwin2[512], dwin4[256];
  static float sectab[32];
};

}  // namespace mpadec

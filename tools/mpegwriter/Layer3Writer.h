#pragma once
// Test-only writer of MPEG audio Layer III streams from chosen field values: side information,
// scale factors and quantised values, Huffman-coded by walking the decoder's own trees
// (mpegaudiodecoder::htabs), with main_data_begin and the bit reservoir. It makes the cases that no
// encoder produces on purpose: region counts past the band table, big_values above 288, count1
// data reaching the last lines, part2_3_length shorter than the data, a first frame that points
// back before the stream. Frames are written one by one into a stream; a frame's main data lands
// main_data_begin bytes before its own main-data area, inside the areas of the frames before it.
// Layer3Read walks a written stream back: side information, scale factors and values.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpegwriter {

// One granule of one channel.
struct Layer3Granule {
  int bigValues = 0;    // pairs coded with the big-value tables (9-bit field, up to 511)
  int count1Lines = 0;  // lines after the big values coded as quadruples (a multiple of 4)
  int globalGain = 210;
  int scalefacCompress = 0;  // 4 bits (MPEG-1) or 9 bits
  bool windowSwitching = false;
  int blockType = 0;  // with window switching: 1, 2 or 3
  bool mixed = false;
  int tableSelect[3] = {0, 0, 0};  // region 2 unused with window switching
  int subblockGain[3] = {0, 0, 0};
  int region0Count = 0;  // 4 bits
  int region1Count = 0;  // 3 bits
  int preflag = 0;       // MPEG-1 only
  int scalefacScale = 0;
  int count1Table = 0;      // 0: table A, 1: table B
  int scalefac[39] = {};    // in reading order
  std::vector<int> values;  // quantised values in bitstream order: 2 x bigValues, then count1Lines
  int part23Delta = 0;      // added to the written length in the part2_3_length field
};

struct Layer3Frame {
  int version = 0;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int bitrateIndex = 9;
  int freqIndex = 0;  // 0, 1, 2: 44.1, 48, 32 kHz (halved for MPEG-2, quartered for MPEG-2.5)
  int padding = 0;
  int mode = 3;     // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int modeExt = 0;  // joint stereo: bit 0 intensity, bit 1 MS
  bool crc = false;
  int mainDataBegin = 0;   // bytes before this frame's main-data area
  int scfsi[2][4] = {};    // MPEG-1
  Layer3Granule gr[2][2];  // [granule][channel]; MPEG-2/2.5 have granule 0 only
};

// Frame size in bytes, and the size of its main-data area (after header, CRC and side information).
int Layer3FrameBytes(Layer3Frame const& f);
int Layer3MainDataBytes(Layer3Frame const& f);

// Lines at which regions 1 and 2 start, as the decoder computes them (limited to 2 x big values).
void Layer3Regions(Layer3Frame const& f, Layer3Granule const& g, int& region1, int& region2);

// Bits of scale factor k (reading order) of a granule: 0 when it is not sent (a group of length
// 0, or kept from granule 0 by scfsi, or past the last group).
int Layer3ScalefacBits(Layer3Frame const& f, int gr, int ch, int k);

class Layer3Writer {
public:
  explicit Layer3Writer(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the frame. Throws std::logic_error when its main data does not fit between the end of
  // the previous frame's main data and the end of its own area, or a value cannot be coded.
  // Main data that would lie before the stream's first byte is dropped.
  void Write(Layer3Frame const& f);

  // The part2_3_length written for each granule and channel of the last frame.
  int part23(int gr, int ch) const { return part23_[gr][ch]; }

private:
  std::vector<uint8_t>& out_;
  std::vector<std::size_t> areas_;  // stream index of each main-data byte written so far
  long mdEnd_ = 0;                  // end of the main data written so far, in main-data bytes
  int part23_[2][2] = {};
};

// Walks a stream back: for each frame its fields, and per granule the scale factors and the values
// in bitstream order (all 2 x bigValues, then count1 quadruples while the data lasts, dropping one
// that ends beyond part2_3_length and stopping before line 576). part23Delta is the bits walked
// minus part2_3_length: 0 when the data ends exactly at the granule's end. Reservoir bytes before
// the stream read as zeros. Stops at the first frame that is not Layer III.
std::vector<Layer3Frame> Layer3Read(std::vector<uint8_t> const& stream);

}  // namespace mpegwriter

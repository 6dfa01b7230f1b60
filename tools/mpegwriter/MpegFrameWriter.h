#pragma once
// Test-only writer of MPEG audio Layer I and Layer II frames from chosen field values: header,
// allocations, scale-factor selections, scale factors and sample codes. It makes the exact cases
// that no encoder produces on purpose. Its allocation tables are its own transcription, so that
// a fault in the decoder's copy shows up as a mismatch.

#include <cstdint>
#include <vector>

namespace mpegwriter {

struct Layer12Frame {
  int version = 0;       // 0 MPEG-1, 1 MPEG-2 (lower sampling frequencies)
  int layer = 2;         // 1 or 2
  int bitrateIndex = 8;  // 4-bit field
  int freqIndex = 1;     // 0 44.1, 1 48, 2 32 kHz (halved for MPEG-2)
  int padding = 0;
  int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int modeExt = 0;
  bool crc = false;
  int alloc[2][32] = {};           // allocation field values
  int scfsi[2][32] = {};           // Layer II
  int scalefactor[2][32][3] = {};  // Layer I uses [..][0]
  int sample[2][36][32] = {};      // codes; Layer I uses slots 0..11
  std::vector<uint8_t> ancillary;  // written after the samples, then zeros up to the frame size
};

// Levels of the class that allocation value a selects in subband sb of Layer II table t (0 = none).
int Layer2Levels(int table, int sb, int a);
int Layer2Subbands(int table);
int Layer2AllocBits(int table, int sb);

// Frame size in bytes from the header fields.
int FrameBytes(Layer12Frame const& f);

// Appends the frame to out. For Layer II, table is the allocation table the decoder must choose.
void WriteLayer1(Layer12Frame const& f, std::vector<uint8_t>& out);
void WriteLayer2(Layer12Frame const& f, int table, std::vector<uint8_t>& out);

}  // namespace mpegwriter

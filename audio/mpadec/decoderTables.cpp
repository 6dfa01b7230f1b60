// Constant tables of the decoder, transcribed from ISO/IEC 11172-3 (bit-rate and sampling-frequency
// fields of the header, 2.4.2.3; Layer II allocation Tables B.2a to B.2d) and ISO/IEC 13818-3
// (bit rates of the lower sampling frequencies; the Layer II allocation table of Annex B).
#include "audio/mpadec/mpegaudiodecoder.h"

namespace mpadec {

int const mpegaudiodecoder::freqtab[4] = {44100, 48000, 32000, 0};
// Version bits 00 MPEG-2.5, 01 reserved, 10 MPEG-2, 11 MPEG-1.
int const mpegaudiodecoder::lsftab[4] = {2, 3, 1, 0};

// [MPEG-1 or not][layer][bit-rate index], kbit/s; index 0 (free format) and 15 are refused.
int const mpegaudiodecoder::ratetab[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Layer II class lists: per allocation value, 0 = not allocated, else 1 + the index into `alloc`
// (0..2: 3, 5, 9 grouped levels; i = 3..16: 2^i - 1 levels of i bits).
// B.2a/B.2b subbands 0-2: 3, 7, 15, ..., 65535 levels.
uint8_t const mpegaudiodecoder::atab0[16] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// B.2a/B.2b subbands 3-10: 3, 5, 7, 9, 15, ..., 8191, 65535 levels.
uint8_t const mpegaudiodecoder::atab1[16] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17};
// B.2a/B.2b subbands 11-22: 3, 5, 7, 9, 15, 31, 65535 levels.
uint8_t const mpegaudiodecoder::atab2[8] = {0, 1, 2, 4, 3, 5, 6, 17};
// B.2a/B.2b subbands 23-29: 3, 5, 65535 levels.
uint8_t const mpegaudiodecoder::atab3[4] = {0, 1, 2, 17};
// B.2c/B.2d subbands 0-1: 3, 5, 9, 15, ..., 32767 levels.
uint8_t const mpegaudiodecoder::atab4[16] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// B.2c/B.2d subbands 2-11 and the lower-frequency table's subbands 4-29: 3, 5, 9, 15, 31, 63, 127.
uint8_t const mpegaudiodecoder::atab5[8] = {0, 1, 2, 3, 5, 6, 7, 8};
// Lower-frequency table, subbands 0-3: 3, 5, 7, 9, 15, ..., 16383 levels.
uint8_t const mpegaudiodecoder::atab6[16] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Tables 0-3: B.2a-B.2d of ISO/IEC 11172-3; table 4: the lower sampling frequencies.
uint8_t const* const mpegaudiodecoder::alloctabs[5][32] = {
    {atab0, atab0, atab0, atab1, atab1, atab1,   atab1,   atab1,   atab1,   atab1,  atab1,
     atab2, atab2, atab2, atab2, atab2, atab2,   atab2,   atab2,   atab2,   atab2,  atab2,
     atab2, atab3, atab3, atab3, atab3, nullptr, nullptr, nullptr, nullptr, nullptr},
    {atab0, atab0, atab0, atab1, atab1, atab1, atab1, atab1, atab1,   atab1,  atab1,
     atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2, atab2,   atab2,  atab2,
     atab2, atab3, atab3, atab3, atab3, atab3, atab3, atab3, nullptr, nullptr},
    {atab4,   atab4,   atab5,   atab5,   atab5,   atab5,   atab5,   atab5,   nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {atab4,   atab4,   atab5,   atab5,   atab5,   atab5,   atab5,   atab5,   atab5,   atab5,   atab5,
     atab5,   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {atab6, atab6, atab6, atab6, atab5, atab5, atab5, atab5, atab5,   atab5,  atab5,
     atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5,   atab5,  atab5,
     atab5, atab5, atab5, atab5, atab5, atab5, atab5, atab5, nullptr, nullptr},
};
int const mpegaudiodecoder::alloctablens[5] = {27, 30, 8, 12, 30};
// Allocation field widths: tables 0 and 1; tables 2 and 3; table 4.
uint8_t const mpegaudiodecoder::alloctabbits[3][32] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 0, 0},
    {4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 0},
};

}  // namespace mpadec

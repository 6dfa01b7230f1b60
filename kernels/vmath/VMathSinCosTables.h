#pragma once
// Constant tables of the sine/cosine and of the reduction by pi/2. The angle tables and the slices
// of 4/pi are generated (tools/gen_vmath_tables.py); the fitted constants live with their code.

namespace mkv {

// Angle tables: row j belongs to a = 2*pi*j/N and holds {c_lo, s_hi, s_lo, c_pow}, where
// c_pow is the signed power of two nearest to cos(a) (0 where cos(a) is 0), c_lo = cos(a) - c_pow,
// s_hi = sin(a) and s_lo = sin(a) - s_hi rounded to 24 bits. Products with c_pow are exact.
extern double const _dSinCosTab[64][4];      // steps of pi/32: scalar routine and SSE2 block path
extern double const _dSinCosTab128[128][4];  // steps of pi/64: SSSE3/SSE4.1 block paths

// Entry 0 is zero (slice -1); entry i+1 holds the bits of 4/pi * 2^200 of weights 2^(200-25i)
// down to 2^(176-25i), i = 0..48.
extern double const _mkvFourOverPiSlices[50];

}  // namespace mkv

#pragma once
// The fixed quarter-wave sine table of the real FFT, base order 10: sin(2*pi*i/1024) for
// i = 0 .. 256, each the double value rounded once to float (tools/gen_fft_tables.py).

alignas(32) extern float const fft_fix_twiddle_table_32f[257];

#pragma once
// Floating-point control of the calling thread: the x87 control and status words and the SSE
// control register (MXCSR), read and written directly or through the portable bit layout of
// mk_control87 / mk_status87 / mk_clear87. Every routine acts on the calling thread only.

#include "kernels/MKernelTypes.h"

mk32u ps_get_cw_fpu();
mk32u ps_set_cw_fpu(mk32u value, mk32u mask);  // returns the previous control word
mk32u ps_get_sw_fpu();
mk32u ps_clear_fpu();  // returns the status word before clearing
mk32u ps_get_ssx();
mk32u ps_set_ssx(mk32u value, mk32u mask);  // returns the previous MXCSR
mk32u mk_clear_ssx();                       // MXCSR := 0x1F80; returns the previous MXCSR
void mk_set_cw_fpu(mk32u word);
void mk_set_cw_ssx(mk32u word);
// Loads (old & ~mask) | value only when (old & mask) != value; returns the previous word.
mk32u mk_set_rcpc_fpu(mk32u value, mk32u mask);
// Sets the MXCSR rounding field (0x6000) to `value` (already in place) when it differs.
mk32u mk_set_rc_ssx(mk32u value);
// 1 when the processor supports denormals-are-zero (FXSAVE's MXCSR_MASK has bit 6).
int mk_tst_daz_ssx();
int mk_isnan(double value);
int mk_finite(double value);

// Portable layout: exception bits invalid 0x10, denormal 0x80000, zero divide 0x8, overflow 0x4,
// underflow 0x2, precision 0x1; rounding 0x300 (0 nearest, 0x100 down, 0x200 up, 0x300 chop);
// precision 0x30000 (0x20000 24 bits, 0x10000 53 bits, 0 64 bits); infinity control 0x40000.
mk32u mk_control87(mk32u newWord, mk32u mask);  // returns the new portable control word
mk32u mk_status87();
mk32u mk_clear87();  // returns the flags before clearing

// The conversions behind the three routines above, for x87 words.
mk32u mkX87ControlToPortable(mk32u controlWord);
mk32u mkPortableToX87Control(mk32u portable);
mk32u mkX87StatusToPortable(mk32u statusWord);

// SSE4.1 build of copy, move, fill and zero. SSE4.1 adds nothing to moving bytes and the two builds
// are defined to be the same, so these entries are the SSSE3 ones: each jumps straight to its
// `v8_` twin (a tail jump, no second call), which checks the arguments and holds the kernel.

#include "kernels/mksCopy.h"

int p8_mksCopy_32f(mk32f const* s, mk32f* d, int len) { return v8_mksCopy_32f(s, d, len); }
int p8_mksCopy_64f(mk64f const* s, mk64f* d, int len) { return v8_mksCopy_64f(s, d, len); }
int p8_mksCopy_32s(mk32s const* s, mk32s* d, int len) { return v8_mksCopy_32s(s, d, len); }
int p8_mksCopy_8u(mk8u const* s, mk8u* d, int len) { return v8_mksCopy_8u(s, d, len); }
int p8_mksMove_32f(mk32f const* s, mk32f* d, int len) { return v8_mksMove_32f(s, d, len); }
int p8_mksSet_32f(mk32f val, mk32f* d, int len) { return v8_mksSet_32f(val, d, len); }
int p8_mksSet_64f(mk64f val, mk64f* d, int len) { return v8_mksSet_64f(val, d, len); }
int p8_mksZero_32f(mk32f* d, int len) { return v8_mksZero_32f(d, len); }
int p8_mksZero_64f(mk64f* d, int len) { return v8_mksZero_64f(d, len); }
int p8_mksZero_8u(mk8u* d, int len) { return v8_mksZero_8u(d, len); }

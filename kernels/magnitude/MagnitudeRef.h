#pragma once
// Scalar references of the magnitude and phase kernels, for tests: plain loops over the defined
// computations, one element at a time. The single-precision estimates use the same processor
// estimate instructions (scalar forms) as the kernels, so results compare bit for bit.

#include "kernels/MKernelTypes.h"

// Follows the head/block plan of the destination address, since the path an element takes
// (estimate or exact root) depends on its block.
void ref_mksMagnitude_32fc(mk32fc const* src, mk32f* dst, int len);
void ref_mksMagnitude_64fc(mk64fc const* src, mk64f* dst, int len);
void ref_mksPhase_32fc(mk32fc const* src, mk32f* dst, int len);
mk32f ref_mksPhase(mk32f re, mk32f im);
// Magnitude of a 16-bit complex value as float (estimate path, 0 for a zero sum).
mk32f ref_mksMagn_16sc32f(mk16s re, mk16s im);
// Exact: nearest integer to sqrt(re² + im²)·2^-scaleFactor, ties to even, saturated at 32767.
mk16s ref_mksMagn_16s_Sfs(mk16s re, mk16s im, int scaleFactor);
// sqrt(re² + im²)·2^-scaleFactor in double, limited to 2147483647 when scaleFactor <= 0,
// rounded to nearest even.
mk32s ref_mksMagn_32s_Sfs(mk32s re, mk32s im, int scaleFactor);

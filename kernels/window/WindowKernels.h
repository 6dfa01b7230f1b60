#pragma once
// Window kernels of the SSE2 build. The in-place ones serve the entries of kernels/mksWindow.h;
// the out-of-place (`_2`) and complex (`fc`) ones are reached by nothing in the program.
//
// In place: pointers to the first and the last element, h = n/2, then the window's parameters
// as the entry computes them (Bartlett: slope = single(2/(n-1)); Hann: b = 0.5 c1, t = c1 + c1,
// u = c2 + c2; Blackman: alpha, b = 0.5 c1, t = c1 + c1, with c1 = cos(2 pi/(n-1)) and
// c2 = cos(4 pi/(n-1))). Out of place: source first and last, destination first and last, then
// the same parameters with the full length n in place of h; the middle element of an odd n is
// copied. Complex: both parts of element k take the weight of index k. Hann always takes source
// and destination pointers and n (in place when they are equal). The caller guarantees n >= 4
// and valid pointers; nothing is checked.

#include "kernels/MKernelTypes.h"

void w7_Bartlett32f_A6(mk32f* first, mk32f* last, int h, mk32f slope);
void w7_Bartlett32f_A6_2(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, int len,
                         mk32f slope);
void w7_Bartlett32fc_A6(mk32fc* first, mk32fc* last, int h, mk32f slope);
void w7_Bartlett32fc_A6_2(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, int len,
                          mk32f slope);

void w7_Hann32f_W7(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, int len, double b,
                   double t, double u);
void w7_Hann32fc_W7(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, int len, double b,
                    double t, double u);

void w7_Blacman32f_A6(mk32f* first, mk32f* last, mk32f alpha, int h, double b, double t);
void w7_Blacman32f_A6_2(mk32f const* srcFirst, mk32f const* srcLast, mk32f* dstFirst, mk32f* dstLast, mk32f alpha,
                        int len, double b, double t);
void w7_Blacman32fc_A6(mk32fc* first, mk32fc* last, mk32f alpha, int h, double b, double t);
void w7_Blacman32fc_A6_2(mk32fc const* srcFirst, mk32fc const* srcLast, mk32fc* dstFirst, mk32fc* dstLast, mk32f alpha,
                         int len, double b, double t);

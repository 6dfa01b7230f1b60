#pragma once
// Scalar references of the window functions for the tests: the same recurrences and
// precisions, one element at a time.

#include "kernels/MKernelTypes.h"

int ref_mksWinBartlett_32f_I(mk32f* srcDst, int len);
int ref_mksWinHann_32f_I(mk32f* srcDst, int len);
int ref_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha);
int ref_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len);

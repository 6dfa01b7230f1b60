#pragma once
// What the form files of the IIR family include before their target pragma: the intrinsics, the
// records, the exported names and the landed memory, copy and multiply routines every form calls
// in its own build.

#include <emmintrin.h>
#include <xmmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"
#include "kernels/mkMemory.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

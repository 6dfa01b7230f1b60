// SSE4.1 build of copy, move, fill and zero. SSE4.1 adds nothing to moving bytes, so these forms
// check their arguments and run the SSSE3 kernels, as the two builds are defined to be the same.

#include <cstddef>
#include <cstring>

#include "kernels/mksCopy.h"

#pragma GCC target("sse4.1")

#include "kernels/simd/Sse41.h"

#include "kernels/copy/CopyBody.h"

namespace {

// The inner kernels behind the checked entry points.
struct CopySse41Form : mksimd::Sse41 {
  static constexpr auto copyBytes = v8_ownsCopy_8u;
  static constexpr auto moveBytes = v8_ownsMove_8u;
  static constexpr auto zeroBytes = v8_ownsZero_8u;
  static constexpr auto set32s = v8_ownsSet_32s;
  static constexpr auto set64s = v8_ownsSet_64s;
};

using F = entry::Body<CopySse41Form>;

}  // namespace

int p8_mksCopy_32f(const mk32f* s, mk32f* d, int len) { return F::copy(s, d, len); }
int p8_mksCopy_64f(const mk64f* s, mk64f* d, int len) { return F::copy(s, d, len); }
int p8_mksCopy_32s(const mk32s* s, mk32s* d, int len) { return F::copy(s, d, len); }
int p8_mksCopy_8u(const mk8u* s, mk8u* d, int len) { return F::copy(s, d, len); }
int p8_mksMove_32f(const mk32f* s, mk32f* d, int len) { return F::move32f(s, d, len); }
int p8_mksSet_32f(mk32f val, mk32f* d, int len) { return F::set32f(val, d, len); }
int p8_mksSet_64f(mk64f val, mk64f* d, int len) { return F::set64f(val, d, len); }
int p8_mksZero_32f(mk32f* d, int len) { return F::zero(d, len); }
int p8_mksZero_64f(mk64f* d, int len) { return F::zero(d, len); }
int p8_mksZero_8u(mk8u* d, int len) { return F::zero(d, len); }

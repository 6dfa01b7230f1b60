// SSE2 forms (`w7_`) of the image copy and fill: rows copied one by one, streaming above 1 MiB;
// the fill streams above 512 KiB. SSE2 is the x86-64 baseline: no target pragma.
#include "kernels/mkiImage.h"

#include "kernels/image/ImageBody.h"
#include "kernels/simd/Sse2.h"

namespace {

struct ImageSse2Form : mksimd::Sse2 {
  static constexpr bool kImageCopy = false;
  static constexpr std::uint64_t kFillStreamAbove = 512 * 1024;
};

using F = mki::Body<ImageSse2Form>;

}  // namespace

int w7_mkiCopy_8u_C4R(mk8u const* s, int ss, mk8u* d, int ds, mkiSize size) { return F::copy(s, ss, d, ds, size); }
int w7_mkiSet_8u_C4R(mk8u const* v, mk8u* d, int ds, mkiSize size) { return F::set(v, d, ds, size); }

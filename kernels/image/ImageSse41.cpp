// SSE4.1 forms (`p8_`) of the image copy and fill: the SSSE3 forms' code, built for SSE4.1.
#include "kernels/mkiImage.h"

#pragma GCC target("sse4.1")

#include "kernels/image/ImageBody.h"
#include "kernels/simd/Sse41.h"

namespace {

struct ImageSse41Form : mksimd::Sse41 {
  static constexpr bool kImageCopy = true;
  static constexpr std::uint64_t kFillStreamAbove = 1024 * 1024;
};

using F = mki::Body<ImageSse41Form>;

}  // namespace

int p8_mkiCopy_8u_C4R(mk8u const* s, int ss, mk8u* d, int ds, mkiSize size) { return F::copy(s, ss, d, ds, size); }
int p8_mkiSet_8u_C4R(mk8u const* v, mk8u* d, int ds, mkiSize size) { return F::set(v, d, ds, size); }

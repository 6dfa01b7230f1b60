// SSSE3 forms (`v8_`) of the image copy and fill: the whole-image copy; the fill streams above
// 1 MiB.
#include "kernels/mkiImage.h"

#pragma GCC target("ssse3")

#include "kernels/image/ImageBody.h"
#include "kernels/simd/Ssse3.h"

namespace {

struct ImageSsse3Form : mksimd::Ssse3 {
  static constexpr bool kImageCopy = true;
  static constexpr std::uint64_t kFillStreamAbove = 1024 * 1024;
};

using F = mki::Body<ImageSsse3Form>;

}  // namespace

int v8_mkiCopy_8u_C4R(mk8u const* s, int ss, mk8u* d, int ds, mkiSize size) { return F::copy(s, ss, d, ds, size); }
int v8_mkiSet_8u_C4R(mk8u const* v, mk8u* d, int ds, mkiSize size) { return F::set(v, d, ds, size); }

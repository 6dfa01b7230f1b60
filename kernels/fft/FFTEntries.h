/*
 * Builds and runs real transforms of N = 2^order points, from order 5 up by way of a complex
 * transform of M = N/2 points. Sizes works out the block lengths, Init lays the header and tables
 * into one block, and InitAlloc joins the two and marks the block as owned. Fwd runs the complex
 * transform and then recombines its bins into the real spectrum, while Inv recombines first. Both
 * find their tables through offsets in the header, so the order ranges by which Init chooses
 * tables must match those by which Fwd and Inv choose kernels.
 */
#pragma once
// The nine checked entry points of the real FFT, written once for every form. A form is a
// traits type F passed as template parameter:
//   F::Malloc, F::Free, F::Zero, F::MulC  the form's own vector primitives
//   F::kBlockedOrder                      first order of the blocked transform
//   F::kTwoLevelSizeOrder                 first order sized for two-level recombination tables
//   F::kBitRevThenRadix4Order             the order that bit-reverses, then runs the radix-4
//                                         passes on bit-reversed data (0: none)
//   F::rFwd, F::rFwdScale, F::rInv, F::rInvScale, F::cFwd, F::cFwdScale, F::cInv, F::cInvScale
//                                         the form's small-kernel tables
//   F::InitBitRevNorm, F::InitTwdBase, F::InitTwdL1, F::InitRealRec, F::InitCcsRec,
//   F::RealRecombine, F::CcsRecombine, F::Radix4FwdNorm, F::Radix4InvNorm, F::Radix4Fwd,
//   F::Radix4Inv, F::BitRev1, F::BitRev2, F::InitTwdLarge, F::GetSizesLarge, F::LargeFwd,
//   F::LargeInv
//                                         the form's builders and kernels
// Included by the form files after their target pragma (internal linkage).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kernels/MKernelTypes.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/FFTTwiddle.h"
#include "kernels/fft/mksFFT.h"

namespace {
namespace fft::entry {

inline constexpr int kMaxOrder = 29;
inline constexpr int kSmallOrders = 5;  // orders 0 .. 4 run one small real kernel

[[gnu::always_inline]] inline std::int64_t Align32(std::int64_t v) { return (v + 31) & ~std::int64_t(31); }
template <class T>
[[gnu::always_inline]] inline T* Align32(T* p) {
  return reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(p) + 31) & ~std::uintptr_t(31));
}
inline bool ValidFlag(int flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

template <class T>
[[gnu::always_inline]] inline mk32u OffsetOf(FFTSpec_R_32f const* spec, const T* p) {
  // The 32-bit result requires p to lie at or after spec and less than 4 GiB beyond it.
  return static_cast<mk32u>(reinterpret_cast<mk8u const*>(p) - reinterpret_cast<mk8u const*>(spec));
}
template <class T>
[[gnu::always_inline]] inline const T* TableAt(FFTSpec_R_32f const* spec, mk32u offset) {
  return reinterpret_cast<const T*>(reinterpret_cast<mk8u const*>(spec) + offset);
}

// Block sizes of a valid order and flag (the flag does not change them).
template <class F>
void Sizes(int order, std::int64_t& spec, std::int64_t& init, std::int64_t& work) {
  init = work = 0;
  if (order < kSmallOrders) {
    // The extra 32 bytes let Init move the start up to a 32-byte boundary, a shift of at most 31.
    spec = 84 + 32;
    return;
  }
  const std::int64_t N = std::int64_t(1) << order, M = N / 2;
  const std::int64_t rec = order < F::kTwoLevelSizeOrder ? ((N / 4) * 16 + 62) & ~std::int64_t(63)
                                                         : ((N / 4096) * 16 + 16446) & ~std::int64_t(63);
  if (order <= 6) {
    spec = rec + 128;
    return;
  }
  // This is N/4 + 1 floats rounded up to 32 bytes, plus 32 for aligning the buffer: order 11 gives
  // 2048 + 35 = 2083, cut to 2080, and 2112 in all.
  const std::int64_t baseTable = (((N / 4) * 4 + 35) & ~std::int64_t(31)) + 32;
  if (order < F::kBlockedOrder) {
    const std::int64_t tw = ((M * 8 + 39) & ~std::int64_t(31)) + (((M / 4) * 4 + 35) & ~std::int64_t(31));
    spec = rec + tw + 128;
    work = Align32(M * 8) + 32;
    if (order >= 11) init = baseTable;
    return;
  }
  int s = 0, i = 0, b = 0;
  F::GetSizesLarge(order - 1, &s, &i, &b);
  spec = rec + s + 128;
  init = baseTable + i;
  work = b > 0 ? b + 32 : 0;
}

template <class F>
int GetSize(int order, int flag, int /*hint*/, int* specSize, int* initBufSize, int* workBufSize) {
  if (order < 0 || order > kMaxOrder + 1) return mkStsFftOrderErr;
  if (!specSize || !initBufSize || !workBufSize) return mkStsNullPtrErr;
  if (!ValidFlag(flag)) return mkStsFftFlagErr;
  // Order 30 passes the first range check and fails only here, so a null pointer or bad flag is
  // reported ahead of it; order 31 is refused at once.
  if (order == kMaxOrder + 1) return mkStsFftOrderErr;
  std::int64_t s, i, w;
  Sizes<F>(order, s, i, w);
  *specSize = static_cast<int>(s);
  *initBufSize = static_cast<int>(i);
  *workBufSize = static_cast<int>(w);
  return mkStsNoErr;
}

template <class F>
int Init(FFTSpec_R_32f** specOut, int order, int flag, int hint, mk8u* specMem, mk8u* initBuf) {
  if (!specOut) return mkStsNullPtrErr;
  if (order < 0 || order > kMaxOrder) return mkStsFftOrderErr;
  if (!specMem) return mkStsNullPtrErr;
  auto* spec = reinterpret_cast<FFTSpec_R_32f*>(Align32(specMem));
  F::Zero(reinterpret_cast<mk8u*>(spec), sizeof(FFTSpec_R_32f));
  spec->hint = hint;
  spec->order = order;
  spec->isAllocated = 0;
  int const N = 1 << order;
  // Flag 1 puts the whole factor 1/N on the forward transform and flag 2 on the inverse. Flag 4
  // splits it evenly, so N = 1024 gives 1/32 each way, and flag 8 scales neither.
  switch (flag) {
    case 1:
      spec->scaleFwd = 1, spec->normFactor = 1.0f / static_cast<float>(N);
      break;
    case 2:
      spec->scaleInv = 1, spec->normFactor = 1.0f / static_cast<float>(N);
      break;
    case 4:
      spec->scaleFwd = spec->scaleInv = 1;
      spec->normFactor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(N)));
      break;
    case 8:
      break;
    default:
      spec->id = 0;
      return mkStsFftFlagErr;
  }
  spec->id = kFFTSpecId;
  if (order < kSmallOrders) {
    spec->workBufSize = 0;
    *specOut = spec;
    return mkStsNoErr;
  }
  if (order >= 11 && !initBuf) {
    // A header without tables must not pass for a live specification.
    spec->id = 0;
    return mkStsNullPtrErr;
  }
  const std::int64_t M = (std::int64_t(1) << order) / 2;
  // The builders receive the base table together with the order it was made for, so the fixed
  // table can serve smaller orders too. Larger orders get a table of their own order in initBuf.
  float const* base = ::fft_fix_twiddle_table_32f;
  int baseOrder = twiddle::kFixBaseOrder;
  if (order > twiddle::kFixBaseOrder) {
    float* b = Align32(reinterpret_cast<float*>(initBuf));
    F::InitTwdBase(order, b);
    base = b;
    baseOrder = order;
  }
  // The tables follow the header in one run, and each builder returns the place where the next
  // table starts, so these calls cannot be reordered.
  mk8u* const record = reinterpret_cast<mk8u*>(spec);
  float* realRec;
  if (order <= 6) {
    spec->workBufSize = 0;
    realRec = reinterpret_cast<float*>(Align32(record + sizeof(FFTSpec_R_32f)));
  } else if (order < F::kBlockedOrder) {
    int* bitRev = reinterpret_cast<int*>(record + sizeof(FFTSpec_R_32f));
    spec->bitRevTab = OffsetOf(spec, bitRev);
    float* twd = reinterpret_cast<float*>(F::InitBitRevNorm(order - 1, bitRev));
    spec->twdTab = OffsetOf(spec, twd);
    realRec = F::InitTwdL1(order - 1, base, baseOrder, twd);
    spec->workBufSize = static_cast<mk32s>(Align32(M * 8));
  } else {
    int* bitRev = reinterpret_cast<int*>(record + sizeof(FFTSpec_R_32f));
    spec->bitRevTab = OffsetOf(spec, bitRev);
    // Neither twdTab nor workBufSize is assigned in this branch; whatever F::InitTwdLarge does not
    // set in spec stays 0 from the clear above.
    realRec = F::InitTwdLarge(spec, order - 1, base, baseOrder, bitRev);
  }
  spec->realRecTab = OffsetOf(spec, realRec);
  float* ccsRec = F::InitRealRec(order, base, baseOrder, realRec);
  spec->ccsRecTab = OffsetOf(spec, ccsRec);
  F::InitCcsRec(order, base, baseOrder, ccsRec);
  *specOut = spec;
  return mkStsNoErr;
}

template <class F>
int InitAlloc(FFTSpec_R_32f** specOut, int order, int flag, int hint) {
  if (!specOut) return mkStsNullPtrErr;
  int specSize = 0, initSize = 0, workSize = 0;
  if (int const st = GetSize<F>(order, flag, hint, &specSize, &initSize, &workSize)) return st;
  // F::Free later receives the address that Init aligned, so F::Malloc must return 32-byte aligned
  // memory for the two to be equal.
  mk8u* block = F::Malloc(specSize);
  if (!block) return mkStsMemAllocErr;
  mk8u* init = nullptr;
  if (initSize > 0) {
    init = F::Malloc(initSize);
    if (!init) {
      F::Free(block);
      return mkStsMemAllocErr;
    }
  }
  FFTSpec_R_32f* spec = nullptr;
  int const st = Init<F>(&spec, order, flag, hint, block, init);
  // The buffer is released whether or not Init succeeded. It is still null when initSize was 0, so
  // a form's Free must accept null.
  F::Free(init);
  if (st != mkStsNoErr) {
    F::Free(block);
    return st;
  }
  spec->isAllocated = 1;
  *specOut = spec;
  return mkStsNoErr;
}

template <class F>
int Free(FFTSpec_R_32f* spec) {
  if (!spec) return mkStsNullPtrErr;
  if (spec->id != kFFTSpecId) return mkStsContextMatchErr;
  // Clearing id first makes later calls on caller-owned memory return mkStsContextMatchErr; such
  // memory is otherwise left alone, as only InitAlloc sets isAllocated.
  spec->id = 0;
  if (spec->isAllocated == 1) F::Free(spec);
  return mkStsNoErr;
}

template <class F>
int GetBufSize(FFTSpec_R_32f const* spec, int* size) {
  if (!size) return mkStsNullPtrErr;
  if (!spec) return mkStsNullPtrErr;
  // The stored size excludes the room for alignment: 512 is reported as 544, while 0 means that no
  // buffer is needed.
  if (spec->id != kFFTSpecId) return mkStsContextMatchErr;
  *size = spec->workBufSize > 0 ? spec->workBufSize + 32 : 0;
  return mkStsNoErr;
}

// The work buffer of one transform: none, the caller's from its next 32-byte boundary, or a
// block of this form's allocator released when the transform returns.
template <class F>
class WorkBuffer {
public:
  WorkBuffer(FFTSpec_R_32f const* spec, mk8u* buffer) {
    if (spec->workBufSize <= 0) return;
    if (buffer) {
      data_ = Align32(buffer);
    } else {
      // No alignment room is added here, so this also relies on F::Malloc returning 32-byte
      // aligned memory.
      owned_ = F::Malloc(spec->workBufSize);
      data_ = owned_;
      failed_ = owned_ == nullptr;
    }
  }
  ~WorkBuffer() { F::Free(owned_); }
  // A copy would release owned_ twice.
  WorkBuffer(WorkBuffer const&) = delete;
  WorkBuffer& operator=(WorkBuffer const&) = delete;

  bool failed() const { return failed_; }
  mk8u* data() const { return data_; }

private:
  mk8u* data_ = nullptr;
  mk8u* owned_ = nullptr;
  bool failed_ = false;
};

template <class F>
int Fwd(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  if (!spec) return mkStsNullPtrErr;
  if (spec->id != kFFTSpecId) return mkStsContextMatchErr;
  if (!src || !dst) return mkStsNullPtrErr;
  int const order = spec->order;
  if (order < kSmallOrders) {
    if (spec->scaleFwd)
      F::rFwdScale[order](src, dst, spec->normFactor);
    else
      F::rFwd[order](src, dst);
    return mkStsNoErr;
  }
  WorkBuffer<F> work(spec, buffer);
  // Returning before the first write leaves dst untouched when the allocation fails.
  if (work.failed()) return mkStsMemAllocErr;
  int const N = 1 << order, M = N / 2;
  float* const w = reinterpret_cast<float*>(work.data());
  // For orders 5 and 6 both offsets are still 0, so these pointers lead to the header and must not
  // be read; the branch for those orders uses neither.
  int const* const bitRev = TableAt<int>(spec, spec->bitRevTab);
  float const* const twd = TableAt<float>(spec, spec->twdTab);
  if (order >= F::kBlockedOrder) {
    F::LargeFwd(spec, src, dst, order - 1, w);  // scales by itself
  } else if (order <= 6) {
    auto const* s = reinterpret_cast<mk32fc const*>(src);
    auto* d = reinterpret_cast<mk32fc*>(dst);
    // The complex tables are indexed by the order of M: a real order of 5 takes entry 4, the
    // 16-point kernel.
    if (spec->scaleFwd)
      F::cFwdScale[order - 1](s, d, spec->normFactor);
    else
      F::cFwd[order - 1](s, d);
  } else {
    if (order == F::kBitRevThenRadix4Order) {
      if (src == dst)
        F::BitRev1(reinterpret_cast<mk32fc*>(dst), M, bitRev);
      else
        F::BitRev2(reinterpret_cast<mk32fc const*>(src), reinterpret_cast<mk32fc*>(dst), M, bitRev);
      F::Radix4Fwd(dst, M, twd, w, 1);
    } else {
      F::Radix4FwdNorm(src, dst, M, twd, bitRev, w);
    }
    // Only this branch scales here, since the others have already applied the factor. The
    // recombination is linear, so scaling before it scales the final spectrum.
    if (spec->scaleFwd) F::MulC(spec->normFactor, dst, N);
  }
  // Bin 0 of the complex transform holds the sum of the even samples and the sum of the odd ones.
  // Sums of 3 and 1 give 4 for the zero frequency and 2 for the frequency N/2, which is real and
  // so fits in slot 1.
  float const a = dst[0], b = dst[1];
  dst[0] = a + b;
  dst[1] = a - b;
  F::RealRecombine(dst, M, 1, TableAt<float>(spec, spec->realRecTab));
  return mkStsNoErr;
}

template <class F>
int Inv(mk32f const* src, mk32f* dst, FFTSpec_R_32f const* spec, mk8u* buffer) {
  if (!spec) return mkStsNullPtrErr;
  if (spec->id != kFFTSpecId) return mkStsContextMatchErr;
  if (!src || !dst) return mkStsNullPtrErr;
  int const order = spec->order;
  if (order < kSmallOrders) {
    if (spec->scaleInv)
      F::rInvScale[order](src, dst, spec->normFactor);
    else
      F::rInv[order](src, dst);
    return mkStsNoErr;
  }
  WorkBuffer<F> work(spec, buffer);
  if (work.failed()) return mkStsMemAllocErr;
  int const N = 1 << order, M = N / 2;
  float* const w = reinterpret_cast<float*>(work.data());
  int const* const bitRev = TableAt<int>(spec, spec->bitRevTab);
  float const* const twd = TableAt<float>(spec, spec->twdTab);
  // Both values are read before either is written because src may equal dst. The 4 and 2 of the
  // forward example become 6 and 2, twice the original sums; with the factor M of an unscaled
  // complex inverse this makes N, which normFactor cancels.
  float const a = src[0], b = src[1];
  dst[0] = a + b;
  dst[1] = a - b;
  F::CcsRecombine(src, dst, M, -1, TableAt<float>(spec, spec->ccsRecTab));
  if (order <= 6) {
    // From here on the data is in dst, so the remaining steps run in place even when src is a
    // different array.
    auto* d = reinterpret_cast<mk32fc*>(dst);
    if (spec->scaleInv)
      F::cInvScale[order - 1](d, d, spec->normFactor);
    else
      F::cInv[order - 1](d, d);
    return mkStsNoErr;
  }
  if (order >= F::kBlockedOrder) {
    F::LargeInv(spec, dst, dst, order - 1, w);  // scales by itself
    return mkStsNoErr;
  }
  if (order == F::kBitRevThenRadix4Order) {
    // The order of these two calls matters: Radix4Inv expects data that is already bit-reversed,
    // whereas Radix4InvNorm is given the bitRev table itself.
    F::BitRev1(reinterpret_cast<mk32fc*>(dst), M, bitRev);
    F::Radix4Inv(dst, M, twd, w, 1);
  } else {
    F::Radix4InvNorm(dst, dst, M, twd, bitRev, w);
  }
  if (spec->scaleInv) F::MulC(spec->normFactor, dst, N);
  return mkStsNoErr;
}

}  // namespace fft::entry
}  // namespace

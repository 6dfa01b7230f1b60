/*
 * Collects samples in input_ and, whenever a block is full, analyses a windowed copy in work_
 * before sliding the overlap to the front. The setters only record values; Actualise must run
 * before the next Process, because it derives the overlap and window from them.
 */
#include "audio/MAudioFFTReader.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/MAssert.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

namespace {

float const kDenormalOffset = std::bit_cast<float>(std::uint32_t{0x26901D7Du});  // 1e-15f

}  // namespace

MAudioFFTReader::MAudioFFTReader() {
  window_.SetParameter(170.0);
  window_.Initialize(4096, MSignalWindowType::Hann, 0);
}

void MAudioFFTReader::SetBlockSize(int size) {
  M_ASSERT(size >= 1 && size <= kCapacity && (size & (size - 1)) == 0,
           "FFT reader block size must be a power of two of at most 32768");
  size_ = size;
}

void MAudioFFTReader::Actualise() {
  // After a shrink, samples beyond the new size are dropped. A block left full is processed at the
  // next non-empty Process, before any new sample is copied.
  fill_ = std::min(fill_, size_);
  if (window_.GetType() != MSignalWindowType::Hann || window_.GetSize() != size_)
    window_.Initialize(size_, MSignalWindowType::Hann, 0);
  // Limited in double first: a huge or NaN ratio never reaches the integer conversion.
  double o = overlapRatio_ * size_;
  if (!(o > 0.0)) o = 0.0;
  // At least one new sample per block is needed, or the loop in Process would never end.
  if (o > size_ - 1) o = size_ - 1;
  overlap_ = static_cast<int>(o);
  effectiveOverlapRatio_ = static_cast<double>(overlap_) / size_;
}

void MAudioFFTReader::Process(float const* samples, int count) {
  int const n = size_;
  fft_.SetSize(n);
  int const o = overlap_;
  M_ASSERT(fill_ <= n && o < n, "FFT reader used after a block size change without Actualise");
  while (count > 0) {
    int const k = std::min(count, n - fill_);
    mksCopy_32f(samples, input_ + fill_, k);
    fill_ += k;
    count -= k;
    samples += k;
    if (fill_ == n) {
      ProcessBeforeWindowing(n, input_);
      mksMul_32f(input_, window_.GetValues(), work_, n);
      ProcessBeforeFFT(n, work_);
      mksFFTFwd_RToPerm_32f_I(work_, fft_.GetSpecification(), fft_.GetWorkBuffer());
      mksAddC_32f_I(kDenormalOffset, work_, fft_.GetSize());
      ProcessFFT(n, work_);
      // The ranges overlap when o exceeds half the block, hence a move instead of a copy.
      mksMove_32f(input_ + n - o, input_, o);
      fill_ = o;
    }
  }
}

void MAudioFFTReader::ProcessBeforeWindowing(int, float*) {}
void MAudioFFTReader::ProcessBeforeFFT(int, float*) {}
void MAudioFFTReader::ProcessFFT(int, float*) {}

/*
 * Convolves one period of a signal with a Gaussian kernel, tap by tap or by multiplying spectra.
 * Initialize makes the kernel and marks the cached spectrum stale; ProcessWrapped has
 * InitializeFFT size the work buffer and refresh that spectrum when needed. Both routes work from
 * a wrapped copy of the input, so the output may overwrite it.
 */
#include "audio/MSmoothGauss.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "audio/MAudioSse.h"
#include "core/MAssert.h"
#include "kernels/MSystemInformation.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"

namespace MInterpolation {

namespace {

// Added to both spectra before they are multiplied, to keep near-zero bins from becoming slow
// denormals.
float const kDenormalOffset = std::bit_cast<float>(std::uint32_t{0x26901D7Du});  // 1e-15f

// Raises a list's count to n when it is smaller; the storage never shrinks.
void GrowTo(MList<float, MItemType::Value>& list, int n) {
  if (list.GetCount() >= n) return;
  list.SetCount(n);
  list.AllocateUp();
}

}  // namespace

SmoothGauss<float, 256>::SmoothGauss(int width) { Initialize(width); }

SmoothGauss<float, 256>& SmoothGauss<float, 256>::operator=(SmoothGauss const& other) {
  if (this == &other) return *this;
  radius_ = other.radius_;
  kernel_ = other.kernel_;
  work_ = other.work_;
  spectrumSize_ = other.spectrumSize_;
  kernelSpectrum_ = other.kernelSpectrum_;
  kernelSum_ = other.kernelSum_;
  // InitializeFFT sizes the FFT only when the length differs from spectrumSize_, which was just
  // copied, so the sizes are matched here.
  fft_.SetSize(other.fft_.GetSize());
  return *this;
}

void SmoothGauss<float, 256>::Initialize(double width) {
  M_ASSERT(!(width > 16777216.0), "smoothing width out of range");
  int r = 0;
  if (width > 0.0) r = static_cast<int>(std::ceil(width));
  // A kept radius keeps its kernel; the first kernel (radius 0 after construction) is always built.
  if (r == radius_ && kernel_.GetCount() == 2 * r + 1) return;
  radius_ = r;
  int const taps = 2 * r + 1;
  kernel_.SetCount(taps);
  kernel_.AllocateUp();
  // Makes InitializeFFT transform the new kernel on its next FFT use.
  spectrumSize_ = 0;
  float* k = kernel_.GetItems();
  k[r] = 1.0f;
  // Infinite for width 0, but the loop below does not run at radius 0. Width 2.5 gives radius 3
  // and u = 0.8, 1.6, 2.4: side taps of about 0.527, 0.077 and 0.003, and a sum near 2.215.
  double const d = 2.0 / width;
  double u = d;
  double sides = 0.0;
  for (int j = 1; j <= r; ++j) {
    float const g = static_cast<float>(std::exp(-(u * u)));
    k[r - j] = g;
    k[r + j] = g;
    sides += g;
    u += d;
  }
  kernelSum_ = 2.0 * sides + 1.0;
  float const factor = static_cast<float>(1.0 / kernelSum_);
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplySrc(k, taps, factor);
  } else {
    for (int i = 0; i < taps; ++i) k[i] = k[i] * factor;
  }
}

int SmoothGauss<float, 256>::InitializeFFT(int count, char useFFT) {
  int n = count + 2 * radius_;
  if (!useFFT) {
    GrowTo(work_, n);
    return n;
  }
  // 1000 samples with radius 40 need 1080 values and get 2048; lengths 0 to 2 stay as they are.
  if (n >= 3) n = static_cast<int>(std::bit_ceil(static_cast<unsigned>(n)));
  GrowTo(work_, n);
  if (n != spectrumSize_) {
    if (kernelSpectrum_.GetCount() < n) {
      kernelSpectrum_.SetCount(n);
      kernelSpectrum_.AllocateUp();
    } else {
      kernelSpectrum_.SetCount(n);
      kernelSpectrum_.AllocateExact();
    }
    spectrumSize_ = n;
    float* s = kernelSpectrum_.GetItems();
    int const taps = 2 * radius_ + 1;
    // The kernel starts at index 0 instead of being centred there, which delays the result by
    // radius_ samples.
    mksCopy_32f(kernel_.GetItems(), s, taps);
    mksZero_32f(s + taps, n - taps);
    fft_.SetSize(n);
    mksFFTFwd_RToPerm_32f_I(s, fft_.GetSpecification(), fft_.GetWorkBuffer());
    mksAddC_32f_I(kDenormalOffset, s, n);
  }
  return n;
}

void SmoothGauss<float, 256>::ProcessWrapped(float* dst, float const* src, int count, char allowFFT) {
  int const r = radius_;
  M_ASSERT(count >= r && count >= 0, "smoothing a block shorter than the kernel's radius");
  if (count == 0) return;
  bool useFFT = allowFFT && r > 30;
  int const n = InitializeFFT(count, useFFT);
  // Without a specification (an FFT order the kernels do not offer) the direct way still gives
  // the result.
  if (useFFT && !fft_.GetSpecification()) useFFT = false;

  // The period with r samples of wrap-around on each side; an FFT block longer than that goes on
  // through the period again (those values never reach the result).
  float* w = work_.GetItems();
  // With r = 2, the period a b c d becomes c d a b c d a b. A count below r would start this read
  // before src.
  mksCopy_32f(src + count - r, w, r);
  int filled = r;
  int const needed = useFFT ? n : count + 2 * r;
  while (filled < needed) {
    int const k = needed - filled < count ? needed - filled : count;
    mksCopy_32f(src, w + filled, k);
    filled += k;
  }

  if (!useFFT) {
    float const* k = kernel_.GetItems();
    if (MSystemInformation::SSEAvailable) {
      _asm_MultiplySrcDst(dst, w, count, k[0]);
      for (int j = 1; j <= 2 * r; ++j) _asm_MultiplyAddSrcDst(dst, w + j, count, k[j]);
    } else {
      float const k0 = k[0];
      for (int i = 0; i < count; ++i) dst[i] = w[i] * k0;
      for (int j = 1; j <= 2 * r; ++j) {
        float const kj = k[j];
        float const* wj = w + j;
        for (int i = 0; i < count; ++i) dst[i] = wj[i] * kj + dst[i];
      }
    }
    return;
  }

  FFTSpec_R_32f const* spec = fft_.GetSpecification();
  unsigned char* buffer = fft_.GetWorkBuffer();
  float const* s = kernelSpectrum_.GetItems();
  mksFFTFwd_RToPerm_32f_I(w, spec, buffer);
  mksAddC_32f_I(kDenormalOffset, w, n);
  // The first two packed values are separate real bins; the n / 2 - 1 pairs after them are
  // complex.
  w[0] = w[0] * s[0];
  w[1] = w[1] * s[1];
  mksMul_32fc(reinterpret_cast<mk32fc const*>(w + 2), reinterpret_cast<mk32fc const*>(s + 2),
              reinterpret_cast<mk32fc*>(w + 2), n / 2 - 1);
  mksFFTInv_PermToR_32f_I(w, spec, buffer);
  float const scale = fft_.GetScale();
  if (std::fabs(scale - 1.0) >= 1e-20) {
    if (MSystemInformation::SSEAvailable) {
      _asm_MultiplySrc(w, n, scale);
    } else {
      for (int i = 0; i < n; ++i) w[i] = w[i] * scale;
    }
  }
  // Skips the r wrapped samples in front and the kernel's delay of r. From index 2r on the taps
  // reach no further back than index 0, so the circular wrap does not show.
  mksCopy_32f(w + 2 * r, dst, count);
}

}  // namespace MInterpolation

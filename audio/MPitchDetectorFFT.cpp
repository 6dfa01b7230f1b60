#include "audio/MPitchDetectorFFT.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "audio/MAudioSse.h"
#include "core/MAssert.h"
#include "kernels/MSystemInformation.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksArith.h"
#include "kernels/mksCopy.h"
#include "kernels/mksMagnitude.h"
#include "kernels/mksMinMax.h"

namespace {

float const kDenormalOffset = std::bit_cast<float>(std::uint32_t{0x26901D7Du});  // 1e-15f
double const kTwoPi = 2.0 * std::numbers::pi;
double const kInvPi = 0.31830988618379069;
double const kInvTwoPi = 0.15915494309189535;

// floor(x), plus 1 when the fraction is at least 0.5; limited to the int range, NaN gives 0.
int RoundHalfUp(double x) {
  if (x != x) return 0;
  x = std::clamp(x, -2147483648.0, 2147483647.0);
  double const f = std::floor(x);
  double const r = x - f >= 0.5 ? f + 1.0 : f;
  return static_cast<int>(std::min(r, 2147483647.0));
}

}  // namespace

// ---- MPitchFFTBase ------------------------------------------------------------------------------

template <int N>
int MPitchFFTBase<N>::GetFundamentalUsingAutoCorrelation(int n, float const* samples) {
  M_ASSERT(n >= 1 && n <= N, "autocorrelation block larger than the detector's bins");
  int m = 2;
  while (m < 2 * n) m <<= 1;
  if (autoCorrelationBuffer_.GetCount() < m) {
    autoCorrelationBuffer_.SetCount(m);
    autoCorrelationBuffer_.AllocateUp();
  }
  float* r = autoCorrelationBuffer_.GetItems();
  mksCopy_32f(samples, r, n);
  mksZero_32f(r + n, m - n);

  autoCorrelationFFT_.SetSize(m);
  mksFFTFwd_RToPerm_32f_I(r, autoCorrelationFFT_.GetSpecification(), autoCorrelationFFT_.GetWorkBuffer());
  mksAddC_32f_I(kDenormalOffset, r, m);
  // Power spectrum in the packed layout: the two real terms squared, each bin |X|^2 + 0i.
  r[0] = r[0] * r[0];
  r[1] = r[1] * r[1];
  for (int i = 2; i < m; i += 2) {
    float const re = r[i], im = r[i + 1];
    r[i] = re * re + im * im;
    r[i + 1] = 0.0f;
  }
  mksFFTInv_PermToR_32f_I(r, autoCorrelationFFT_.GetSpecification(), autoCorrelationFFT_.GetWorkBuffer());
  float const scale = autoCorrelationFFT_.GetScale();
  if (std::fabs(scale - 1.0) >= 1e-20) {
    if (MSystemInformation::SSEAvailable) {
      _asm_MultiplySrc(r, m, scale);
    } else {
      for (int i = 0; i < m; ++i) r[i] = r[i] * scale;
    }
  }

  if (r[0] <= 0.00001) {
    peakBin_ = -1;
    return -1;
  }
  // Past the first lobe and the negative part that follows, the largest value is the period.
  int k = 1;
  while (k < n && r[k] >= 0.0f) ++k;
  while (k < n && r[k] <= 0.0f) ++k;
  int lag = n;
  if (k < n) {
    float largest = 0.0f;
    int index = 0;
    mksMaxIndx_32f(r + k, n - k, &largest, &index);
    lag = k + index;
  }
  peakBin_ = n / lag;
  return lag;
}

template <int N>
void MPitchFFTBase<N>::ProcessFFTBinPitchDetector(int n, float const* spectrum, int lowestBin, int highestBin) {
  M_ASSERT(n >= 1 && n <= N, "spectrum larger than the detector's bins");
  M_ASSERT(lowestBin >= 0, "lowest bin below zero");
  int const half = n / 2;
  mk32fc const* pairs = reinterpret_cast<mk32fc const*>(spectrum);
  mksPhase_32fc(pairs, phases_, half);
  int const top = std::min(half, highestBin);
  for (int k = lowestBin; k < top; ++k) {
    double d = static_cast<double>(phases_[k]) - previousPhases_[k];
    previousPhases_[k] = phases_[k];
    d -= phaseStep_ * k;
    if (d != d) {  // a NaN spectrum: the frequency stays NaN and is never read as a pitch
      binFrequencies_[k] = d;
      continue;
    }
    // Brought into about -pi..pi by whole turns.
    if (d > 0) {
      int const q = (static_cast<int>(d * kInvPi) + 1) / 2;
      d -= kTwoPi * q;
    } else {
      int const q = (static_cast<int>(-d * kInvPi) + 1) / 2;
      d += kTwoPi * q;
    }
    binFrequencies_[k] = (k + d * hopFactor_ * kInvTwoPi) * binWidth_;
  }
  mksMagnitude_32fc(pairs, magnitudes_, half);
}

template <int N>
int MPitchFFTBase<N>::PostProcessFundamentalUsingAutoCorrelation(int n, int lowestBin, int highestBin) {
  M_ASSERT(lowestBin >= 0 && highestBin < std::max(n / 2, 1) && n <= N, "bin range outside the half spectrum");
  int const top = std::min(n / 2, highestBin);
  int k = peakBin_;
  if (lowestBin < k && k < top) {
    while (k > lowestBin && k < top) {
      if (magnitudes_[k + 1] > magnitudes_[k - 1]) {
        if (!(magnitudes_[k + 1] > magnitudes_[k])) break;
        ++k;
      } else {
        if (!(magnitudes_[k - 1] > magnitudes_[k])) break;
        --k;
      }
    }
  }
  if (k > top) k = top;
  if (k < lowestBin) k = lowestBin;
  return k;
}

template class MPitchFFTBase<4096>;

// ---- MPitchDetectorFFT --------------------------------------------------------------------------

// The own parameters are set by their member initialisers before this body, so the Actualise here
// (and the Initialize, speed and confirmation it runs) never reads an unset field.
MPitchDetectorFFT::MPitchDetectorFFT() {
  SetOverlapRatio(0.5);
  Actualise();
}

void MPitchDetectorFFT::Actualise() {
  MAudioFFTReader::Actualise();
  M_ASSERT(GetBlockSize() <= 4096, "pitch detector block size above 4096");
  Initialize(sampleRate_);
}

void MPitchDetectorFFT::Initialize(double sampleRate) {
  sampleRate_ = sampleRate;
  pitch_ = 0.0;
  candidate_ = 0.0;
  confirmationCounter_ = 0;
  int const n = GetBlockSize();
  int const hop = n - GetOverlap();
  confirmationBlocks_ = RoundHalfUp(sampleRate / hop * confirmationTime_);
  InitializeSpeed();
  hopFactor_ = 1.0 / (1.0 - GetEffectiveOverlapRatio());
  peakBin_ = -1;
  phaseStep_ = kTwoPi / hopFactor_;
  // Without a rate (before the first Initialize) the rate-derived fields stay 0: the divisions by
  // the rate would make infinities that no integer can hold.
  if (sampleRate > 0.0) {
    binWidth_ = sampleRate / n;
    // Limited to the half spectrum, so a very low rate cannot index past the bins.
    double const last = n / 2 - 1;
    lowestBin_ = static_cast<int>(std::max(0.0, std::min(n * 50 / sampleRate, last)));
    highestBin_ = static_cast<int>(std::min(last, n * 2000 / sampleRate));
  } else {
    binWidth_ = 0.0;
    lowestBin_ = 0;
    highestBin_ = 0;
  }
  std::fill(previousPhases_, previousPhases_ + kBins, 0.0);
}

void MPitchDetectorFFT::InitializeSpeed() {
  if (speed_ + 1e-20 >= 1.0) {
    slewLimiting_ = 0;
    return;
  }
  double const s2 = speed_ * speed_;
  slew_ = sampleRate_ > 0.0 ? (GetBlockSize() - GetOverlap()) / sampleRate_ * (20.0 * s2 * s2 + 0.01) : 0.0;
  if (confirmationBlocks_ > 0) slew_ *= confirmationBlocks_;
  slewLimiting_ = 1;
}

void MPitchDetectorFFT::UpdatePitch(double reading) {
  if (slewLimiting_ && pitch_ >= 1.0) {
    double const current = std::log10(pitch_);
    pitch_ = std::pow(10.0, std::max(current - slew_, std::min(current + slew_, std::log10(reading))));
  } else {
    pitch_ = reading;
  }
}

void MPitchDetectorFFT::ProcessBeforeWindowing(int size, float* block) {
  useAutoCorrelation_ = highestFrequency_ < 2200.0;
  if (useAutoCorrelation_) GetFundamentalUsingAutoCorrelation(size, block);
}

void MPitchDetectorFFT::ProcessFFT(int size, float* spectrum) {
  ProcessFFTBinPitchDetector(size, spectrum, lowestBin_, highestBin_);
  int const half = size / 2;
  if (levelThreshold_ > 1e-20) {
    float largest = 0.0f;
    if (size >= 2) mksMax_32f(magnitudes_, half, &largest);
    if (half * levelThreshold_ > largest) return;  // too weak
  }
  if (!useAutoCorrelation_) {
    // Above the autocorrelation's range the strongest bin is the starting point.
    float largest = 0.0f;
    int index = 0;
    if (size >= 2) mksMaxIndx_32f(magnitudes_, half, &largest, &index);
    peakBin_ = index;
  }
  int const k = PostProcessFundamentalUsingAutoCorrelation(size, lowestBin_, highestBin_);
  if (k <= 0) return;
  double const f = binFrequencies_[k];
  if (!(f >= lowestFrequency_ && f <= highestFrequency_)) return;  // out of range, or NaN

  if (confirmationBlocks_ <= 0) {
    UpdatePitch(f);
    return;
  }
  if (0.8 * candidate_ <= f && f <= 1.25 * candidate_) {
    int const before = confirmationCounter_--;
    if (before > 1) {
      candidate_ = f;
    } else {
      UpdatePitch(f);
      candidate_ = f;
      confirmationCounter_ = confirmationBlocks_;
    }
  } else {
    candidate_ = f;
    confirmationCounter_ = confirmationBlocks_;
  }
}

// MSignalGenerator: rendering the period in both modes (layers, operations, smoothing).
#include <cmath>
#include <cstring>

#include "audio/MAudioSse.h"
#include "audio/MInterpolation.h"
#include "core/MError.h"
#include "generators/MEnvelopeComputer.h"
#include "generators/MSignalGenerator.h"
#include "kernels/MSystemInformation.h"
#include "kernels/fft/mksFFT.h"
#include "kernels/mksVectorMath.h"

namespace {

// Renders one period of 8192 samples, either by mixing shape layers or by turning a list of
// harmonics into samples with an inverse FFT. Actualise takes the lock, chooses the path by Mode,
// then invalidates the band-limited tables and refreshes the wrap samples. In normal mode
// ComposeLayers builds the shape in Scratch1, ApplyOperations reworks it there and RenderNormal
// moves it to Period. The scratch arrays are shared by these steps, so a result must be consumed
// before a later step overwrites it. With a BandLimitWorker, the spectrum is stored before the
// worker is signalled.
constexpr double kSigLow = 1e-5;      // a layer weight below it is off
constexpr double kSigHigh = 0.99999;  // a layer weight at or above it hides the layers below
constexpr double kSigTiny = 1e-20;    // an operation amount below it is skipped
// A peak at or below this counts as silence and is not normalised, which keeps 1 / peak finite.
constexpr double kSigPeakMin = 1e-10;
constexpr float kSigNormalFloor = 0.1f;
constexpr int kSigN = MSignalGenerator::PeriodSize;

// The mathematical modulo 8192 (never negative), for every wrapped index of the period.
inline int SigWrap(long long index) { return static_cast<int>(index & (kSigN - 1)); }

// A setting that is not finite counts as 0, so that no table index is formed from it.
inline double SigFinite(double x) { return std::isfinite(x) ? x : 0.0; }

// Buffer arithmetic: the SSE routines when the processor has them, else loops with the same
// arithmetic.
void SigScale(float* dst, float const* src, int count, float factor) {
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplySrcDst(dst, src, count, factor);
    return;
  }
  for (int i = 0; i < count; ++i) dst[i] = src[i] * factor;
}

void SigScaleInPlace(float* dst, int count, float factor) {
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplySrc(dst, count, factor);
    return;
  }
  for (int i = 0; i < count; ++i) dst[i] = dst[i] * factor;
}

void SigScaleAdd(float* dst, float const* src, int count, float factor) {
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplyAddSrcDst(dst, src, count, factor);
    return;
  }
  for (int i = 0; i < count; ++i) dst[i] = src[i] * factor + dst[i];
}

// dst = a × fa + b × fb, each product rounded to float.
void SigMix(float* dst, float const* a, double fa, float const* b, double fb) {
  // ComposeLayers passes Scratch1 as both dst and a. That works because each output element
  // depends on the inputs at its own index alone, a property any replacement has to keep.
  float const ffa = static_cast<float>(fa);
  float const ffb = static_cast<float>(fb);
  if (MSystemInformation::SSEAvailable) {
    _asm_MultiplyAndAddArrays(dst, a, ffa, b, ffb, kSigN);
    return;
  }
  for (int i = 0; i < kSigN; ++i) dst[i] = a[i] * ffa + b[i] * ffb;
}

float SigPeak(float const* src, int count) {
  float peak = 0.0f;
  if (MSystemInformation::SSEAvailable) {
    _asm_GetMaxAbs(src, count, &peak);
    return peak;
  }
  for (int i = 0; i < count; ++i) {
    float const v = std::fabs(src[i]);
    peak = v > peak ? v : peak;
  }
  return peak;
}

// Rounds half up: floor, plus 1 when the rest is at least 0.5.
inline double SigRoundHalfUp(double x) {
  double const f = std::floor(x);
  // The rest is never negative, so negative halves go up too: 2.5 gives 3 and -2.5 gives -2.
  return x - f >= 0.5 ? f + 1 : f;
}

}  // namespace

// Fills the period with n steps of nearly equal length and leaves out untouched when there are
// none.
void MSignalGenerator::RenderStepSequencer(float* out, double const& depth) {
  int const n = StepItemCount > MaxSteps ? MaxSteps : StepItemCount;
  if (n <= 0) return;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    // Each end is computed from the step's index, so truncation does not accumulate and the last
    // end is exactly 8192. Three steps end at 2730, 5461 and 8192, with lengths 2730, 2731 and
    // 2731.
    int const end = static_cast<int>((i + 1) * 8192.0 / n);
    int const len = end - start;
    double const v = StepValues[i] * depth;
    int const t = StepTypes[i];
    if (t <= 0 || t >= StepShapeCount) {
      // Flat, and so is a type outside the table.
      float const level = static_cast<float>(v);
      for (int j = 0; j < len; ++j) out[j] = level;
    } else {
      float const* shape = StepSequencerShapes + t * StepShapeSize;
      for (int j = 0; j < len; ++j) {
        // As j is below len, the integer division stays below StepShapeSize whether the step is
        // longer or shorter than the table.
        double const s = shape[(j * StepShapeSize) / len];
        // With StepBaseLowest the shape rises from -1 instead of 0: for v = 0.5, a shape entry of
        // 0 gives -1 and an entry of 1 gives 0.5. Without it, the same entries give 0 and 0.5.
        out[j] = StepBaseLowest ? static_cast<float>(s * (v + 1)) - 1 : static_cast<float>(s * v);
      }
    }
    out += len;
    start = end;
  }
}

void MSignalGenerator::EvaluateDrawnShape(float* out) {
  MEnvelopeComputer computer(Envelope);
  // The spacing is 1/8192, so the last sample lies one step before 1.0, where the next period
  // begins.
  computer.Get(out, 0.0, 1.0 / kSigN, kSigN);
}

// Leaves the blended shape in Scratch1. The layers stack in the order morph, drawn shape, steps,
// custom sample, and the early returns handle cases where fewer layers need computing.
void MSignalGenerator::ComposeLayers() {
  double v = std::isnan(Value) ? Default : Value;
  v = v < 0 ? 0 : (v > 15 ? 15 : v);
  Value = v;
  int k;
  double f;
  if (v >= 15) {
    // At the top, the pair 14 and 15 with fraction 1 is used, so that b never points past table
    // 15. Below it, 3.25 gives k = 3 and f = 0.25: three quarters of table 3 and one quarter of
    // table 4.
    k = 14;
    f = 1;
  } else {
    k = static_cast<int>(v);
    f = v - k;
  }
  MorphFraction = f;
  float const* a = Essentials + k * kSigN;
  float const* b = Essentials + (k + 1) * kSigN;
  if (UseRectangleHFO) {
    int const rectangle = static_cast<int>(Rectangle);
    // The rectangle can be either neighbour of the morph position, so both pointers are checked.
    if (k == rectangle) a = EssentialsRectangleHFO;
    if (k + 1 == rectangle) b = EssentialsRectangleHFO;
  }
  double const e = EnvelopeDepth;
  double const s = StepDepth;
  bool custom = false;
  if (!HasCustomSample) {
    CustomSampleDepth = 0;
  } else {
    if (CustomSampleDepth >= kSigHigh) {
      std::memcpy(Scratch1, CustomSample, sizeof(Scratch1));
      return;
    }
    custom = CustomSampleDepth >= kSigLow;
  }
  double const d = CustomSampleDepth;
  if (s >= kSigLow) {
    if (s >= kSigHigh && !custom) {
      RenderStepSequencer(Scratch1, s);
      return;
    }
    // The depth scales the values here and also weighs the layer in the mix: a flat step of 1 at
    // depth 0.5 adds 0.25.
    RenderStepSequencer(Scratch3, s);
  }
  if (!custom) {
    if (s < kSigLow && e >= kSigHigh) {
      EvaluateDrawnShape(Scratch1);
      return;
    }
    if (s < kSigLow && e < kSigLow) {
      SigMix(Scratch1, a, 1 - f, b, f);
      return;
    }
    if (e >= kSigHigh) {
      // The steps must be scaled into Scratch1 first, because the drawn shape then reuses
      // Scratch3.
      SigScale(Scratch1, Scratch3, kSigN, static_cast<float>(s));
      EvaluateDrawnShape(Scratch3);
      SigScaleAdd(Scratch1, Scratch3, kSigN, static_cast<float>(1 - s));
      return;
    }
  }
  // Under a full-weight layer the morph weighs at most 1e-5: it is not computed.
  if (!(e >= kSigHigh || s >= kSigHigh)) SigMix(Scratch1, a, 1 - f, b, f);
  if (s < kSigHigh && e >= kSigLow) {
    EvaluateDrawnShape(Scratch2);
    SigMix(Scratch1, Scratch1, 1 - e, Scratch2, e);
  }
  // Each mix dims everything beneath it. With e = 0.5 and s = 0.5 and no custom sample, the morph
  // and the drawn shape weigh 0.25 each and the steps 0.5.
  if (s >= kSigLow) SigMix(Scratch1, Scratch1, 1 - s, Scratch3, s);
  if (custom) SigMix(Scratch1, Scratch1, 1 - d, CustomSample, d);
}

// Applies the operations to Scratch1 in a fixed order, each working on the result of the one
// before. Those that read from other positions copy the period to Scratch2 first, since reading
// and writing one array would mix old and new samples.
void MSignalGenerator::ApplyOperations() {
  OperationsSettings const& o = Operations;
  // The scratch arrays are indexed by name, so that a bounds check sees every wrapped index.

  double const phase = SigFinite(o.Phase);
  // A phase of a whole period or more shifts nothing; testing first keeps the product in range.
  if (std::fabs(phase) >= kSigTiny && std::fabs(phase) < 1) {
    // A phase of 0.25 gives a shift of 2048, so sample 0 reads index 6144 and the shape moves
    // later. A phase of -0.25 becomes 6144 after the wrap below. Rounding can still give 8192, a
    // whole turn, which the range test skips.
    int shift = static_cast<int>(SigRoundHalfUp(phase * kSigN));
    if (shift < 0) shift += kSigN;
    if (shift >= 1 && shift <= kSigN - 1) {
      std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
      for (int n = 0; n < kSigN; ++n) Scratch1[n] = Scratch2[SigWrap(static_cast<long long>(n) - shift)];
    }
  }

  double skew = SigFinite(o.Skew);
  if (skew > 2) skew = 2;  // steeper ends would carry the warp outside the period
  if (std::fabs(skew) >= kSigTiny) {
    std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
    // Skew 0 gives slope 1 at both ends, which is the identity. At the limit of 2 the slope is 9
    // and the curve 16x³ - 24x² + 9x just touches 1 at x = 0.25 and 0 at x = 0.75.
    double const p = std::pow(3.0, skew);
    MInterpolation::Cubic cubic;
    cubic.InitializeByDerivatives(MVector2DT<double>(0, 0), p, MVector2DT<double>(1, 1), p);
    for (int n = 0; n < kSigN; ++n) {
      float const pos = static_cast<float>(cubic.Get(n / 8191.0)) * 8191;
      int const j = static_cast<int>(pos);
      float const frac = pos - static_cast<float>(j);
      Scratch1[n] = (1 - frac) * Scratch2[SigWrap(j)] + frac * Scratch2[SigWrap(j + 1LL)];
    }
  }

  double const fullSkew = SigFinite(o.FullSkew);
  if (std::fabs(fullSkew) >= kSigTiny) {
    std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
    double const exponent = std::pow(10.0, std::fabs(fullSkew));
    for (int n = 0; n < kSigN; ++n) {
      double const x = n / 8191.0;
      // As x lies in 0..1, the position stays in 0..8191 for any exponent. A full skew of 1 gives
      // exponent 10, so the middle sample reads near position 8 and the start of the period is
      // stretched; a negative value does the same to the end.
      double const pos = (fullSkew > 0 ? std::pow(x, exponent) : 1 - std::pow(1 - x, exponent)) * 8191;
      int const j = static_cast<int>(pos);
      double const frac = pos - j;
      Scratch1[n] = static_cast<float>((1 - frac) * Scratch2[SigWrap(j)] + frac * Scratch2[SigWrap(j + 1LL)]);
    }
  }

  double halve = SigFinite(o.Halve);
  halve = halve < -1 ? -1 : (halve > 1 ? 1 : halve);
  // The factor 4094 leaves each half at least two samples. A halve of 0.5 gives h = 2047, hence
  // lengths 6143 and 2049, which always add up to 8192.
  int const h = static_cast<int>(halve * 4094);
  if (std::fabs(halve) >= kSigTiny && h != 0) {
    std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
    // Resamples the half that starts at b into length samples at out.
    auto resample = [this](float* out, int b, int length) {
      out[0] = Scratch2[b];
      if (length - 1 >= 2) {
        double const step = 4095.0 / (length - 1);
        double q = 0;
        for (int k = 1; k <= length - 2; ++k) {
          q += step;
          int j = static_cast<int>(q);
          // The summed steps can round up to 4095; for the second half, b + j + 1 would then be
          // 8192, past the period.
          if (j > 4094) j = 4094;
          double const frac = q - j;
          out[k] = static_cast<float>((1 - frac) * Scratch2[b + j] + frac * Scratch2[b + j + 1]);
        }
      }
      if (length >= 2) out[length - 1] = Scratch2[b + 4095];
    };
    resample(Scratch1, 0, 4096 + h);
    resample(Scratch1 + 4096 + h, 4096, 4096 - h);
  }

  bool anyHarmonic = false;
  for (double amount : o.Harmonic) anyHarmonic = anyHarmonic || std::fabs(amount) >= kSigTiny;
  if (anyHarmonic) {
    std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
    // The harmonics read the unscaled copy in Scratch2, so Fundamental changes the base shape
    // without changing their level. It has no effect while every harmonic amount is off.
    if (std::fabs(o.Fundamental - 1) >= kSigTiny) SigScaleInPlace(Scratch1, kSigN, static_cast<float>(o.Fundamental));
    for (int i = 0; i < 7; ++i) {
      double const amount = o.Harmonic[i];
      // Written as a negated comparison so that a NaN amount is skipped as well.
      if (!(std::fabs(amount) >= kSigTiny)) continue;
      long long const m = i + 2;
      double ph = std::fmod(SigFinite(o.HarmonicPhase[i]), 1.0);
      if (ph < 0) ph += 1;
      if (std::fabs(ph) < kSigTiny) {
        float const gain = static_cast<float>(amount);
        // Reading every m-th sample with wrapping plays the shape m times per period: for m = 2,
        // sample 5000 reads 10000, which wraps to 1808.
        for (int n = 0; n < kSigN; ++n) Scratch1[n] += gain * Scratch2[SigWrap(n * m)];
      } else {
        long long const offset = static_cast<long long>(ph * kSigN);
        double const frac = ph * kSigN - static_cast<double>(offset);
        for (int n = 0; n < kSigN; ++n) {
          long long const at = n * m + offset;
          Scratch1[n] +=
              static_cast<float>(((1 - frac) * Scratch2[SigWrap(at)] + frac * Scratch2[SigWrap(at + 1)]) * amount);
        }
      }
    }
  }

  if (o.TransformEnable) {
    std::memcpy(Scratch2, Scratch1, sizeof(Scratch2));
    {
      MEnvelopeComputer computer(o.Transform);
      computer.Get(Scratch3, 0.0, 1.0 / 8191, kSigN);
    }
    for (int n = 0; n < kSigN; ++n) {
      // The curve's value is the position to read, in periods: 0.5 reads sample 4096, and 1 gives
      // 8192, which wraps to sample 0.
      float pos = Scratch3[n] * 8192;
      // A cubic item can leave 0..1; a position beyond an int's range or not finite reads 0.
      if (!(std::fabs(pos) < 2147483520.0f)) pos = 0;
      int const j = static_cast<int>(pos);
      float const frac = pos - static_cast<float>(j);
      Scratch1[n] = (1 - frac) * Scratch2[SigWrap(j)] + frac * Scratch2[SigWrap(j + 1LL)];
    }
  }

  double smoothness = SigFinite(Smoothness);
  smoothness = smoothness < 0 ? 0 : (smoothness > 1 ? 1 : smoothness);  // the kernel fits the period
  if (smoothness >= kSigTiny) {
    // Smoothing comes after the other operations, so it also rounds the edges they create.
    Smoother.Initialize(smoothness * 256);
    Smoother.ProcessWrapped(Scratch1, Scratch1, kSigN, 1);
  }
}

void MSignalGenerator::RenderNormal() {
  ComposeLayers();
  ApplyOperations();
  if (Normalize) {
    float const peak = SigPeak(Scratch1, kSigN);
    // A quiet period is amplified at most tenfold.
    float const m = peak > kSigNormalFloor ? peak : kSigNormalFloor;
    if (m > kSigPeakMin)
      SigScale(Period, Scratch1, kSigN, 1 / m);
    else
      std::memcpy(Period, Scratch1, sizeof(Scratch1));
  } else {
    std::memcpy(Period, Scratch1, sizeof(Scratch1));
  }
  // This maps sample values, not positions, and follows normalisation, so the curve sees the
  // normalised levels. Its result is not normalised again.
  if (Operations.AmplitudeTransformEnable) {
    MEnvelopeComputer computer(Operations.AmplitudeTransform);
    for (int n = 0; n < kSigN; ++n) {
      double const x = Period[n];
      computer.SetPosition(x);
      Period[n] = static_cast<float>(computer.Get(x));
    }
  }
  if (BandLimitWorker) {
    // Cleared first, because CreatePrecomputedFFT returns at once while the flag is set.
    PrecomputedValid = false;
    CreatePrecomputedFFT();
    BandLimitWorker->Signal();
  }
  SignificantBins = 0x7fffffff;
}

// Writes the harmonics into Period as a spectrum and transforms it in place into samples.
void MSignalGenerator::RenderHarmonics() {
  HarmonicsSettings const& h = Harmonics;
  int const n = h.Count > MaxHarmonics ? MaxHarmonics : h.Count;
  std::memset(Period, 0, sizeof(float) * kSigN);
  for (int i = 0; i < n; ++i) Scratch3[i] = h.Phases[i] * 6.2831855f;
  if (n > 0) mksSinCos_32f_A24(Scratch3, Scratch1, Scratch2, n);
  for (int i = 0; i < n; ++i) {
    float const m = h.Magnitudes[i] * h.Magnitudes[i];
    // Entries 0 and 1 hold the constant and the Nyquist term and stay 0, so harmonic i goes to bin
    // i + 1. Sine as real part and negated cosine as imaginary part make phase 0 a rising sine.
    // MaxHarmonics must not exceed 4095, or the last pair would fall outside the transform.
    Period[2 * i + 2] = Scratch1[i] * m;
    Period[2 * i + 3] = -(m * Scratch2[i]);
  }
  FFT.SetSize(kSigN);
  if (!FFT.GetSpecification()) MThrow(0, "Out of memory.");
  if (BandLimitWorker) {
    // Copied now, since the inverse transform below overwrites the spectrum in Period.
    std::memcpy(PrecomputedFFT, Period, sizeof(PrecomputedFFT));
    PrecomputedValid = true;
    float top = 0;
    for (int i = 0; i < n; ++i) top = h.Magnitudes[i] > top ? h.Magnitudes[i] : top;
    int bins = 1;
    for (int i = n - 1; i >= 1; --i) {
      if (h.Magnitudes[i] > top * 1e-6f) {
        bins = i + 1;
        break;
      }
    }
    SignificantBins = bins;
    BandLimitWorker->Signal();
  }
  mksFFTInv_PermToR_32f_I(Period, FFT.GetSpecification(), FFT.GetWorkBuffer());
  float const scale = FFT.GetScale();
  if (std::fabs(scale - 1.0) >= kSigTiny) SigScaleInPlace(Period, kSigN, scale);
  if (Normalize) {
    float const peak = SigPeak(Period, kSigN);
    // Unlike RenderNormal, there is no gain limit here: a peak of 0.01 is raised to 1.
    if (peak > kSigPeakMin) SigScaleInPlace(Period, kSigN, 1 / peak);
  }
}

void MSignalGenerator::CreatePrecomputedFFT() {
  if (PrecomputedValid) return;
  PrecomputedValid = true;
  std::memcpy(PrecomputedFFT, Period, sizeof(PrecomputedFFT));
  FFT.SetSize(kSigN);
  if (!FFT.GetSpecification()) MThrow(0, "Out of memory.");
  mksFFTFwd_RToPerm_32f_I(PrecomputedFFT, FFT.GetSpecification(), FFT.GetWorkBuffer());
  for (float& x : PrecomputedFFT) x += 1e-15f;
  float top = 0;
  for (int k = 0; k < kSigN / 2; ++k) {
    float const re = PrecomputedFFT[2 * k];
    float const im = PrecomputedFFT[2 * k + 1];
    // This overwrites Scratch1, so a caller must have moved its shape to Period beforehand. Bin 0
    // pairs the constant with the Nyquist term; it can raise top, but the scan below stops at bin
    // 1.
    Scratch1[k] = std::sqrt(re * re + im * im);
    top = Scratch1[k] > top ? Scratch1[k] : top;
  }
  int bins = 1;
  float const threshold = top * 1e-6f;
  for (int k = kSigN / 2 - 1; k >= 1; --k) {
    if (Scratch1[k] > threshold) {
      // Counts from bin 0: if bin 9 is the highest above the threshold, the result is 10. With
      // none above it, the count stays 1.
      bins = k + 1;
      break;
    }
  }
  SignificantBins = bins;
}

void MSignalGenerator::Actualise() {
  MLocker locker(Synchronizer);
  if (Mode == MSignalGeneratorMode::Normal)
    RenderNormal();
  else if (Mode == MSignalGeneratorMode::Harmonics)
    RenderHarmonics();
  for (int i = 0; i < BandLimited.GetCount(); ++i) BandLimited[i]->Valid = false;
  // Two samples repeated after the end let a reader interpolate across it without wrapping. They
  // must be copied after rendering, as they depend on the new start.
  Period[kSigN] = Period[0];
  Period[kSigN + 1] = Period[1];
  PeriodLength = SampleRate / CycleRate;
  // Table samples to advance per output sample. At a SampleRate of 48000 and a CycleRate of 100,
  // the period lasts 480 samples and the step is about 17.07.
  TableStep = CycleRate / SampleRate * 8192;
  ChangePending = false;
}

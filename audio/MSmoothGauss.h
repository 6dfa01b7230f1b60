#pragma once

#include "audio/MFFT.h"
#include "core/MList.h"

namespace MInterpolation {

template <class T, int Unused>
class SmoothGauss;

// Gaussian smoothing of one period of a periodic float signal: each output is the normalised
// Gaussian kernel of 2*radius + 1 taps applied around the sample, the period wrapping at both
// ends. Radii up to 30 convolve directly; from 31 (when the caller allows it) the convolution runs
// through a real FFT of the next power of two of count + 2*radius, with the kernel's spectrum
// cached for that size. Buffers only grow, so smoothing blocks of one size again allocates nothing.
// Owns its lists and its FFT; one thread at a time. Instantiated as SmoothGauss<float, 256>.
template <>
class SmoothGauss<float, 256> {
public:
  explicit SmoothGauss(int width);
  ~SmoothGauss() = default;
  SmoothGauss(SmoothGauss const&) = delete;
  // Takes over the other's kernel, buffers and spectrum; the FFT is made the other's size.
  SmoothGauss& operator=(SmoothGauss const& other);

  // Builds the kernel for the width: radius ceil(width), tap j from the centre exp(-(2j/width)^2)
  // before normalisation. A width with the current radius keeps the current kernel. Widths whose
  // ceiling is 0 or below (and NaN) give the pass-through kernel {1}.
  void Initialize(double width);
  // Prepares the work buffer (and with useFFT the kernel spectrum) for a block; returns the work
  // block's length.
  int InitializeFFT(int count, char useFFT);
  // Smooths count samples (count >= radius); dst may be src.
  void ProcessWrapped(float* dst, float const* src, int count, char allowFFT);

  int GetRadius() const { return radius_; }
  MList<float, MItemType::Value> const& GetKernel() const { return kernel_; }
  double GetKernelSum() const { return kernelSum_; }
  int GetSpectrumSize() const { return spectrumSize_; }
  MFFT<float> const& GetFFT() const { return fft_; }
  MList<float, MItemType::Value> const& GetWorkBuffer() const { return work_; }
  MList<float, MItemType::Value> const& GetKernelSpectrum() const { return kernelSpectrum_; }

private:
  int radius_ = 0;
  MList<float, MItemType::Value> kernel_;
  MList<float, MItemType::Value> work_;
  int spectrumSize_ = 0;
  MFFT<float> fft_{true};
  MList<float, MItemType::Value> kernelSpectrum_;
  double kernelSum_ = 0.0;
};

}  // namespace MInterpolation

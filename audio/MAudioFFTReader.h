#pragma once

#include "audio/MFFT.h"
#include "audio/MSignalWindow.h"
#include "core/MObject.h"

// Cuts a stream of float samples, handed over in pieces of any length, into blocks of N samples
// that overlap by a chosen fraction, and runs a fixed chain on every complete block: the hook on
// the raw block, the Hann window, the hook on the windowed block, the forward real FFT (packed
// layout: DC, Nyquist, then re/im of bins 1 .. N/2 - 1, each value raised by 1e-15 against
// denormals) and the hook on that spectrum. Subclasses analyse in the hooks; the base hooks do
// nothing. Samples that do not complete a block wait for the next Process.
//
// The two blocks live in the object, so processing allocates nothing once the transform exists.
// Block size and overlap ratio take effect at the next Actualise, which the owner calls after
// changing them. One thread at a time.
class MAudioFFTReader : public MObject {
public:
  static constexpr int kCapacity = 32768;

  MAudioFFTReader();
  ~MAudioFFTReader() override = default;
  MAudioFFTReader(MAudioFFTReader const&) = delete;
  MAudioFFTReader& operator=(MAudioFFTReader const&) = delete;

  // Applies a changed block size or overlap ratio.
  virtual void Actualise();

  // Consumes count samples (none when count <= 0) and runs the chain for every block completed.
  void Process(float const* samples, int count);

  // The hooks, each with the block size and the block.
  virtual void ProcessBeforeWindowing(int size, float* block);
  virtual void ProcessBeforeFFT(int size, float* block);
  virtual void ProcessFFT(int size, float* spectrum);

  // A power of two of at most 32768; anything else is a programming error.
  void SetBlockSize(int size);
  int GetBlockSize() const { return size_; }
  // The fraction of a block carried into the next: 1.0 gives N - 1 samples, 0 or less none.
  void SetOverlapRatio(double ratio) { overlapRatio_ = ratio; }
  double GetOverlapRatio() const { return overlapRatio_; }
  double GetEffectiveOverlapRatio() const { return effectiveOverlapRatio_; }
  int GetOverlap() const { return overlap_; }
  // Samples waiting for the next block.
  int GetFill() const { return fill_; }
  MSignalWindow<float> const& GetWindow() const { return window_; }
  MFFT<float> const& GetFFT() const { return fft_; }

private:
  alignas(32) float input_[kCapacity];
  alignas(32) float work_[kCapacity];
  int fill_ = 0;
  int size_ = 4096;
  double overlapRatio_ = 0.0;
  double effectiveOverlapRatio_ = 0.0;
  int overlap_ = 0;
  MSignalWindow<float> window_;
  MFFT<float> fft_{true};
};

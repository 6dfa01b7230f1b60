/*
 * Builds the specification and work buffer together in SetSize. Release frees both and nulls the
 * pointers, so the destructor, a flag change and a resize can all call it at any time.
 */
#include "audio/MFFT.h"

#include "kernels/fft/mksFFT.h"

MFFT<float>::~MFFT() { Release(); }

void MFFT<float>::Release() {
  if (specification_) mksFFTFree_R_32f(specification_);
  specification_ = nullptr;
  delete[] workBuffer_;
  workBuffer_ = nullptr;
}

void MFFT<float>::SetNormalising(bool normalise) {
  if ((normalise_ != 0) == normalise) return;
  Release();
  normalise_ = normalise ? 1 : 0;
  // Zero makes the next SetSize with a nonzero size rebuild, even for the previous size.
  size_ = 0;
  order_ = 0;
}

void MFFT<float>::SetSize(int size) {
  if (size == size_) return;
  Release();
  int order = 0;
  for (int n = size; n >= 2; n >>= 1) ++order;
  order_ = order;
  // Flag 2 divides the inverse by the size, 8 divides by nothing; hint 1 as every caller passes.
  mksFFTInitAlloc_R_32f(&specification_, order_, normalise_ ? 2 : 8, 1);
  int bytes = 0;
  if (specification_) mksFFTGetBufSize_R_32f(specification_, &bytes);
  if (bytes > 0) workBuffer_ = new unsigned char[static_cast<unsigned>(bytes)];
  size_ = size;
}

#pragma once

struct FFTSpec_R_32f;

template <class T>
class MFFT;

// Holds the kernel library's real-FFT specification and work buffer for one transform size and
// re-creates them only when the size changes. The owner runs the transforms itself with
// mksFFTFwd_RToPerm_32f_I / mksFFTInv_PermToR_32f_I on GetSpecification() and GetWorkBuffer(), and
// applies the scale to an inverse transform's result when it differs from 1. The specification and
// the buffer are released with the object. One thread at a time. Instantiated for float only.
template <>
class MFFT<float> {
public:
  // normalise: the inverse transform divides its result by the size.
  explicit MFFT(bool normalise = true) : normalise_(normalise) {}
  ~MFFT();
  MFFT(MFFT const&) = delete;
  MFFT& operator=(MFFT const&) = delete;

  // Makes the specification and the work buffer fit the size; nothing happens when the size is
  // unchanged. The transform has 2^order points with order = floor(log2(size)) (0 below 2), so a
  // size that is not a power of two transforms the largest power of two below it. When the kernels
  // cannot make a specification (an order they do not offer, no memory) it stays null.
  void SetSize(int size);

  int GetSize() const { return size_; }
  int GetOrder() const { return order_; }
  bool IsNormalising() const { return normalise_ != 0; }
  // A changed flag drops the specification; the next SetSize makes it anew.
  void SetNormalising(bool normalise);
  float GetScale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }
  FFTSpec_R_32f* GetSpecification() const { return specification_; }
  unsigned char* GetWorkBuffer() const { return workBuffer_; }

private:
  void Release();

  int size_ = 0;
  char normalise_ = 1;
  float scale_ = 1.0f;
  int order_ = 0;
  FFTSpec_R_32f* specification_ = nullptr;
  unsigned char* workBuffer_ = nullptr;
};

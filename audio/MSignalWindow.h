#pragma once

#include "core/MList.h"

// The window shapes. Hann, Blackman and Bartlett come from the kernel library's window routines;
// the others are computed in double from their formulas and stored as float.
struct MSignalWindowType {
  enum Enum : int {
    Rectangular = 0,
    Hamming = 1,
    Hann = 2,
    Blackman = 3,
    Sine = 4,
    Sinc = 5,
    Bartlett = 6,
    Gauss = 7,
    Kaiser = 8,
  };
};

template <class T>
class MSignalWindow;

// A table of window values of one shape and length, with their sum and energy (sum of squares),
// for the spectral code that multiplies blocks by it. The owner keeps it; Initialize refills it in
// place (a longer window grows the table's storage, a shorter one fits it exactly). One thread at
// a time. Instantiated for float only.
template <>
class MSignalWindow<float> {
public:
  MSignalWindow() = default;
  MSignalWindow(MSignalWindow const&) = delete;
  MSignalWindow& operator=(MSignalWindow const&) = delete;

  // Fills size values of the shape; with complement (and size >= 2) the first half becomes one
  // minus the second half. A type outside 0..8 throws "Unknown signal window type." (code 0) after
  // type and size were stored.
  void Initialize(int size, MSignalWindowType::Enum type, char complement);

  float const* GetValues() const { return values_.GetItems(); }
  MList<float, MItemType::Value> const& GetValueList() const { return values_; }
  MSignalWindowType::Enum GetType() const { return type_; }
  int GetSize() const { return size_; }
  float GetSum() const { return sum_; }
  float GetEnergy() const { return energy_; }

  // Stop-band attenuation in dB that shapes a Kaiser window; read by the next Initialize.
  double GetParameter() const { return parameter_; }
  void SetParameter(double parameter) { parameter_ = parameter; }

private:
  MList<float, MItemType::Value> values_;
  MSignalWindowType::Enum type_ = MSignalWindowType::Rectangular;
  int size_ = 0;
  float sum_ = 0.0f;
  float energy_ = 0.0f;
  double parameter_ = 0.0;
};

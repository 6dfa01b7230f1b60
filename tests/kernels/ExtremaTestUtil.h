#pragma once
// Helpers of the magnitude, min/max and threshold kernel tests: arrays placed at a chosen byte
// offset from a 64-byte boundary with guard bytes after them; bit comparison and the forms come
// from tests/support.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/BitCompare.h"
#include "tests/support/KernelForms.h"

namespace extrema_test {

// n elements of T starting `offset` bytes past a 64-byte boundary, followed by 64 guard bytes.
// Elements are read and written through memcpy, so offsets need not be multiples of sizeof(T).
template <class T>
class Placed {
public:
  Placed(int n, int offset) : n_(n), offset_(offset) {
    raw_ = static_cast<unsigned char*>(std::aligned_alloc(64, Bytes()));
    std::memset(raw_, kGuard, Bytes());
  }
  Placed(std::vector<T> const& v, int offset) : Placed(static_cast<int>(v.size()), offset) { Assign(v); }
  ~Placed() { std::free(raw_); }
  Placed(Placed const&) = delete;
  Placed& operator=(Placed const&) = delete;

  T* data() { return reinterpret_cast<T*>(raw_ + offset_); }
  const T* data() const { return reinterpret_cast<const T*>(raw_ + offset_); }
  int size() const { return n_; }
  T Get(int i) const {
    T v;
    std::memcpy(&v, raw_ + offset_ + i * sizeof(T), sizeof v);
    return v;
  }
  void Set(int i, T v) { std::memcpy(raw_ + offset_ + i * sizeof(T), &v, sizeof v); }
  void Assign(std::vector<T> const& v) {
    for (int i = 0; i < n_; ++i) Set(i, v[i]);
  }
  std::vector<T> Values() const {
    std::vector<T> v(n_);
    for (int i = 0; i < n_; ++i) v[i] = Get(i);
    return v;
  }
  // The bytes before the array and after its last element are still the guard pattern.
  bool GuardsIntact() const {
    for (int i = 0; i < offset_; ++i)
      if (raw_[i] != kGuard) return false;
    for (std::size_t i = offset_ + n_ * sizeof(T); i < Bytes(); ++i)
      if (raw_[i] != kGuard) return false;
    return true;
  }

private:
  static constexpr unsigned char kGuard = 0xA5;
  std::size_t Bytes() const { return (offset_ + n_ * sizeof(T) + 64 + 63) / 64 * 64; }
  int n_, offset_;
  unsigned char* raw_;
};

using mktest::Form;

using mktest::bitsOf;

}  // namespace extrema_test

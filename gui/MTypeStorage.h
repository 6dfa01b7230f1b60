#pragma once

#include <cmath>
#include <type_traits>

// The binding of a value to a variable: either a variable of the owner or an own slot. Copies of
// an own slot point at the copy's slot; copies of an owner's variable stay bound to it. The owner
// keeps its variable alive as long as any binding to it exists. T is stored, A is handed in.
template <class T, class A = T>
class MTypeStorage {
public:
  // Empty: the own slot, undefined.
  MTypeStorage() : pointer_(&own_) {}
  // An own slot holding the value.
  MTypeStorage(A value) : own_(value), pointer_(&own_), defined_(true) {}
  // Bound to the owner's variable.
  MTypeStorage(T* variable) : pointer_(variable), defined_(true) {}

  MTypeStorage(MTypeStorage const& other) { CopyFrom(other); }
  MTypeStorage& operator=(MTypeStorage const& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // Writes only on a change, so an owner watching its variable sees no idle writes; a floating
  // variable holding NaN compares unequal to everything, hence the explicit test.
  MTypeStorage& operator=(A value) {
    defined_ = true;
    if constexpr (std::is_floating_point_v<T>) {
      if (*pointer_ != value || std::isnan(*pointer_) || std::isnan(value)) *pointer_ = value;
    } else {
      if (!(*pointer_ == value)) *pointer_ = value;
    }
    return *this;
  }

  T const& Get() const { return *pointer_; }
  operator T const&() const { return *pointer_; }
  T* GetPointer() const { return pointer_; }
  bool IsDefined() const { return defined_; }
  void SetDefined() { defined_ = true; }
  // True when the binding points at its own slot rather than an owner's variable.
  bool IsOwn() const { return pointer_ == &own_; }

private:
  void CopyFrom(MTypeStorage const& other) {
    if (other.IsOwn()) {
      pointer_ = &own_;
      if (other.defined_) own_ = other.own_;
    } else {
      pointer_ = other.pointer_;
    }
    defined_ = other.defined_;
  }

  T own_{};
  T* pointer_;
  bool defined_ = false;
};

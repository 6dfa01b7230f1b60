#pragma once

#include <cmath>
#include <type_traits>

// The binding of a state to a variable: its own value, a pointer to the variable in use (its own
// value or a variable of the owner) and a flag telling whether a value was given. It never owns
// the owner's variable. A copy of a storage that uses its own value uses the copy's own value; a
// copy of a bound storage stays bound to the same variable. A is the type values are handed in.
template <class T, class A = T>
class MTypeStorage {
public:
  MTypeStorage() : Pointer(&Value) {}
  MTypeStorage(A value) : Value(value), Pointer(&Value), Defined(true) {}
  MTypeStorage(T* variable) : Pointer(variable ? variable : &Value), Defined(variable != nullptr) {}
  MTypeStorage(MTypeStorage const& other) { CopyFrom(other); }
  MTypeStorage& operator=(MTypeStorage const& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  // True when the variable in use is an owner's.
  bool IsBound() const { return Pointer != &Value; }
  T const& Get() const { return *Pointer; }
  // Sets the defined flag and writes only when the variable differs (a floating-point variable
  // is also written when either side is not a number).
  void Assign(A value) {
    Defined = true;
    if (Differs(*Pointer, value)) *Pointer = value;
  }

  // Applies a storage handed to a widget: a bound one rebinds this storage to the owner's
  // variable; an unbound one with a value writes that value into the variable in use; an unbound
  // one without a value returns this storage to its own value. Answers whether the binding or the
  // value in use changed.
  bool Apply(MTypeStorage const& given) {
    if (given.IsBound()) {
      bool const changed = Pointer != given.Pointer;
      Pointer = given.Pointer;
      Defined = true;
      return changed;
    }
    if (given.Defined) {
      bool const changed = Differs(*Pointer, given.Value);
      *Pointer = given.Value;
      Defined = true;
      return changed;
    }
    bool const changed = IsBound();
    Pointer = &Value;
    return changed;
  }

  T Value{};
  T* Pointer;
  bool Defined = false;

private:
  static bool Differs(T const& a, T const& b) {
    if constexpr (std::is_floating_point_v<T>)
      return a != b || std::isnan(a) || std::isnan(b);
    else
      return !(a == b);
  }
  void CopyFrom(MTypeStorage const& other) {
    Defined = other.Defined;
    if (other.IsBound()) {
      Pointer = other.Pointer;
    } else {
      Pointer = &Value;
      Value = other.Defined ? other.Value : T{};
    }
  }
};

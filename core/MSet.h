#pragma once

// A set of flags held in one integer of type T (a byte for stream open modes, a char for text
// alignments): flag values are single bits or unions of bits. A plain value type.
template <class T>
class MSet {
public:
  constexpr MSet() = default;
  constexpr MSet(T bits) : bits_(bits) {}

  constexpr T GetValue() const { return bits_; }
  // True when every bit of flags is in the set.
  constexpr bool Contains(T flags) const { return static_cast<T>(bits_ & flags) == flags; }
  constexpr bool IsEmpty() const { return bits_ == 0; }

  constexpr MSet& operator|=(MSet other) {
    bits_ = static_cast<T>(bits_ | other.bits_);
    return *this;
  }
  friend constexpr MSet operator|(MSet a, MSet b) { return a |= b; }
  friend constexpr bool operator==(MSet a, MSet b) { return a.bits_ == b.bits_; }

private:
  T bits_ = 0;
};

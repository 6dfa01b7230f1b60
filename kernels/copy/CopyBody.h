#pragma once
// Checked entry points of copy, move, fill and zero, the same in every form. The forms differ in
// their inner kernels (different algorithms, not only other instructions), so each form file
// defines its kernels and passes them in a form type: copyBytes, moveBytes, zeroBytes, set32s,
// set64s. CopySse2.cpp, CopySsse3.cpp and CopySse41.cpp export `Body<Form>`'s members under their
// `w7_`, `v8_` and `p8_` names. Internal linkage only.

#include <cstddef>
#include <cstring>

#include "kernels/MKernelTypes.h"

namespace {
namespace entry {

template <class Form>
struct Body {
  template <typename T>
  static mk8u const* bytesOf(const T* p) {
    return reinterpret_cast<mk8u const*>(p);
  }
  template <typename T>
  static mk8u* bytesOf(T* p) {
    return reinterpret_cast<mk8u*>(p);
  }

  template <typename T>
  [[gnu::always_inline]] static int copy(const T* s, T* d, int len) {
    if (!s || !d) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    Form::copyBytes(bytesOf(s), bytesOf(d), std::size_t(len) * sizeof(T));
    return mkStsNoErr;
  }

  [[gnu::always_inline]] static int move32f(mk32f const* s, mk32f* d, int len) {
    if (!s || !d) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    Form::moveBytes(bytesOf(s), bytesOf(d), std::size_t(len) * 4);
    return mkStsNoErr;
  }

  [[gnu::always_inline]] static int set32f(mk32f val, mk32f* d, int len) {
    if (!d) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    mk32s bits;
    std::memcpy(&bits, &val, 4);
    Form::set32s(bits, reinterpret_cast<mk32s*>(d), len);
    return mkStsNoErr;
  }

  [[gnu::always_inline]] static int set64f(mk64f val, mk64f* d, int len) {
    if (!d) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    mk64s bits;
    std::memcpy(&bits, &val, 8);
    Form::set64s(bits, reinterpret_cast<mk64s*>(d), len);
    return mkStsNoErr;
  }

  template <typename T>
  [[gnu::always_inline]] static int zero(T* d, int len) {
    if (!d) return mkStsNullPtrErr;
    if (len <= 0) return mkStsSizeErr;
    Form::zeroBytes(bytesOf(d), std::size_t(len) * sizeof(T));
    return mkStsNoErr;
  }
};

}  // namespace entry
}  // namespace

/*
 * Two templates carry the argument checks and the loop for copies and fills, and zeroing is a fill
 * with 0. The flip templates hold only the loop, so argument checks are left to their callers. The
 * move alone goes through a temporary buffer.
 */
#include "kernels/copy/CopyRef.h"

#include <cstring>
#include <vector>

namespace {

// Element by element through byte copies, so that no value passes through a float register.
template <typename T>
int copyChecked(const T* s, T* d, int len) {
  // Pointers are tested before the length, so a null pointer with len 0 gives mkStsNullPtrErr, not
  // mkStsSizeErr.
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  for (int i = 0; i < len; ++i) std::memcpy(d + i, s + i, sizeof(T));
  return mkStsNoErr;
}

template <typename T>
int setChecked(const T& val, T* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  for (int i = 0; i < len; ++i) std::memcpy(d + i, &val, sizeof(T));
  return mkStsNoErr;
}

template <typename T>
void flipInPlace(T* p, int len) {
  // Stopping at len / 2 swaps each pair once: with len 5, elements 0 and 4, then 1 and 3, trade
  // places and 2 stays.
  for (int i = 0; i < len / 2; ++i) {
    unsigned char a[sizeof(T)], b[sizeof(T)];
    std::memcpy(a, p + i, sizeof(T));
    std::memcpy(b, p + len - 1 - i, sizeof(T));
    std::memcpy(p + i, b, sizeof(T));
    std::memcpy(p + len - 1 - i, a, sizeof(T));
  }
}

template <typename T>
void flipOutOfPlace(const T* s, T* d, int len) {
  for (int i = 0; i < len; ++i) std::memcpy(d + i, s + len - 1 - i, sizeof(T));
}

}  // namespace

int ref_mksCopy_32f(mk32f const* s, mk32f* d, int len) { return copyChecked(s, d, len); }
int ref_mksCopy_64f(mk64f const* s, mk64f* d, int len) { return copyChecked(s, d, len); }
int ref_mksCopy_32s(mk32s const* s, mk32s* d, int len) { return copyChecked(s, d, len); }
int ref_mksCopy_8u(mk8u const* s, mk8u* d, int len) { return copyChecked(s, d, len); }

int ref_mksMove_32f(mk32f const* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  // Holding the whole source before the first write keeps overlapping ranges correct in either
  // direction. len is widened before multiplying, so the byte count is not computed in int.
  std::vector<mk8u> tmp(std::size_t(len) * 4);
  std::memcpy(tmp.data(), s, tmp.size());
  std::memcpy(d, tmp.data(), tmp.size());
  return mkStsNoErr;
}

int ref_mksSet_32f(mk32f val, mk32f* d, int len) { return setChecked(val, d, len); }
int ref_mksSet_64f(mk64f val, mk64f* d, int len) { return setChecked(val, d, len); }
// The zero is typed because T is deduced from both arguments; a plain 0 would not compile.
int ref_mksZero_32f(mk32f* d, int len) { return setChecked(mk32f(0), d, len); }
int ref_mksZero_64f(mk64f* d, int len) { return setChecked(mk64f(0), d, len); }
int ref_mksZero_8u(mk8u* d, int len) { return setChecked(mk8u(0), d, len); }

int ref_mksFlip_32f_I(mk32f* p, int len) {
  if (!p) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  flipInPlace(p, len);
  return mkStsNoErr;
}

// The status is dropped, so a null d or a len of 0 or less silently writes nothing.
void ref_ownsSet_16u(mk16u val, mk16u* d, int len) { setChecked(val, d, len); }
void ref_ownsSet_64sc(mk64sc val, mk64sc* d, int len) { setChecked(val, d, len); }
void ref_ownsFlip_8u_I(mk8u* p, int len) { flipInPlace(p, len); }
void ref_ownsFlip_16u_I(mk16u* p, int len) { flipInPlace(p, len); }
void ref_ownsFlip_8u(mk8u const* s, mk8u* d, int len) { flipOutOfPlace(s, d, len); }
void ref_ownsFlip_16u(mk16u const* s, mk16u* d, int len) { flipOutOfPlace(s, d, len); }
void ref_ownsFlip_32f(mk32f const* s, mk32f* d, int len) { flipOutOfPlace(s, d, len); }

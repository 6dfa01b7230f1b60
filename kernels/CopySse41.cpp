// SSE4.1 build of copy, move, fill and zero. SSE4.1 adds nothing to moving bytes, so these forms
// check their arguments and run the SSSE3 kernels, as the two builds are defined to be the same.

#include <cstddef>
#include <cstring>

#include "kernels/mksCopy.h"

#pragma GCC target("sse4.1")

using std::size_t;

// Copies, moves, fills and clears arrays by checking the arguments and handing the work to v8_
// kernels. Pointers are tested before the length, so a null pointer with length 0 reports
// mkStsNullPtrErr, not mkStsSizeErr. Copy, move and zero kernels take a size in bytes, while the
// fill kernels take a count of elements.
int p8_mksCopy_32f(const mk32f* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsCopy_8u(reinterpret_cast<const mk8u*>(s), reinterpret_cast<mk8u*>(d), size_t(len) * 4);
  return mkStsNoErr;
}

int p8_mksCopy_64f(const mk64f* s, mk64f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  // Widening len before multiplying matters: 300000000 doubles are 2400000000 bytes, more than a
  // 32-bit int holds.
  v8_ownsCopy_8u(reinterpret_cast<const mk8u*>(s), reinterpret_cast<mk8u*>(d), size_t(len) * 8);
  return mkStsNoErr;
}

int p8_mksCopy_32s(const mk32s* s, mk32s* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsCopy_8u(reinterpret_cast<const mk8u*>(s), reinterpret_cast<mk8u*>(d), size_t(len) * 4);
  return mkStsNoErr;
}

int p8_mksCopy_8u(const mk8u* s, mk8u* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsCopy_8u(s, d, size_t(len));
  return mkStsNoErr;
}

int p8_mksMove_32f(const mk32f* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsMove_8u(reinterpret_cast<const mk8u*>(s), reinterpret_cast<mk8u*>(d), size_t(len) * 4);
  return mkStsNoErr;
}

int p8_mksSet_32f(mk32f val, mk32f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  mk32s bits;
  // Takes the bit pattern without converting the number: 1.0f becomes 0x3F800000, not 1, and the
  // sign of -0.0 and NaN payloads survive.
  std::memcpy(&bits, &val, 4);
  v8_ownsSet_32s(bits, reinterpret_cast<mk32s*>(d), len);
  return mkStsNoErr;
}

int p8_mksSet_64f(mk64f val, mk64f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  mk64s bits;
  std::memcpy(&bits, &val, 8);
  // The length stays in elements here; multiplying it by 8 would write far past the end.
  v8_ownsSet_64s(bits, reinterpret_cast<mk64s*>(d), len);
  return mkStsNoErr;
}

int p8_mksZero_32f(mk32f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsZero_8u(reinterpret_cast<mk8u*>(d), size_t(len) * 4);
  return mkStsNoErr;
}

int p8_mksZero_64f(mk64f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  // All bits zero is +0.0 in IEEE format, so a byte fill is enough for doubles.
  v8_ownsZero_8u(reinterpret_cast<mk8u*>(d), size_t(len) * 8);
  return mkStsNoErr;
}

int p8_mksZero_8u(mk8u* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  v8_ownsZero_8u(d, size_t(len));
  return mkStsNoErr;
}

// SSE4.1 build of copy, move, fill and zero. SSE4.1 adds nothing to moving bytes, so these forms
// check their arguments and run the SSSE3 kernels, as the two builds are defined to be the same.

#include <cstddef>
#include <cstring>

#include "kernels/mksCopy.h"

#pragma GCC target("sse4.1")

namespace {

// The inner kernels behind the checked entry points.
constexpr auto kCopyBytes = v8_ownsCopy_8u;
constexpr auto kMoveBytes = v8_ownsMove_8u;
constexpr auto kZeroBytes = v8_ownsZero_8u;
constexpr auto kSet32s = v8_ownsSet_32s;
constexpr auto kSet64s = v8_ownsSet_64s;

}  // namespace

#include "kernels/copy/CopyEntries.inl"

int p8_mksCopy_32f(const mk32f* s, mk32f* d, int len) { return entry::copy(s, d, len); }
int p8_mksCopy_64f(const mk64f* s, mk64f* d, int len) { return entry::copy(s, d, len); }
int p8_mksCopy_32s(const mk32s* s, mk32s* d, int len) { return entry::copy(s, d, len); }
int p8_mksCopy_8u(const mk8u* s, mk8u* d, int len) { return entry::copy(s, d, len); }
int p8_mksMove_32f(const mk32f* s, mk32f* d, int len) { return entry::move32f(s, d, len); }
int p8_mksSet_32f(mk32f val, mk32f* d, int len) { return entry::set32f(val, d, len); }
int p8_mksSet_64f(mk64f val, mk64f* d, int len) { return entry::set64f(val, d, len); }
int p8_mksZero_32f(mk32f* d, int len) { return entry::zero(d, len); }
int p8_mksZero_64f(mk64f* d, int len) { return entry::zero(d, len); }
int p8_mksZero_8u(mk8u* d, int len) { return entry::zero(d, len); }

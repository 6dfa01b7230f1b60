// Checked entry points of copy, move, fill and zero, the same in every form: CopySse2.cpp,
// CopySsse3.cpp and CopySse41.cpp define the inner kernels they run (kCopyBytes, kMoveBytes,
// kZeroBytes, kSet32s, kSet64s) before including this, and wrap these functions under their
// `w7_`, `v8_` and `p8_` names. Internal linkage only; the including file provides <cstddef>
// and <cstring>.
namespace {
namespace entry {

template <typename T>
const mk8u* bytesOf(const T* p) {
  return reinterpret_cast<const mk8u*>(p);
}
template <typename T>
mk8u* bytesOf(T* p) {
  return reinterpret_cast<mk8u*>(p);
}

template <typename T>
int copy(const T* s, T* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  kCopyBytes(bytesOf(s), bytesOf(d), std::size_t(len) * sizeof(T));
  return mkStsNoErr;
}

int move32f(const mk32f* s, mk32f* d, int len) {
  if (!s || !d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  kMoveBytes(bytesOf(s), bytesOf(d), std::size_t(len) * 4);
  return mkStsNoErr;
}

int set32f(mk32f val, mk32f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  mk32s bits;
  std::memcpy(&bits, &val, 4);
  kSet32s(bits, reinterpret_cast<mk32s*>(d), len);
  return mkStsNoErr;
}

int set64f(mk64f val, mk64f* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  mk64s bits;
  std::memcpy(&bits, &val, 8);
  kSet64s(bits, reinterpret_cast<mk64s*>(d), len);
  return mkStsNoErr;
}

template <typename T>
int zero(T* d, int len) {
  if (!d) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  kZeroBytes(bytesOf(d), std::size_t(len) * sizeof(T));
  return mkStsNoErr;
}

}  // namespace entry
}  // namespace

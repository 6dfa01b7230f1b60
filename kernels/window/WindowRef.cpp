/*
 * Applies Bartlett, Hann and Blackman windows in place, one mirrored pair of elements at a time.
 * Each entry first calls prepare, which settles bad arguments and length 3, then forms weights for
 * the first len/2 elements and lets Elems::scale apply each one to k and n-1-k. The middle element
 * of an odd length has weight 1 and is not scaled. The length thresholds and the choice of float,
 * double or long double at each step decide the rounding, so they must stay in line with the
 * kernels in WindowBody.h.
 */
#include "kernels/window/WindowRef.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Byte-wise element access: the tests place arrays at any byte offset.
struct Elems {
  unsigned char* base;
  int n;
  float get(int i) const {
    float v;
    std::memcpy(&v, base + 4 * i, 4);
    return v;
  }
  void set(int i, float v) { std::memcpy(base + 4 * i, &v, 4); }
  // Element i and its mirror times a single weight (single product) or an extended one.
  void scale(int k, float w) {
    set(k, get(k) * w);
    set(n - 1 - k, get(n - 1 - k) * w);
  }
  // The type of the weight alone picks this overload: the product is formed in long double and
  // rounded once by the cast.
  void scale(int k, long double w) {
    set(k, static_cast<float>(get(k) * w));
    set(n - 1 - k, static_cast<float>(get(n - 1 - k) * w));
  }
};

// Returns true when the window still has to be applied.
bool prepare(mk32f* p, int len, int* status) {
  *status = p == nullptr ? mkStsNullPtrErr : len < 3 ? mkStsSizeErr : mkStsNoErr;
  if (*status != mkStsNoErr) return false;
  // The weights for three elements are 0, 1, 0, so writing the ends finishes the job. False with
  // mkStsNoErr therefore means done, not failed.
  if (len == 3) {
    float const zero = 0.0f;
    std::memcpy(p, &zero, 4);
    std::memcpy(p + 2, &zero, 4);
    return false;
  }
  return true;
}

}  // namespace

int ref_mksWinBartlett_32f_I(mk32f* srcDst, int len) {
  int status;
  if (!prepare(srcDst, len, &status)) return status;
  Elems x{reinterpret_cast<unsigned char*>(srcDst), len};
  int const h = len / 2;
  float const s = static_cast<float>(2.0 / static_cast<double>(len - 1));
  int k = 0;
  long double w = 0.0L;
  // Stepping four float lanes by 4s reproduces the rounding of the block path. For len 11, h is 5
  // and s is 0.2: one block covers k = 0..3, then lane[0] = 0.8 carries on as the extended weight
  // for k = 4.
  if (h <= 640 && h >= 4) {
    float lane[4] = {0.0f * s, 1.0f * s, 2.0f * s, 3.0f * s};
    float const step = 4.0f * s;
    for (; h - k >= 4; k += 4) {
      for (int j = 0; j < 4; ++j) x.scale(k + j, lane[j]);
      for (float& v : lane) v += step;
    }
    w = lane[0];
  }
  for (; k < h; ++k, w += s) x.scale(k, w);
  return mkStsNoErr;
}

int ref_mksWinHann_32f_I(mk32f* srcDst, int len) {
  int status;
  if (!prepare(srcDst, len, &status)) return status;
  Elems x{reinterpret_cast<unsigned char*>(srcDst), len};
  int const h = len / 2;
  double const c1 = std::cos(6.283185307179586 / static_cast<double>(len - 1));
  double const c2 = std::cos(12.566370614359172 / static_cast<double>(len - 1));
  double const b = 0.5 * c1, t = c1 + c1, u = c2 + c2;
  // At least four slots, because c[0..3] are stored even when h is 2 or 3.
  std::vector<double> c(h < 4 ? 4 : h);
  long double const e1 = (t * 0.5L) - b;
  long double const e2 = (e1 * t) - 0.5L;
  c[0] = 0.5;
  c[1] = static_cast<double>(e1);
  c[2] = static_cast<double>(e2);
  c[3] = static_cast<double>((t * e2) - e1);
  // Since u is 2 cos(2 theta), each step advances k by two, and even and odd k form separate
  // chains.
  for (int k = 4; k < h; ++k) c[k] = (c[k - 2] * u) - c[k - 4];
  for (int k = 0; k < h; ++k) x.scale(k, static_cast<float>(0.5 - c[k]));
  return mkStsNoErr;
}

int ref_mksWinBlackman_32f_I(mk32f* srcDst, int len, mk32f alpha) {
  int status;
  if (!prepare(srcDst, len, &status)) return status;
  Elems x{reinterpret_cast<unsigned char*>(srcDst), len};
  int const h = len / 2;
  double const c1 = std::cos(6.283185307179586 / static_cast<double>(len - 1));
  double const b = 0.5 * c1, t = c1 + c1;
  std::vector<long double> y(h);  // 0.5 cos(k theta), in extended throughout
  // Stands for y(-1) = 0.5 cos(theta), so y(1) = t * 0.5 - b is again 0.5 cos(theta).
  long double before = b;
  for (int k = 0; k < h; ++k) {
    y[k] = k == 0 ? 0.5L : (t * y[k - 1]) - before;
    if (k > 0) before = y[k - 1];
  }
  long double const kExt = static_cast<long double>(alpha) + 0.5L;
  long double const m4Ext = static_cast<long double>(alpha) * 4.0L;
  int k = 0;
  if (h <= 512) {
    float const kS = alpha + 0.5f, mS = -(alpha * 4.0f);
    for (; h - k >= 4; k += 4) {
      for (int j = 0; j < 4; ++j) {
        float const ys = static_cast<float>(y[k + j]);
        x.scale(k + j, (mS * (ys * ys)) + (kS - ys));
      }
    }
    for (; k < h; ++k) {
      long double const ys = static_cast<float>(y[k]);
      x.scale(k, (kExt - ys) - ((ys * ys) * m4Ext));
    }
  } else {
    for (; k < h; ++k) x.scale(k, (kExt - y[k]) - ((y[k] * y[k]) * m4Ext));
  }
  // Rounding can leave a tiny end weight, and a negative element times zero gives -0.0; storing
  // +0.0 settles both.
  x.set(0, 0.0f);
  x.set(len - 1, 0.0f);
  return mkStsNoErr;
}

int ref_mksWinBlackmanStd_32f_I(mk32f* srcDst, int len) { return ref_mksWinBlackman_32f_I(srcDst, len, -0.16f); }

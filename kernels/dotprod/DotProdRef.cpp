/*
 * Computes the float dot product in scalar code with a fixed order of additions, because float
 * addition rounds and another order can change the last bits. Both entry points pass a plan to
 * run, which checks the arguments, sums up to 15 elements with shortSum and otherwise gives the
 * plan a zeroed Model. The plan picks group counts from the input addresses modulo 16, fills the
 * lanes through blocks and pairs, and ends in reduce.
 */
#include "kernels/dotprod/DotProdRef.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

struct Model {
  unsigned char const* s1;
  unsigned char const* s2;
  int n;
  float lane[4][4] = {};  // [group A..D][lane 0..3]

  float p(int i) const {
    float a, b;
    std::memcpy(&a, s1 + 4 * i, 4);
    std::memcpy(&b, s2 + 4 * i, 4);
    return a * b;
  }
  static unsigned mod16(unsigned char const* base, int i) {
    return static_cast<unsigned>((reinterpret_cast<std::uintptr_t>(base) + 4u * unsigned(i)) & 15u);
  }
  // Offsets 0 .. 4*groups-1 of the block at i go to lane (offset mod 4) of group (offset div 4).
  int blocks(int i, int groups, int minLeft) {
    // The stop margin can exceed the step: with n = 40, i = 4, groups = 3 and minLeft = 16, blocks
    // start at 4 and 16, and the returned 28 leaves 12 elements for pairs.
    for (; n - i >= minLeft; i += 4 * groups)
      for (int j = 0; j < 4 * groups; ++j) lane[j / 4][j % 4] += p(i + j);
    return i;
  }
  void pairs(int i) {
    for (; i + 1 < n; i += 2) {
      lane[0][0] += p(i);
      lane[0][1] += p(i + 1);
    }
    if (i < n) lane[0][0] += p(i);
  }
  float reduce() const {
    float t[4];
    for (int j = 0; j < 4; ++j) t[j] = (lane[0][j] + lane[1][j]) + (lane[2][j] + lane[3][j]);
    return (t[1] + t[3]) + (t[0] + t[2]);
  }
  float shortSum() const {
    float e = 0.0f, o = 0.0f;
    int i = 0;
    for (; i + 1 < n; i += 2) {
      e += p(i);
      o += p(i + 1);
    }
    // An odd last product joins the odd sum here, whereas pairs adds it to lane 0: n = 3 gives (p1
    // + p2) + p0.
    if (i < n) o += p(i);
    return o + e;
  }
};

template <class Plan>
int run(mk32f const* src1, mk32f const* src2, int len, mk32f* out, Plan plan) {
  if (src1 == nullptr || src2 == nullptr || out == nullptr) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  Model m{reinterpret_cast<unsigned char const*>(src1), reinterpret_cast<unsigned char const*>(src2), len};
  float const r = len <= 15 ? m.shortSum() : plan(m);
  std::memcpy(out, &r, 4);
  return mkStsNoErr;
}

}  // namespace

int ref_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return run(src1, src2, len, out, [](Model& m) {
    const unsigned a1 = Model::mod16(m.s1, 0), a2 = Model::mod16(m.s2, 0);
    int i = 0;
    if (a1 % 4 != 0 || a2 % 4 != 0) {
      m.pairs(0);
      return m.reduce();
    }
    if (a1 == 0 && a2 == 0) {
      m.pairs(m.blocks(0, 4, 16));
      return m.reduce();
    }
    if (a1 != 0 && a2 != 0) {
      for (; Model::mod16(m.s2, i) != 0; ++i) m.lane[0][0] += m.p(i);
      if (Model::mod16(m.s1, i) == 0) {
        m.pairs(m.blocks(i, 4, 16));
        return m.reduce();
      }
    }
    // Needs no bound check: n is at least 16 and the loop above takes at most 3 elements, so i + 3
    // is at most 6.
    for (int j = 0; j < 4; ++j) m.lane[0][j] += m.p(i + j);
    m.pairs(m.blocks(i + 4, 3, 16));
    return m.reduce();
  });
}

int ref_w7_mksDotProd_32f(mk32f const* src1, mk32f const* src2, int len, mk32f* out) {
  return run(src1, src2, len, out, [](Model& m) {
    int i = 0;
    if (Model::mod16(m.s1, 0) == 0 && Model::mod16(m.s2, 0) == 0) {
      m.pairs(m.blocks(0, 4, 16));
      return m.reduce();
    }
    const unsigned char* q = m.s2;
    const unsigned char* p = m.s1;
    if (Model::mod16(m.s2, 0) % 4 != 0 && Model::mod16(m.s1, 0) % 4 == 0) std::swap(p, q);
    for (; Model::mod16(q, i) != 0; ++i) {
      // If neither pointer is a multiple of 4, q never reaches a 16-byte boundary, and the whole
      // sum ends up in one lane.
      if (i == m.n) return m.reduce();
      m.lane[0][0] += m.p(i);
    }
    const unsigned pm = Model::mod16(p, i);
    if (pm == 0) {
      i = m.blocks(i, 4, 16);
    } else if (pm == 4 || pm == 12) {
      i = m.blocks(i, 2, 8);
    } else {
      i = m.blocks(i, 3, 12);
    }
    m.pairs(i);
    return m.reduce();
  });
}

// Complex-signal kernels. The library offers no creation of complex filters, so the builders
// here normalise complex taps and lay out `taps`, `oneTaps` and the block tables of both
// families; a block driver runs the block scheme of the real filters against a run of the
// one-sample kernels. Forms are checked against the scalar reference bit for bit, paths against
// each other within rounding.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "IIRTestUtil.h"
#include "kernels/iir/IIRComplexKernels.h"
#include "kernels/iir/IIRComplexRef.h"
#include "kernels/iir/IIRKernels.h"

namespace iircomplextest {
namespace {

using cd = std::complex<double>;
using mktest::firstBitDifference;
using mktest::GuardedBuffer;

template <class T>
std::complex<T> cmul(std::complex<T> c, std::complex<T> v) {  // as the kernels multiply
  // The product is written out so that its operations match the kernels; the operator of
  // std::complex may treat special values differently, and some checks compare bits. For (1 +
  // 2i)(3 + 4i) it gives 3 - 8 = -5 and 4 + 6 = 10.
  return {c.real() * v.real() - c.imag() * v.imag(), c.real() * v.imag() + c.imag() * v.real()};
}

// Normalised coefficients of a complex filter in the tap precision T: b'm, a'k, ck and the rows
// g0..g3 of every i, then h0..h3.
template <class T>
struct Coefs {
  using C = std::complex<T>;
  // The order, one less than the number of feed-forward taps. Both tap vectors must hold N + 1
  // entries.
  int N = 0;
  std::vector<C> b, a, c;           // b'0..b'N; a'0..a'N (a'0 = 1); c0..c(N-1)
  std::vector<std::array<C, 4>> g;  // rows 0..N-1, then row N = h0..h3
  Coefs(std::vector<cd> const& bb, std::vector<cd> const& aa) : N(int(bb.size()) - 1) {
    // The division by a0 is done in double and rounded to T once, so both precisions start from
    // the same quotient.
    for (cd const& v : bb) b.push_back(C(v / aa[0]));
    for (cd const& v : aa) a.push_back(C(v / aa[0]));
    // The feedback taps change sign here, so the recursion can add c[i] * y[n - 1 - i] throughout.
    for (int i = 0; i < N; ++i) c.push_back(-a[i + 1]);
    // Reads past the last feedback tap give zero, so rows near the end and orders below four need
    // no special case.
    auto cc = [&](int i) { return i < N ? c[i] : C(0); };
    for (int i = 0; i < N; ++i) {
      std::array<C, 4> r;
      // Column j is the weight of the past output y[-1 - i] in output j of a group of four, found
      // by feeding the earlier columns through the recursion. With N = 2, c0 = 0.5 and c1 = 0.25,
      // row 0 is 0.5, then 0.25 + 0.25 = 0.5, then 0.25 + 0.125 = 0.375, then 0.1875 + 0.125 =
      // 0.3125.
      r[0] = cc(i);
      r[1] = cmul(cc(0), r[0]) + cc(i + 1);
      r[2] = cmul(cc(0), r[1]) + cmul(cc(1), r[0]) + cc(i + 2);
      r[3] = cmul(cc(0), r[2]) + cmul(cc(1), r[1]) + cmul(cc(2), r[0]) + cc(i + 3);
      g.push_back(r);
    }
    // The extra row is the response to a new feed-forward value: 1 on its own output, then the
    // same weights as a past output one step later, which is row 0 shifted by one. For order 0
    // there is no feedback, so it is 1, 0, 0, 0.
    g.push_back({C(1), N ? g[0][0] : C(0), N ? g[0][1] : C(0), N ? g[0][2] : C(0)});
  }
};

template <class T>
void swapForm(std::vector<T>& v, std::complex<T> c) {
  // Layout for multiplying (v.re, v.im) by the first pair and the swapped (v.im, v.re) by the
  // second, then adding. With c = 1 + 2i and v = 3 + 4i that is (3, 4) + (-8, 6) = (-5, 10).
  v.insert(v.end(), {c.real(), c.real(), -c.imag(), c.imag()});
}
template <class T>
void bcastForm(std::vector<T>& v, std::complex<T> c) {
  // Layout for the other split: v.re times the first pair plus v.im times the second. The same
  // numbers give (3, 6) + (-8, 4) = (-5, 10).
  v.insert(v.end(), {c.real(), c.imag(), -c.imag(), c.real()});
}

// A complex filter of one family: the record and everything it points to.
template <class T>
struct Filter {
  using C = std::complex<T>;
  using State = std::conditional_t<sizeof(T) == 8, IIRState64f_32f, IIRState_32f>;
  // These vectors own the memory that the record points to. xTab and yTab have no pointer in the
  // record; the tests hand them to the block kernels directly.
  std::vector<T> taps, dly, one, xTab, yTab;
  State st{};
  int N = 0;

  // Arbitrary order from taps b0..bN, a0..aN.
  static Filter arbitrary(std::vector<cd> const& bb, std::vector<cd> const& aa) {
    Filter f;
    Coefs<T> const k(bb, aa);
    int const N = f.N = k.N;
    // Taps are stored as re, im pairs: b'0 to b'N, then a'1 to a'N without the a'0 that is 1. So
    // a'm sits at complex index N + m, which rebuildDelay relies on.
    for (int m = 0; m <= N; ++m) f.taps.insert(f.taps.end(), {k.b[m].real(), k.b[m].imag()});
    for (int m = 1; m <= N; ++m) f.taps.insert(f.taps.end(), {k.a[m].real(), k.a[m].imag()});
    // Zeroed room for N complex delay values and two complex slots beyond them. The one-sample
    // test checks that the first slot past the end is still zero.
    f.dly.assign(2 * (N + 1) + 2, T(0));
    // T is double in this branch; the two families use different table layouts, so the kernels of
    // one cannot read the tables of the other.
    if constexpr (sizeof(T) == 8) {
      for (int m = 0; m <= N; ++m) swapForm(f.xTab, k.b[m]);
      for (int i = 0; i < N; ++i) {
        // The double rows carry the first two columns, g0 and g1, in swap form.
        swapForm(f.yTab, k.g[i][0]), swapForm(f.yTab, k.g[i][1]);
        // Together with the eight values above, these zeros fill a row to sixteen, and there is no
        // extra row for h as in the float layout.
        f.yTab.insert(f.yTab.end(), 8, T(0));
      }
      swapForm(f.one, k.b[0]);
      // After b'0 the one-sample table alternates b'(m+1) with c[m], the two coefficients that
      // update delay value m.
      for (int m = 0; m < N; ++m) swapForm(f.one, k.b[m + 1]), swapForm(f.one, k.c[m]);
    } else {
      for (int m = 0; m <= N; ++m) {
        const T re = k.b[m].real(), im = k.b[m].imag();
        // Eight floats per tap: the real part four times, then -im, im twice, so one
        // multiplication covers two complex samples.
        f.xTab.insert(f.xTab.end(), {re, re, re, re, -im, im, -im, im});
      }
      // Runs to N inclusive, because the float table ends with the h row.
      for (int i = 0; i <= N; ++i) {
        auto const& r = k.g[i];
        // Columns are stored in pairs, first as they are and then multiplied by i, that is (-im,
        // re). A row takes sixteen floats this way.
        for (int j = 0; j < 4; j += 2) {
          f.yTab.insert(f.yTab.end(), {r[j].real(), r[j].imag(), r[j + 1].real(), r[j + 1].imag()});
          f.yTab.insert(f.yTab.end(), {-r[j].imag(), r[j].real(), -r[j + 1].imag(), r[j + 1].real()});
        }
      }
      swapForm(f.one, k.b[0]);
      // Delay values are handled in pairs, and an odd order is completed with zero taps. For N = 3
      // the second round stores b'3 and 0, then c2 and 0, and the whole table has 4 + 2 * 16 = 36
      // floats.
      for (int m = 0; m < N; m += 2) {
        const C b1 = k.b[m + 1], b2 = m + 1 < N ? k.b[m + 2] : C(0);
        const C c1 = k.c[m], c2 = m + 1 < N ? k.c[m + 1] : C(0);
        // Feed-forward taps go in swap form, feedback taps in the broadcast form of the next two
        // lines, so the two halves of a group are not interchangeable.
        f.one.insert(f.one.end(), {b1.real(), b1.real(), b2.real(), b2.real()});
        f.one.insert(f.one.end(), {-b1.imag(), b1.imag(), -b2.imag(), b2.imag()});
        f.one.insert(f.one.end(), {c1.real(), c1.imag(), c2.real(), c2.imag()});
        f.one.insert(f.one.end(), {-c1.imag(), c1.real(), -c2.imag(), c2.real()});
      }
    }
    f.st.order = N;
    return f;
  }

  // Biquad sections, six complex taps each.
  static Filter biquads(std::vector<cd> const& t6) {
    Filter f;
    int const B = int(t6.size() / 6);
    for (int j = 0; j < B; ++j) {
      // A section is normalised by its own a0, just like an arbitrary filter of order 2.
      Coefs<T> const k({t6[6 * j], t6[6 * j + 1], t6[6 * j + 2]}, {t6[6 * j + 3], t6[6 * j + 4], t6[6 * j + 5]});
      // Five complex taps remain per section, since a'0 is dropped.
      for (const C& v : {k.b[0], k.b[1], k.b[2], k.a[1], k.a[2]}) f.taps.insert(f.taps.end(), {v.real(), v.imag()});
      if constexpr (sizeof(T) == 8) {
        for (const C& v : {k.b[0], k.b[1], k.b[2], k.c[0], k.c[1]}) bcastForm(f.one, v);
      } else {
        bcastForm(f.one, k.b[0]);
        // Same twenty values per section as in the double layout, but b'1 with b'2 and c0 with c1
        // are interleaved, so one vector operation covers both delay values.
        f.one.insert(f.one.end(), {k.b[1].real(), k.b[1].imag(), k.b[2].real(), k.b[2].imag()});
        f.one.insert(f.one.end(), {-k.b[1].imag(), k.b[1].real(), -k.b[2].imag(), k.b[2].real()});
        f.one.insert(f.one.end(), {k.c[0].real(), k.c[0].imag(), k.c[1].real(), k.c[1].imag()});
        f.one.insert(f.one.end(), {-k.c[0].imag(), k.c[0].real(), -k.c[1].imag(), k.c[1].real()});
      }
    }
    // Two complex delay values per section, four scalars. The block tables and N stay empty, so a
    // filter built here suits the one-sample cascade kernels alone.
    f.dly.assign(4 * B, T(0));
    f.st.order = 2 * B;
    f.st.numBq = B;
    return f;
  }

  State* state() {
    // The pointers are set anew on every call, because a copied Filter has its own vectors while
    // its copied record still holds the source's addresses. Kernels should get the record through
    // this method.
    st.taps = taps.data(), st.dlyLine = dly.data(), st.oneTaps = one.data();
    return &st;
  }
  Filter() = default;
  // A member added to Filter must be added to this list as well, or copies would silently start
  // with its default value.
  Filter(Filter const& o) : taps(o.taps), dly(o.dly), one(o.one), xTab(o.xTab), yTab(o.yTab), st(o.st), N(o.N) {}
};

// Stable complex filters: low-pass sections rotated by a complex frequency shift.
std::vector<cd> rotated(std::vector<double> const& real, int order, double turn) {
  std::vector<cd> t;
  // Scaling tap k by exp(-i * turn * k) turns poles and zeros by the same angle and leaves their
  // distance from the origin alone, so a stable filter stays stable. Tap 0 has the factor 1, so b0
  // and a0 keep their values.
  for (int k = 0; k <= order; ++k) t.push_back(real[k] * std::polar(1.0, -turn * k));
  for (int k = 0; k <= order; ++k) t.push_back(real[order + 1 + k] * std::polar(1.0, -turn * k));
  return t;
}
std::vector<double> realTaps(int N) {
  // The filter is built as a product of sections, starting from the constant 1. N = 5 takes two
  // second-order sections and one of first order; N = 0 takes none.
  std::vector<double> b = {1.0}, a = {1.0};
  // Polynomial multiplication; lengths m and n give m + n - 1 coefficients, so the order grows by
  // that of the section.
  auto mul = [](std::vector<double> const& p, std::vector<double> const& q) {
    std::vector<double> r(p.size() + q.size() - 1, 0.0);
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
    return r;
  };
  for (int k = 0; k + 2 <= N; k += 2) {
    auto const t = iirtest::lowPass(1, 0.15 + 0.03 * k, 0.6);
    // Dividing by the section's a0 keeps the leading denominator coefficient at 1 until the end.
    b = mul(b, {t[0] / t[3], t[1] / t[3], t[2] / t[3]});
    a = mul(a, {1.0, t[4] / t[3], t[5] / t[3]});
  }
  // Odd orders get a first-order section with its pole at 0.4 and a gain of (0.3 + 0.3) / (1 -
  // 0.4) = 1 at frequency zero.
  if (N % 2) b = mul(b, {0.3, 0.3}), a = mul(a, {1.0, -0.4});
  b.insert(b.end(), a.begin(), a.end());
  // Scaling numerator and denominator alike leaves the filter unchanged but makes a0 differ from
  // 1, so a builder that skipped the normalisation would give wrong output.
  for (double& v : b) v *= 1.5;  // a0 = 1.5
  return b;
}
template <class T>
Filter<T> arFilter(int N, double turn = 0.3) {
  auto const t = rotated(realTaps(N), N, turn);
  // The first N + 1 entries are the feed-forward taps, the other N + 1 the feedback taps.
  return Filter<T>::arbitrary({t.begin(), t.begin() + N + 1}, {t.begin() + N + 1, t.end()});
}
template <class T>
Filter<T> bqFilter(int B) {
  std::vector<cd> t6;
  for (int j = 0; j < B; ++j) {
    // The sections share one real prototype but are turned by different angles, so sections taken
    // in the wrong order or twice do not go unnoticed.
    auto const t = rotated(realTaps(2), 2, 0.2 + 0.1 * j);
    t6.insert(t6.end(), t.begin(), t.end());
  }
  return Filter<T>::biquads(t6);
}

template <class S>
std::vector<S> csignal(int n, unsigned seed, double scale) {
  auto const re = iirtest::signal(n, seed), im = iirtest::signal(n, seed + 99);
  std::vector<S> v(n);
  // The cast goes to the element type of S and drops fractions for integer samples. The scale must
  // keep the values within that type, as an out-of-range conversion is undefined.
  for (int i = 0; i < n; ++i) v[i] = {decltype(S::re)(re[i] * scale), decltype(S::im)(im[i] * scale)};
  return v;
}

// One column of function pointers per form. The types are taken from the w7 functions, so the v8
// and p8 versions must have exactly the same signatures.
struct SingleForm {
  decltype(&w7_ownsIIRxAR_32fc) xAR;
  decltype(&w7_ownsIIRxAR32fc_16sc) xAR16;
  decltype(&w7_ownsIIRyAR_32fc) yAR;
  decltype(&w7_ownsIIRyAR32fc_16sc) yAR16;
  decltype(&w7_ownsIIRAROne_32fc) one;
  decltype(&w7_ownsIIRAROne32fc_16sc) one16;
  decltype(&w7_ownsIIRAROne32fc_16sc_32fc) one16f;
  decltype(&w7_ownsIIRBQOne_32fc) bq;
  decltype(&w7_ownsIIRBQOne32fc_16sc) bq16;
};
SingleForm const& single(int index) {
  static const SingleForm f[3] = {
      {w7_ownsIIRxAR_32fc, w7_ownsIIRxAR32fc_16sc, w7_ownsIIRyAR_32fc, w7_ownsIIRyAR32fc_16sc, w7_ownsIIRAROne_32fc,
       w7_ownsIIRAROne32fc_16sc, w7_ownsIIRAROne32fc_16sc_32fc, w7_ownsIIRBQOne_32fc, w7_ownsIIRBQOne32fc_16sc},
      {v8_ownsIIRxAR_32fc, v8_ownsIIRxAR32fc_16sc, v8_ownsIIRyAR_32fc, v8_ownsIIRyAR32fc_16sc, v8_ownsIIRAROne_32fc,
       v8_ownsIIRAROne32fc_16sc, v8_ownsIIRAROne32fc_16sc_32fc, v8_ownsIIRBQOne_32fc, v8_ownsIIRBQOne32fc_16sc},
      {p8_ownsIIRxAR_32fc, p8_ownsIIRxAR32fc_16sc, p8_ownsIIRyAR_32fc, p8_ownsIIRyAR32fc_16sc, p8_ownsIIRAROne_32fc,
       p8_ownsIIRAROne32fc_16sc, p8_ownsIIRAROne32fc_16sc_32fc, p8_ownsIIRBQOne_32fc, p8_ownsIIRBQOne32fc_16sc},
  };
  // Forms are numbered from 1 (w7, v8, p8), so an index of 0 must not reach this table.
  return f[index - 1];
}

// Rebuilds the delay line after a block of n samples from its last N inputs and outputs.
template <class T, class X, class Y>
void rebuildDelay(Filter<T>& f, const X* x, const Y* y, int n) {
  Coefs<T> const k = [&] {
    std::vector<cd> b, a;
    for (int m = 0; m <= f.N; ++m) b.push_back({f.taps[2 * m], f.taps[2 * m + 1]});
    a.push_back(1.0);
    // Undoes the layout made by arbitrary. With N = 2, a'1 is complex entry 3, scalars 6 and 7.
    for (int m = 1; m <= f.N; ++m) a.push_back({f.taps[2 * (f.N + m)], f.taps[2 * (f.N + m) + 1]});
    return Coefs<T>(b, a);
  }();
  for (int i = 0; i < f.N; ++i) {
    std::complex<T> d = 0;
    // Delay value i gathers the terms that samples already seen will add to the output i steps
    // ahead. For N = 2, d0 = b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2] and d1 = b2 x[n-1] - a2
    // y[n-1]. The earliest sample read is n - N, so the block must hold at least N samples.
    for (int m = f.N; m >= i + 1; --m) {
      d += cmul(k.b[m], std::complex<T>(x[n + i - m].re, x[n + i - m].im));
      d -= cmul(k.a[m], std::complex<T>(y[n + i - m].re, y[n + i - m].im));
    }
    f.dly[2 * i] = d.real(), f.dly[2 * i + 1] = d.imag();
  }
}

class IIRComplex : public mktest::FormTest {
protected:
  SingleForm const& s() const { return single(form()); }
};

// ---- forms against the reference -------------------------------------------------------------

TEST_P(IIRComplex, SingleFamilyEqualsTheReference) {
  for (int N = 0; N <= 6; ++N) {
    auto f = arFilter<float>(N);
    for (int const len : {0, 1, 2, 3, 4, 5, 7, 8, 9, 64}) {
      // The feed-forward kernel needs N samples of history before its first output, so len outputs
      // take len + N inputs.
      auto const x = csignal<mk32fc>(len + N, len, 1.0);
      auto const x16 = csignal<mk16sc>(len + N, len, 30000.0);
      GuardedBuffer<mk32fc> w(len, 0);
      // One spare element keeps the buffer non-empty when len is 0.
      std::vector<mk32fc> r(len + 1);
      // Source offsets in bytes: aligned, shifted by one complex sample, and shifted by half a
      // sample, so that a 16-byte boundary falls between a real and an imaginary part.
      for (const std::size_t off : {0u, 8u, 4u}) {
        GuardedBuffer<mk32fc> in(len + N, off);
        for (int i = 0; i < len + N; ++i) in.put(i, x[i]);
        s().xAR(in.data(), w.data(), len, f.xTab.data(), N);
        ref_ownsIIRxAR_32fc(x.data(), r.data(), len, f.xTab.data(), N);
        ASSERT_EQ(firstBitDifference(w.data(), r.data(), len), -1) << N << " " << len << " " << off;
        ASSERT_TRUE(w.guardsIntact());
      }
      // At order 0 the kernel is a plain product, which can be checked by hand and not just
      // against the reference.
      if (N == 0) {
        for (int k = 0; k < len; ++k) {
          auto const v = cmul(std::complex<float>(f.taps[0], f.taps[1]), std::complex<float>(x[k].re, x[k].im));
          ASSERT_EQ(w.get(k).re, v.real());
          ASSERT_EQ(w.get(k).im, v.imag());
        }
      }
      s().xAR16(x16.data(), w.data(), len, f.xTab.data(), N);
      ref_ownsIIRxAR32fc_16sc(x16.data(), r.data(), len, f.xTab.data(), N);
      ASSERT_EQ(firstBitDifference(w.data(), r.data(), len), -1) << N << " " << len;
      // Without feedback taps there is nothing for the remaining kernels to do.
      if (N == 0) continue;
      auto const v = csignal<mk32fc>(len, 10 + len, 0.3);
      auto const y0 = csignal<mk32fc>(len + N, 20 + len, 1.0);
      // The output buffer opens with N past outputs, and the kernel writes the len results after
      // them. Comparing len + N elements also covers the history.
      GuardedBuffer<mk32fc> a(len + N, 8);
      std::vector<mk32fc> b(y0);
      for (int i = 0; i < len + N; ++i) a.put(i, y0[i]);
      s().yAR(v.data(), a.data(), len, f.yTab.data(), N);
      ref_ownsIIRyAR_32fc(v.data(), b.data(), len, f.yTab.data(), N);
      ASSERT_EQ(firstBitDifference(a.data(), b.data(), len + N), -1) << N << " " << len;
      ASSERT_TRUE(a.guardsIntact());
      std::vector<mk32fc> ha(y0), hb(y0);
      // Both arrays start from the same filler, so the full memcmp would also reveal a write into
      // the first N slots by one side alone.
      std::vector<mk16sc> o(len + N, {7, 7}), p(len + N, {7, 7});
      // The scale factor divides by a power of two, so -15 multiplies by 32768 and brings signals
      // of about 0.3 to near 9830, well inside 16 bits.
      s().yAR16(v.data(), ha.data(), len, f.yTab.data(), N, o.data(), -15);
      ref_ownsIIRyAR32fc_16sc(v.data(), hb.data(), len, f.yTab.data(), N, p.data(), -15);
      ASSERT_EQ(std::memcmp(o.data(), p.data(), o.size() * sizeof(mk16sc)), 0) << N << " " << len;
      // The history buffer ends with the last N outputs of the float kernel.
      ASSERT_EQ(firstBitDifference(ha.data() + len, b.data() + len, N), -1) << N << " " << len;
    }
  }
}

TEST_P(IIRComplex, SingleOneSampleKernelsEqualTheReference) {
  for (int const N : {0, 1, 3, 4, 5}) {
    // The copy owns a separate delay line, so kernel and reference advance independently from the
    // same start.
    auto f = arFilter<float>(N), g = f;
    auto const x = csignal<mk32fc>(30, N, 1.0);
    const std::vector<float> d0 = f.dly;
    for (int i = 0; i < 30; ++i) {
      mk32fc y;
      s().one(x[i], &y, f.state());
      const mk32fc r = ref_iirAROne_32fc(x[i], g.state());
      ASSERT_TRUE(mktest::sameBits(y.re, r.re) && mktest::sameBits(y.im, r.im)) << N << " " << i;
    }
    // Comparing the whole vector at the end catches a difference in state that has not yet reached
    // the output.
    EXPECT_EQ(firstBitDifference(f.dly.data(), g.dly.data(), f.dly.size()), -1);
    if (N == 0) {
      EXPECT_EQ(f.dly, d0);
    }
    EXPECT_EQ(f.dly[2 * N], 0.0f);
  }
  // Section counts below, at and above four, where the kernels change their path.
  for (int const B : {1, 4, 5, 6}) {
    auto f = bqFilter<float>(B), g = f;
    auto const x = csignal<mk32fc>(30, B, 1.0);
    for (int i = 0; i < 30; ++i) {
      mk32fc y;
      s().bq(x[i], &y, f.state());
      const mk32fc r = ref_iirBQOne_32fc(x[i], g.state());
      ASSERT_TRUE(mktest::sameBits(y.re, r.re) && mktest::sameBits(y.im, r.im)) << B << " " << i;
    }
  }
}

TEST(IIRComplexDouble, DoubleFamilyEqualsTheReference) {
  for (int N = 1; N <= 6; ++N) {
    auto f = arFilter<double>(N);
    for (int const len : {0, 1, 2, 3, 5, 7, 8, 64}) {
      auto const xd = csignal<mk64fc>(len + N, len, 1.0);
      auto const xf = csignal<mk32fc>(len + N, len, 1.0);
      // A scale of 2e9 stays just under the 32-bit limit of 2147483647, so large integers go
      // through the conversion to double.
      auto const xi = csignal<mk32sc>(len + N, len, 2e9);
      auto const xs = csignal<mk16sc>(len + N, len, 30000.0);
      GuardedBuffer<mk64fc> w(len, 0);
      std::vector<mk64fc> r(len + 1);
      // One body for the four input types. The output is double in all of them, so w and r can be
      // shared.
      auto const check = [&](auto kernel, auto refk, auto const& x) {
        kernel(x.data(), w.data(), len, f.xTab.data(), N);
        refk(x.data(), r.data(), len, f.xTab.data(), N);
        ASSERT_EQ(firstBitDifference(w.data(), r.data(), len), -1) << N << " " << len;
        ASSERT_TRUE(w.guardsIntact());
      };
      check(w7_ownsIIRxAR_64fc, ref_ownsIIRxAR_64fc, xd);
      check(w7_ownsIIRxAR64fc_32fc, ref_ownsIIRxAR64fc_32fc, xf);
      check(w7_ownsIIRxAR64fc_32sc, ref_ownsIIRxAR64fc_32sc, xi);
      check(w7_ownsIIRxAR64fc_16sc, ref_ownsIIRxAR64fc_16sc, xs);

      auto const v = csignal<mk64fc>(len, 30 + len, 0.3);
      auto const y0 = csignal<mk64fc>(len + N, 40 + len, 1.0);
      std::vector<mk64fc> a(y0), b(y0);
      w7_ownsIIRyAR_64fc(v.data(), a.data(), len, f.yTab.data(), N);
      ref_ownsIIRyAR_64fc(v.data(), b.data(), len, f.yTab.data(), N);
      ASSERT_EQ(firstBitDifference(a.data(), b.data(), len + N), -1) << N << " " << len;
      std::vector<mk64fc> ha(y0), hb(y0);
      std::vector<mk32fc> fo(len + N), fp(len + N);
      w7_ownsIIRyAR64fc_32fc(v.data(), ha.data(), len, f.yTab.data(), N, fo.data());
      ref_ownsIIRyAR64fc_32fc(v.data(), hb.data(), len, f.yTab.data(), N, fp.data());
      // Converted outputs start at index N, matching the layout of the history buffer, whose first
      // N places hold past values.
      ASSERT_EQ(firstBitDifference(fo.data() + N, fp.data() + N, len), -1);
      ASSERT_EQ(firstBitDifference(ha.data() + len, b.data() + len, N), -1) << "history ends with the last N";
      // Values up to about 3e9 do not fit in 32 bits, but the scale factor 1 used below halves
      // them to 1.5e9.
      auto const v9 = csignal<mk64fc>(len, 50 + len, 3e9);
      std::vector<mk32sc> io(len + N), ip(len + N);
      // The previous kernels wrote into the histories, so both are restored before the next pair
      // runs.
      ha = y0, hb = y0;
      w7_ownsIIRyAR64fc_32sc(v9.data(), ha.data(), len, f.yTab.data(), N, io.data(), 1);
      ref_ownsIIRyAR64fc_32sc(v9.data(), hb.data(), len, f.yTab.data(), N, ip.data(), 1);
      ASSERT_EQ(std::memcmp(io.data() + N, ip.data() + N, len * sizeof(mk32sc)), 0);
      std::vector<mk16sc> so(len + N), sp(len + N);
      ha = y0, hb = y0;
      w7_ownsIIRyAR64fc_16sc(v.data(), ha.data(), len, f.yTab.data(), N, so.data(), -15);
      ref_ownsIIRyAR64fc_16sc(v.data(), hb.data(), len, f.yTab.data(), N, sp.data(), -15);
      ASSERT_EQ(std::memcmp(so.data() + N, sp.data() + N, len * sizeof(mk16sc)), 0);
    }
  }
  for (int const N : {0, 1, 2, 5}) {
    auto f = arFilter<double>(N), g = f;
    auto const x = csignal<mk64fc>(20, N, 1.0);
    for (int i = 0; i < 20; ++i) {
      mk64fc y;
      w7_ownsIIRAROne_64fc(x[i], &y, f.state());
      const mk64fc r = ref_iirAROne_64fc(x[i], g.state());
      ASSERT_TRUE(mktest::sameBits(y.re, r.re) && mktest::sameBits(y.im, r.im));
    }
    EXPECT_EQ(f.dly, g.dly);
  }
  for (int const B : {1, 3}) {
    auto f = bqFilter<double>(B), g = f;
    auto const x = csignal<mk64fc>(20, B, 1.0);
    for (int i = 0; i < 20; ++i) {
      mk64fc y;
      w7_ownsIIRBQOne_64fc(x[i], &y, f.state());
      const mk64fc r = ref_iirBQOne_64fc(x[i], g.state());
      ASSERT_TRUE(mktest::sameBits(y.re, r.re) && mktest::sameBits(y.im, r.im));
    }
  }
}

// ---- block scheme against one sample at a time ----------------------------------------------

TEST_P(IIRComplex, SingleBlockSchemeEqualsOneSampleRuns) {
  for (int N = 1; N <= 5; ++N) {
    for (int const len : {1, 2, 3, 5, 7, 64}) {
      // The 16-bit filters are copies taken before anything has run, so all four start from zero
      // delay lines.
      auto blk = arFilter<float>(N), one = arFilter<float>(N), blk16 = blk, one16 = one;
      auto const x = csignal<mk32fc>(3 * (len + N), 7 * N + len, 1.0);
      auto const x16 = csignal<mk16sc>(3 * (len + N), 7 * N + len, 20000.0);
      std::vector<mk32fc> yb(x.size()), yo(x.size());
      std::vector<mk16sc> zb(x.size()), zo(x.size());
      // Room for the longest feed-forward run of 64, on the 16-byte boundary that the kernels'
      // work buffers have throughout these tests.
      alignas(16) mk32fc work[80];
      std::vector<mk32fc> hist(len + 2 * N);
      for (std::size_t at = 0; at < x.size(); at += len + N) {
        int const n = len + N;  // blocks longer than N
        // Feed-forward values for outputs N to n - 1, the ones whose inputs all lie in this block.
        // With N = 2 and len = 5 that is outputs 2 to 6 of 7.
        s().xAR(x.data() + at, work, n - N, blk.xTab.data(), N);
        // The first N outputs depend on the previous block through the delay line, so they come
        // from the one-sample kernel. They must be ready before yAR runs, which takes them as its
        // past outputs.
        for (int i = 0; i < N; ++i) s().one(x[at + i], &yb[at + i], blk.state());
        s().yAR(work, yb.data() + at, n - N, blk.yTab.data(), N);
        // The delay line has seen just the first N samples at this point. Without rebuilding it,
        // the next block would continue from the wrong place.
        rebuildDelay(blk, x.data() + at, yb.data() + at, n);
        // 16-bit samples: the float history beside the converted outputs.
        s().xAR16(x16.data() + at, work, n - N, blk16.xTab.data(), N);
        // Writes the rounded 16-bit output and the unrounded float side by side. The recursion
        // must go on from the floats, or rounding errors would feed back.
        for (int i = 0; i < N; ++i) s().one16f(x16[at + i], &zb[at + i], &hist[i], blk16.state(), 0);
        s().yAR16(work, hist.data(), n - N, blk16.yTab.data(), N, zb.data() + at, 0);
        // Reads the last N entries of hist, which yAR16 leaves filled with the final float
        // outputs.
        rebuildDelay(blk16, x16.data() + at, hist.data(), n);
      }
      for (std::size_t i = 0; i < x.size(); ++i) {
        s().one(x[i], &yo[i], one.state());
        s().one16(x16[i], &zo[i], one16.state(), 0);
      }
      for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(yb[i].re, yo[i].re, 2e-5) << N << " " << len << " " << i;
        ASSERT_NEAR(yb[i].im, yo[i].im, 2e-5) << N << " " << len << " " << i;
        // The bound is 2 integer steps: a tiny float difference can change the rounding.
        ASSERT_NEAR(zb[i].re, zo[i].re, 2) << N << " " << len << " " << i;
        ASSERT_NEAR(zb[i].im, zo[i].im, 2) << N << " " << len << " " << i;
      }
    }
  }
}

TEST(IIRComplexDouble, BlockSchemeEqualsOneSampleRuns) {
  for (int N = 1; N <= 5; ++N) {
    for (int const len : {1, 2, 3, 5, 7, 64}) {
      auto blk = arFilter<double>(N), one = arFilter<double>(N);
      auto const x = csignal<mk32fc>(3 * (len + N), 3 * N + len, 1.0);
      std::vector<mk32fc> yb(x.size()), yo(x.size());
      // The history needs len + N places, at most 69 of the 80.
      alignas(16) mk64fc work[80], hist[80];
      for (std::size_t at = 0; at < x.size(); at += len + N) {
        int const n = len + N;
        w7_ownsIIRxAR64fc_32fc(x.data() + at, work, n - N, blk.xTab.data(), N);
        // Gives the float output and the double value together, so the feedback kernel below
        // continues in full precision.
        for (int i = 0; i < N; ++i) w7_ownsIIRAROne64fc_32fc_64fc(x[at + i], &yb[at + i], &hist[i], blk.state());
        w7_ownsIIRyAR64fc_32fc(work, hist, n - N, blk.yTab.data(), N, yb.data() + at);
        rebuildDelay(blk, x.data() + at, hist, n);
      }
      for (std::size_t i = 0; i < x.size(); ++i) w7_ownsIIRAROne64fc_32fc(x[i], &yo[i], one.state());
      for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(yb[i].re, yo[i].re, 1e-6) << N << " " << len << " " << i;
        ASSERT_NEAR(yb[i].im, yo[i].im, 1e-6) << N << " " << len << " " << i;
      }
    }
  }
}

TEST_P(IIRComplex, OneSampleKernelsAgreeAcrossTheirPathsAndWithTheDoubleFamily) {
  // Orders 3 (plain taps) and 4 (oneTaps); 4 and 5 biquads likewise: each against the double
  // family running the same filter.
  auto const x = csignal<mk32fc>(200, 1, 1.0);
  for (int const N : {3, 4}) {
    auto f = arFilter<float>(N);
    auto d = arFilter<double>(N);
    for (int i = 0; i < 200; ++i) {
      mk32fc y, z;
      s().one(x[i], &y, f.state());
      // The double family has its own tables and no switch of paths tied to these orders, so one
      // reference serves both sides of the float kernel's switch.
      w7_ownsIIRAROne64fc_32fc(x[i], &z, d.state());
      ASSERT_NEAR(y.re, z.re, 1e-4) << N << " " << i;
      ASSERT_NEAR(y.im, z.im, 1e-4) << N << " " << i;
    }
  }
  for (int const B : {4, 5}) {
    auto f = bqFilter<float>(B);
    auto d = bqFilter<double>(B);
    for (int i = 0; i < 200; ++i) {
      mk32fc y, z;
      s().bq(x[i], &y, f.state());
      w7_ownsIIRBQOne64fc_32fc(x[i], &z, d.state());
      ASSERT_NEAR(y.re, z.re, 1e-4) << B << " " << i;
      ASSERT_NEAR(y.im, z.im, 1e-4) << B << " " << i;
    }
  }
}

TEST(IIRComplexDouble, OrderZeroMultipliesAndLeavesTheSecondOutput) {
  auto f = arFilter<double>(0);
  const std::vector<double> d0 = f.dly;
  const mk32fc x{0.5f, -0.25f};
  mk32fc y;
  // Marker values: at order 0 there is no recursion to feed, and the second output must come back
  // untouched.
  mk64fc second{123.0, 456.0};
  w7_ownsIIRAROne64fc_32fc_64fc(x, &y, &second, f.state());
  // In swap form the entries are re, re, -im, im, so 0 and 3 give the coefficient. The product is
  // formed in double and narrowed once, which makes exact comparison possible.
  auto const v = cmul(std::complex<double>(f.one[0], f.one[3]), std::complex<double>(x.re, x.im));
  EXPECT_EQ(y.re, float(v.real()));
  EXPECT_EQ(y.im, float(v.imag()));
  EXPECT_EQ(second.re, 123.0);
  EXPECT_EQ(second.im, 456.0);
  EXPECT_EQ(f.dly, d0);
}

TEST_P(IIRComplex, RealTapsOnARealSignalGiveTheRealFilter) {
  int const N = 4;
  auto const rt = realTaps(N);
  std::vector<cd> b(rt.begin(), rt.begin() + N + 1), a(rt.begin() + N + 1, rt.end());
  auto f = Filter<float>::arbitrary(b, a);
  auto d = Filter<double>::arbitrary(b, a);
  IIRState64f_32f* real = nullptr;
  // The real filter gets the same unnormalised taps, so its own normalisation is compared with
  // that of the builder.
  ASSERT_EQ(w7_ownsIIRInitAlloc64f_32f(&real, rt.data(), N, nullptr), 0);
  auto const x = iirtest::signal(300, 4);
  std::vector<float> y(300);
  ASSERT_EQ(w7_mksIIR64f_32f(x.data(), y.data(), 300, real), 0);
  for (int i = 0; i < 300; ++i) {
    mk32fc c, e;
    s().one({x[i], 0.0f}, &c, f.state());
    w7_ownsIIRAROne64fc_32fc({x[i], 0.0f}, &e, d.state());
    ASSERT_NEAR(c.re, y[i], 1e-5) << i;
    // Exact, because with zero imaginary parts in taps, input and state each term of the imaginary
    // sum is a zero.
    ASSERT_EQ(c.im, 0.0f);
    ASSERT_NEAR(e.re, y[i], 1e-6) << i;
  }
  w7_mksIIRFree64f_32f(real);
}

// ---- conversions -----------------------------------------------------------------------------

TEST_P(IIRComplex, ConversionsOfBothFamilies) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Expected results per family: d16 and d32 for the double kernels, f16 for the float ones.
  // Out-of-range values saturate, ties go to even (2.5 to 2, 3.5 to 4), and the scale divides by
  // 2^sf before rounding: 3.0 with 1 is 1.5, giving 2, and 5.0 with -1 is 10. A NaN ends at
  // different limits in the two families.
  struct Case {
    double v;
    int sf;
    mk16s d16, f16;
    mk32s d32;
  } cases[] = {
      {40000.0, 0, 32767, 32767, 40000},
      {3.0e9, 0, 32767, 32767, INT_MAX},
      {-40000.0, 0, -32768, -32768, -40000},
      {-3.0e9, 0, -32768, -32768, INT_MIN},
      {2.5, 0, 2, 2, 2},
      {3.5, 0, 4, 4, 4},
      {-2.5, 0, -2, -2, -2},
      {nan, 0, 32767, -32768, INT_MAX},
      {3.0, 1, 2, 2, 2},
      {5.0, -1, 10, 10, 10},
  };
  for (Case const& c : cases) {
    // Order 0 with b0 = the value (on the real part) and 1: the output is the value in both parts.
    auto f = Filter<float>::arbitrary({cd(c.v, 0)}, {cd(1, 0)});
    auto d = Filter<double>::arbitrary({cd(c.v, 0)}, {cd(1, 0)});
    mk16sc o16{};
    // The input 1 + i times a real b0 puts the value in both parts, so both conversions are tested
    // at once.
    s().one16({1, 1}, &o16, f.state(), c.sf);
    EXPECT_EQ(o16.re, c.f16) << c.v;
    if (!std::isnan(c.v)) {
      EXPECT_EQ(o16.im, c.f16) << c.v;
    }
    mk16sc p16{};
    mk32sc p32{};
    w7_ownsIIRAROne64fc_16sc({1, 0}, &p16, d.state(), 0, c.sf);
    w7_ownsIIRAROne64fc_32sc({1, 0}, &p32, d.state(), 0, c.sf);
    EXPECT_EQ(p16.re, c.d16) << c.v;
    EXPECT_EQ(p32.re, c.d32) << c.v;
    // Feedback kernels of order 1 with c0 = 0 pass their feed-forward values through.
    auto g = Filter<float>::arbitrary({cd(1), cd(0)}, {cd(1), cd(0)});
    auto h = Filter<double>::arbitrary({cd(1), cd(0)}, {cd(1), cd(0)});
    // Length 4 fills a whole group and length 1 leaves a lone sample, so both ways through the
    // conversion are taken.
    for (int const len : {4, 1}) {
      alignas(16) mk32fc w[4];
      alignas(16) mk64fc wd[4];
      for (int i = 0; i < 4; ++i) w[i] = {float(c.v), float(c.v)}, wd[i] = {c.v, c.v};
      mk32fc hist[5] = {};
      alignas(16) mk64fc histd[5] = {};
      mk16sc out16[5] = {};
      mk16sc outd16[5] = {};
      mk32sc out32[5] = {};
      s().yAR16(w, hist, len, g.yTab.data(), 1, out16, c.sf);
      w7_ownsIIRyAR64fc_16sc(wd, histd, len, h.yTab.data(), 1, outd16, c.sf);
      // The history of the previous call can be reused, since c0 = 0 gives its finite contents no
      // weight.
      w7_ownsIIRyAR64fc_32sc(wd, histd, len, h.yTab.data(), 1, out32, c.sf);
      // Index 0 is the history slot of order 1, so the first converted output is at 1.
      EXPECT_EQ(out16[1].re, c.f16) << c.v << " " << len;
      EXPECT_EQ(outd16[1].im, c.d16) << c.v << " " << len;
      EXPECT_EQ(out32[1].re, c.d32) << c.v << " " << len;
    }
  }
}

// Covers the tests on the single-precision kernels, which exist in three forms; the double family
// is written as plain tests because its kernels here are the w7 ones.
INSTANTIATE_TEST_SUITE_P(Forms, IIRComplex, mktest::formRange(), mktest::formParamName);

}  // namespace
}  // namespace iircomplextest

#pragma once
// Complex-signal kernels of the IIR family, compiled per form (the single family in every form,
// the double family in the SSE2 form only). Internal linkage only.
//
// Every complex product c·v is (c.re·v.re - c.im·v.im, c.re·v.im + c.im·v.re), which is what the
// expanded forms of the tables give lane by lane: swap form P = (re, re), Q = (-im, im) multiplied
// with v and with v's parts swapped; broadcast form P = (re, im), Q = (-im, re) multiplied with
// v.re and v.im broadcast. Sums run from the oldest term to the newest:
//   feed-forward  work[k] = b'N·x[k] + ... + b'0·x[N+k];
//   feedback      y[n] = H + w, H = g(N-1)·y[n-N] + ... + g(0)·y[n-1], per output of a pass with
//                 its own row factors; the feed-forward part of a pass's later outputs adds the
//                 impulse-response terms of the earlier feed-forward values.
//
// Sections: complex values, table readers, feed-forward, feedback, one-sample kernels.

#include <cstring>

#include "kernels/iir/IIRKernelsBody.h"

namespace {
namespace iirc {

// ---- complex values ---------------------------------------------------------------------------

template <class T>
struct Cx {
  T re, im;
};
template <class T>
[[gnu::always_inline]] inline Cx<T> operator+(Cx<T> a, Cx<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T>
[[gnu::always_inline]] inline Cx<T> operator-(Cx<T> a, Cx<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T>
[[gnu::always_inline]] inline Cx<T> operator*(Cx<T> c, Cx<T> v) {
  return {c.re * v.re - c.im * v.im, c.re * v.im + c.im * v.re};
}

template <class T, class S>
[[gnu::always_inline]] inline Cx<T> In(const S& s) {
  S v;
  std::memcpy(&v, &s, sizeof(S));
  return {T(v.re), T(v.im)};
}
template <class T, class S>
[[gnu::always_inline]] inline void Put(S* p, Cx<T> v) {
  std::memcpy(p, &v, sizeof(v));
}

// Outputs of the complex kernels, part by part.
struct C64 {
  [[gnu::always_inline]] void operator()(mk64fc* d, Cx<mk64f> v) const { Put(d, v); }
};
struct C64To32f {
  [[gnu::always_inline]] void operator()(mk32fc* d, Cx<mk64f> v) const { Put(d, Cx<mk32f>{mk32f(v.re), mk32f(v.im)}); }
};
struct C64To32s {
  mk64f scale;
  [[gnu::always_inline]] void operator()(mk32sc* d, Cx<mk64f> v) const {
    const mk32sc o{iir::Sat32(v.re * scale), iir::Sat32(v.im * scale)};
    std::memcpy(d, &o, sizeof o);
  }
};
struct C64To16s {
  mk64f scale;
  [[gnu::always_inline]] void operator()(mk16sc* d, Cx<mk64f> v) const {
    const mk16sc o{iir::Sat16Upper(v.re * scale), iir::Sat16Upper(v.im * scale)};
    std::memcpy(d, &o, sizeof o);
  }
};
struct C32 {
  [[gnu::always_inline]] void operator()(mk32fc* d, Cx<mk32f> v) const { Put(d, v); }
};
struct C32To16s {
  mk32f scale;
  [[gnu::always_inline]] void operator()(mk16sc* d, Cx<mk32f> v) const {
    const mk16sc o{iir::Sat16(v.re * scale), iir::Sat16(v.im * scale)};
    std::memcpy(d, &o, sizeof o);
  }
};

// ---- table readers ----------------------------------------------------------------------------
// Double family: every coefficient a pair of vectors (P, Q), 4 doubles.
//   feed-forward: b'm at 4m (swap); feedback: row i slot s at 16i + 4s (swap; slots g0, g1);
//   oneTaps of an arbitrary order: b'0 at 0, then b'(k+1) at 4 + 8k and ck at 8 + 8k (swap);
//   oneTaps of a biquad section j: b'0, b'1, b'2, c0, c1 at 20j + 4q (broadcast).
// Single family: vectors of four floats holding two pairs.
//   feed-forward: b'm as [P | P], [Q | Q] at 8m (swap);
//   feedback: row i (the tail row is row N) as [P g0 | P g1], [Q g0 | Q g1], [P g2 | P g3],
//   [Q g2 | Q g3] at 16i (broadcast);
//   oneTaps of an arbitrary order (N >= 4): b'0 as [P | Q] (swap) at 0, then per two delay values
//   k = 2g: [P b'(k+1) | P b'(k+2)], [Q .. | Q ..] (swap), [P ck | P c(k+1)], [Q .. | Q ..]
//   (broadcast) at 4 + 16g;
//   oneTaps of a biquad section j (numBq >= 5): [P b'0 | Q b'0], [P b'1 | P b'2], [Q b'1 | Q b'2],
//   [P c0 | P c1], [Q c0 | Q c1] at 20j (broadcast).

[[gnu::always_inline]] inline Cx<mk32f> X32(mk32f const* b, int m) { return {b[8 * m], b[8 * m + 5]}; }
[[gnu::always_inline]] inline Cx<mk32f> G32(mk32f const* t, int i, int j) {
  mk32f const* p = t + 16 * i + 8 * (j / 2) + 2 * (j % 2);
  return {p[0], p[1]};
}

// ---- feed-forward ------------------------------------------------------------------------------

template <class T, class S, class Coef>
[[gnu::always_inline]] inline void FeedForward(const S* x, Cx<T>* w, int len, int N, Coef b) {
  for (int k = 0; k < len; ++k) {
    Cx<T> s = b(N) * In<T>(x[k]);
    for (int m = N - 1; m >= 0; --m) s = s + b(m) * In<T>(x[N + k - m]);
    Put(w + k, s);
  }
}

// One complex value of any sample type as doubles (re, im).
[[gnu::always_inline]] inline __m128d Load1c(mk64fc const* p) {
  return _mm_loadu_pd(reinterpret_cast<double const*>(p));
}
[[gnu::always_inline]] inline __m128d Load1c(mk32fc const* p) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p))));
}
[[gnu::always_inline]] inline __m128d Load1c(mk32sc const* p) {
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(p)));
}
[[gnu::always_inline]] inline __m128d Load1c(mk16sc const* p) {
  int two;
  std::memcpy(&two, p, 4);
  const __m128i v = _mm_cvtsi32_si128(two);
  return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
// c·v with c in swap form (P at pq, Q at pq + 2) or broadcast form.
[[gnu::always_inline]] inline __m128d MulSwap64(mk64f const* pq, __m128d v) {
  return _mm_add_pd(_mm_mul_pd(_mm_load_pd(pq), v), _mm_mul_pd(_mm_load_pd(pq + 2), _mm_shuffle_pd(v, v, 1)));
}
[[gnu::always_inline]] inline __m128d MulBcast64(mk64f const* pq, __m128d v) {
  return _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(v, v), _mm_load_pd(pq)),
                    _mm_mul_pd(_mm_unpackhi_pd(v, v), _mm_load_pd(pq + 2)));
}
[[gnu::always_inline]] inline Cx<mk64f> AsCx(__m128d v) {
  Cx<mk64f> c;
  _mm_storeu_pd(&c.re, v);
  return c;
}
[[gnu::always_inline]] inline __m128d AsVec(Cx<mk64f> c) { return _mm_loadu_pd(&c.re); }

template <class S>
void XAR64c(const S* x, mk64fc* w, int len, mk64f const* t, int N) {
  for (int k = 0; k < len; ++k) {
    __m128d s = MulSwap64(t + 4 * N, Load1c(x + k));
    for (int m = N - 1; m >= 0; --m) s = _mm_add_pd(s, MulSwap64(t + 4 * m, Load1c(x + N + k - m)));
    _mm_storeu_pd(reinterpret_cast<double*>(w + k), s);
  }
}

// Two complex floats of any sample type as one vector [x0 | x1].
[[gnu::always_inline]] inline __m128 Load2c(mk32fc const* p) { return _mm_loadu_ps(reinterpret_cast<float const*>(p)); }
[[gnu::always_inline]] inline __m128 Load2c(mk16sc const* p) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
// Products of two coefficient pairs with two samples: swap form, broadcast form.
[[gnu::always_inline]] inline __m128 MulSwap(mk32f const* pq, __m128 x) {
  return _mm_add_ps(_mm_mul_ps(_mm_load_ps(pq), x),
                    _mm_mul_ps(_mm_load_ps(pq + 4), _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1))));
}
[[gnu::always_inline]] inline __m128 MulBcast(mk32f const* pq, Cx<mk32f> v) {
  return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.re), _mm_load_ps(pq)), _mm_mul_ps(_mm_set1_ps(v.im), _mm_load_ps(pq + 4)));
}

// Two outputs per vector, the rest one at a time; the same sums.
template <class S>
void XAR32c(const S* x, mk32fc* w, int len, mk32f const* t, int N) {
  int k = 0;
  for (; k + 2 <= len; k += 2) {
    __m128 s = MulSwap(t + 8 * N, Load2c(x + k));
    for (int m = N - 1; m >= 0; --m) s = _mm_add_ps(s, MulSwap(t + 8 * m, Load2c(x + N + k - m)));
    _mm_storeu_ps(reinterpret_cast<float*>(w + k), s);
  }
  FeedForward<mk32f>(x + k, reinterpret_cast<Cx<mk32f>*>(w + k), len - k, N, [t](int m) { return X32(t, m); });
}

// ---- feedback ----------------------------------------------------------------------------------

// H of the output at n from the N outputs before it, row factors g(i).
template <class T, class G>
[[gnu::always_inline]] inline Cx<T> History(Cx<T> const* y, int n, int N, G g) {
  Cx<T> h = g(N - 1) * y[n - N];
  for (int i = N - 2; i >= 0; --i) h = h + g(i) * y[n - 1 - i];
  return h;
}

// Double family: two outputs per pass; y holds the history and receives every output.
template <class Out, class D>
void YAR64c(mk64fc const* work, mk64fc* hist, int len, mk64f const* t, int N, D* dst, Out out) {
  auto const* w = reinterpret_cast<double const*>(work);
  auto* y = reinterpret_cast<double*>(hist);
  auto H = [&](int n, int slot) {
    __m128d h = MulSwap64(t + 16 * (N - 1) + 4 * slot, _mm_loadu_pd(y + 2 * (n - N)));
    for (int i = N - 2; i >= 0; --i)
      h = _mm_add_pd(h, MulSwap64(t + 16 * i + 4 * slot, _mm_loadu_pd(y + 2 * (n - 1 - i))));
    return h;
  };
  int k = 0;
  for (; k + 2 <= len; k += 2) {
    int const n = N + k;
    const __m128d w0 = _mm_loadu_pd(w + 2 * k), w1 = _mm_loadu_pd(w + 2 * k + 2);
    const __m128d a = _mm_add_pd(H(n, 0), w0);
    const __m128d b = _mm_add_pd(H(n, 1), _mm_add_pd(w1, MulSwap64(t, w0)));
    _mm_storeu_pd(y + 2 * n, a);
    _mm_storeu_pd(y + 2 * n + 2, b);
    if (dst) out(dst + n, AsCx(a)), out(dst + n + 1, AsCx(b));
  }
  for (; k < len; ++k) {
    int const n = N + k;
    const __m128d a = _mm_add_pd(H(n, 0), _mm_loadu_pd(w + 2 * k));
    _mm_storeu_pd(y + 2 * n, a);
    if (dst) out(dst + n, AsCx(a));
  }
}

// Single family: four outputs per pass from the rows and the tail row (h0..h3), as two vectors
// [y[n] | y[n+1]] and [y[n+2] | y[n+3]]; the rest one at a time.
template <class Out, class D>
void YAR32c(mk32fc const* work, mk32fc* hist, int len, mk32f const* t, int N, D* dst, Out out) {
  auto const* w = reinterpret_cast<Cx<mk32f> const*>(work);
  Cx<mk32f>* y = reinterpret_cast<Cx<mk32f>*>(hist);
  mk32f const* tail = t + 16 * N;
  const __m128 keepHigh = _mm_castsi128_ps(_mm_set_epi32(-1, -1, 0, 0));
  auto H = [&](int n, int j) { return History(y, n, N, [&](int i) { return G32(t, i, j); }); };
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    int const n = N + k;
    __m128 a = MulBcast(t + 16 * (N - 1), y[n - N]);
    __m128 b = MulBcast(t + 16 * (N - 1) + 8, y[n - N]);
    for (int i = N - 2; i >= 0; --i) {
      a = _mm_add_ps(a, MulBcast(t + 16 * i, y[n - 1 - i]));
      b = _mm_add_ps(b, MulBcast(t + 16 * i + 8, y[n - 1 - i]));
    }
    const __m128 W01 = _mm_loadu_ps(reinterpret_cast<float const*>(w + k));
    const __m128 W23 = _mm_loadu_ps(reinterpret_cast<float const*>(w + k + 2));
    const __m128 fa = _mm_add_ps(MulBcast(tail, w[k]), _mm_and_ps(W01, keepHigh));
    const __m128 fb = _mm_add_ps(_mm_add_ps(MulBcast(tail + 8, w[k]), MulBcast(t, w[k + 1])),
                                 _mm_add_ps(MulBcast(tail, w[k + 2]), _mm_and_ps(W23, keepHigh)));
    a = _mm_add_ps(a, fa);
    b = _mm_add_ps(b, fb);
    _mm_storeu_ps(reinterpret_cast<float*>(y + n), a);
    _mm_storeu_ps(reinterpret_cast<float*>(y + n + 2), b);
    if (dst) out(dst + n, y[n]), out(dst + n + 1, y[n + 1]), out(dst + n + 2, y[n + 2]), out(dst + n + 3, y[n + 3]);
  }
  for (; k < len; ++k) {
    int const n = N + k;
    y[n] = H(n, 0) + w[k];
    if (dst) out(dst + n, y[n]);
  }
}

// ---- one-sample kernels ------------------------------------------------------------------------

// Double family, arbitrary order, on oneTaps; N = 0 leaves the delay line (and a second output)
// alone.
[[gnu::always_inline]] inline Cx<mk64f> AROne64c(Cx<mk64f> xc, IIRState64f_32f* s) {
  int const N = s->order;
  mk64f const* o = s->oneTaps;
  mk64f* d = s->dlyLine;
  const __m128d x = AsVec(xc);
  if (N == 0) return AsCx(MulSwap64(o, x));
  const __m128d y = _mm_add_pd(MulSwap64(o, x), _mm_load_pd(d));
  for (int k = 0; k < N; ++k)
    _mm_store_pd(d + 2 * k, _mm_add_pd(_mm_add_pd(_mm_load_pd(d + 2 * k + 2), MulSwap64(o + 4 + 8 * k, x)),
                                       MulSwap64(o + 8 + 8 * k, y)));
  return AsCx(y);
}

[[gnu::always_inline]] inline Cx<mk64f> BQOne64c(Cx<mk64f> uc, IIRState64f_32f* s) {
  mk64f* d = s->dlyLine;
  __m128d u = AsVec(uc);
  for (int j = 0; j < s->numBq; ++j, d += 4) {
    mk64f const* o = s->oneTaps + 20 * j;
    const __m128d y = _mm_add_pd(MulBcast64(o, u), _mm_load_pd(d));
    const __m128d d0 = _mm_add_pd(_mm_add_pd(_mm_load_pd(d + 2), MulBcast64(o + 4, u)), MulBcast64(o + 12, y));
    _mm_store_pd(d + 2, _mm_add_pd(MulBcast64(o + 8, u), MulBcast64(o + 16, y)));
    _mm_store_pd(d, d0);
    u = y;
  }
  return AsCx(u);
}

// Single family, arbitrary order: plain taps below order 4 (subtracting a'·y), oneTaps from
// order 4 on (adding c·y, two delay values per step).
[[gnu::always_inline]] inline Cx<mk32f> AROne32c(Cx<mk32f> x, IIRState_32f* s) {
  int const N = s->order;
  auto const* t = reinterpret_cast<Cx<mk32f> const*>(s->taps);
  auto* d = reinterpret_cast<Cx<mk32f>*>(s->dlyLine);
  if (N < 4) {
    if (N == 0) return t[0] * x;
    Cx<mk32f> const y = t[0] * x + d[0];
    for (int k = 0; k < N; ++k) d[k] = (t[k + 1] * x - t[N + 1 + k] * y) + d[k + 1];
    return y;
  }
  mk32f const* o = s->oneTaps;
  Cx<mk32f> const y = Cx<mk32f>{o[0], o[3]} * x + d[0];
  for (int k = 0; k < N; k += 2) {
    mk32f const* g = o + 4 + 8 * k;
    Cx<mk32f> const b1{g[0], g[5]}, c1{g[8], g[9]};
    if (k + 1 < N) {
      Cx<mk32f> const b2{g[2], g[7]}, c2{g[10], g[11]};
      Cx<mk32f> const dk = (d[k + 1] + b1 * x) + c1 * y;
      d[k + 1] = (d[k + 2] + b2 * x) + c2 * y;
      d[k] = dk;
    } else {
      d[k] = b1 * x + c1 * y;
    }
  }
  return y;
}

// Single family, biquad sections: plain taps over the `order` delay values below five sections,
// oneTaps (both delay values of a section at once) from five on.
[[gnu::always_inline]] inline Cx<mk32f> BQOne32c(Cx<mk32f> u, IIRState_32f* s) {
  auto* d = reinterpret_cast<Cx<mk32f>*>(s->dlyLine);
  if (s->numBq < 5) {
    auto const* t = reinterpret_cast<Cx<mk32f> const*>(s->taps);
    for (int j = 0; j < s->order / 2; ++j, t += 5, d += 2) {
      Cx<mk32f> const y = t[0] * u + d[0];
      d[0] = (t[1] * u - t[3] * y) + d[1];
      d[1] = t[2] * u - t[4] * y;
      u = y;
    }
    return u;
  }
  Cx<mk32f> const zero{0.0f, 0.0f};
  for (int j = 0; j < s->numBq; ++j, d += 2) {
    mk32f const* o = s->oneTaps + 20 * j;
    Cx<mk32f> const y = Cx<mk32f>{o[0], o[1]} * u + d[0];
    Cx<mk32f> const b1{o[4], o[5]}, b2{o[6], o[7]}, c0{o[12], o[13]}, c1{o[14], o[15]};
    Cx<mk32f> const d0 = (d[1] + b1 * u) + c0 * y;
    d[1] = (zero + b2 * u) + c1 * y;
    d[0] = d0;
    u = y;
  }
  return u;
}

}  // namespace iirc
}  // namespace

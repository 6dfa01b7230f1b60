/*
 * Filters complex signals in two ways with plain scalar arithmetic. For blocks, feedForward writes
 * the weighted inputs to a work array, then yAR64 or yAR32 adds the feedback, with N earlier
 * outputs at the front of the history array. For single samples, the One functions step the delay
 * line held in the state record. Readers such as swapAt, bcastAt and row32 pick re and im out of
 * the vector layouts, so a layout change has to be made in them too. The grouping of the sums
 * fixes the rounding and must stay as written.
 */
#include "kernels/iir/IIRComplexRef.h"

#include "kernels/iir/IIRRef.h"

namespace {

// Must stay two adjacent values, re first, because arrays of mk64fc and mk32fc are reinterpreted
// as arrays of this type.
template <class T>
struct C {
  T re, im;
};
template <class T>
C<T> mul(C<T> c, C<T> v) {
  return {c.re * v.re - c.im * v.im, c.re * v.im + c.im * v.re};
}
template <class T>
C<T> add(C<T> a, C<T> b) {
  return {a.re + b.re, a.im + b.im};
}
template <class T>
C<T> sub(C<T> a, C<T> b) {
  return {a.re - b.re, a.im - b.im};
}
template <class T, class S>
C<T> in(S s) {
  return {T(s.re), T(s.im)};
}

// Coefficients from the tables: swap form (re, re, -im, im), broadcast form (re, im, -im, re).
template <class T>
C<T> swapAt(const T* p) {
  // For 2-3i the swap form holds 2, 2, 3, -3, so the imaginary part with its own sign is at index
  // 3.
  return {p[0], p[3]};
}
template <class T>
C<T> bcastAt(const T* p) {
  return {p[0], p[1]};
}
// Single-family tables: [P | P], [Q | Q] per feed-forward tap; rows of [P g0 | P g1], [Q..],
// [P g2 | P g3], [Q..].
C<float> ff32(float const* b, int m) { return {b[8 * m], b[8 * m + 5]}; }
// Rows are 16 floats long; columns j = 0..3 start at 0, 2, 8 and 10, stepping over the Q groups.
// Row 1, column 3 reads t[26] and t[27].
C<float> row32(float const* t, int i, int j) {
  float const* p = t + 16 * i + (j >= 2 ? 8 : 0) + (j % 2 ? 2 : 0);
  return {p[0], p[1]};
}

// Needs N + len readable samples: x[0..N-1] precede the block and w[k] belongs to x[N + k]. With N
// = 2, w[0] = b(2) x[0] + b(1) x[1] + b(0) x[2], summed from the oldest sample on.
template <class T, class S, class B>
void feedForward(const S* x, C<T>* w, int len, int N, B b) {
  for (int k = 0; k < len; ++k) {
    C<T> s = mul(b(N), in<T>(x[k]));
    for (int m = N - 1; m >= 0; --m) s = add(s, mul(b(m), in<T>(x[N + k - m])));
    w[k] = s;
  }
}

// Feedback sum over y[n - N] to y[n - 1], oldest first. The first product is taken before the
// loop, so N must be at least 1.
template <class T, class G>
C<T> hist(const C<T>* y, int n, int N, G g) {
  C<T> h = mul(g(N - 1), y[n - N]);
  for (int i = N - 2; i >= 0; --i) h = add(h, mul(g(i), y[n - 1 - i]));
  return h;
}

// Two outputs per step, both from the history before n. To match the plain recursion, g1(i) has to
// equal g0(0) g0(i) + g0(i + 1), the term past the last tap being zero. With N = 1, g0 = 0.5, g1 =
// 0.25, last output 8 and w = 1, 2: a = 5 and b = 2 + 2 + 0.5 = 4.5, the same as 0.5 * 5 + 2. put
// gets the index N + k, so a converted array is filled from element N on.
template <class Put>
void yAR64(mk64fc const* work, mk64fc* hy, int len, mk64f const* t, int N, Put put) {
  auto* w = reinterpret_cast<const C<double>*>(work);
  auto* y = reinterpret_cast<C<double>*>(hy);
  auto g0 = [t](int i) { return swapAt(t + 16 * i); };
  auto g1 = [t](int i) { return swapAt(t + 16 * i + 4); };
  int k = 0;
  for (; k + 1 < len; k += 2) {
    int const n = N + k;
    const C<double> a = add(hist(y, n, N, g0), w[k]);
    const C<double> b = add(hist(y, n, N, g1), add(w[k + 1], mul(g0(0), w[k])));
    y[n] = a, y[n + 1] = b;
    put(n, a), put(n + 1, b);
  }
  if (k < len) {
    y[N + k] = add(hist(y, N + k, N, g0), w[k]);
    put(N + k, y[N + k]);
  }
}

template <class Put>
void yAR32(mk32fc const* work, mk32fc* hy, int len, mk32f const* t, int N, Put put) {
  auto* w = reinterpret_cast<const C<float>*>(work);
  auto* y = reinterpret_cast<C<float>*>(hy);
  const C<float> z{0.0f, 0.0f};
  auto g = [&](int j) { return [&, j](int i) { return row32(t, i, j); }; };
  // Row N holds the gains of the block's first work value. For N = 1 and feedback 0.5 the
  // recursion needs 1, 0.5, 0.25, 0.125 here: w = 1, 0, 0, 0 after silence gives just these
  // outputs.
  auto h = [&](int j) { return row32(t, N, j); };
  int k = 0;
  for (; k + 4 <= len; k += 4) {
    int const n = N + k;
    const C<float>* ww = w + k;
    C<float> v[4];
    v[0] = add(hist(y, n, N, g(0)), add(mul(h(0), ww[0]), z));
    v[1] = add(hist(y, n, N, g(1)), add(mul(h(1), ww[0]), ww[1]));
    v[2] = add(hist(y, n, N, g(2)), add(add(mul(h(2), ww[0]), mul(row32(t, 0, 0), ww[1])), add(mul(h(0), ww[2]), z)));
    v[3] =
        add(hist(y, n, N, g(3)), add(add(mul(h(3), ww[0]), mul(row32(t, 0, 1), ww[1])), add(mul(h(1), ww[2]), ww[3])));
    for (int j = 0; j < 4; ++j) y[n + j] = v[j], put(n + j, v[j]);
  }
  for (; k < len; ++k) {
    y[N + k] = add(hist(y, N + k, N, g(0)), w[k]);
    put(N + k, y[N + k]);
  }
}

}  // namespace

void ref_ownsIIRxAR_64fc(mk64fc const* s, mk64fc* w, int len, mk64f const* t, int N) {
  feedForward<double>(s, reinterpret_cast<C<double>*>(w), len, N, [t](int m) { return swapAt(t + 4 * m); });
}
void ref_ownsIIRxAR64fc_32fc(mk32fc const* s, mk64fc* w, int len, mk64f const* t, int N) {
  feedForward<double>(s, reinterpret_cast<C<double>*>(w), len, N, [t](int m) { return swapAt(t + 4 * m); });
}
void ref_ownsIIRxAR64fc_32sc(mk32sc const* s, mk64fc* w, int len, mk64f const* t, int N) {
  feedForward<double>(s, reinterpret_cast<C<double>*>(w), len, N, [t](int m) { return swapAt(t + 4 * m); });
}
void ref_ownsIIRxAR64fc_16sc(mk16sc const* s, mk64fc* w, int len, mk64f const* t, int N) {
  feedForward<double>(s, reinterpret_cast<C<double>*>(w), len, N, [t](int m) { return swapAt(t + 4 * m); });
}
void ref_ownsIIRyAR_64fc(mk64fc const* w, mk64fc* y, int len, mk64f const* t, int N) {
  yAR64(w, y, len, t, N, [](int, C<double>) {});
}
void ref_ownsIIRyAR64fc_32fc(mk64fc const* w, mk64fc* y, int len, mk64f const* t, int N, mk32fc* d) {
  yAR64(w, y, len, t, N, [d](int i, C<double> v) { d[i] = {float(v.re), float(v.im)}; });
}
void ref_ownsIIRyAR64fc_32sc(mk64fc const* w, mk64fc* y, int len, mk64f const* t, int N, mk32sc* d, int sf) {
  yAR64(w, y, len, t, N, [=](int i, C<double> v) { d[i] = {ref_iirSat32_64f(v.re, sf), ref_iirSat32_64f(v.im, sf)}; });
}
void ref_ownsIIRyAR64fc_16sc(mk64fc const* w, mk64fc* y, int len, mk64f const* t, int N, mk16sc* d, int sf) {
  yAR64(w, y, len, t, N, [=](int i, C<double> v) {
    d[i] = {ref_iirSat16Upper_64f(v.re, sf), ref_iirSat16Upper_64f(v.im, sf)};
  });
}

mk64fc ref_iirAROne_64fc(mk64fc xs, IIRState64f_32f* s) {
  int const N = s->order;
  double const* o = s->oneTaps;
  auto* d = reinterpret_cast<C<double>*>(s->dlyLine);
  const C<double> x = in<double>(xs);
  C<double> y;
  if (N == 0) {
    y = mul(swapAt(o), x);
  } else {
    y = add(mul(swapAt(o), x), d[0]);
    // k must ascend, since d[k] takes the old d[k + 1]. The last step reads d[N], which is not
    // written here, so the delay line needs N + 1 entries.
    for (int k = 0; k < N; ++k) d[k] = add(add(d[k + 1], mul(swapAt(o + 4 + 8 * k), x)), mul(swapAt(o + 8 + 8 * k), y));
  }
  return {y.re, y.im};
}

mk64fc ref_iirBQOne_64fc(mk64fc xs, IIRState64f_32f* s) {
  C<double> u = in<double>(xs);
  for (int j = 0; j < s->numBq; ++j) {
    double const* o = s->oneTaps + 20 * j;
    auto* d = reinterpret_cast<C<double>*>(s->dlyLine) + 2 * j;
    const C<double> y = add(mul(bcastAt(o), u), d[0]);
    // Takes the old d[1], so it has to be computed before the next line replaces it.
    const C<double> d0 = add(add(d[1], mul(bcastAt(o + 4), u)), mul(bcastAt(o + 12), y));
    d[1] = add(mul(bcastAt(o + 8), u), mul(bcastAt(o + 16), y));
    d[0] = d0;
    u = y;
  }
  return {u.re, u.im};
}

void ref_ownsIIRxAR_32fc(mk32fc const* s, mk32fc* w, int len, mk32f const* t, int N) {
  feedForward<float>(s, reinterpret_cast<C<float>*>(w), len, N, [t](int m) { return ff32(t, m); });
}
void ref_ownsIIRxAR32fc_16sc(mk16sc const* s, mk32fc* w, int len, mk32f const* t, int N) {
  feedForward<float>(s, reinterpret_cast<C<float>*>(w), len, N, [t](int m) { return ff32(t, m); });
}
void ref_ownsIIRyAR_32fc(mk32fc const* w, mk32fc* y, int len, mk32f const* t, int N) {
  yAR32(w, y, len, t, N, [](int, C<float>) {});
}
void ref_ownsIIRyAR32fc_16sc(mk32fc const* w, mk32fc* y, int len, mk32f const* t, int N, mk16sc* d, int sf) {
  yAR32(w, y, len, t, N, [=](int i, C<float> v) { d[i] = {ref_iirSat16_32f(v.re, sf), ref_iirSat16_32f(v.im, sf)}; });
}

mk32fc ref_iirAROne_32fc(mk32fc xs, IIRState_32f* s) {
  int const N = s->order;
  const C<float> x = in<float>(xs);
  auto* d = reinterpret_cast<C<float>*>(s->dlyLine);
  C<float> y;
  // Below order 4 the raw taps serve: b0..bN, then N feedback taps with no slot for a0, which are
  // subtracted. The longer path adds its feedback, as its table holds the opposite sign.
  if (N < 4) {
    auto* t = reinterpret_cast<const C<float>*>(s->taps);
    if (N == 0) return {mul(t[0], x).re, mul(t[0], x).im};
    y = add(mul(t[0], x), d[0]);
    for (int k = 0; k < N; ++k) d[k] = add(sub(mul(t[k + 1], x), mul(t[N + 1 + k], y)), d[k + 1]);
    return {y.re, y.im};
  }
  float const* o = s->oneTaps;
  y = add(mul(C<float>{o[0], o[3]}, x), d[0]);
  for (int k = 0; k < N; ++k) {
    // Two taps share 16 floats. For k = 3 the offset is 4 + 16 + 2 = 22, so b is o[22], o[27] and
    // c is o[30], o[31].
    float const* g = o + 4 + 16 * (k / 2) + (k % 2 ? 2 : 0);
    const C<float> b{g[0], g[5]}, c{g[8], g[9]};
    // When N is odd the last step leaves d[N] out; when N is even it is read, so N = 4 still needs
    // d[4].
    d[k] = k + 1 < N || k % 2 ? add(add(d[k + 1], mul(b, x)), mul(c, y)) : add(mul(b, x), mul(c, y));
  }
  return {y.re, y.im};
}

mk32fc ref_iirBQOne_32fc(mk32fc xs, IIRState_32f* s) {
  C<float> u = in<float>(xs);
  auto* d = reinterpret_cast<C<float>*>(s->dlyLine);
  // Sections are counted by order / 2 here and by numBq below, so both fields must describe the
  // same cascade. Raw taps come five per section, the last two subtracted.
  if (s->numBq < 5) {
    auto* t = reinterpret_cast<const C<float>*>(s->taps);
    for (int j = 0; j < s->order / 2; ++j) {
      const C<float>* q = t + 5 * j;
      C<float>* e = d + 2 * j;
      const C<float> y = add(mul(q[0], u), e[0]);
      e[0] = add(sub(mul(q[1], u), mul(q[3], y)), e[1]);
      e[1] = sub(mul(q[2], u), mul(q[4], y));
      u = y;
    }
    return {u.re, u.im};
  }
  for (int j = 0; j < s->numBq; ++j) {
    float const* o = s->oneTaps + 20 * j;
    C<float>* e = d + 2 * j;
    const C<float> y = add(mul(C<float>{o[0], o[1]}, u), e[0]);
    const C<float> d0 = add(add(e[1], mul(C<float>{o[4], o[5]}, u)), mul(C<float>{o[12], o[13]}, y));
    e[1] = add(add(C<float>{0.0f, 0.0f}, mul(C<float>{o[6], o[7]}, u)), mul(C<float>{o[14], o[15]}, y));
    e[0] = d0;
    u = y;
  }
  return {u.re, u.im};
}

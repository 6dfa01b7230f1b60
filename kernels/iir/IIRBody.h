#pragma once
// Set-up and filtering operations of the IIR family, compiled once per form after the kernels
// (kernels/iir/IIRKernelsBody.h, which describes the form traits F). Internal linkage only.
//
// Sections: block layout, tables, set-up, filtering paths, checked operations.

#include <climits>
#include <cstdint>
#include <initializer_list>

#include "kernels/iir/IIRKernelsBody.h"

namespace {
namespace iir {

// ---- block layout ----------------------------------------------------------------------------
// One block per record: the record, then every area on a 16-byte boundary. Sizes are computed in
// 64 bits; a block above INT_MAX bytes is refused before allocating.

constexpr std::int64_t Round16(std::int64_t n) { return (n + 15) & ~std::int64_t(15); }
constexpr std::int64_t kSlack = 32;

template <class T>
[[gnu::always_inline]] inline T* Take(mk8u*& p, std::int64_t bytes) {
  T* r = reinterpret_cast<T*>(p);
  p += Round16(bytes);
  return r;
}
[[gnu::always_inline]] inline mk8u* RecordStart(mk8u* block) {
  auto const a = reinterpret_cast<std::uintptr_t>(block);
  return block + (((a + 31) & ~std::uintptr_t(31)) - a);
}
// A pointer that no operation reads, kept in the record's field as the layout gives it.
template <class T>
[[gnu::always_inline]] inline T* Beyond(T* p, int count) {
  return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(count) * sizeof(T));
}

template <class F>
std::int64_t StateSizeBQ32(int n, int id) {
  bool const df1 = F::kDf1Cascade && id == mkIIRIdBQ_32f;
  const std::int64_t N = n;
  return kSlack + Round16(sizeof(IIRState_32f)) + Round16(20 * N) + Round16(8 * N) + (df1 ? 16 : 0) + 48 * N + 80 * N +
         32 * N + (df1 ? 128 * N : 4096);
}
std::int64_t StateSizeBQ64(int n, int id) {
  const std::int64_t N = n;
  return kSlack + Round16(sizeof(IIRState64f_32f)) + Round16(40 * N) + 16 * N + 48 * N + 160 * N + 48 * N + 8192 +
         (id == mkIIRIdBQ_64f ? 0 : 8192);
}
std::int64_t StateSizeDF1(int n) {
  const std::int64_t N = n;
  return kSlack + Round16(sizeof(IIRState_32f)) + Round16(20 * N) + 16 * N + 128 * N;
}

// ---- tables ----------------------------------------------------------------------------------

// Rows i = 0..N-1 (g0..g3 of the output y[n-1-i]) in passes over all rows, then the tail rows.
template <class T, class C>
void FeedbackTableOf(C c, int N, T d, T* y) {
  auto cc = [&](int i) { return i < N ? T(c(i)) : T(0); };
  for (int i = 0; i < N; ++i) y[4 * i] = cc(i);
  for (int i = 0; i < N; ++i) y[4 * i + 1] = cc(0) * y[4 * i] + cc(i + 1);
  for (int i = 0; i < N; ++i) y[4 * i + 2] = (cc(0) * y[4 * i + 1] + cc(1) * y[4 * i]) + cc(i + 2);
  for (int i = 0; i < N; ++i)
    y[4 * i + 3] = ((cc(0) * y[4 * i + 2] + cc(1) * y[4 * i + 1]) + cc(2) * y[4 * i]) + cc(i + 3);
  const T h1 = y[0], h2 = y[1], h3 = y[2];
  T* tail = y + 4 * N;
  const T rows[12] = {d, h1, h2, h3, 0, d, h1, h2, 0, 0, d, h1};
  for (int i = 0; i < 12; ++i) tail[i] = rows[i];
}
template <class T>
void FeedbackTable(const T* c, int N, T d, T* y) {
  FeedbackTableOf([c](int i) { return c[i]; }, N, d, y);
}

void Df1Table(mk32f b0, mk32f b1, mk32f b2, mk32f c0, mk32f c1, mk32f* t) {
  t[0] = b2;
  t[1] = b2 * c0;
  t[2] = c0 * (b2 * c0) + b2 * c1;
  t[3] = (b2 * c0) * c1 + c0 * t[2];
  t[4] = b1;
  t[5] = b1 * c0 + b2;
  t[6] = b1 * c1 + c0 * t[5];
  t[7] = t[5] * c1 + t[6] * c0;
  const mk32f m = b0 * c0 + b1;
  const mk32f tt = (b2 + b0 * c1) + c0 * m;
  const mk32f rows[16] = {b0, m, tt, c1 * m + c0 * tt, 0, b0, m, tt, 0, 0, b0, m, 0, 0, 0, b0};
  for (int i = 0; i < 16; ++i) t[8 + i] = rows[i];
  t[24] = c1;
  t[25] = c0 * c1;
  t[26] = c1 * c1 + c0 * (c0 * c1);
  t[27] = (c0 * c1) * c1 + t[26] * c0;
  t[28] = c0;
  t[29] = c0 * c0 + c1;
  t[30] = (c1 + t[29]) * c0;
  t[31] = c1 * t[29] + c0 * t[30];
}

// A biquad of the caller's taps (b0, b1, b2, a0, a1, a2) is usable when b0 and a0 are not 0.
template <class T>
bool BiquadsUsable(const T* taps, int n) {
  for (int j = 0; j < n; ++j)
    if (taps[6 * j + 3] == T(0) || taps[6 * j] == T(0)) return false;
  return true;
}

// Normalised taps, feed-forward, feedback and one-sample tables of biquad j.
template <class T, int Repeat, int OneStride>
void BiquadTables(const T* u, T* taps, T* xTaps, T* yTaps, T* oneTaps, T d, int j) {
  const T f = T(1) / u[3];
  const T b[3] = {u[0] * f, u[1] * f, u[2] * f};
  const T c[2] = {-(u[4] * f), -(u[5] * f)};
  if (taps) {
    T* t = taps + 5 * j;
    t[0] = b[0], t[1] = b[1], t[2] = b[2], t[3] = u[4] * f, t[4] = u[5] * f;
  }
  for (int k = 0; k < 3; ++k)
    for (int r = 0; r < Repeat; ++r) xTaps[Repeat * 3 * j + Repeat * k + r] = b[k];
  FeedbackTable(c, 2, d, yTaps + 20 * j);
  T* o = oneTaps + OneStride * j;
  if constexpr (OneStride == 8) {
    const T v[8] = {b[0], b[1], b[2], 0, c[0], c[1], 0, 0};
    for (int i = 0; i < 8; ++i) o[i] = v[i];
  } else {
    const T v[6] = {b[0], b[0], b[1], b[2], c[0], c[1]};
    for (int i = 0; i < 6; ++i) o[i] = v[i];
  }
}

// ---- set-up ----------------------------------------------------------------------------------
// A biquad SetTaps checks every biquad before writing anything, so a refused call leaves the
// whole filter as it was instead of half new and half old.

template <class F>
int SetTapsBQDF1_32f(mk32f const* u, IIRState_32f* s) {
  int const n = s->numBq;
  for (int j = 0; j < n; ++j)
    if (u[6 * j] == 0.0f || u[6 * j + 3] == 0.0f) return mkStsDivByZeroErr;
  for (int j = 0; j < n; ++j, u += 6) {
    mk32f* t = s->taps + 5 * j;
    if (u[3] == 1.0f) {
      t[0] = u[0], t[1] = u[1], t[2] = u[2], t[3] = u[4], t[4] = u[5];
    } else {
      const mk32f f = 1.0f / u[3];
      t[0] = u[0] * f, t[1] = u[1] * f, t[2] = u[2] * f, t[3] = u[4] * f, t[4] = u[5] * f;
    }
    Df1Table(t[0], t[1], t[2], -t[3], -t[4], s->work + 32 * j);
  }
  return mkStsNoErr;
}

template <class F>
int SetTapsBQ_32f(mk32f const* u, IIRState_32f* s) {
  int const n = s->numBq;
  if constexpr (F::kDf1Cascade) {
    if (SetTapsBQDF1_32f<F>(u, s) != 0) return mkStsDivByZeroErr;
    for (int j = 0; j < n; ++j) BiquadTables<mk32f, 4, 8>(u + 6 * j, nullptr, s->xTaps, s->yTaps, s->oneTaps, 0.0f, j);
  } else {
    if (!BiquadsUsable(u, n)) return mkStsDivByZeroErr;
    for (int j = 0; j < n; ++j) BiquadTables<mk32f, 4, 8>(u + 6 * j, s->taps, s->xTaps, s->yTaps, s->oneTaps, 1.0f, j);
  }
  return mkStsNoErr;
}

int SetTapsBQ_64f(mk64f const* u, IIRState64f_32f* s) {
  int const n = s->numBq;
  if (!BiquadsUsable(u, n)) return mkStsDivByZeroErr;
  for (int j = 0; j < n; ++j) BiquadTables<mk64f, 2, 6>(u + 6 * j, s->taps, s->xTaps, s->yTaps, s->oneTaps, 1.0, j);
  return mkStsNoErr;
}

template <class F>
int SetDly_32f(IIRState_32f* s, mk32f const* d) {
  if (d)
    F::Copy32f(d, s->dlyLine, s->order);
  else
    F::Zero32f(s->dlyLine, s->order);
  return mkStsNoErr;
}
template <class F>
int SetDly_64f(IIRState64f_32f* s, mk64f const* d) {
  if (d)
    F::Copy64f(d, s->dlyLine, s->order);
  else
    F::Zero64f(s->dlyLine, s->order);
  return mkStsNoErr;
}

template <class F>
IIRState_32f* CarveBQ32(mk8u* block, int n, int id) {
  bool const df1 = F::kDf1Cascade && id == mkIIRIdBQ_32f;
  mk8u* p = RecordStart(block);
  auto* s = Take<IIRState_32f>(p, sizeof(IIRState_32f));
  s->id = id;
  s->order = 2 * n;
  s->numBq = n;
  s->isAllocated = 0;
  s->taps = Take<mk32f>(p, 20 * std::int64_t(n));
  s->dlyLine = Take<mk32f>(p, 8 * std::int64_t(n) + (df1 ? 16 : 0));
  s->xTaps = Take<mk32f>(p, 48 * std::int64_t(n));
  s->yTaps = Take<mk32f>(p, 80 * std::int64_t(n));
  s->oneTaps = Take<mk32f>(p, 32 * std::int64_t(n));
  s->work = Take<mk32f>(p, df1 ? 128 * std::int64_t(n) : 4096);
  s->work2 = df1 ? Beyond(s->work, 1024) : nullptr;
  return s;
}

IIRState64f_32f* CarveBQ64(mk8u* block, int n, int id) {
  mk8u* p = RecordStart(block);
  auto* s = Take<IIRState64f_32f>(p, sizeof(IIRState64f_32f));
  s->id = id;
  s->order = 2 * n;
  s->numBq = n;
  s->isAllocated = 0;
  s->taps = Take<mk64f>(p, 40 * std::int64_t(n));
  s->dlyLine = Take<mk64f>(p, 16 * std::int64_t(n));
  s->xTaps = Take<mk64f>(p, 48 * std::int64_t(n));
  s->yTaps = Take<mk64f>(p, 160 * std::int64_t(n));
  s->oneTaps = Take<mk64f>(p, 48 * std::int64_t(n));
  s->work = Take<mk64f>(p, 8192);
  s->work2 = id == mkIIRIdBQ_64f ? nullptr : Take<mk64f>(p, 8192);
  return s;
}

// Shared end of every creation: a refused block is released and the caller's pointer cleared, so
// that nobody holds freed memory.
template <class F, class S>
int FinishInit(S** pp, S* s, mk8u* block, int status) {
  s->isAllocated = 1;
  if (status < 0) {
    F::Free(block);
    *pp = nullptr;
    return status;
  }
  *pp = s;
  return mkStsNoErr;
}

template <class F>
int InitAllocBQ32(IIRState_32f** pp, mk32f const* taps, int n, mk32f const* dly, int id) {
  const std::int64_t size = StateSizeBQ32<F>(n, id);
  if (size > INT_MAX) return mkStsMemAllocErr;
  mk8u* block = F::Malloc(int(size));
  if (!block) return mkStsMemAllocErr;
  IIRState_32f* s = CarveBQ32<F>(block, n, id);
  SetDly_32f<F>(s, dly);
  return FinishInit<F>(pp, s, block, SetTapsBQ_32f<F>(taps, s));
}

template <class F>
int InitAllocBQ64(IIRState64f_32f** pp, mk64f const* taps, int n, mk64f const* dly, int id) {
  const std::int64_t size = StateSizeBQ64(n, id);
  if (size > INT_MAX) return mkStsMemAllocErr;
  mk8u* block = F::Malloc(int(size));
  if (!block) return mkStsMemAllocErr;
  IIRState64f_32f* s = CarveBQ64(block, n, id);
  SetDly_64f<F>(s, dly);
  return FinishInit<F>(pp, s, block, SetTapsBQ_64f(taps, s));
}

// A direct-form-1 cascade: taps, four history values per biquad (the delay line) and the tables.
template <class F>
int InitAllocBQDF1(IIRState_32f** pp, mk32f const* taps, int n, mk32f const* dly) {
  if (!taps || !pp) return mkStsNullPtrErr;
  if (n <= 0) return mkStsOrderErr;
  const std::int64_t size = StateSizeDF1(n);
  if (size > INT_MAX) return mkStsMemAllocErr;
  mk8u* block = F::Malloc(int(size));
  if (!block) return mkStsMemAllocErr;
  mk8u* p = RecordStart(block);
  auto* s = Take<IIRState_32f>(p, sizeof(IIRState_32f));
  *s = IIRState_32f{};
  s->id = mkIIRIdBQDF1_32f;
  s->order = 4 * n;
  s->numBq = n;
  s->taps = Take<mk32f>(p, 20 * std::int64_t(n));
  s->dlyLine = Take<mk32f>(p, 16 * std::int64_t(n));
  s->work = Take<mk32f>(p, 128 * std::int64_t(n));
  SetDly_32f<F>(s, dly);
  return FinishInit<F>(pp, s, block, SetTapsBQDF1_32f<F>(taps, s));
}

template <class F, class S>
int Release(S* s, std::initializer_list<mk32s> ids) {
  if (!s) return mkStsNullPtrErr;
  bool known = false;
  for (const mk32s id : ids) known = known || s->id == id;
  if (!known) return mkStsContextMatchErr;
  if (s->isAllocated) F::Free(s);
  return mkStsNoErr;
}

// Arbitrary order N: taps 2N+1, delay line N+1 (the last kept 0), N+1 feed-forward groups,
// N+3 feedback rows, one work block (and, with double taps, the block of double outputs).
template <class T>
std::int64_t StateSizeAR(int N) {
  const std::int64_t n = N;
  const std::int64_t rowBytes = 4 * std::int64_t(sizeof(T));
  return kSlack +
         Round16(sizeof(IIRState_32f) > sizeof(IIRState64f_32f) ? sizeof(IIRState_32f) : sizeof(IIRState64f_32f)) +
         Round16((2 * n + 1) * std::int64_t(sizeof(T))) + Round16((n + 1) * std::int64_t(sizeof(T))) + 16 * (n + 1) +
         rowBytes * (n + 3) + 1024 * std::int64_t(sizeof(T)) * (sizeof(T) == 8 ? 2 : 1);
}

// Refused (-10, nothing written) when a0 is 0; otherwise the normalised taps, the feed-forward
// groups and, for N > 0, the feedback matrix with the form's D.
template <class T, int Repeat, class S>
int SetTapsAR(const T* u, S* s, T d) {
  int const N = s->order;
  if (u[N + 1] == T(0)) return mkStsDivByZeroErr;
  const T f = T(1) / u[N + 1];
  T* t = s->taps;
  for (int k = 0; k <= N; ++k) t[k] = u[k] * f;
  for (int k = 1; k <= N; ++k) t[N + k] = u[N + 1 + k] * f;
  for (int k = 0; k <= N; ++k)
    for (int r = 0; r < Repeat; ++r) s->xTaps[Repeat * k + r] = t[k];
  if (N > 0) FeedbackTableOf([&](int i) { return -(f * u[N + 2 + i]); }, N, d, s->yTaps);
  return mkStsNoErr;
}

template <class F, class T, class S>
int InitAllocAR(S** pp, const T* taps, int N, const T* dly, int id) {
  if (!taps || !pp) return mkStsNullPtrErr;
  if (N < 0) return mkStsOrderErr;
  const std::int64_t size = StateSizeAR<T>(N);
  if (size > INT_MAX) return mkStsMemAllocErr;
  mk8u* block = F::Malloc(int(size));
  if (!block) return mkStsMemAllocErr;
  const std::int64_t n = N;
  mk8u* p = RecordStart(block);
  S* s = Take<S>(p, sizeof(S));
  *s = S{};
  s->id = id;
  s->order = N;
  s->taps = Take<T>(p, (2 * n + 1) * std::int64_t(sizeof(T)));
  s->dlyLine = Take<T>(p, (n + 1) * std::int64_t(sizeof(T)));
  s->xTaps = Take<T>(p, 16 * (n + 1));
  s->yTaps = Take<T>(p, 4 * std::int64_t(sizeof(T)) * (n + 3));
  s->work = Take<T>(p, 1024 * std::int64_t(sizeof(T)));
  s->work2 = sizeof(T) == 8 ? Take<T>(p, 8192) : Beyond(s->work, 1024);
  s->dlyLine[N] = 0;
  if (N > 0) {
    if constexpr (sizeof(T) == 8) {
      if (dly)
        F::Copy64f(dly, s->dlyLine, N);
      else
        F::Zero64f(s->dlyLine, N);
    } else {
      if (dly)
        F::Copy32f(dly, s->dlyLine, N);
      else
        F::Zero32f(s->dlyLine, N);
    }
  }
  constexpr int kRepeat = sizeof(T) == 8 ? 2 : 4;
  const T d = sizeof(T) == 8 || !F::kDf1Cascade ? T(1) : T(0);
  return FinishInit<F>(pp, s, block, SetTapsAR<T, kRepeat>(taps, s, d));
}

// ---- filtering paths -------------------------------------------------------------------------

constexpr int kBlock = 1024;
// Cascades of up to this many biquads run their biquads interleaved.
constexpr int kFusedBiquads = 64;

// One block of n > 4·numBq samples of the biquad cascade: per biquad the feed-forward block, the
// first two outputs in transposed direct form II, the feedback block and the delay values rebuilt
// from the block's last inputs and outputs. The input is read before the outputs overwrite it.
template <class F>
void CascadeBlockSequential(mk32f const* src, mk32f* dst, int n, IIRState_32f* s) {
  for (int j = 0; j < s->numBq; ++j) {
    mk32f const* x = j == 0 ? src : dst;
    mk32f const* t = s->taps + 5 * j;
    mk32f* d = s->dlyLine + 2 * j;
    const mk32f b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    XBQ32(x, s->work, n - 2, s->xTaps + 12 * j);
    const mk32f x0 = x[0], x1 = x[1], xm2 = x[n - 2], xm1 = x[n - 1];
    const mk32f y0 = b0 * x0 + d[0];
    const mk32f y1 = ((d[1] - a1 * y0) + b0 * x1) + b1 * x0;
    dst[0] = y0, dst[1] = y1;
    const mk32f d0 = b2 * xm2 + b1 * xm1, d1 = b2 * xm1;
    YBQ32<F>(s->work, dst, n - 2, s->yTaps + 20 * j, NoOut{});
    const mk32f c0 = -a1, c1 = -a2;
    d[0] = (c1 * dst[n - 2] + c0 * dst[n - 1]) + d0;
    d[1] = c1 * dst[n - 1] + d1;
  }
}

// One block of n > 4·numBq samples with the same arithmetic, every biquad's group of four
// computed as soon as the previous biquad's group is ready: the recursions of the biquads overlap,
// and the signal between biquads stays in registers (each biquad keeps its last inputs and
// outputs for the next group, the single outputs after the groups and the delay values).
template <class F>
void CascadeBlockFused(mk32f const* src, mk32f* dst, int n, IIRState_32f* s) {
  int const B = s->numBq;
  __m128 prevIn[kFusedBiquads], prevOut[kFusedBiquads];
  mk32f x0 = src[0], x1 = src[1];
  for (int j = 0; j < B; ++j) {
    mk32f const* t = s->taps + 5 * j;
    mk32f const* d = s->dlyLine + 2 * j;
    const mk32f y0 = t[0] * x0 + d[0];
    const mk32f y1 = ((d[1] - t[3] * y0) + t[0] * x1) + t[1] * x0;
    prevIn[j] = _mm_set_ps(x1, x0, 0.0f, 0.0f);
    prevOut[j] = _mm_set_ps(y1, y0, 0.0f, 0.0f);
    x0 = y0, x1 = y1;
  }
  const mk32f first0 = x0, first1 = x1;
  const __m128 keep3 = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  // Biquad j works on group s - j at step s, from the previous step's group of biquad j - 1, so
  // the biquads of one step do not wait for each other.
  int const groups = (n - 2) / 4;
  __m128 pending[kFusedBiquads];
  for (int step = 0; step < groups + B - 1; ++step) {
    int const jFirst = step < B - 1 ? step : B - 1, jLast = step - groups + 1 > 0 ? step - groups + 1 : 0;
    for (int j = jFirst; j >= jLast; --j) {
      int const o = 2 + 4 * (step - j);
      const __m128 cur = j == 0 ? _mm_loadu_ps(src + o) : pending[j - 1];
      mk32f const* xt = s->xTaps + 12 * j;
      mk32f const* t = s->yTaps + 20 * j;
      // x[o-2 .. o+1], x[o-1 .. o+2] and x[o .. o+3] of this biquad's input.
      const __m128 p = prevIn[j];
      const __m128 X0 = _mm_shuffle_ps(p, cur, _MM_SHUFFLE(1, 0, 3, 2));
      const __m128 X1 = _mm_shuffle_ps(X0, cur, _MM_SHUFFLE(2, 1, 2, 1));
      const __m128 W = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(xt + 8), X0), _mm_mul_ps(_mm_load_ps(xt + 4), X1)),
                                  _mm_mul_ps(_mm_load_ps(xt), cur));
      const __m128 last = F::kDf1Cascade ? W : _mm_and_ps(W, keep3);
      const __m128 ff = _mm_add_ps(
          _mm_add_ps(_mm_mul_ps(Lane<0>(W), _mm_load_ps(t + 8)), _mm_mul_ps(Lane<1>(W), _mm_load_ps(t + 12))),
          _mm_add_ps(_mm_mul_ps(Lane<2>(W), _mm_load_ps(t + 16)), last));
      const __m128 q = prevOut[j];
      const __m128 v = _mm_add_ps(
          _mm_add_ps(_mm_mul_ps(Lane<2>(q), _mm_load_ps(t + 4)), _mm_mul_ps(Lane<3>(q), _mm_load_ps(t))), ff);
      prevIn[j] = cur;
      prevOut[j] = v;
      if (j == B - 1)
        _mm_storeu_ps(dst + o, v);
      else
        pending[j] = v;
    }
  }
  // The last (n - 2) mod 4 outputs one at a time, biquad after biquad; xs and ys hold each
  // biquad's inputs and outputs from position 4·groups on.
  int const base = 4 * groups, rest = n - base;
  mk32f xs[8], ys[8];
  for (int k = 2; k < rest; ++k) xs[k] = src[base + k];
  for (int j = 0; j < B; ++j) {
    alignas(16) mk32f pi[4], po[4];
    _mm_store_ps(pi, prevIn[j]);
    _mm_store_ps(po, prevOut[j]);
    xs[0] = pi[2], xs[1] = pi[3], ys[0] = po[2], ys[1] = po[3];
    mk32f const* xt = s->xTaps + 12 * j;
    mk32f const* t = s->yTaps + 20 * j;
    for (int k = 2; k < rest; ++k) {
      const mk32f w = (xt[8] * xs[k - 2] + xt[4] * xs[k - 1]) + xt[0] * xs[k];
      ys[k] = (w + t[4] * ys[k - 2]) + t[0] * ys[k - 1];
    }
    mk32f const* tp = s->taps + 5 * j;
    mk32f* d = s->dlyLine + 2 * j;
    const mk32f d0 = tp[2] * xs[rest - 2] + tp[1] * xs[rest - 1], d1 = tp[2] * xs[rest - 1];
    const mk32f c0 = -tp[3], c1 = -tp[4];
    d[0] = (c1 * ys[rest - 2] + c0 * ys[rest - 1]) + d0;
    d[1] = c1 * ys[rest - 1] + d1;
    for (int k = 0; k < rest; ++k) xs[k] = ys[k];
  }
  for (int k = 2; k < rest; ++k) dst[base + k] = xs[k];
  dst[0] = first0, dst[1] = first1;
}

// The cascade in blocks of at most 1024: the one-sample kernel for blocks of at most 4·numBq.
template <class F>
void CascadeBlocks32(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  int const B = s->numBq;
  for (int off = 0; off < len; off += kBlock) {
    int const n = len - off < kBlock ? len - off : kBlock;
    mk32f const* in = src + off;
    mk32f* y = dst + off;
    if (n <= 4 * B) {
      for (int i = 0; i < n; ++i) y[i] = BQOne32(in[i], s);
    } else if (B <= kFusedBiquads) {
      CascadeBlockFused<F>(in, y, n, s);
    } else {
      CascadeBlockSequential<F>(in, y, n, s);
    }
  }
}

// Biquad cascade over the whole length through the direct-form-1 kernel; the delay line keeps the
// transposed-direct-form-II values, the four history values after it are scratch.
void CascadeDf1Sequential(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  int const B = s->numBq;
  mk32f* hist = s->dlyLine + 2 * B;
  for (int j = 0; j < B; ++j) {
    mk32f const* x = j == 0 ? src : dst;
    mk32f const* t = s->taps + 5 * j;
    mk32f* d = s->dlyLine + 2 * j;
    const mk32f b0 = t[0], b1 = t[1], b2 = t[2], a1 = t[3], a2 = t[4];
    const mk32f x0 = x[0];
    if (len == 1) {
      const mk32f y = b0 * x0 + d[0];
      d[0] = (b1 * x0 + d[1]) - a1 * y;
      d[1] = b2 * x0 - a2 * y;
      dst[0] = y;
      continue;
    }
    const mk32f x1 = x[1];
    if (len == 2) {
      const mk32f y0 = b0 * x0 + d[0];
      const mk32f y1 = ((b0 * x1 + b1 * x0) + d[1]) - a1 * y0;
      d[0] = ((b1 * x1 + b2 * x0) - a1 * y1) - a2 * y0;
      d[1] = b2 * x1 - a2 * y1;
      dst[0] = y0, dst[1] = y1;
      continue;
    }
    const mk32f xm2 = x[len - 2], xm1 = x[len - 1];
    const mk32f y0 = b0 * x0 + d[0];
    const mk32f y1 = ((b0 * x1 + d[1]) - a1 * y0) + b1 * x0;
    hist[0] = x0, hist[1] = x1, hist[2] = y0, hist[3] = y1;
    const mk32f d0 = b1 * xm1 + b2 * xm2, d1 = b2 * xm1;
    dst[0] = y0, dst[1] = y1;
    BQDF1_32f(x + 2, dst + 2, len - 2, s->work + 32 * j, hist);
    d[0] = (d0 - a1 * dst[len - 1]) - a2 * dst[len - 2];
    d[1] = d1 - a2 * dst[len - 1];
  }
}

// The same arithmetic with every biquad's group of four computed as soon as the previous
// biquad's is ready, so the recursions of the biquads overlap instead of running one after the
// other; the signal between biquads stays in registers and the delay values come from each
// biquad's final history.
[[maybe_unused]] void CascadeDf1_32f(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  int const B = s->numBq;
  if (len < 3 || B > kFusedBiquads) {
    CascadeDf1Sequential(src, dst, len, s);
    return;
  }
  Df1History h[kFusedBiquads];
  mk32f x0 = src[0], x1 = src[1];
  for (int j = 0; j < B; ++j) {
    mk32f const* t = s->taps + 5 * j;
    mk32f const* d = s->dlyLine + 2 * j;
    const mk32f y0 = t[0] * x0 + d[0];
    const mk32f y1 = ((t[0] * x1 + d[1]) - t[3] * y0) + t[1] * x0;
    h[j] = {_mm_set1_ps(x0), _mm_set1_ps(x1), _mm_set1_ps(y0), _mm_set1_ps(y1)};
    x0 = y0, x1 = y1;
  }
  const mk32f first0 = x0, first1 = x1;
  int const n = len - 2;
  mk32f const* in = src + 2;
  mk32f* out = dst + 2;
  int const head = Df1Head(out, n);
  auto single = [&](int i) {
    mk32f v = ld(in + i);
    for (int j = 0; j < B; ++j) v = Df1One(h[j], s->work + 32 * j, v);
    mksimd::st(out + i, v);
  };
  int i = 0;
  for (; i < head; ++i) single(i);
  // Biquad j works on group s - j at step s, as in the blocks of the SSE2 cascade.
  int const groups = (n - i) / 4;
  __m128 pending[kFusedBiquads];
  for (int step = 0; step < groups + B - 1; ++step) {
    int const jFirst = step < B - 1 ? step : B - 1, jLast = step - groups + 1 > 0 ? step - groups + 1 : 0;
    for (int j = jFirst; j >= jLast; --j) {
      int const at = i + 4 * (step - j);
      mk32f const* t = s->work + 32 * j;
      const __m128 r[8] = {_mm_load_ps(t),      _mm_load_ps(t + 4),  _mm_load_ps(t + 8),  _mm_load_ps(t + 12),
                           _mm_load_ps(t + 16), _mm_load_ps(t + 20), _mm_load_ps(t + 24), _mm_load_ps(t + 28)};
      const __m128 v = Df1Four(h[j], r, j == 0 ? _mm_loadu_ps(in + at) : pending[j - 1]);
      if (j == B - 1)
        _mm_storeu_ps(out + at, v);
      else
        pending[j] = v;
    }
  }
  i += 4 * groups;
  for (; i < n; ++i) single(i);
  dst[0] = first0, dst[1] = first1;
  for (int j = 0; j < B; ++j) {
    mk32f const* t = s->taps + 5 * j;
    mk32f* d = s->dlyLine + 2 * j;
    const mk32f xm2 = _mm_cvtss_f32(h[j].x2), xm1 = _mm_cvtss_f32(h[j].x1);
    const mk32f ym2 = _mm_cvtss_f32(h[j].y2), ym1 = _mm_cvtss_f32(h[j].y1);
    const mk32f d0 = t[1] * xm1 + t[2] * xm2, d1 = t[2] * xm1;
    d[0] = (d0 - t[3] * ym1) - t[4] * ym2;
    d[1] = d1 - t[4] * ym1;
  }
  Df1Store(h[B - 1], s->dlyLine + 2 * B);
}

void CascadeDirectForm1(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  for (int j = 0; j < s->numBq; ++j) BQDF1_32f(j == 0 ? src : dst, dst, len, s->work + 32 * j, s->dlyLine + 4 * j);
}

// One block of n > 4·numBq samples of the double-tap cascade with the arithmetic of the block
// kernels at order 2, the biquads interleaved group by group as in CascadeBlockFused; the signal
// between biquads stays in registers in double precision.
void Cascade64BlockFused(mk32f const* src, mk32f* dst, int n, IIRState64f_32f* s) {
  int const B = s->numBq;
  __m128d prevIn[kFusedBiquads], prevOut[kFusedBiquads];
  mk64f x0 = src[0], x1 = src[1];
  for (int j = 0; j < B; ++j) {
    mk64f y[2];
    BQTwo64(x0, x1, y, j, s);
    prevIn[j] = _mm_set_pd(x1, x0);
    prevOut[j] = _mm_set_pd(y[1], y[0]);
    x0 = y[0], x1 = y[1];
  }
  const mk64f first0 = x0, first1 = x1;
  int const count = n - 2;
  int const eights = count / 8 * 8;  // the feed-forward sums group differently in blocks of eight
  int const groups = count / 4;
  __m128d pendA[kFusedBiquads], pendB[kFusedBiquads];
  for (int step = 0; step < groups + B - 1; ++step) {
    int const jFirst = step < B - 1 ? step : B - 1, jLast = step - groups + 1 > 0 ? step - groups + 1 : 0;
    for (int j = jFirst; j >= jLast; --j) {
      int const k = 4 * (step - j);
      const __m128d A = j == 0 ? Load2d(src + k + 2) : pendA[j - 1];
      const __m128d Bv = j == 0 ? Load2d(src + k + 4) : pendB[j - 1];
      mk64f const* xt = s->xTaps + 6 * j;
      const __m128d b0 = _mm_load_pd(xt), b1 = _mm_load_pd(xt + 2), b2 = _mm_load_pd(xt + 4);
      const __m128d p = prevIn[j];
      const __m128d X1a = _mm_shuffle_pd(p, A, 1), X1b = _mm_shuffle_pd(A, Bv, 1);
      __m128d w01, w23;
      if (k + 4 <= eights) {
        w01 = _mm_add_pd(_mm_mul_pd(b2, p), _mm_add_pd(_mm_mul_pd(b1, X1a), _mm_mul_pd(b0, A)));
        w23 = _mm_add_pd(_mm_mul_pd(b2, A), _mm_add_pd(_mm_mul_pd(b1, X1b), _mm_mul_pd(b0, Bv)));
      } else {
        w01 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b2, p), _mm_mul_pd(b1, X1a)), _mm_mul_pd(b0, A));
        w23 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b2, A), _mm_mul_pd(b1, X1b)), _mm_mul_pd(b0, Bv));
      }
      mk64f const* t = s->yTaps + 20 * j;
      const FeedForward64 ffw(t, 2);
      const __m128d w0 = Lo(w01), w1 = Hi(w01), w2 = Lo(w23);
      const __m128d fa = _mm_add_pd(_mm_mul_pd(w0, ffw.tDH1), _mm_and_pd(w01, ffw.keepHi));
      const __m128d fb = _mm_add_pd(_mm_add_pd(_mm_mul_pd(w1, ffw.tH12), _mm_mul_pd(w0, ffw.tH23)),
                                    _mm_add_pd(_mm_mul_pd(w2, ffw.tDH1), _mm_and_pd(w23, ffw.keepHi)));
      const __m128d q = prevOut[j], y2 = Lo(q), y1 = Hi(q);
      const __m128d oa = _mm_add_pd(_mm_add_pd(_mm_mul_pd(y2, _mm_load_pd(t + 4)), _mm_mul_pd(y1, _mm_load_pd(t))), fa);
      const __m128d ob =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(y2, _mm_load_pd(t + 6)), _mm_mul_pd(y1, _mm_load_pd(t + 2))), fb);
      prevIn[j] = Bv;
      prevOut[j] = ob;
      if (j == B - 1) {
        Out32f{dst}.Two(k + 2, oa);
        Out32f{dst}.Two(k + 4, ob);
      } else {
        pendA[j] = oa, pendB[j] = ob;
      }
    }
  }
  // The outputs after the groups one at a time, biquad after biquad, from each biquad's last two
  // inputs and outputs; then the delay values.
  int const base = 4 * groups, rest = n - base;
  mk64f xs[8], ys[8];
  for (int k = 2; k < rest; ++k) xs[k] = src[base + k];
  for (int j = 0; j < B; ++j) {
    alignas(16) mk64f pi[2], po[2];
    _mm_store_pd(pi, prevIn[j]);
    _mm_store_pd(po, prevOut[j]);
    xs[0] = pi[0], xs[1] = pi[1], ys[0] = po[0], ys[1] = po[1];
    mk64f const* xt = s->xTaps + 6 * j;
    mk64f const* t = s->yTaps + 20 * j;
    for (int k = 2; k < rest; ++k) {
      const mk64f w = (xt[4] * xs[k - 2] + xt[2] * xs[k - 1]) + xt[0] * xs[k];
      ys[k] = (ys[k - 1] * t[0] + w) + ys[k - 2] * t[4];
    }
    mk64f const* tp = s->taps + 5 * j;
    mk64f* d = s->dlyLine + 2 * j;
    const mk64f d0 = tp[2] * xs[rest - 2] + tp[1] * xs[rest - 1], d1 = tp[2] * xs[rest - 1];
    const mk64f c0 = -tp[3], c1 = -tp[4];
    d[0] = (c1 * ys[rest - 2] + c0 * ys[rest - 1]) + d0;
    d[1] = c1 * ys[rest - 1] + d1;
    for (int k = 0; k < rest; ++k) xs[k] = ys[k];
  }
  for (int k = 2; k < rest; ++k) dst[base + k] = mk32f(xs[k]);
  dst[0] = mk32f(first0), dst[1] = mk32f(first1);
}

// Double-tap cascade in blocks: the biquads run as filters of order 2 through the arbitrary-order
// block kernels, the signal between them kept in double precision in work2.
void Cascade64(mk32f const* src, mk32f* dst, int len, IIRState64f_32f* s) {
  int const B = s->numBq;
  mk64f* w = s->work;
  mk64f* w2 = s->work2;
  for (int off = 0; off < len; off += kBlock) {
    int const n = len - off < kBlock ? len - off : kBlock;
    mk32f const* in = src + off;
    mk32f* out = dst + off;
    if (n <= 4 * B) {
      for (int i = 0; i < n; ++i) out[i] = mk32f(BQOne64(in[i], s));
      continue;
    }
    if (B <= kFusedBiquads) {
      Cascade64BlockFused(in, out, n, s);
      continue;
    }
    for (int j = 0; j < B; ++j) {
      mk64f const* t = s->taps + 5 * j;
      mk64f* d = s->dlyLine + 2 * j;
      mk64f xm2, xm1;
      if (j == 0) {
        XAR64(in, w, n - 2, s->xTaps, 2, 0);
        xm2 = in[n - 2], xm1 = in[n - 1];
        BQTwo64(in[0], in[1], w2, 0, s);
      } else {
        XAR64(w2, w, n - 2, s->xTaps + 6 * j, 2, AddressClass(w2));
        xm2 = w2[n - 2], xm1 = w2[n - 1];
        BQTwo64(w2[0], w2[1], w2, j, s);
      }
      const mk64f d0 = t[2] * xm2 + t[1] * xm1, d1 = t[2] * xm1;
      if (j + 1 < B) {
        YAR64(w, w2, n - 2, s->yTaps + 20 * j, 2, NoOut{});
      } else {
        out[0] = mk32f(w2[0]), out[1] = mk32f(w2[1]);
        YAR64(w, w2, n - 2, s->yTaps + 20 * j, 2, Out32f{out});
      }
      const mk64f c0 = -t[3], c1 = -t[4];
      d[0] = (c1 * w2[n - 2] + c0 * w2[n - 1]) + d0;
      d[1] = c1 * w2[n - 1] + d1;
    }
  }
}

// Arbitrary order with single taps, in blocks: order 0 multiplies, short blocks go sample by
// sample, longer ones run the feed-forward kernel, the first N samples one by one, the delay line
// rebuilt from the block's last inputs, the feedback kernel, and the feedback products
// subtracted from the delay line. Inputs are read before the outputs that may overwrite them.
template <class F>
void Arbitrary32(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  int const N = s->order;
  mk32f const* t = s->taps;
  mk32f* d = s->dlyLine;
  for (int off = 0; off < len; off += kBlock) {
    int const n = len - off < kBlock ? len - off : kBlock;
    mk32f const* x = src + off;
    mk32f* y = dst + off;
    if (N == 0) {
      F::MulC32f(x, s->xTaps[0], y, n);
      continue;
    }
    if (n <= 4 * N) {
      for (int i = 0; i < n; ++i) y[i] = AROne(x[i], s);
      continue;
    }
    XAR32Form<F>(x, s->work, n - N, s->xTaps, N);
    for (int i = 0; i < N; ++i) y[i] = AROne(x[i], s);
    for (int i = 0; i < N; ++i) {
      mk32f v = 0.0f;
      for (int m = N; m >= i + 1; --m) v = v + t[m] * x[n + i - m];
      d[i] = v;
    }
    YAR32<F>(s->work, y, n - N, s->yTaps, N, Out32fNone{});
    for (int i = 0; i < N; ++i)
      for (int m = N; m >= i + 1; --m) d[i] = d[i] - t[N + m] * y[n + i - m];
  }
}

// The same with double taps: the double outputs the block path needs are kept in work2.
void Arbitrary64(mk32f const* src, mk32f* dst, int len, IIRState64f_32f* s,
                 int (*mulC)(mk32f const*, mk32f, mk32f*, int)) {
  int const N = s->order;
  mk64f const* t = s->taps;
  mk64f* d = s->dlyLine;
  mk64f* w2 = s->work2;
  for (int off = 0; off < len; off += kBlock) {
    int const n = len - off < kBlock ? len - off : kBlock;
    mk32f const* x = src + off;
    mk32f* y = dst + off;
    if (N == 0) {
      mulC(x, mk32f(s->xTaps[0]), y, n);
      continue;
    }
    if (n <= 4 * N) {
      for (int i = 0; i < n; ++i) y[i] = mk32f(AROne<mk64f>(x[i], s));
      continue;
    }
    XAR64(x, s->work, n - N, s->xTaps, N, 0);
    for (int i = 0; i < N; ++i) {
      w2[i] = AROne<mk64f>(x[i], s);
      y[i] = mk32f(w2[i]);
    }
    for (int i = 0; i < N; ++i) {
      mk64f v = 0.0;
      for (int m = N; m >= i + 1; --m) v = v + t[m] * mk64f(x[n + i - m]);
      d[i] = v;
    }
    YAR64(s->work, w2, n - N, s->yTaps, N, Out32f{y});
    for (int i = 0; i < N; ++i)
      for (int m = N; m >= i + 1; --m) d[i] = d[i] - t[N + m] * w2[n + i - m];
  }
}

// ---- checked operations ----------------------------------------------------------------------

template <class F>
int InitAlloc_BiQuad_32f(IIRState_32f** pp, mk32f const* taps, int n, mk32f const* dly) {
  if (!taps || !pp) return mkStsNullPtrErr;
  if (n <= 0) return mkStsOrderErr;
  return InitAllocBQ32<F>(pp, taps, n, dly, mkIIRIdBQ_32f);
}

template <class F>
int InitAlloc64f_BiQuad_32f(IIRState64f_32f** pp, mk64f const* taps, int n, mk64f const* dly) {
  if (!taps || !pp) return mkStsNullPtrErr;
  if (n <= 0) return mkStsOrderErr;
  return InitAllocBQ64<F>(pp, taps, n, dly, mkIIRIdBQ64f_32f);
}

template <class F>
int SetTaps_32f(mk32f const* taps, IIRState_32f* s) {
  if (!s || !taps) return mkStsNullPtrErr;
  switch (s->id) {
    case mkIIRIdBQ_32f:
      return SetTapsBQ_32f<F>(taps, s) == 0 ? mkStsNoErr : mkStsDivByZeroErr;
    case mkIIRIdBQDF1_32f:
      return SetTapsBQDF1_32f<F>(taps, s);
    case mkIIRIdAR_32f:
      return SetTapsAR<mk32f, 4>(taps, s, F::kDf1Cascade ? 0.0f : 1.0f);
    default:
      return mkStsContextMatchErr;
  }
}

template <class F>
int SetTaps64f_32f(mk64f const* taps, IIRState64f_32f* s) {
  if (!s || !taps) return mkStsNullPtrErr;
  switch (s->id) {
    case mkIIRIdBQ64f_32f:
      return SetTapsBQ_64f(taps, s);
    case mkIIRIdAR64f_32f:
      return SetTapsAR<mk64f, 2>(taps, s, 1.0);
    default:
      return mkStsContextMatchErr;
  }
}

template <class F>
int Filter_32f(mk32f const* src, mk32f* dst, int len, IIRState_32f* s) {
  if (!s || !src || !dst) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  switch (s->id) {
    case mkIIRIdBQ_32f:
      if constexpr (F::kDf1Cascade)
        CascadeDf1_32f(src, dst, len, s);
      else
        CascadeBlocks32<F>(src, dst, len, s);
      return mkStsNoErr;
    case mkIIRIdBQDF1_32f:
      CascadeDirectForm1(src, dst, len, s);
      return mkStsNoErr;
    case mkIIRIdAR_32f:
      Arbitrary32<F>(src, dst, len, s);
      return mkStsNoErr;
    default:
      return mkStsContextMatchErr;
  }
}

template <class F>
int Filter64f_32f(mk32f const* src, mk32f* dst, int len, IIRState64f_32f* s) {
  if (!s || !src || !dst) return mkStsNullPtrErr;
  if (len <= 0) return mkStsSizeErr;
  switch (s->id) {
    case mkIIRIdBQ64f_32f:
      Cascade64(src, dst, len, s);
      return mkStsNoErr;
    case mkIIRIdAR64f_32f:
      Arbitrary64(src, dst, len, s, F::MulC32f);
      return mkStsNoErr;
    default:
      return mkStsContextMatchErr;
  }
}

}  // namespace iir
}  // namespace

// Real FFT against FFTW (single precision) and KISS FFT:
//  - rfwd/rinv: real transforms of orders 0 to 24 through each form's in-place entry points with
//    a caller's work buffer (counter "work": its bytes), against FFTW ("fftw": FFTW_MEASURE up to
//    order 22, FFTW_ESTIMATE above), FFTW_ESTIMATE ("fftwE", orders 5 to 22) and KISS FFT
//    ("kiss"); the counter "flops" is 2.5 N log2 N per transform;
//  - cfwd/cinv: the 16- and 32-point complex kernels;
//  - bitrev1/bitrev2/tiles: bit reversal of 2^15, 2^16 and 2^18 complex points in and out of
//    place, and of the 64 x 64 tiles of 2^20 points, against a plain table-driven swap loop;
//  - sfwd-<form>/sinv-<form>: the split-array natural-order transforms of 2^10, 2^12 and 2^15
//    complex points ("ours") against FFTW's split-array interface (guru split, FFTW_MEASURE,
//    "fftw") and against the form's own interleaved twin ("twin");
//  - plan: building a specification of real orders 11 to 24 against FFTW_ESTIMATE planning and
//    kiss_fftr_alloc.
// Sizes are the last part of each name (points; for plan, the order).

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "kernels/fft/FFTKernels.h"
#include "kernels/fft/mksFFT.h"

namespace {

// One row of entry points per build form, so that the same benchmark bodies can run over each
// form. The lambdas capture a row by value and call through its pointers later, when the benchmark
// runs.
struct OurForm {
  char const* name;
  MksFFTInitAllocFn initAlloc;
  MksFFTFreeFn free;
  MksFFTTransformIFn fwd, inv;
  // Both kernel tables are indexed by log2 of the point count: registerComplex reads entry 4 for
  // 16 points and entry 5 for 32.
  MksCplxSmallFn const* cFwd;
  MksCplxSmallFn const* cInv;
  MksFFTGetBufSizeFn bufSize;
  // The two initialisers have the same signature but serve different routines here: a table from
  // initNorm goes to bitRev1 and bitRev2, one from initPairs goes to tileRev. Each takes log2 of
  // the point count, while the reversal routines take the count itself.
  int* (*initNorm)(int, int*);
  int* (*initPairs)(int, int*);
  void (*bitRev1)(mk32fc*, int, int const*);
  void (*bitRev2)(mk32fc const*, mk32fc*, int, int const*);
  void (*tileRev)(mk32fc*, int, int const*);
};

// Rows are filled by position, so their order must follow the fields of OurForm. Neighbours of one
// type, such as fwd and inv or initNorm and initPairs, would still compile if exchanged and would
// then time the wrong routine.
const OurForm kForms[] = {
    {"w7", w7_mksFFTInitAlloc_R_32f, w7_mksFFTFree_R_32f, w7_mksFFTFwd_RToPerm_32f_I, w7_mksFFTInv_PermToR_32f_I,
     w7_tbl_cFFTfwd_small, w7_tbl_cFFTinv_small, w7_mksFFTGetBufSize_R_32f, w7_mks_initTabBitRevNorm,
     w7_mks_initTabBitRev, w7_mks_BitRev1_C, w7_mks_BitRev2_C, w7_mks_cBitRev1_Blk},
    {"v8", v8_mksFFTInitAlloc_R_32f, v8_mksFFTFree_R_32f, v8_mksFFTFwd_RToPerm_32f_I, v8_mksFFTInv_PermToR_32f_I,
     v8_tbl_cFFTfwd_small, v8_tbl_cFFTinv_small, v8_mksFFTGetBufSize_R_32f, v8_mks_initTabBitRevNorm,
     v8_mks_initTabBitRev, v8_mks_BitRev1_C, v8_mks_BitRev2_C, v8_mks_cBitRev1_Blk},
    {"p8", p8_mksFFTInitAlloc_R_32f, p8_mksFFTFree_R_32f, p8_mksFFTFwd_RToPerm_32f_I, p8_mksFFTInv_PermToR_32f_I,
     p8_tbl_cFFTfwd_small, p8_tbl_cFFTinv_small, p8_mksFFTGetBufSize_R_32f, p8_mks_initTabBitRevNorm,
     p8_mks_initTabBitRev, p8_mks_BitRev1_C, p8_mks_BitRev2_C, p8_mks_cBitRev1_Blk},
};

// Decides at registration whether this processor can run a form; running one without its
// instruction set could end the whole program with an illegal instruction. Any name not listed
// counts as runnable, so a form with higher needs must get its own line here.
bool formRuns(char const* name) {
  if (std::string(name) == "v8") return __builtin_cpu_supports("ssse3");
  if (std::string(name) == "p8") return __builtin_cpu_supports("sse4.1");
  return true;
}
bool formRuns(OurForm const& f) { return formRuns(f.name); }

// Repeatable data between -0.5 and about 0.49, the same in every run: index 0 gives -0.5 and index
// 1 gives 37/101 - 0.5, about -0.134. The pattern repeats every 101 values. The product i * 37
// stays within an int up to an index of about 58 million, well above the 2^24 points used at most.
void fill(float* p, int n) {
  for (int i = 0; i < n; ++i) p[i] = float((i * 37) % 101) / 101.0f - 0.5f;
}

// Joins the parts with slashes: "rfwd", "w7" and 1024 give "rfwd/w7/1024". Contenders for the same
// job share the first and last parts and differ only in the middle one.
std::string name(char const* op, char const* contender, int n) {
  return std::string(op) + "/" + contender + "/" + std::to_string(n);
}

// Call this after the timed loop, when state.iterations() holds the full count. The total is
// handed over as a rate, so the library divides it by the elapsed time. For n = 1024 one transform
// counts 2.5 * 1024 * 10 = 25600; for n = 1 the logarithm is zero and so is the counter.
void countFlops(benchmark::State& state, int n) {
  double const log2n = std::log2(double(n));
  state.counters["flops"] =
      benchmark::Counter(2.5 * n * log2n * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Real transforms, in place with a caller's work buffer.
void registerReal(int order) {
  int const n = 1 << order;
  for (bool const inverse : {false, true}) {
    char const* op = inverse ? "rinv" : "rfwd";
    for (OurForm const& f : kForms) {
      if (!formRuns(f)) continue;
      // The body runs later than this registration, possibly several times while the library
      // settles on an iteration count, so it captures by value and makes and frees its own
      // buffers. Setup before the loop is not timed.
      benchmark::RegisterBenchmark(name(op, f.name, n).c_str(), [f, order, n, inverse](benchmark::State& state) {
        FFTSpec_R_32f* spec = nullptr;
        f.initAlloc(&spec, order, 8, 1);
        int bytes = 0;
        f.bufSize(spec, &bytes);
        // The extra byte keeps the vector from being empty, so data() points at real storage even
        // if the reported size is 0.
        std::vector<mk8u> work(bytes + 1);
        float* x = fftwf_alloc_real(n);
        fill(x, n);
        for (auto _ : state) {
          (inverse ? f.inv : f.fwd)(x, spec, work.data());
          // Makes the compiler assume that memory is read here, so the stores of the transform
          // count as used and cannot be dropped or moved out of the round.
          benchmark::ClobberMemory();
        }
        countFlops(state, n);
        state.counters["work"] = bytes;
        fftwf_free(x);
        f.free(spec);
      });
    }
    for (bool const estimate : {false, true}) {
      // Above order 22 the "fftw" entry already plans with FFTW_ESTIMATE, so a second one would
      // measure the same thing. At order 23, for example, only "fftw" is registered.
      if (estimate && (order < 5 || order > 22)) continue;
      // Measuring plans above order 22 takes minutes; "fftw" estimates there.
      unsigned const mode = estimate || order > 22 ? FFTW_ESTIMATE : FFTW_MEASURE;
      char const* who = estimate ? "fftwE" : "fftw";
      benchmark::RegisterBenchmark(name(op, who, n).c_str(), [n, inverse, mode](benchmark::State& state) {
        float* x = fftwf_alloc_real(n);
        fftwf_complex* X = fftwf_alloc_complex(n / 2 + 1);
        // Planning comes before the buffers are filled because FFTW_MEASURE runs trial transforms
        // in them and overwrites their contents.
        fftwf_plan p = inverse ? fftwf_plan_dft_c2r_1d(n, X, x, mode) : fftwf_plan_dft_r2c_1d(n, x, X, mode);
        fill(x, n);
        fill(reinterpret_cast<float*>(X), n + 2);
        for (auto _ : state) {
          fftwf_execute(p);
          benchmark::ClobberMemory();
        }
        countFlops(state, n);
        fftwf_destroy_plan(p);
        fftwf_free(X);
        fftwf_free(x);
      });
    }
    // Only order 0 (n = 1) stops here; its benchmarks for the forms and FFTW are registered by
    // now.
    if (n < 2) continue;  // KISS FFT's real transform needs an even size
    benchmark::RegisterBenchmark(name(op, "kiss", n).c_str(), [n, inverse](benchmark::State& state) {
      // With null for the memory and its length, KISS FFT allocates the configuration itself, so
      // it has to be released with kiss_fftr_free.
      kiss_fftr_cfg cfg = kiss_fftr_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
      std::vector<float> x(n);
      std::vector<kiss_fft_cpx> X(n / 2 + 1);
      fill(x.data(), n);
      // A real transform of n points has n / 2 + 1 complex bins, which is n + 2 floats: 4 floats
      // for n = 2.
      fill(reinterpret_cast<float*>(X.data()), n + 2);
      for (auto _ : state) {
        if (inverse)
          kiss_fftri(cfg, X.data(), x.data());
        else
          kiss_fftr(cfg, x.data(), X.data());
        benchmark::ClobberMemory();
      }
      countFlops(state, n);
      kiss_fftr_free(cfg);
    });
  }
}

// Complex kernels of 16 and 32 points.
void registerComplex(int entry) {
  // The argument is log2 of the size and also the index into the kernel tables, so one number
  // fixes both.
  int const n = 1 << entry;
  for (bool const inverse : {false, true}) {
    char const* op = inverse ? "cinv" : "cfwd";
    for (OurForm const& f : kForms) {
      if (!formRuns(f)) continue;
      benchmark::RegisterBenchmark(name(op, f.name, n).c_str(), [f, entry, n, inverse](benchmark::State& state) {
        // Room for 32 complex points, two floats each. An entry above 5 would write past the end,
        // so this array must grow with any larger kernel.
        alignas(32) float x[64];
        fill(x, 2 * n);
        auto* v = reinterpret_cast<mk32fc*>(x);
        // Looked up once before the loop, so the timing holds the indirect call but not the choice
        // of direction or size.
        const MksCplxSmallFn k = (inverse ? f.cInv : f.cFwd)[entry];
        for (auto _ : state) {
          k(v, v);
          benchmark::ClobberMemory();
        }
      });
    }
    benchmark::RegisterBenchmark(name(op, "fftw", n).c_str(), [n, inverse](benchmark::State& state) {
      fftwf_complex* x = fftwf_alloc_complex(n);
      fftwf_plan p = fftwf_plan_dft_1d(n, x, x, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_MEASURE);
      fill(reinterpret_cast<float*>(x), 2 * n);
      for (auto _ : state) {
        fftwf_execute(p);
        benchmark::ClobberMemory();
      }
      fftwf_destroy_plan(p);
      fftwf_free(x);
    });
    benchmark::RegisterBenchmark(name(op, "kiss", n).c_str(), [n, inverse](benchmark::State& state) {
      kiss_fft_cfg cfg = kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr);
      // Separate input and output, because kiss_fft given the same array for both goes through a
      // temporary buffer and a copy, which would add to its time.
      std::vector<kiss_fft_cpx> x(n), y(n);
      fill(reinterpret_cast<float*>(x.data()), 2 * n);
      for (auto _ : state) {
        kiss_fft(cfg, x.data(), y.data());
        benchmark::ClobberMemory();
      }
      kiss_fft_free(cfg);
    });
  }
}

// Plain swap loop over a list of (i, rev(i)) pairs with i < rev(i).
std::vector<std::pair<int, int>> swapPairs(int n) {
  // Finds the number of index bits: for n = 4096 the loop stops at m = 12. The reversal below
  // relies on n being a power of two.
  int m = 0;
  while ((1 << m) < n) ++m;
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i < n; ++i) {
    int r = 0;
    // Moves bit b to position m - 1 - b. With n = 8, index 1 (001) becomes 4 (100) and index 3
    // (011) becomes 6 (110).
    for (int b = 0; b < m; ++b) r |= ((i >> b) & 1) << (m - 1 - b);
    // Keeps each pair once and leaves out indices that are their own reversal. A pair listed both
    // ways would be swapped twice and end up unchanged. For n = 8 the list is (1,4) and (3,6).
    if (i < r) p.push_back({i, r});
  }
  return p;
}

void registerBitReversal() {
  for (int const n : {1 << 15, 1 << 16, 1 << 18}) {
    int m = 0;
    while ((1 << m) < n) ++m;
    for (OurForm const& f : kForms) {
      if (!formRuns(f)) continue;
      benchmark::RegisterBenchmark(name("bitrev1", f.name, n).c_str(), [f, n, m](benchmark::State& state) {
        std::vector<int> t(n / 4 + 16);
        // The table is built from m and the routine is called with n, so the two must describe the
        // same size. It is built outside the loop, and only the reordering is timed.
        f.initNorm(m, t.data());
        std::vector<mk32fc> v(n);
        fill(reinterpret_cast<float*>(v.data()), 2 * n);
        for (auto _ : state) {
          f.bitRev1(v.data(), n, t.data());
          benchmark::ClobberMemory();
        }
      });
      benchmark::RegisterBenchmark(name("bitrev2", f.name, n).c_str(), [f, n, m](benchmark::State& state) {
        std::vector<int> t(n / 4 + 16);
        f.initNorm(m, t.data());
        std::vector<mk32fc> v(n), w(n);
        fill(reinterpret_cast<float*>(v.data()), 2 * n);
        for (auto _ : state) {
          f.bitRev2(v.data(), w.data(), n, t.data());
          benchmark::ClobberMemory();
        }
      });
    }
    benchmark::RegisterBenchmark(name("bitrev1", "loop", n).c_str(), [n](benchmark::State& state) {
      // Prepared before the timing, so the baseline pays for reading the pairs and swapping the
      // points, not for computing reversed indices.
      const auto pairs = swapPairs(n);
      std::vector<mk32fc> v(n);
      fill(reinterpret_cast<float*>(v.data()), 2 * n);
      for (auto _ : state) {
        // Applying the same swaps again restores the order, so v alternates between two
        // arrangements and each round does the same work without a refill.
        for (const auto& [i, r] : pairs) std::swap(v[i], v[r]);
        benchmark::ClobberMemory();
      }
    });
    benchmark::RegisterBenchmark(name("bitrev2", "loop", n).c_str(), [n, m](benchmark::State& state) {
      // Out of place, every point has to be copied, including those that stay where they are, so
      // this table covers all n indices instead of only the pairs with i < r.
      std::vector<int> rev(n);
      for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < m; ++b) r |= ((i >> b) & 1) << (m - 1 - b);
        rev[i] = r;
      }
      std::vector<mk32fc> v(n), w(n);
      fill(reinterpret_cast<float*>(v.data()), 2 * n);
      for (auto _ : state) {
        // Reads run straight through v while writes jump about in w: for n = 2^15, v[0] goes to
        // w[0] and v[1] to w[16384].
        for (int i = 0; i < n; ++i) w[rev[i]] = v[i];
        benchmark::ClobberMemory();
      }
    });
  }
  // The 256 tiles of 4096 points of a 2^20-point vector, each reversed in place.
  int const tiles = 256, tile = 4096;
  for (OurForm const& f : kForms) {
    if (!formRuns(f)) continue;
    // tiles and tile are usable here without being captured because they are integer constants
    // whose values are known at compile time.
    benchmark::RegisterBenchmark(name("tiles", f.name, tiles * tile).c_str(), [f](benchmark::State& state) {
      std::vector<int> t(tile / 4 + 16);
      // 12 is log2 of tile (4096) and must change along with it. One table serves all the tiles,
      // since each is reversed by offsets from its own start.
      f.initPairs(12, t.data());
      std::vector<mk32fc> v(tiles * tile);
      fill(reinterpret_cast<float*>(v.data()), 2 * tiles * tile);
      for (auto _ : state) {
        for (int k = 0; k < tiles; ++k) f.tileRev(v.data() + k * tile, tile, t.data());
        benchmark::ClobberMemory();
      }
    });
  }
  benchmark::RegisterBenchmark(name("tiles", "loop", tiles * tile).c_str(), [](benchmark::State& state) {
    const auto pairs = swapPairs(tile);
    std::vector<mk32fc> v(tiles * tile);
    fill(reinterpret_cast<float*>(v.data()), 2 * tiles * tile);
    for (auto _ : state) {
      for (int k = 0; k < tiles; ++k) {
        mk32fc* p = v.data() + k * tile;
        // The pairs are relative to the tile, so p moves on by 4096 points per tile and no swap
        // crosses a tile boundary.
        for (const auto& [i, r] : pairs) std::swap(p[i], p[r]);
      }
      benchmark::ClobberMemory();
    }
  });
}

// Split-array transforms from natural order with their tables, against the interleaved twin and
// FFTW's split interface.
struct SplitForm {
  // The two-element arrays are indexed by the inverse flag, forward at 0 and inverse at 1, and the
  // rows below must keep that order. The split routines take real and imaginary parts as separate
  // pointers for input and output; the twins take one interleaved array for each. Both get the
  // same twiddle table, bit-reversal table and work buffer.
  char const* name;
  float* (*base)(int, float*);
  int* (*bitRev)(int, int*);
  float* (*twd)(int, float const*, int, float*);
  void (*split[2])(mk32f const*, mk32f const*, mk32f*, mk32f*, int, float const*, int const*, mk32f*);
  void (*twin[2])(mk32f const*, mk32f*, int, float const*, int const*, mk32f*);
};
const SplitForm kSplitForms[] = {
    {"w7",
     w7_mks_initTabTwdBase_32f,
     w7_mks_initTabBitRevNorm,
     w7_mks_initTabTwd_L1_32f,
     {w7_mks_crRadix4FwdNorm_32f, w7_mks_crRadix4InvNorm_32f},
     {w7_mks_cRadix4FwdNorm_32fc, w7_mks_cRadix4InvNorm_32fc}},
    {"v8",
     v8_mks_initTabTwdBase_32f,
     v8_mks_initTabBitRevNorm,
     v8_mks_initTabTwd_L1_32f,
     {v8_mks_crRadix4FwdNorm_32f, v8_mks_crRadix4InvNorm_32f},
     {v8_mks_cRadix4FwdNorm_32fc, v8_mks_cRadix4InvNorm_32fc}},
    {"p8",
     p8_mks_initTabTwdBase_32f,
     p8_mks_initTabBitRevNorm,
     p8_mks_initTabTwd_L1_32f,
     {p8_mks_crRadix4FwdNorm_32f, p8_mks_crRadix4InvNorm_32f},
     {p8_mks_cRadix4FwdNorm_32fc, p8_mks_cRadix4InvNorm_32fc}},
};

void registerSplit() {
  for (int const m : {10, 12, 15}) {
    int const n = 1 << m;
    for (bool const inverse : {false, true}) {
      for (SplitForm const& f : kSplitForms) {
        if (!formRuns(f.name)) continue;
        // The form's name is part of the operation, so each form has its own group of three, such
        // as "sfwd-w7/ours/1024", "sfwd-w7/twin/1024" and "sfwd-w7/fftw/1024".
        const std::string op = std::string(inverse ? "sinv-" : "sfwd-") + f.name;
        // Tables in one block: base, bit reversal, twiddles; then the arrays and the work buffer.
        auto const run = [f, m, n, inverse](benchmark::State& state, bool twin) {
          // The order of the base table, one above that of the transform: 11 for m = 10. The base
          // and twiddle initialisers must both be given this same value.
          const int bo = m + 1;
          float* base = fftwf_alloc_real(n + 64);
          // Holds ints in memory allocated as floats, which works because both are four bytes wide
          // here; the pointer is cast back when it is freed.
          int* rev = reinterpret_cast<int*>(fftwf_alloc_real(n / 4 + 64));
          float* twd = fftwf_alloc_real(2 * n + 64);
          f.base(bo, base);
          f.bitRev(m, rev);
          // Reads the base table, so it must run after f.base has filled it.
          f.twd(m, base, bo, twd);
          // 2n floats serve both layouts: the split routine takes the first n as real parts and
          // the rest as imaginary parts, while the twin reads n interleaved pairs.
          float* a = fftwf_alloc_real(2 * n);
          float* b = fftwf_alloc_real(2 * n);
          float* work = fftwf_alloc_real(2 * n);
          fill(a, 2 * n);
          for (auto _ : state) {
            if (twin)
              f.twin[inverse](a, b, n, twd, rev, work);
            else
              f.split[inverse](a, a + n, b, b + n, n, twd, rev, work);
            benchmark::ClobberMemory();
          }
          // Counts the complex transform as a real one of 2n points: for n = 1024 that is 2.5 *
          // 2048 * 11 = 56320. All three contenders use this same count, so their rates compare
          // directly.
          countFlops(state, 2 * n);
          for (float* p : {base, reinterpret_cast<float*>(rev), twd, a, b, work}) fftwf_free(p);
        };
        // run is copied into the registered lambda because the local one is gone by the time the
        // benchmark executes.
        benchmark::RegisterBenchmark(name(op.c_str(), "ours", n).c_str(),
                                     [run](benchmark::State& st) { run(st, false); });
        benchmark::RegisterBenchmark(name(op.c_str(), "twin", n).c_str(),
                                     [run](benchmark::State& st) { run(st, true); });
        // Registered again for each form, though its body does not depend on the form, so that
        // every group has an FFTW entry under its own prefix.
        benchmark::RegisterBenchmark(name(op.c_str(), "fftw", n).c_str(), [n, inverse](benchmark::State& state) {
          float* a = fftwf_alloc_real(2 * n);
          float* b = fftwf_alloc_real(2 * n);
          // Length n with a stride of 1 for input and output; the zero and null after it in the
          // plan calls ask for a single transform. The guru split interface has no direction
          // argument, so the inverse has to come from the order of the pointers.
          fftwf_iodim dim{n, 1, 1};
          // The inverse is the forward transform with real and imaginary parts exchanged.
          fftwf_plan p = inverse ? fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, a + n, a, b + n, b, FFTW_MEASURE)
                                 : fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, a, a + n, b, b + n, FFTW_MEASURE);
          fill(a, 2 * n);
          for (auto _ : state) {
            fftwf_execute(p);
            benchmark::ClobberMemory();
          }
          countFlops(state, 2 * n);
          fftwf_destroy_plan(p);
          fftwf_free(b);
          fftwf_free(a);
        });
      }
    }
  }
}

// Building a specification (all its tables) against planning elsewhere.
void registerPlanning() {
  for (int order = 11; order <= 24; ++order) {
    int const n = 1 << order;
    for (OurForm const& f : kForms) {
      if (!formRuns(f)) continue;
      benchmark::RegisterBenchmark(name("plan", f.name, order).c_str(), [f, order](benchmark::State& state) {
        // Each round builds and frees a whole specification, so the time includes allocation and
        // release as well as filling the tables. The FFTW and KISS loops below likewise release
        // what they build inside the timing.
        for (auto _ : state) {
          FFTSpec_R_32f* spec = nullptr;
          f.initAlloc(&spec, order, 8, 1);
          benchmark::DoNotOptimize(spec);
          f.free(spec);
        }
      })->Unit(benchmark::kMicrosecond);
    }
    // The arrays stay unfilled because nothing is executed and FFTW_ESTIMATE does not touch them;
    // the planner only needs their addresses.
    benchmark::RegisterBenchmark(name("plan", "fftwE", order).c_str(), [n](benchmark::State& state) {
      float* x = fftwf_alloc_real(n);
      fftwf_complex* X = fftwf_alloc_complex(n / 2 + 1);
      for (auto _ : state) {
        fftwf_plan p = fftwf_plan_dft_r2c_1d(n, x, X, FFTW_ESTIMATE);
        benchmark::DoNotOptimize(p);
        fftwf_destroy_plan(p);
      }
      fftwf_free(X);
      fftwf_free(x);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(name("plan", "kiss", order).c_str(), [n](benchmark::State& state) {
      for (auto _ : state) {
        kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(cfg);
        kiss_fftr_free(cfg);
      }
    })->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

// The calls before the last one only register benchmarks, and their bodies run later. The
// arguments 4 and 5 are log2 of the 16- and 32-point kernels.
int main(int argc, char** argv) {
  for (int order = 0; order <= 24; ++order) registerReal(order);
  registerComplex(4);
  registerComplex(5);
  registerBitReversal();
  registerSplit();
  registerPlanning();
  // These strings are the middle parts given to name() for the contenders that the forms are
  // compared with, so a contender renamed where it is registered has to be renamed here too.
  return benchratio::Main(argc, argv, {"fftw", "fftwE", "kiss", "loop", "twin"});
}

// Biquad cascades through the filtering operations: statuses, creation and release, taps and
// delay lines, identity and accuracy, continuation across calls and blocks, every form.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "IIRTestUtil.h"
#include "kernels/iir/IIRKernels.h"
#include "kernels/iir/mksIIR.h"

namespace iirbiquadtest {
namespace {

using iirtest::as;
using iirtest::Form;
using mktest::GuardedBuffer;
using mktest::ScopedFailingAlloc;

// Fixture for the real biquad tests, instantiated over mktest::formRange(). Calls go through the
// entry table chosen by form(), so one test body serves each form. Records built by the make
// helpers are owned by the fixture and released in TearDown, so a test must not free one of them
// successfully itself; records created directly through initBQ and its siblings are the test's own
// to free.
class IIRForm : public mktest::FormTest {
protected:
  // A fresh lookup by the current parameter, so creation, filtering and release within a test go
  // through the same form's functions.
  Form const& f() const { return iirtest::entries(form()); }

  // A single-precision cascade of the form, released at the end of the test.
  IIRState_32f* make(std::vector<double> const& taps, float const* dly = nullptr) {
    IIRState_32f* s = nullptr;
    // The rounded taps need a named vector, because initBQ receives a raw pointer into it. Six
    // taps describe one biquad in the order b0, b1, b2, a0, a1, a2, so 12 values give a count of
    // 2.
    auto const t = as<float>(taps);
    EXPECT_EQ(f().initBQ(&s, t.data(), int(taps.size() / 6), dly), 0);
    // The pointer is recorded even when the expectation above failed. A null one then shows up a
    // second time in TearDown, since free32 answers null with mkStsNullPtrErr.
    owned32_.push_back(s);
    return s;
  }
  IIRState64f_32f* make64(std::vector<double> const& taps, double const* dly = nullptr) {
    IIRState64f_32f* s = nullptr;
    // The double taps go in unrounded here, unlike in make, so a 64f record and a 32f record built
    // from one vector hold coefficients that differ by float rounding.
    EXPECT_EQ(f().initBQ64(&s, taps.data(), int(taps.size() / 6), dly), 0);
    owned64_.push_back(s);
    return s;
  }
  IIRState_32f* makeDF1(std::vector<double> const& taps, float const* dly = nullptr) {
    IIRState_32f* s = nullptr;
    auto const t = as<float>(taps);
    EXPECT_EQ(f().initDF1(&s, t.data(), int(taps.size() / 6), dly), 0);
    // Direct form 1 records share the type and the release function of the other single-precision
    // cascades, so they join the same list.
    owned32_.push_back(s);
    return s;
  }
  // Checks the release status as well as releasing. A test that alters a record's id has to put it
  // back before it ends, or the release here is refused.
  void TearDown() override {
    for (auto* s : owned32_) EXPECT_EQ(f().free32(s), 0);
    for (auto* s : owned64_) EXPECT_EQ(f().free64(s), 0);
  }

  // Runs the signal through a record in calls of the given lengths, cycling through them.
  template <class S, class Fn>
  static std::vector<float> inCalls(Fn run, S* s, std::vector<float> const& x, std::vector<int> const& cuts,
                                    bool inPlace = false) {
    std::vector<float> y(x.size());
    // For in-place runs y starts as a copy of the signal, and a call overwrites its own range
    // alone, so samples further on are still input when their turn comes.
    if (inPlace) y = x;
    std::size_t at = 0;
    for (std::size_t c = 0; at < x.size(); ++c) {
      // The last call is clipped to what remains. With cuts {1, 2, 3, 7} and 3000 samples, 230
      // rounds of 13 cover 2990, then 1, 2 and 3 reach 2996, and the 7 becomes 4. Cuts must be
      // positive, or the loop would not advance.
      int const n = int(std::min<std::size_t>(cuts[c % cuts.size()], x.size() - at));
      EXPECT_EQ(run(inPlace ? y.data() + at : x.data() + at, y.data() + at, n, s), 0);
      at += n;
    }
    return y;
  }

private:
  std::vector<IIRState_32f*> owned32_;
  std::vector<IIRState64f_32f*> owned64_;
};

// With b0 = a0 = 1 and the other taps zero the recursion reduces to y[n] = x[n], and nothing but
// zero weights falls on past samples.
const std::vector<double> kIdentity = {1, 0, 0, 1, 0, 0};

// ---- statuses --------------------------------------------------------------------------------

TEST_P(IIRForm, CreationStatusesComeInOrderAndAllocateOnlyWhenDue) {
  float const taps[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  // A non-null marker that is compared but not dereferenced. It separates "left alone" from "set
  // to null", which is what a failure after allocation does in the next test.
  IIRState_32f* const kUntouched = reinterpret_cast<IIRState_32f*>(std::uintptr_t(0x1234));
  // Rows with two faults fix the order of the checks: null taps with a count of 0 must report the
  // pointer, not the count. The last row asks for 1 << 28 biquads and expects the memory status
  // with no allocator call, so the size has to be refused beforehand.
  struct Case {
    float const* taps;
    bool nullPp;
    int numBq;
    int failAt;
    int status;
    int calls;  // allocator calls
  } cases[] = {
      {taps, false, 0, 0, mkStsOrderErr, 0},      {taps, false, -3, 0, mkStsOrderErr, 0},
      {nullptr, false, 0, 0, mkStsNullPtrErr, 0}, {taps, true, 1, 0, mkStsNullPtrErr, 0},
      {taps, false, 1, 1, mkStsMemAllocErr, 1},   {taps, false, 1 << 28, 0, mkStsMemAllocErr, 0},
  };
  for (Case const& c : cases) {
    // A failAt of 0 lets allocations succeed and 1 makes the first one fail, which is why that row
    // alone expects a call count of 1.
    ScopedFailingAlloc alloc(c.failAt);
    IIRState_32f* s = kUntouched;
    EXPECT_EQ(f().initBQ(c.nullPp ? nullptr : &s, c.taps, c.numBq, nullptr), c.status) << c.numBq;
    EXPECT_EQ(s, kUntouched) << "failures before allocating leave *ppState as it was";
    // Read before initBQ64 runs, so the count covers the single-precision creation alone.
    EXPECT_EQ(ScopedFailingAlloc::calls(), c.calls);
    IIRState64f_32f* s64 = reinterpret_cast<IIRState64f_32f*>(kUntouched);
    double const taps64[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
    ScopedFailingAlloc alloc64(c.failAt);
    EXPECT_EQ(f().initBQ64(c.nullPp ? nullptr : &s64, c.taps ? taps64 : nullptr, c.numBq, nullptr), c.status);
    EXPECT_EQ(s64, reinterpret_cast<IIRState64f_32f*>(kUntouched));
  }
}

TEST_P(IIRForm, AZeroB0OrA0IsRefusedAndAFailedCreationLeavesNothingBehind) {
  for (int const bad : {0, 3}) {  // b0 of the second biquad, a0 of the second biquad
    // The first biquad stays valid and the fault sits in the second, at index 6 or 9, so creation
    // finds it after the record has been allocated. That is why the caller's pointer must become
    // null here, while the earlier failures leave it unchanged.
    auto taps = iirtest::lowPass(2);
    taps[6 + bad] = 0.0;
    ScopedFailingAlloc alloc(0);
    IIRState_32f* s = reinterpret_cast<IIRState_32f*>(std::uintptr_t(0x1234));
    EXPECT_EQ(f().initBQ(&s, as<float>(taps).data(), 2, nullptr), mkStsDivByZeroErr);
    EXPECT_EQ(s, nullptr);
    // Passing the null result on to free32 must be refused, and it must not add to the frees
    // counted below.
    EXPECT_EQ(f().free32(s), mkStsNullPtrErr);
    IIRState64f_32f* s64 = reinterpret_cast<IIRState64f_32f*>(std::uintptr_t(0x1234));
    EXPECT_EQ(f().initBQ64(&s64, taps.data(), 2, nullptr), mkStsDivByZeroErr);
    EXPECT_EQ(s64, nullptr);
    EXPECT_EQ(f().free64(s64), mkStsNullPtrErr);
    IIRState_32f* d = reinterpret_cast<IIRState_32f*>(std::uintptr_t(0x1234));
    EXPECT_EQ(f().initDF1(&d, as<float>(taps).data(), 2, nullptr), mkStsDivByZeroErr);
    EXPECT_EQ(d, nullptr);
    // Three creations were attempted, one for each record kind. Equal call and free counts show
    // that a refused creation gives back its own block.
    EXPECT_EQ(ScopedFailingAlloc::calls(), 3);
    EXPECT_EQ(ScopedFailingAlloc::frees(), 3);
  }
}

TEST_P(IIRForm, SetTapsRefusesABadBiquadAndChangesNothing) {
  // Twin records carry the proof: both run the same 300 samples, one is then offered the bad taps,
  // and their next 400 outputs must agree bit for bit. The twins need identical call lengths,
  // because another cut may round differently.
  auto const good = iirtest::lowPass(4);
  auto const other = iirtest::lowPass(4, 0.2);
  auto const x = iirtest::signal(700, 3);
  for (int const bad : {0, 3}) {
    auto wrong = other;
    // Index 12 or 15. The two biquads before it are valid and differ from the current taps, so a
    // version that stored taps while still checking them would change the later output and be
    // caught.
    wrong[2 * 6 + bad] = 0.0;  // the third biquad
    IIRState_32f* a = make(good);
    IIRState_32f* b = make(good);
    IIRState64f_32f* a64 = make64(good);
    IIRState64f_32f* b64 = make64(good);
    IIRState_32f* d = makeDF1(good);
    IIRState_32f* e = makeDF1(good);
    std::vector<float> first(300), ya(400), yb(400);
    // The output of these warm-up runs is scratch. Their purpose is to leave non-zero, equal delay
    // lines in both twins.
    for (auto* s : {a, b}) f().iir(x.data(), first.data(), 300, s);
    for (auto* s : {a64, b64}) f().iir64(x.data(), first.data(), 300, s);
    for (auto* s : {d, e}) f().iir(x.data(), first.data(), 300, s);

    EXPECT_EQ(f().setTaps(as<float>(wrong).data(), a), mkStsDivByZeroErr);
    EXPECT_EQ(f().setTaps64(wrong.data(), a64), mkStsDivByZeroErr);
    // The same setTaps serves direct form 1 records, so its refusal is tested on that layout too.
    EXPECT_EQ(f().setTaps(as<float>(wrong).data(), d), mkStsDivByZeroErr);
    for (auto [p, q] : {std::pair{a, b}, std::pair{d, e}}) {
      f().iir(x.data() + 300, ya.data(), 400, p);
      f().iir(x.data() + 300, yb.data(), 400, q);
      EXPECT_EQ(mktest::firstBitDifference(ya.data(), yb.data(), 400), -1);
    }
    f().iir64(x.data() + 300, ya.data(), 400, a64);
    f().iir64(x.data() + 300, yb.data(), 400, b64);
    EXPECT_EQ(mktest::firstBitDifference(ya.data(), yb.data(), 400), -1);
  }
}

TEST_P(IIRForm, OperationsCheckPointersThenLengthThenId) {
  IIRState_32f* s = make(iirtest::lowPass(2));
  IIRState64f_32f* s64 = make64(iirtest::lowPass(2));
  float src[4] = {1, 2, 3, 4}, dst[4] = {7, 7, 7, 7};
  // Two biquads keep two delay values apiece, hence four. The copy is compared after the refused
  // calls to show that none of them moved the filter.
  const std::vector<float> dly0(s->dlyLine, s->dlyLine + 4);
  // Null source and length 0 together: the pointer status must win, which puts the pointer check
  // ahead of the length check.
  EXPECT_EQ(f().iir(nullptr, dst, 0, s), mkStsNullPtrErr);
  EXPECT_EQ(f().iir(src, nullptr, 4, s), mkStsNullPtrErr);
  EXPECT_EQ(f().iir(src, dst, 4, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(f().iir(src, dst, 0, s), mkStsSizeErr);
  EXPECT_EQ(f().iir(src, dst, -1, s), mkStsSizeErr);
  EXPECT_EQ(f().iir64(nullptr, dst, 0, s64), mkStsNullPtrErr);
  EXPECT_EQ(f().iir64(src, dst, 0, s64), mkStsSizeErr);
  // The destination was filled with 7, so a single write by a refused call would show.
  for (float v : dst) EXPECT_EQ(v, 7.0f);
  EXPECT_EQ(std::vector<float>(s->dlyLine, s->dlyLine + 4), dly0);

  float const taps[6] = {1, 0, 0, 1, 0, 0};
  double const taps64[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(f().setTaps(nullptr, s), mkStsNullPtrErr);
  EXPECT_EQ(f().setTaps(taps, nullptr), mkStsNullPtrErr);
  EXPECT_EQ(f().setTaps64(nullptr, s64), mkStsNullPtrErr);
  EXPECT_EQ(f().free32(nullptr), mkStsNullPtrErr);
  EXPECT_EQ(f().free64(nullptr), mkStsNullPtrErr);
  EXPECT_EQ(f().free_64(nullptr), mkStsNullPtrErr);

  // A foreign id, and a record of the other precision.
  const mk32s id = s->id;
  s->id = 0x12345678;
  EXPECT_EQ(f().iir(src, dst, 4, s), mkStsContextMatchErr);
  EXPECT_EQ(f().setTaps(taps, s), mkStsContextMatchErr);
  EXPECT_EQ(f().free32(s), mkStsContextMatchErr);
  // The id has to be valid again before the next use of s and before TearDown, which releases the
  // record through free32.
  s->id = id;
  // The id leads both record types, as the memcmp checks on new records show, so a function handed
  // the other precision can still read it and refuse.
  auto* as32 = reinterpret_cast<IIRState_32f*>(s64);
  EXPECT_EQ(f().free32(as32), mkStsContextMatchErr);
  EXPECT_EQ(f().iir(src, dst, 4, as32), mkStsContextMatchErr);
  EXPECT_EQ(f().iir64(src, dst, 4, reinterpret_cast<IIRState64f_32f*>(s)), mkStsContextMatchErr);
  EXPECT_EQ(f().setTaps64(taps64, reinterpret_cast<IIRState64f_32f*>(s)), mkStsContextMatchErr);
  // The input precision counts too: this record has double taps but filters a float signal, and
  // the release function for double signals must turn it down.
  EXPECT_EQ(f().free_64(s64), mkStsContextMatchErr);
}

TEST_P(IIRForm, FreeReleasesOnlyAllocatedRecordsOfItsOwnKinds) {
  ScopedFailingAlloc alloc(0);
  // Zeroed records in automatic storage with nothing but an id set. Release must accept them and
  // return 0 without calling the allocator's free, since their memory does not belong to it; the
  // frees count of 0 below checks this.
  IIRState_32f placed{};
  placed.id = mkIIRIdBQ_32f;
  EXPECT_EQ(f().free32(&placed), 0);
  IIRState64f_32f placed64{};
  placed64.id = mkIIRIdBQ64f_32f;
  EXPECT_EQ(f().free64(&placed64), 0);
  // Relabelling the same record is enough to make it acceptable to the other release function,
  // because the kind is judged by the id.
  placed64.id = mkIIRIdBQ_64f;
  EXPECT_EQ(f().free_64(&placed64), 0);
  EXPECT_EQ(ScopedFailingAlloc::frees(), 0);

  // A double-signal record ("41II") goes only to mksIIRFree_64f.
  IIRState64f_32f* s = nullptr;
  // A fatal assertion, since the next line reads through s.
  ASSERT_EQ(f().initBQ64Id(&s, iirtest::lowPass(2).data(), 2, nullptr, mkIIRIdBQ_64f), 0);
  EXPECT_EQ(s->work2, nullptr);
  // The refusal must leave the record intact, as the next line releases it properly. The final
  // count of 1 then belongs to that release.
  EXPECT_EQ(f().free64(s), mkStsContextMatchErr);
  EXPECT_EQ(f().free_64(s), 0);
  EXPECT_EQ(ScopedFailingAlloc::frees(), 1);
}

// ---- creation, taps and delay line ----------------------------------------------------------

TEST_P(IIRForm, NewRecordsCarryTheirIdsAndTheirDelayLines) {
  auto const taps = iirtest::lowPass(3);
  IIRState_32f* s = make(taps);
  IIRState64f_32f* s64 = make64(taps);
  // The ids are compared as raw bytes at the start of the record, which pins both their value and
  // their position in memory.
  EXPECT_EQ(std::memcmp(s, "20II", 4), 0);
  EXPECT_EQ(std::memcmp(s64, "81II", 4), 0);
  // The order counts delay elements, two for each biquad, so three biquads give 6.
  EXPECT_EQ(s->order, 6);
  EXPECT_EQ(s->numBq, 3);
  EXPECT_EQ(s64->order, 6);
  // The record itself is expected on a 32-byte boundary and the tables inside it on 16-byte ones,
  // so a change to the layout must keep padding between tables.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s) % 32, 0u);
  for (void const* p : {(void const*)s->taps, (void const*)s->dlyLine, (void const*)s->xTaps, (void const*)s->yTaps,
                        (void const*)s->oneTaps, (void const*)s->work})
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s->dlyLine[i], 0.0f);
    EXPECT_EQ(s64->dlyLine[i], 0.0);
  }
  // Three biquads take six start values. The seventh, 99, belongs to none of them and is not
  // expected in the record.
  float const dly[7] = {1, 2, 3, 4, 5, 6, 99};
  double const dly64[7] = {1, 2, 3, 4, 5, 6, 99};
  IIRState_32f* g = make(taps, dly);
  IIRState64f_32f* g64 = make64(taps, dly64);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g->dlyLine[i], dly[i]);
    EXPECT_EQ(g64->dlyLine[i], dly64[i]);
  }
  // Normalised taps and the single-precision one-sample table.
  float const a0 = float(taps[3]);
  // Written as a product with the float reciprocal, because x * (1 / a0) and x / a0 can differ in
  // the last bit and the comparison is exact.
  EXPECT_EQ(s->taps[0], float(taps[0]) * (1.0f / a0));
  // Stored taps leave out a0, so a biquad takes five slots and a1 moves from input index 4 to
  // stored index 3.
  EXPECT_EQ(s->taps[3], float(taps[4]) * (1.0f / a0));
  // The feedback taps are kept negated in the working tables, so that the recursion adds where the
  // formula subtracts.
  EXPECT_EQ(s->oneTaps[4], -s->taps[3]);
  EXPECT_EQ(s->yTaps[0], -s->taps[3]);
}

TEST_P(IIRForm, SetTapsKeepsTheDelayLine) {
  auto const x = iirtest::signal(900, 5);
  auto const a = iirtest::lowPass(2, 0.1), b = iirtest::lowPass(2, 0.15);
  IIRState_32f* s = make(a);
  IIRState64f_32f* s64 = make64(a);
  std::vector<float> y(900), y64(900);
  f().iir(x.data(), y.data(), 500, s);
  f().iir64(x.data(), y64.data(), 500, s64);
  // Snapshots taken before the new taps go in. They serve twice: to show that setTaps leaves the
  // delay line alone, and to start the fresh filters below.
  const std::vector<float> d(s->dlyLine, s->dlyLine + 4);
  const std::vector<double> d64(s64->dlyLine, s64->dlyLine + 4);
  ASSERT_EQ(f().setTaps(as<float>(b).data(), s), 0);
  ASSERT_EQ(f().setTaps64(b.data(), s64), 0);
  EXPECT_EQ(std::vector<float>(s->dlyLine, s->dlyLine + 4), d);
  EXPECT_EQ(std::vector<double>(s64->dlyLine, s64->dlyLine + 4), d64);

  // A fresh filter with the new taps started from that delay line gives the same continuation.
  IIRState_32f* t = make(b, d.data());
  IIRState64f_32f* t64 = make64(b, d64.data());
  std::vector<float> z(400), z64(400);
  f().iir(x.data() + 500, y.data() + 500, 400, s);
  f().iir(x.data() + 500, z.data(), 400, t);
  f().iir64(x.data() + 500, y64.data() + 500, 400, s64);
  f().iir64(x.data() + 500, z64.data(), 400, t64);
  // Bit equality of the two continuations means that taps and delay line are the whole of what
  // carries over; old coefficients left in a derived table would show here.
  EXPECT_EQ(mktest::firstBitDifference(y.data() + 500, z.data(), 400), -1);
  EXPECT_EQ(mktest::firstBitDifference(y64.data() + 500, z64.data(), 400), -1);
}

// ---- identity and simple filters ------------------------------------------------------------

TEST_P(IIRForm, IdentityBiquadsPassTheSignalBitForBit) {
  std::vector<double> two = kIdentity;
  two.insert(two.end(), kIdentity.begin(), kIdentity.end());
  // These records are reused over all lengths and offsets without a reset. That works because the
  // identity taps give past samples zero weight, so one run cannot leak into the next.
  IIRState_32f* s = make(two);
  IIRState64f_32f* s64 = make64(two);
  IIRState_32f* d = makeDF1(two);
  for (int const n : {1, 2, 3, 1000, 3000}) {
    auto x = iirtest::signal(n, n);
    x[0] = -0.0f;  // comes out +0.0, which compares equal
    // Byte offsets from a 16-byte boundary, one float apart. The separate source sits at (off + 4)
    // % 16, for example 0 when the destination is at 12, so source and destination are never
    // aligned alike.
    for (const std::size_t off : {0u, 4u, 8u, 12u}) {
      for (bool const inPlace : {false, true}) {
        GuardedBuffer<float> buf(n, off);
        // A generic lambda, since the two precisions have different function and record types. A
        // fatal assertion inside it leaves the lambda only, not the test.
        auto const run = [&](auto fn, auto* state) {
          GuardedBuffer<float> in(n, (off + 4) % 16);
          std::memcpy(in.data(), x.data(), n * sizeof(float));
          if (inPlace) std::memcpy(buf.data(), x.data(), n * sizeof(float));
          ASSERT_EQ(fn(inPlace ? buf.data() : in.data(), buf.data(), n, state), 0);
          EXPECT_TRUE(buf.guardsIntact());
          // Sample 0 is compared by value, because the bits of -0.0 and +0.0 differ; the loop
          // after it starts at 1 for the same reason.
          EXPECT_EQ(buf.get(0), 0.0f);
          for (int i = 1; i < n; ++i) ASSERT_TRUE(mktest::sameBits(buf.get(i), x[i])) << n << " " << off << " " << i;
        };
        run(f().iir, s);
        run(f().iir64, s64);
        run(f().iir, d);
      }
    }
  }
}

TEST_P(IIRForm, AHalvingBiquadHalves) {
  // Halving is exact in binary floating point short of the subnormal range, so equality can be
  // demanded rather than a tolerance.
  const std::vector<double> half = {0.5, 0, 0, 1, 0, 0};
  auto const x = iirtest::signal(2000, 9);
  for (auto* s : {make(half), makeDF1(half)}) {
    std::vector<float> y(x.size());
    ASSERT_EQ(f().iir(x.data(), y.data(), int(x.size()), s), 0);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i] * 0.5f);
  }
  std::vector<float> y(x.size());
  ASSERT_EQ(f().iir64(x.data(), y.data(), int(x.size()), make64(half)), 0);
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i] * 0.5f);
}

// ---- accuracy and continuation --------------------------------------------------------------

double maxRelError(std::vector<float> const& y, std::vector<double> const& ref) {
  double peak = 0, err = 0;
  for (double v : ref) peak = std::max(peak, std::fabs(v));
  for (std::size_t i = 0; i < y.size(); ++i) err = std::max(err, std::fabs(y[i] - ref[i]));
  // The error is taken relative to the peak of the whole reference, not to the single sample, so
  // values near a zero crossing do not inflate it. The reference must therefore have a non-zero
  // peak and be at least as long as y.
  return err / peak;
}

TEST_P(IIRForm, LowPassCascadesMatchTheDoubleOracleAndContinueAcrossCalls) {
  auto const x = iirtest::signal(3000, 17);
  for (int const nb : {2, 3}) {
    auto const taps = iirtest::lowPass(nb);
    // The oracle is stepped one sample at a time in double, so it knows nothing of blocks and
    // serves as one reference for every cut.
    iirtest::Oracle oracle(taps);
    std::vector<double> ref(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) ref[i] = oracle.step(x[i]);

    using Run32 = decltype(f().iir);
    using Run64 = decltype(f().iir64);
    // The first entry must be the single whole call, since it becomes the baseline. The others
    // split the signal into large blocks, a mix of short calls, and runs of nothing but 1, 2 or 3
    // samples.
    const std::vector<std::vector<int>> cuts = {{3000}, {1024, 1024, 952}, {1, 2, 3, 7}, {1}, {2}, {3}};
    std::vector<float> whole, whole64;
    for (auto const& cut : cuts) {
      for (bool const inPlace : {false, true}) {
        // A new record for each run, so each cut starts from a zero delay line.
        auto const y = inCalls<IIRState_32f, Run32>(f().iir, make(taps), x, cut, inPlace);
        auto const y64 = inCalls<IIRState64f_32f, Run64>(f().iir64, make64(taps), x, cut, inPlace);
        EXPECT_LT(maxRelError(y, ref), 1e-5) << nb << " " << cut[0];
        EXPECT_LT(maxRelError(y64, ref), 1e-6) << nb << " " << cut[0];
        // Filled by the first pass, the whole signal out of place, and kept for the rest of this
        // cascade. The two vectors are declared inside the loop over nb, so the next cascade gets
        // its own baseline.
        if (whole.empty()) whole = y, whole64 = y64;
        // Another cut changes the output only by float rounding.
        for (std::size_t i = 0; i < x.size(); ++i) {
          // The tolerance mixes absolute and relative parts: at an output of 1 it is 8e-6, near 0
          // it is 4e-6.
          ASSERT_NEAR(y[i], whole[i], 4e-6f * (1 + std::fabs(whole[i]))) << cut[0] << " at " << i;
          ASSERT_NEAR(y64[i], whole64[i], 2e-7f * (1 + std::fabs(whole64[i]))) << cut[0] << " at " << i;
        }
      }
    }
  }
}

TEST_P(IIRForm, ShortCallsLeaveTheDelayValuesOfOneCall) {
  // After 1, 2 or 3 samples the delay line of every biquad equals that of the same samples run
  // inside a longer call (up to rounding), in place or not.
  auto const taps = iirtest::lowPass(3);
  auto const x = iirtest::signal(16, 23);
  for (int const n : {1, 2, 3}) {
    for (bool const inPlace : {false, true}) {
      IIRState_32f* a = make(taps);
      IIRState_32f* b = make(taps);
      IIRState64f_32f* a64 = make64(taps);
      IIRState64f_32f* b64 = make64(taps);
      std::vector<float> y(16), z(16);
      // Reference: the one-sample kernel of the same form, sample by sample.
      for (int i = 0; i < n; ++i) f().one32(x[i], &y[i], b), f().one64(x[i], &y[i], b64);
      // The in-place buffer holds exactly n samples, so the call has no valid data beyond its
      // length to lean on.
      std::vector<float> io(x.begin(), x.begin() + n);
      f().iir(inPlace ? io.data() : x.data(), inPlace ? io.data() : z.data(), n, a);
      std::vector<float> io64(x.begin(), x.begin() + n);
      f().iir64(inPlace ? io64.data() : x.data(), inPlace ? io64.data() : z.data(), n, a64);
      for (int i = 0; i < 6; ++i) {
        // Three biquads with two values each. The 64f record keeps its delay line in double, hence
        // the much tighter bound on the next line.
        EXPECT_NEAR(a->dlyLine[i], b->dlyLine[i], 1e-6f) << n << " " << i;
        EXPECT_NEAR(a64->dlyLine[i], b64->dlyLine[i], 1e-12) << n << " " << i;
      }
    }
  }
}

TEST_P(IIRForm, AHundredBiquadsTakeTheOneSamplePathUpTo400Samples) {
  std::vector<double> taps;
  // Fifty pairs of biquads make 100, with the second argument of lowPass running from 0.05 to
  // 0.197 so that the sections differ.
  for (int j = 0; j < 50; ++j) {
    auto const t = iirtest::lowPass(2, 0.05 + 0.003 * j);
    taps.insert(taps.end(), t.begin(), t.end());
  }
  auto const x = iirtest::signal(400, 31);
  for (int const n : {5, 399, 400}) {
    IIRState_32f* a = make(taps);
    IIRState_32f* b = make(taps);
    std::vector<float> y(n), z(n);
    ASSERT_EQ(f().iir(x.data(), y.data(), n, a), 0);
    for (int i = 0; i < n; ++i) f().one32(x[i], &z[i], b);
    // In form 1 the call must match the one-sample kernel bit for bit, including the 200 delay
    // values, two per biquad. The other forms are held to a tolerance on the output alone.
    if (form() == 1) {
      EXPECT_EQ(mktest::firstBitDifference(y.data(), z.data(), n), -1) << n;
      EXPECT_EQ(mktest::firstBitDifference(a->dlyLine, b->dlyLine, 200), -1) << n;
    } else {
      for (int i = 0; i < n; ++i) ASSERT_NEAR(y[i], z[i], 1e-5f) << i;
    }
  }
}

// ---- direct form 1 ---------------------------------------------------------------------------

TEST_P(IIRForm, DirectForm1CascadeKeepsItsHistoryAcrossCalls) {
  auto const taps = iirtest::lowPass(2);
  auto const x = iirtest::signal(10, 41);
  IIRState_32f* a = makeDF1(taps);
  IIRState_32f* b = makeDF1(taps);
  // Direct form 1 has an id of its own, although it shares the record type and free32 with the
  // other cascades.
  EXPECT_EQ(std::memcmp(a, "92II", 4), 0);
  std::vector<float> y(10), z(10);
  f().iir(x.data(), y.data(), 10, a);
  // The split of 3 and 7 puts a call boundary where the second call needs input and output history
  // from the first.
  f().iir(x.data(), z.data(), 3, b);
  f().iir(x.data() + 3, z.data() + 3, 7, b);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(y[i], z[i], 1e-6f);
  // Eight values here, since direct form 1 keeps four per biquad rather than two.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(a->dlyLine[i], b->dlyLine[i], 1e-6f);
  // The history holds x[n-2], x[n-1], y[n-2], y[n-1] of the first biquad.
  EXPECT_EQ(a->dlyLine[0], x[8]);
  EXPECT_EQ(a->dlyLine[1], x[9]);
  // Setting the delay line at creation copies the four values of every biquad.
  float const dly[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  IIRState_32f* c = makeDF1(taps, dly);
  EXPECT_EQ(std::vector<float>(c->dlyLine, c->dlyLine + 8), std::vector<float>(dly, dly + 8));
}

TEST_P(IIRForm, DirectForm1KernelsSingleSampleAndTwoChannels) {
  IIRState_32f* s = makeDF1(iirtest::lowPass(2));
  // In a direct form 1 record the work area holds the kernel tables, 32 floats per biquad, so t1
  // is the table of the second biquad.
  mk32f const* t0 = s->work;
  mk32f const* t1 = s->work + 32;
  auto const x = iirtest::signal(203, 43), x2 = iirtest::signal(203, 44);
  // len = 1 on an aligned and on an unaligned destination.
  GuardedBuffer<float> al(1, 0), un(1, 4);
  // Two equal, non-zero histories, so the single step depends on all past terms and both runs
  // start alike.
  float h1[4] = {0.5f, -0.25f, 0.125f, 0.75f}, h2[4] = {0.5f, -0.25f, 0.125f, 0.75f};
  f().df1(x.data(), al.data(), 1, t0, h1);
  f().df1(x.data(), un.data(), 1, t0, h2);
  EXPECT_TRUE(mktest::sameBits(al.get(0), un.get(0)));
  EXPECT_EQ(std::memcmp(h1, h2, sizeof h1), 0);
  // Two channels equal two single-channel runs with destinations on the same offset (the single
  // steps follow the first destination's alignment).
  for (const std::size_t off : {0u, 4u, 8u, 12u}) {
    // 203 is 50 * 4 + 3, so the runs do not come out even in groups of four.
    GuardedBuffer<float> d1(203, off), d2(203, off), e1(203, off), e2(203, off);
    float ha[4] = {}, hb[4] = {}, hc[4] = {}, hd[4] = {};
    // The channels use different signals and different tables, so a mix-up between them cannot
    // cancel out.
    f().df1ch2(x.data(), x2.data(), d1.data(), d2.data(), 203, t0, t1, ha, hb);
    f().df1(x.data(), e1.data(), 203, t0, hc);
    f().df1(x2.data(), e2.data(), 203, t1, hd);
    EXPECT_EQ(mktest::firstBitDifference(d1.data(), e1.data(), 203), -1);
    EXPECT_EQ(mktest::firstBitDifference(d2.data(), e2.data(), 203), -1);
    EXPECT_EQ(std::memcmp(ha, hc, sizeof ha), 0);
    EXPECT_EQ(std::memcmp(hb, hd, sizeof hb), 0);
    EXPECT_TRUE(d1.guardsIntact() && d2.guardsIntact());
  }
}

// Runs each TEST_P of the fixture once per form in the range.
INSTANTIATE_TEST_SUITE_P(Forms, IIRForm, mktest::formRange(), mktest::formParamName);

// ---- dispatch --------------------------------------------------------------------------------

TEST(IIRDispatch, EntriesRunTheChosenForm) {
  for (int index = 0; index < 4; ++index) {
    // Forms the processor cannot execute are skipped, because running them would fault on an
    // unsupported instruction.
    if (!mktest::cpuHas(index)) continue;
    // The chosen index holds for this iteration, so creation, filtering, tap changes and release
    // through the public entries all use it.
    mktest::ScopedJumpIndex jump(index);
    auto const taps = as<float>(iirtest::lowPass(2));
    IIRState_32f* s = nullptr;
    ASSERT_EQ(mksIIRInitAlloc_BiQuad_32f(&s, taps.data(), 2, nullptr), 0);
    auto const x = iirtest::signal(100, 1);
    std::vector<float> y(100), z(100);
    ASSERT_EQ(mksIIR_32f(x.data(), y.data(), 100, s), 0);
    // Setting the same taps again tests that this entry is dispatched too. It comes after the
    // filtering, so it has no influence on y.
    ASSERT_EQ(mksIIRSetTaps_32f(taps.data(), s), 0);
    // The form of the index filters a fresh record the same way.
    Form const& fm = iirtest::entries(index == 0 ? 1 : index);
    IIRState_32f* t = nullptr;
    ASSERT_EQ(fm.initBQ(&t, taps.data(), 2, nullptr), 0);
    fm.iir(x.data(), z.data(), 100, t);
    EXPECT_EQ(mktest::firstBitDifference(y.data(), z.data(), 100), -1);
    EXPECT_EQ(mksIIRFree_32f(s), 0);
    EXPECT_EQ(fm.free32(t), 0);

    IIRState64f_32f* s64 = nullptr;
    auto const taps64 = iirtest::lowPass(2);
    ASSERT_EQ(mksIIRInitAlloc64f_BiQuad_32f(&s64, taps64.data(), 2, nullptr), 0);
    ASSERT_EQ(mksIIR64f_32f(x.data(), y.data(), 100, s64), 0);
    ASSERT_EQ(mksIIRSetTaps64f_32f(taps64.data(), s64), 0);
    // The wrong release function must refuse and leave the record alive, since the line after it
    // performs the real release.
    EXPECT_EQ(mksIIRFree_64f(s64), mkStsContextMatchErr);
    EXPECT_EQ(mksIIRFree64f_32f(s64), 0);
  }
}

}  // namespace
}  // namespace iirbiquadtest

/*
 * Checks three builds (w7, v8, p8) of the threshold kernels over real, integer and complex arrays,
 * out of place and in place. Hand-written tables pin down the result for ties, signed zeros,
 * infinities, NaN and extreme integers. Sweep then runs each kernel over many lengths and byte
 * offsets and compares it with a reference routine bit for bit. Kernels are held in arrays ordered
 * w7, v8, p8, so one form index picks both the function and its printed name. The last test
 * changes the global dispatch index that the unprefixed entry point depends on, and has to put it
 * back for the other tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ExtremaTestUtil.h"
#include "kernels/mksThreshold.h"
#include "kernels/threshold/ThresholdRef.h"

namespace thresholdtest {
using namespace extrema_test;
namespace {

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares object bytes rather than values, so -0.0 differs from 0.0 and a NaN matches only a NaN
// with the same bits. It also works for the complex structs, which have no equality operator in
// use here, but it would be unreliable for a type with padding bytes.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The order must match every function pointer array below, since the same form index is used for
// both. Swapping two names would leave the tests passing or failing as before but blame the wrong
// build.
char const* const kFormNames[3] = {"w7", "v8", "p8"};

// Runs form k of a kernel over src into dst (or in place on dst when the kernel is `_I`).
template <class T>
using Call = std::function<void(int form, const T* src, T* dst, int n)>;
// Computes the expected output for the first n elements. Levels and flags are not parameters: each
// test binds them in the lambda, and must bind the same numbers in the matching Call.
template <class T>
using Ref = std::function<void(const T* src, T* dst, int n)>;

// Every form against the reference, bit for bit, for each prefix length of the input and for
// several source and destination byte offsets; nothing outside the destination changes.
template <class T>
void Sweep(std::string const& what, std::vector<T> const& input, Ref<T> const& ref, Call<T> const& call, bool inPlace) {
  // One out-of-place sweep of 37 floats makes 37 lengths x 5 destination offsets x 3 source
  // offsets x 3 forms = 1665 kernel calls. The first mismatch ends the whole sweep, because FAIL
  // returns from this function; that is also why it must return void.
  int const maxLen = static_cast<int>(input.size());
  // Offsets are in bytes. 4 and 12 are not multiples of the size of a double, and 2 is not a
  // multiple of the size of a float either, so kernels also meet elements that are off their
  // natural alignment.
  std::vector<int> offsets = {0, 4, 8, 12, 2};
  // Only two-byte elements get the odd destination offset, which puts every element across a
  // two-byte boundary.
  if (sizeof(T) == 2) offsets.push_back(1);
  // Growing n one at a time exercises each possible remainder after a vector loop, as well as
  // inputs too short to enter one. Zero is left out, so nothing here says what a kernel does with
  // an empty array.
  for (int n = 1; n <= maxLen; ++n) {
    std::vector<T> src(input.begin(), input.begin() + n), expected(n);
    ref(src.data(), expected.data(), n);
    for (int dstOffset : offsets) {
      // An in-place call has no separate source, so the loop runs once with -1, which appears only
      // in the failure message. Out of place, the source offset varies independently of the
      // destination, so the two can be misaligned differently.
      for (int srcOffset : inPlace ? std::vector<int>{-1} : std::vector<int>{0, 4, 1}) {
        for (int form = 0; form < 3; ++form) {
          // Built as a lambda so that the message text is only formatted when a check fails, not
          // on each of the many passing calls.
          auto where = [&] {
            return testing::Message() << what << " " << kFormNames[form] << " n=" << n << " dst+" << dstOffset
                                      << " src+" << srcOffset;
          };
          // A new destination is made for each call, so results left by one form cannot hide an
          // element that the next form fails to write.
          Placed<T> dst(n, dstOffset);
          if (inPlace) {
            // The in-place kernel reads its input from dst, so the data has to be copied there
            // first. The in-place lambdas ignore the source pointer they are given, which here
            // equals dst.
            dst.Assign(src);
            call(form, dst.data(), dst.data(), n);
          } else {
            Placed<T> in(src, srcOffset);
            call(form, in.data(), dst.data(), n);
            // The source is checked before the result, so a kernel that writes into its input is
            // reported as such and not as a wrong element.
            for (int i = 0; i < n; ++i)
              if (!SameBits(in.Get(i), src[i])) FAIL() << where() << ": source changed at " << i;
          }
          // The comparison is exact even for floating point: a kernel that rounds differently from
          // the reference in the last bit fails here.
          for (int i = 0; i < n; ++i)
            if (!SameBits(dst.Get(i), expected[i])) FAIL() << where() << ": element " << i;
          // Correct elements are not enough: a vector store that runs past the last element shows
          // up only in the guard bytes around the destination.
          if (!dst.GuardsIntact()) FAIL() << where() << ": wrote outside the destination";
        }
      }
    }
  }
}

// Fills about a quarter of the elements from a list of special values and draws the rest from [-4,
// 4). Besides zeros, infinities and NaN the list holds 2, -2 and 1.5, which are levels used by the
// sweeps; a random draw would almost never land exactly on a level and test the tie.
template <class F>
std::vector<F> SpecialFloats(std::mt19937& rng, int n) {
  const F inf = std::numeric_limits<F>::infinity();
  const std::vector<F> specials = {F(0), -F(0), inf, -inf, std::numeric_limits<F>::quiet_NaN(), F(2), F(-2), F(1.5)};
  std::uniform_real_distribution<F> u(F(-4), F(4));
  std::vector<F> v(n);
  for (F& x : v) x = rng() % 4 == 0 ? specials[rng() % specials.size()] : u(rng);
  return v;
}

template <class I>
std::vector<I> RandomInts(std::mt19937& rng, int n) {
  std::uniform_int_distribution<long long> u(std::numeric_limits<I>::min(), std::numeric_limits<I>::max());
  std::uniform_int_distribution<int> small(-6, 6);
  std::vector<I> v(n);
  for (I& x : v) x = static_cast<I>(rng() % 2 ? u(rng) : small(rng));
  // The minimum is the one value whose magnitude does not fit in its own type. At index 0 it is
  // part of every prefix that Sweep tries.
  v[0] = std::numeric_limits<I>::min();
  return v;
}

// ---- the checked double routine -------------------------------------------------------------

TEST(ThresholdKernels, CheckedRoutineStatusesInTheirOrder) {
  // Only the w7, v8 and p8 builds of the general routine are listed; the less-than list below also
  // contains the dispatching entry point.
  Form<MkThreshold64fIFn> const general[] = {
      {"w7", w7_mksThreshold_64f_I}, {"v8", v8_mksThreshold_64f_I}, {"p8", p8_mksThreshold_64f_I}};
  Form<MkThresholdLT64fIFn> const lessThan[] = {{"w7", w7_mksThreshold_LT_64f_I},
                                                {"v8", v8_mksThreshold_LT_64f_I},
                                                {"p8", p8_mksThreshold_LT_64f_I},
                                                {"entry", mksThreshold_LT_64f_I}};
  for (auto const& f : general) {
    SCOPED_TRACE(f.name);
    double v[3] = {1, 5, 3};
    // All three arguments are bad here: null pointer, zero length, and relation 1, which the loop
    // below shows to be rejected. The null check must win. The next call repairs only the pointer,
    // and then the size error must win over the relation.
    EXPECT_EQ(f.fn(nullptr, 0, 3.0, 1), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(v, 0, 3.0, 1), mkStsSizeErr);
    EXPECT_EQ(f.fn(v, -1, 3.0, 0), mkStsSizeErr);
    // Values on both sides of the accepted relations must be refused. The three checks that follow
    // show that a refused call has not touched the data.
    for (int relation : {1, 2, 3, 5, -1, 8}) EXPECT_EQ(f.fn(v, 3, 3.0, relation), mkStsBadArgErr) << relation;
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 5.0);
    EXPECT_EQ(v[2], 3.0);
    // Clipping {1, 5, 3} from above at 3 changes only the 5, giving {1, 3, 3}. The next call works
    // on that result, so clipping from below at 2 then raises the 1 to 2.
    EXPECT_EQ(f.fn(v, 3, 3.0, mkCmpGreater), mkStsNoErr);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 3.0);
    EXPECT_EQ(v[2], 3.0);
    EXPECT_EQ(f.fn(v, 3, 2.0, mkCmpLess), mkStsNoErr);
    EXPECT_EQ(v[0], 2.0);
  }
  for (auto const& f : lessThan) {
    SCOPED_TRACE(f.name);
    double v[2] = {-1, 4};
    EXPECT_EQ(f.fn(nullptr, 0, 1.0), mkStsNullPtrErr);
    EXPECT_EQ(f.fn(v, 0, 1.0), mkStsSizeErr);
    // The refused calls must leave the array alone, otherwise the successful call below would
    // start from different data.
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(f.fn(v, 2, 1.0), mkStsNoErr);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 4.0);
  }
}

// The rule behind both tables is that an element survives only if it compares strictly beyond the
// level on the kept side: x > level when clipping below, x < level when clipping above. Ties and
// NaN fail that comparison, so they take the level's own bits.
TEST(ThresholdKernels, DoubleClipTurnsEqualBelowAndNaNElementsIntoTheLevel) {
  double const level = 1e-10;
  // The elements sit around a tiny level: 5e-11 and 1e-12 are positive but still below 1e-10,
  // 1e-10 ties with it, and 2e-10 is the smallest element that stays.
  const std::vector<double> in = {0.0, -0.0, 5e-11, 1e-10, 2e-10, kNaN, -kInf, kInf, -1.0, 1e-12};
  const std::vector<double> lt = {level, level, level, level, 2e-10, level, level, kInf, level, level};
  // Above: an element stays only when below the level.
  double const top = 3.0;
  // With the level at 3, both zeros are below it and must keep their sign, while NaN becomes 3
  // because NaN < 3 is false.
  const std::vector<double> gtIn = {1.0, 5.0, 3.0, kNaN, kInf, -kInf, -0.0, 0.0};
  const std::vector<double> gt = {1.0, top, top, top, top, -kInf, -0.0, 0.0};
  Form<MkThresholdLT64fIFn> const lessThan[] = {{"w7", w7_mksThreshold_LT_64f_I},
                                                {"v8", v8_mksThreshold_LT_64f_I},
                                                {"p8", p8_mksThreshold_LT_64f_I},
                                                {"entry", mksThreshold_LT_64f_I}};
  Form<MkThreshold64fIFn> const general[] = {
      {"w7", w7_mksThreshold_64f_I}, {"v8", v8_mksThreshold_64f_I}, {"p8", p8_mksThreshold_64f_I}};
  // The two byte offsets move the array by one double, which changes where it sits relative to a
  // 16-byte boundary.
  for (int offset : {0, 8}) {
    // Each prefix length is tried, so the special values fall in a vector body for some lengths
    // and in the tail for others.
    for (int n = 1; n <= static_cast<int>(in.size()); ++n) {
      for (auto const& f : lessThan) {
        SCOPED_TRACE(testing::Message() << f.name << " n=" << n << " offset " << offset);
        Placed<double> v(std::vector<double>(in.begin(), in.begin() + n), offset);
        ASSERT_EQ(f.fn(v.data(), n, level), mkStsNoErr);
        // Bit patterns are compared because an ordinary comparison would accept -0.0 for 0.0 and
        // would reject NaN against itself.
        for (int i = 0; i < n; ++i) EXPECT_EQ(bitsOf(v.Get(i)), bitsOf(lt[i])) << "element " << in[i];
        EXPECT_TRUE(v.GuardsIntact());
      }
    }
    for (auto const& f : general) {
      SCOPED_TRACE(testing::Message() << f.name << " offset " << offset);
      Placed<double> v(gtIn, offset);
      ASSERT_EQ(f.fn(v.data(), static_cast<int>(gtIn.size()), top, mkCmpGreater), mkStsNoErr);
      for (std::size_t i = 0; i < gt.size(); ++i) EXPECT_EQ(bitsOf(v.Get(i)), bitsOf(gt[i])) << "element " << gtIn[i];
      // An element equal to a zero level comes out as the level's own zero.
      Placed<double> z({-0.0, 0.0}, offset);
      // Neither zero is greater than a level of 0.0, so {-0.0, 0.0} becomes {0.0, 0.0}. The second
      // call starts from that result with a level of -0.0; neither zero is less than it, so both
      // turn into -0.0. The order matters, as element 1 is +0.0 before the second call.
      f.fn(z.data(), 2, 0.0, mkCmpLess);
      EXPECT_EQ(bitsOf(z.Get(0)), bitsOf(0.0));
      f.fn(z.data(), 2, -0.0, mkCmpGreater);
      EXPECT_EQ(bitsOf(z.Get(1)), bitsOf(-0.0));
      // A NaN level makes every element that NaN.
      for (int relation : {mkCmpLess, mkCmpGreater}) {
        // Any comparison with NaN is false, so no element passes the keep test, not even an
        // infinity. Only the NaN property is checked here, not the exact bits.
        Placed<double> w({1.0, -kInf, 0.0, kInf, 7.0}, offset);
        f.fn(w.data(), 5, kNaN, relation);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(w.Get(i))) << relation << " " << i;
      }
    }
  }
}

// ---- real kernels: rule tables --------------------------------------------------------------

template <class F>
struct RealCase {
  // Printed when a row fails. The dispatcher does not read it, so the level and values in the text
  // must be kept in step with the literals in RunRealRule by hand.
  char const* what;
  // Parallel lists: out[i] is the required result for in[i], so both need the same length in each
  // row.
  std::vector<F> in, out;
};

// Row order is part of the contract: the row index is the rule number that RunRealRule switches
// on. Ties stay unchanged in all rows. NaN counts as failing the test on the low side: the
// two-sided row gives it -7, the value for elements below the range, not 7.
template <class F>
std::vector<RealCase<F>> RealRuleTable() {
  const F inf = std::numeric_limits<F>::infinity(), nan = std::numeric_limits<F>::quiet_NaN();
  // Negating flips the sign bit. The LTAbs row uses it to show that the sign of the result comes
  // from the sign bit and not from a comparison with zero: NaN gives 2, the negated NaN gives -2,
  // and likewise 0 gives 2 while -0.0 gives -2.
  const F negNaN = -nan;
  return {
      {"clip below 1", {0, -0.0, 1, 2, -inf, inf, nan}, {1, 1, 1, 2, 1, inf, 1}},
      {"clip above 1", {0, -0.0, 1, 2, -inf, inf, nan}, {0, -0.0, 1, 1, -inf, 1, 1}},
      {"LTValue 0 -> 100", {-1, 0, 1, -0.0, -inf, inf, nan}, {100, 0, 1, -0.0, 100, inf, 100}},
      {"GTValue 0 -> 100", {-1, 0, 1, -0.0, -inf, inf}, {-1, 0, 100, -0.0, -inf, 100}},
      {"two-sided [-1,1] -> -7, 7", {-2, -1, 0, 1, 2, -inf, inf, nan}, {-7, -1, 0, 1, 7, -7, 7, -7}},
      {"LTAbs 2", {-1, -0.0, 0.5, 3, 0, -2, inf, -inf, nan, negNaN}, {-2, -2, 2, 3, 2, -2, inf, -inf, 2, -2}},
      {"GTAbs 2", {-1, -0.0, 0.5, 3, -3, inf, -inf, nan}, {-1, -0.0, 0.5, 2, -2, 2, -2, 2}},
  };
}

// Declared without a body, so only element types with a specialization below can be used; any
// other type would fail to link. Both specializations must precede their first use in
// CheckRealRuleTable.
template <class F>
void RunRealRule(int rule, int form, const F* src, F* dst, int n);

// Maps a rule number to the float kernel and literal arguments that the matching row of
// RealRuleTable describes. The argument order differs between families: the clip kernels take the
// level first and the flag last, the others take source, destination and length first.
template <>
void RunRealRule<mk32f>(int rule, int form, mk32f const* src, mk32f* dst, int n) {
  MkThreshFlagFn<mk32f>* clip[] = {w7_ownmksThresh_32f, v8_ownmksThresh_32f, p8_ownmksThresh_32f};
  MkThreshValueFn<mk32f>* lt[] = {w7_ownmksThreshLTValue_32f, v8_ownmksThreshLTValue_32f, p8_ownmksThreshLTValue_32f};
  MkThreshValueFn<mk32f>* gt[] = {w7_ownmksThreshGTValue_32f, v8_ownmksThreshGTValue_32f, p8_ownmksThreshGTValue_32f};
  MkThreshTwoFn<mk32f>* two[] = {w7_ownmksThreshGTValLTVal_32f, v8_ownmksThreshGTValLTVal_32f,
                                 p8_ownmksThreshGTValLTVal_32f};
  MkThreshAbsPtrFn<mk32f>* ltAbs[] = {w7_ownmksThreshold_LTAbs_32f, v8_ownmksThreshold_LTAbs_32f,
                                      p8_ownmksThreshold_LTAbs_32f};
  MkThreshAbsPtrFn<mk32f>* gtAbs[] = {w7_ownmksThreshold_GTAbs_32f, v8_ownmksThreshold_GTAbs_32f,
                                      p8_ownmksThreshold_GTAbs_32f};
  // The real absolute-value kernels take their level by address, unlike the integer ones, which
  // take it by value, so a named variable is needed.
  float const two2 = 2.0f;
  // There is no default case, so a rule number without a case calls no kernel and leaves dst as it
  // was. A new table row therefore needs a case in both specializations.
  switch (rule) {
    case 0:
      // The last argument selects the side: 0 raises elements below the level, 1 lowers elements
      // above it.
      clip[form](1.0f, src, dst, n, 0);
      break;
    case 1:
      clip[form](1.0f, src, dst, n, 1);
      break;
    case 2:
      lt[form](src, dst, n, 0.0f, 100.0f);
      break;
    case 3:
      gt[form](src, dst, n, 0.0f, 100.0f);
      break;
    case 4:
      // The arguments come in pairs: elements below -1 become -7, then elements above 1 become 7.
      // Choosing values different from the levels shows whether a kernel wrote the level instead
      // of the replacement.
      two[form](src, dst, n, -1.0f, -7.0f, 1.0f, 7.0f);
      break;
    case 5:
      ltAbs[form](src, dst, n, &two2);
      break;
    case 6:
      gtAbs[form](src, dst, n, &two2);
      break;
  }
}

// Must stay in step with the float version case by case, since both are driven by the same table
// and rule numbers.
template <>
void RunRealRule<mk64f>(int rule, int form, mk64f const* src, mk64f* dst, int n) {
  MkThreshFlagFn<mk64f>* clip[] = {w7_ownmksThresh_64f, v8_ownmksThresh_64f, p8_ownmksThresh_64f};
  MkThreshValueFn<mk64f>* lt[] = {w7_ownmksThreshLTValue_64f, v8_ownmksThreshLTValue_64f, p8_ownmksThreshLTValue_64f};
  MkThreshValueFn<mk64f>* gt[] = {w7_ownmksThreshGTValue_64f, v8_ownmksThreshGTValue_64f, p8_ownmksThreshGTValue_64f};
  MkThreshTwoFn<mk64f>* two[] = {w7_ownmksThreshGTValLTVal_64f, v8_ownmksThreshGTValLTVal_64f,
                                 p8_ownmksThreshGTValLTVal_64f};
  MkThreshAbsPtrFn<mk64f>* ltAbs[] = {w7_ownmksThreshold_LTAbs_64f, v8_ownmksThreshold_LTAbs_64f,
                                      p8_ownmksThreshold_LTAbs_64f};
  MkThreshAbsPtrFn<mk64f>* gtAbs[] = {w7_ownmksThreshold_GTAbs_64f, v8_ownmksThreshold_GTAbs_64f,
                                      p8_ownmksThreshold_GTAbs_64f};
  double const two2 = 2.0;
  switch (rule) {
    case 0:
      clip[form](1.0, src, dst, n, 0);
      break;
    case 1:
      clip[form](1.0, src, dst, n, 1);
      break;
    case 2:
      lt[form](src, dst, n, 0.0, 100.0);
      break;
    case 3:
      gt[form](src, dst, n, 0.0, 100.0);
      break;
    case 4:
      two[form](src, dst, n, -1.0, -7.0, 1.0, 7.0);
      break;
    case 5:
      ltAbs[form](src, dst, n, &two2);
      break;
    case 6:
      gtAbs[form](src, dst, n, &two2);
      break;
  }
}

// Runs each row through each form at several destination offsets. It uses EXPECT, so one wrong
// element does not stop the remaining ones from being reported. Only the destination is shifted;
// the source is read directly from the row's own vector.
template <class F>
void CheckRealRuleTable(char const* type) {
  auto const table = RealRuleTable<F>();
  for (int rule = 0; rule < static_cast<int>(table.size()); ++rule) {
    auto const& c = table[rule];
    int const n = static_cast<int>(c.in.size());
    for (int offset : {0, 4, 8, 12}) {
      for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(testing::Message() << type << " " << c.what << " " << kFormNames[form] << " offset " << offset);
        Placed<F> dst(n, offset);
        RunRealRule<F>(rule, form, c.in.data(), dst.data(), n);
        // The comparison is by bits, which is what makes the -0.0 and signed NaN entries of the
        // table meaningful.
        for (int i = 0; i < n; ++i) EXPECT_EQ(bitsOf(dst.Get(i)), bitsOf(c.out[i])) << "element " << c.in[i];
      }
    }
  }
}

TEST(ThresholdKernels, RealRulesWithSignedZerosInfinitiesAndNaN) {
  CheckRealRuleTable<mk32f>("32f");
  CheckRealRuleTable<mk64f>("64f");
}

TEST(ThresholdKernels, IntegerRules) {
  // The row index again selects the kernel, this time through the switch in the loop below.
  struct Case {
    char const* what;
    std::vector<mk16s> in, out;
  };
  // The -32768 entries test the magnitude: 32768 does not fit in 16 bits, and a wrapped negation
  // would stay at -32768 and look smaller than 2. Correctly handled, LTAbs keeps -32768 and GTAbs
  // turns it into -2. A zero has no sign, so LTAbs gives it the positive level.
  const Case cases[] = {
      {"clip below -5", {-32768, -6, -5, 0, 32767}, {-5, -5, -5, 0, 32767}},
      {"clip above -5", {-32768, -6, -5, 0, 32767}, {-32768, -6, -5, -5, -5}},
      {"LTValue 0 -> 100", {-1, 0, 1, -32768}, {100, 0, 1, 100}},
      {"GTValue 0 -> 100", {-1, 0, 1, 32767}, {-1, 0, 100, 100}},
      {"two-sided [-1,1] -> -7, 7", {-2, -1, 0, 1, 2}, {-7, -1, 0, 1, 7}},
      {"LTAbs 2", {0, -1, 5, 1, -2, 2, -32768}, {2, -2, 5, 2, -2, 2, -32768}},
      {"GTAbs 2", {0, -1, 5, -3, -32768, 32767}, {0, -1, 2, -2, -2, 2}},
  };
  MkThreshFlagFn<mk16s>* clip[] = {w7_ownmksThresh_16s, v8_ownmksThresh_16s, p8_ownmksThresh_16s};
  MkThreshValueFn<mk16s>* lt[] = {w7_ownmksThreshLTValue_16s, v8_ownmksThreshLTValue_16s, p8_ownmksThreshLTValue_16s};
  MkThreshValueFn<mk16s>* gt[] = {w7_ownmksThreshGTValue_16s, v8_ownmksThreshGTValue_16s, p8_ownmksThreshGTValue_16s};
  MkThreshTwoFn<mk16s>* two[] = {w7_ownmksThreshGTValLTVal_16s, v8_ownmksThreshGTValLTVal_16s,
                                 p8_ownmksThreshGTValLTVal_16s};
  MkThreshAbsFn<mk16s>* ltAbs[] = {w7_ownmksThreshold_LTAbs_16s, v8_ownmksThreshold_LTAbs_16s,
                                   p8_ownmksThreshold_LTAbs_16s};
  MkThreshAbsFn<mk16s>* gtAbs[] = {w7_ownmksThreshold_GTAbs_16s, v8_ownmksThreshold_GTAbs_16s,
                                   p8_ownmksThreshold_GTAbs_16s};
  // The 32-bit one-sided kernels have no flag argument; each direction is a function of its own.
  MkThreshRelFn<mk32s>* lt32[] = {w7_ownmksThreshold_LT_32s, v8_ownmksThreshold_LT_32s, p8_ownmksThreshold_LT_32s};
  MkThreshRelFn<mk32s>* gt32[] = {w7_ownmksThreshold_GT_32s, v8_ownmksThreshold_GT_32s, p8_ownmksThreshold_GT_32s};
  MkThreshAbsFn<mk32s>* ltAbs32[] = {w7_ownmksThreshold_LTAbs_32s, v8_ownmksThreshold_LTAbs_32s,
                                     p8_ownmksThreshold_LTAbs_32s};
  MkThreshTwoFn<mk32s>* two32[] = {w7_ownmksThreshLTValGTVal_32s, v8_ownmksThreshLTValGTVal_32s,
                                   p8_ownmksThreshLTValGTVal_32s};
  for (int form = 0; form < 3; ++form) {
    // The bound must equal the number of rows in cases; a row added without raising it would not
    // be run.
    for (int rule = 0; rule < 7; ++rule) {
      Case const& c = cases[rule];
      SCOPED_TRACE(testing::Message() << c.what << " " << kFormNames[form]);
      int const n = static_cast<int>(c.in.size());
      std::vector<mk16s> out(n);
      switch (rule) {
        case 0:
          clip[form](-5, c.in.data(), out.data(), n, 0);
          break;
        case 1:
          clip[form](-5, c.in.data(), out.data(), n, 1);
          break;
        case 2:
          lt[form](c.in.data(), out.data(), n, 0, 100);
          break;
        case 3:
          gt[form](c.in.data(), out.data(), n, 0, 100);
          break;
        case 4:
          two[form](c.in.data(), out.data(), n, -1, -7, 1, 7);
          break;
        case 5:
          ltAbs[form](c.in.data(), out.data(), n, 2);
          break;
        case 6:
          gtAbs[form](c.in.data(), out.data(), n, 2);
          break;
      }
      EXPECT_EQ(out, c.out);
    }
    // The trace with the row name ended with the inner loop, so the 32-bit checks need one of
    // their own to name the form.
    SCOPED_TRACE(kFormNames[form]);
    const std::vector<mk32s> in32 = {INT32_MIN, -6, -5, 0, INT32_MAX};
    // The same buffer serves all four 32-bit kernels. Each writes all five elements, so nothing
    // from one check carries over to the next.
    std::vector<mk32s> out32(5);
    lt32[form](in32.data(), out32.data(), 5, -5);
    EXPECT_EQ(out32, (std::vector<mk32s>{-5, -5, -5, 0, INT32_MAX}));
    gt32[form](in32.data(), out32.data(), 5, -5);
    EXPECT_EQ(out32, (std::vector<mk32s>{INT32_MIN, -6, -5, -5, -5}));
    // With level 6, -6 has exactly that magnitude and stays, -5 grows to -6, and 0 becomes 6.
    // INT32_MIN has to stay too, although its magnitude does not fit in 32 signed bits.
    ltAbs32[form](in32.data(), out32.data(), 5, 6);
    EXPECT_EQ(out32, (std::vector<mk32s>{INT32_MIN, -6, -6, 6, INT32_MAX}));
    // Reads as: below -5 becomes 1, above 0 becomes 2. So -6 gives 1, while -5 and 0 lie on the
    // limits and stay. The first two function names differ in word order from the 16-bit kernels,
    // but the argument order is the same.
    two32[form](in32.data(), out32.data(), 5, -5, 1, 0, 2);
    EXPECT_EQ(out32, (std::vector<mk32s>{1, 1, -5, 0, 2}));
  }
}

// ---- complex kernels --------------------------------------------------------------------------

TEST(ThresholdKernels, ComplexClippingScalesToTheLevelsMagnitude) {
  // A complex element is judged by its magnitude. One on the wrong side of the level is multiplied
  // by level / magnitude, which keeps its direction; the others are copied.
  MkThreshFlagFn<mk64fc, mk64f>* clip64[] = {w7_ownmksThresh_64fc_ASM, v8_ownmksThresh_64fc_ASM,
                                             p8_ownmksThresh_64fc_ASM};
  MkThreshFlagFn<mk32fc, mk32f>* clip32[] = {w7_ownmksThresh_32fcA6, v8_ownmksThresh_32fcA6, p8_ownmksThresh_32fcA6};
  MkThreshFlagIFn<mk32fc, mk32f>* clip32I[] = {w7_ownmksThresh_32fc_IA6, v8_ownmksThresh_32fc_IA6,
                                               p8_ownmksThresh_32fc_IA6};
  MkThreshFlagFn<mk16sc, mk16s>* clip16[] = {w7_ownmksThresh_16sc_ASM, v8_ownmksThresh_16sc_ASM,
                                             p8_ownmksThresh_16sc_ASM};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kFormNames[form]);
    // Below: (0, 0) becomes (L, 0); (3, 4) grows to magnitude 10; (6, 8) at 10 stays.
    const mk64fc below[] = {{0, 0}, {3, 4}, {6, 8}, {-0.0, -0.0}, {1e-160, 0}, {0, -1e-300}};
    mk64fc out[6];
    clip64[form](10.0, below, out, 6, 0);
    EXPECT_EQ(out[0].re, 10.0);
    EXPECT_EQ(out[0].im, 0.0);
    // Scaled parts are allowed a few units of rounding error, whereas copied parts such as those
    // of (6, 8) must be exact.
    EXPECT_DOUBLE_EQ(out[1].re, 6.0);
    EXPECT_DOUBLE_EQ(out[1].im, 8.0);
    EXPECT_EQ(out[2].re, 6.0);
    EXPECT_EQ(out[3].re, 10.0);
    // Parts whose squares underflow still point the right way.
    EXPECT_DOUBLE_EQ(out[4].re, 10.0);
    EXPECT_EQ(out[4].im, 0.0);
    EXPECT_EQ(out[5].re, 0.0);
    EXPECT_DOUBLE_EQ(out[5].im, -10.0);
    // At level 5, (6, 8) has magnitude 10 and is halved to (3, 4), while (3, 4) sits on the level
    // and stays. For 1e200 each square would be 1e400, far beyond a double, yet the result must
    // still be a finite vector of length 5.
    const mk64fc above[] = {{6, 8}, {3, 4}, {-6, 8}, {1e200, -1e200}, {kNaN, 1}};
    mk64fc up[5];
    clip64[form](5.0, above, up, 5, 1);
    EXPECT_DOUBLE_EQ(up[0].re, 3.0);
    EXPECT_DOUBLE_EQ(up[0].im, 4.0);
    EXPECT_EQ(up[1].re, 3.0);
    EXPECT_DOUBLE_EQ(up[2].re, -3.0);
    EXPECT_DOUBLE_EQ(up[3].re, 5.0 / std::sqrt(2.0));  // the sum of squares overflows
    EXPECT_DOUBLE_EQ(up[3].im, -5.0 / std::sqrt(2.0));

    // The same underflow question at float precision: 1e-25 squared is 1e-50, below the smallest
    // float, so a magnitude computed in float would be zero and the direction lost.
    const mk32fc below32[] = {{0, 0}, {3, 4}, {6, 8}, {1e-25f, 0}, {0, 2e-20f}};
    mk32fc out32[5];
    clip32[form](10.0f, below32, out32, 5, 0);
    EXPECT_EQ(out32[0].re, 10.0f);
    EXPECT_EQ(out32[0].im, 0.0f);
    EXPECT_FLOAT_EQ(out32[1].re, 6.0f);
    EXPECT_FLOAT_EQ(out32[1].im, 8.0f);
    EXPECT_EQ(out32[2].re, 6.0f);
    EXPECT_FLOAT_EQ(out32[3].re, 10.0f);
    EXPECT_FLOAT_EQ(out32[4].im, 10.0f);
    // The fourth element is the overflow case for float: 3e19 squared is 9e38, above the largest
    // float of about 3.4e38. Its magnitude is 5e19, so scaling to 5 must give (3, 4). The last
    // element, at about 1.41, is below the level and stays.
    mk32fc inPlace[5] = {{6, 8}, {3, 4}, {-6, -8}, {3e19f, 4e19f}, {1, 1}};
    clip32I[form](5.0f, inPlace, 5, 1);
    EXPECT_FLOAT_EQ(inPlace[0].re, 3.0f);
    EXPECT_FLOAT_EQ(inPlace[0].im, 4.0f);
    EXPECT_EQ(inPlace[1].re, 3.0f);
    EXPECT_FLOAT_EQ(inPlace[2].im, -4.0f);
    EXPECT_FLOAT_EQ(inPlace[3].re, 3.0f);
    EXPECT_FLOAT_EQ(inPlace[3].im, 4.0f);
    EXPECT_EQ(inPlace[4].re, 1.0f);

    // 16-bit: below rounds each part away from zero, above toward zero.
    const mk16sc in16[] = {{1, 1}, {4, 4}, {0, 0}, {-1, 1}, {-32768, -32768}, {3, 0}};
    mk16sc b16[6], a16[6];
    clip16[form](3, in16, b16, 6, 0);
    clip16[form](3, in16, a16, 6, 1);
    EXPECT_EQ(b16[0].re, 3);
    EXPECT_EQ(b16[0].im, 3);
    EXPECT_EQ(b16[1].re, 4);
    EXPECT_EQ(b16[2].re, 3);
    EXPECT_EQ(b16[2].im, 0);
    EXPECT_EQ(b16[3].re, -3);
    EXPECT_EQ(b16[3].im, 3);
    EXPECT_EQ(a16[1].re, 2);
    EXPECT_EQ(a16[1].im, 2);
    EXPECT_EQ(a16[0].re, 1);
    EXPECT_EQ(a16[4].re, -2);
    EXPECT_EQ(a16[4].im, -2);
    EXPECT_EQ(a16[5].re, 3);
  }
}

TEST(ThresholdKernels, SixteenBitComplexComparesTheExactSquaredMagnitude) {
  MkThreshValueFn<mk16sc, mk16s>* lt[] = {w7_ownmksThreshLTValue_16sc, v8_ownmksThreshLTValue_16sc,
                                          p8_ownmksThreshLTValue_16sc};
  MkThreshValueFn<mk16sc, mk16s>* gt[] = {w7_ownmksThreshGTValue_16sc, v8_ownmksThreshGTValue_16sc,
                                          p8_ownmksThreshGTValue_16sc};
  // s = 2^31 for the first element, beyond the signed 32-bit range; the second sits on the level.
  const mk16sc in[] = {{-32768, -32768}, {32767, 0}, {32766, 1}, {0, 0}, {-32768, 0}};
  const mk16sc v = {7, -7};
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(kFormNames[form]);
    mk16sc below[5], above[5];
    lt[form](in, below, 5, 32767, v);
    gt[form](in, above, 5, 32767, v);
    // The second element is false in both lists: being exactly on the level, it is replaced by
    // neither kernel.
    bool const belowHit[] = {false, false, true, true, false};
    bool const aboveHit[] = {true, false, false, false, true};
    for (int i = 0; i < 5; ++i) {
      // A hit replaces the whole element with v, real and imaginary part together; unlike
      // clipping, nothing of the original direction is kept.
      EXPECT_EQ(below[i].re, belowHit[i] ? v.re : in[i].re) << i;
      EXPECT_EQ(below[i].im, belowHit[i] ? v.im : in[i].im) << i;
      EXPECT_EQ(above[i].re, aboveHit[i] ? v.re : in[i].re) << i;
    }
  }
}

// ---- every kernel against its reference --------------------------------------------------------

TEST(ThresholdKernels, RealKernelsMatchTheirReferencesAtEveryAlignment) {
  // The fixed seed gives the same input on each run with a given standard library, so a reported
  // length and element index can be reproduced.
  std::mt19937 rng(31);
  auto const f32 = SpecialFloats<float>(rng, 37);
  auto const f64 = SpecialFloats<double>(rng, 37);
  float const l32 = 0.75f, v32 = -9.0f;
  double const l64 = -0.5, v64 = 11.0;
  // Flag 7 is neither of the two usual values; the kernels must treat it in the same way as the
  // reference does.
  for (int flag : {0, 1, 7}) {
    MkThreshFlagFn<mk32f>* c32[] = {w7_ownmksThresh_32f, v8_ownmksThresh_32f, p8_ownmksThresh_32f};
    MkThreshFlagIFn<mk32f>* c32I[] = {w7_ownmksThresh_32f_I, v8_ownmksThresh_32f_I, p8_ownmksThresh_32f_I};
    MkThreshFlagFn<mk64f>* c64[] = {w7_ownmksThresh_64f, v8_ownmksThresh_64f, p8_ownmksThresh_64f};
    MkThreshFlagIFn<mk64f>* c64I[] = {w7_ownmksThresh_64f_I, v8_ownmksThresh_64f_I, p8_ownmksThresh_64f_I};
    const std::string tag = "flag " + std::to_string(flag);
    // The lambdas capture flag and the levels by reference. That works because Sweep calls them
    // before it returns, within the loop iteration that owns flag.
    Ref<float> r32 = [&](float const* s, float* d, int n) { ref_mksThresh(l32, s, d, n, flag); };
    Ref<double> r64 = [&](double const* s, double* d, int n) { ref_mksThresh(l64, s, d, n, flag); };
    Sweep<float>(
        "Thresh_32f " + tag, f32, r32, [&](int k, float const* s, float* d, int n) { c32[k](l32, s, d, n, flag); },
        false);
    // The source parameter is left unnamed because the in-place kernel takes no source; Sweep has
    // already copied the input into d.
    Sweep<float>(
        "Thresh_32f_I " + tag, f32, r32, [&](int k, float const*, float* d, int n) { c32I[k](l32, d, n, flag); }, true);
    Sweep<double>(
        "Thresh_64f " + tag, f64, r64, [&](int k, double const* s, double* d, int n) { c64[k](l64, s, d, n, flag); },
        false);
    Sweep<double>(
        "Thresh_64f_I " + tag, f64, r64, [&](int k, double const*, double* d, int n) { c64I[k](l64, d, n, flag); },
        true);
  }
  {
    MkThreshValueFn<mk32f>* lt[] = {w7_ownmksThreshLTValue_32f, v8_ownmksThreshLTValue_32f, p8_ownmksThreshLTValue_32f};
    MkThreshValueFn<mk32f>* gt[] = {w7_ownmksThreshGTValue_32f, v8_ownmksThreshGTValue_32f, p8_ownmksThreshGTValue_32f};
    Sweep<float>(
        "LTValue_32f", f32, [&](float const* s, float* d, int n) { ref_mksThreshLTValue(s, d, n, l32, v32); },
        [&](int k, float const* s, float* d, int n) { lt[k](s, d, n, l32, v32); }, false);
    Sweep<float>(
        "GTValue_32f", f32, [&](float const* s, float* d, int n) { ref_mksThreshGTValue(s, d, n, l32, v32); },
        [&](int k, float const* s, float* d, int n) { gt[k](s, d, n, l32, v32); }, false);
  }
  {
    MkThreshValueFn<mk64f>* lt[] = {w7_ownmksThreshLTValue_64f, v8_ownmksThreshLTValue_64f, p8_ownmksThreshLTValue_64f};
    MkThreshValueFn<mk64f>* gt[] = {w7_ownmksThreshGTValue_64f, v8_ownmksThreshGTValue_64f, p8_ownmksThreshGTValue_64f};
    MkThreshValueIFn<mk64f>* ltI[] = {w7_ownmksThreshLTValue_64f_I, v8_ownmksThreshLTValue_64f_I,
                                      p8_ownmksThreshLTValue_64f_I};
    MkThreshValueIFn<mk64f>* gtI[] = {w7_ownmksThreshGTValue_64f_I, v8_ownmksThreshGTValue_64f_I,
                                      p8_ownmksThreshGTValue_64f_I};
    // One reference serves both the out-of-place and the in-place kernel, so the two are held to
    // identical results.
    Ref<double> rlt = [&](double const* s, double* d, int n) { ref_mksThreshLTValue(s, d, n, l64, v64); };
    Ref<double> rgt = [&](double const* s, double* d, int n) { ref_mksThreshGTValue(s, d, n, l64, v64); };
    Sweep<double>(
        "LTValue_64f", f64, rlt, [&](int k, double const* s, double* d, int n) { lt[k](s, d, n, l64, v64); }, false);
    Sweep<double>(
        "GTValue_64f", f64, rgt, [&](int k, double const* s, double* d, int n) { gt[k](s, d, n, l64, v64); }, false);
    Sweep<double>(
        "LTValue_64f_I", f64, rlt, [&](int k, double const*, double* d, int n) { ltI[k](d, n, l64, v64); }, true);
    Sweep<double>(
        "GTValue_64f_I", f64, rgt, [&](int k, double const*, double* d, int n) { gtI[k](d, n, l64, v64); }, true);
  }
  {
    MkThreshTwoFn<mk32f>* t32[] = {w7_ownmksThreshGTValLTVal_32f, v8_ownmksThreshGTValLTVal_32f,
                                   p8_ownmksThreshGTValLTVal_32f};
    MkThreshTwoIFn<mk32f>* t32I[] = {w7_ownmksThreshGTValLTVal_32f_I, v8_ownmksThreshGTValLTVal_32f_I,
                                     p8_ownmksThreshGTValLTVal_32f_I};
    MkThreshTwoFn<mk64f>* t64[] = {w7_ownmksThreshGTValLTVal_64f, v8_ownmksThreshGTValLTVal_64f,
                                   p8_ownmksThreshGTValLTVal_64f};
    MkThreshTwoIFn<mk64f>* t64I[] = {w7_ownmksThreshGTValLTVal_64f_I, v8_ownmksThreshGTValLTVal_64f_I,
                                     p8_ownmksThreshGTValLTVal_64f_I};
    // The limits are not symmetric, so a kernel that mixes up the lower and upper limit cannot
    // pass by luck. 1.5 is also one of the special inputs, which puts elements exactly on the
    // upper limit.
    Ref<float> r32 = [](float const* s, float* d, int n) { ref_mksThreshTwoSided(s, d, n, -1.0f, -3.0f, 1.5f, 3.0f); };
    Ref<double> r64 = [](double const* s, double* d, int n) { ref_mksThreshTwoSided(s, d, n, -1.0, -3.0, 1.5, 3.0); };
    Sweep<float>(
        "GTValLTVal_32f", f32, r32,
        [&](int k, float const* s, float* d, int n) { t32[k](s, d, n, -1.0f, -3.0f, 1.5f, 3.0f); }, false);
    Sweep<float>(
        "GTValLTVal_32f_I", f32, r32,
        [&](int k, float const*, float* d, int n) { t32I[k](d, n, -1.0f, -3.0f, 1.5f, 3.0f); }, true);
    Sweep<double>(
        "GTValLTVal_64f", f64, r64,
        [&](int k, double const* s, double* d, int n) { t64[k](s, d, n, -1.0, -3.0, 1.5, 3.0); }, false);
    Sweep<double>(
        "GTValLTVal_64f_I", f64, r64,
        [&](int k, double const*, double* d, int n) { t64I[k](d, n, -1.0, -3.0, 1.5, 3.0); }, true);
  }
  {
    MkThreshAbsPtrFn<mk32f>* lt32[] = {w7_ownmksThreshold_LTAbs_32f, v8_ownmksThreshold_LTAbs_32f,
                                       p8_ownmksThreshold_LTAbs_32f};
    MkThreshAbsPtrFn<mk32f>* gt32[] = {w7_ownmksThreshold_GTAbs_32f, v8_ownmksThreshold_GTAbs_32f,
                                       p8_ownmksThreshold_GTAbs_32f};
    MkThreshAbsPtrFn<mk64f>* lt64[] = {w7_ownmksThreshold_LTAbs_64f, v8_ownmksThreshold_LTAbs_64f,
                                       p8_ownmksThreshold_LTAbs_64f};
    MkThreshAbsPtrFn<mk64f>* gt64[] = {w7_ownmksThreshold_GTAbs_64f, v8_ownmksThreshold_GTAbs_64f,
                                       p8_ownmksThreshold_GTAbs_64f};
    // 1.5 and 2.0 both occur among the special inputs, so the tie between magnitude and level is
    // tested. The kernels get the address of these variables, while the references get the value.
    float const a32 = 1.5f;
    double const a64 = 2.0;
    Sweep<float>(
        "LTAbs_32f", f32, [&](float const* s, float* d, int n) { ref_mksThresholdLTAbs(s, d, n, a32); },
        [&](int k, float const* s, float* d, int n) { lt32[k](s, d, n, &a32); }, false);
    Sweep<float>(
        "GTAbs_32f", f32, [&](float const* s, float* d, int n) { ref_mksThresholdGTAbs(s, d, n, a32); },
        [&](int k, float const* s, float* d, int n) { gt32[k](s, d, n, &a32); }, false);
    Sweep<double>(
        "LTAbs_64f", f64, [&](double const* s, double* d, int n) { ref_mksThresholdLTAbs(s, d, n, a64); },
        [&](int k, double const* s, double* d, int n) { lt64[k](s, d, n, &a64); }, false);
    Sweep<double>(
        "GTAbs_64f", f64, [&](double const* s, double* d, int n) { ref_mksThresholdGTAbs(s, d, n, a64); },
        [&](int k, double const* s, double* d, int n) { gt64[k](s, d, n, &a64); }, false);
  }
}

TEST(ThresholdKernels, IntegerKernelsMatchTheirReferencesAtEveryAlignment) {
  std::mt19937 rng(37);
  auto const i16 = RandomInts<mk16s>(rng, 37);
  auto const i32 = RandomInts<mk32s>(rng, 37);
  // For 32-bit data the flag does not reach the kernel. It picks the less-than or greater-than
  // function, while the shared reference still takes it as an argument.
  for (int flag : {0, 1}) {
    MkThreshFlagFn<mk16s>* c16[] = {w7_ownmksThresh_16s, v8_ownmksThresh_16s, p8_ownmksThresh_16s};
    Sweep<mk16s>(
        "Thresh_16s", i16, [&](mk16s const* s, mk16s* d, int n) { ref_mksThresh<mk16s>(-3, s, d, n, flag); },
        [&](int k, mk16s const* s, mk16s* d, int n) { c16[k](-3, s, d, n, flag); }, false);
    MkThreshRelFn<mk32s>* r32[] = {w7_ownmksThreshold_LT_32s, v8_ownmksThreshold_LT_32s, p8_ownmksThreshold_LT_32s};
    MkThreshRelFn<mk32s>* g32[] = {w7_ownmksThreshold_GT_32s, v8_ownmksThreshold_GT_32s, p8_ownmksThreshold_GT_32s};
    MkThreshRelIFn<mk32s>* r32I[] = {w7_ownmksThreshold_LT_32s_I, v8_ownmksThreshold_LT_32s_I,
                                     p8_ownmksThreshold_LT_32s_I};
    MkThreshRelIFn<mk32s>* g32I[] = {w7_ownmksThreshold_GT_32s_I, v8_ownmksThreshold_GT_32s_I,
                                     p8_ownmksThreshold_GT_32s_I};
    Ref<mk32s> ref = [&](mk32s const* s, mk32s* d, int n) { ref_mksThresh<mk32s>(4, s, d, n, flag); };
    // Binds a reference to the whole array of three forms. The condition can choose between the
    // arrays only because both have the same type.
    auto& fn = flag ? g32 : r32;
    auto& fnI = flag ? g32I : r32I;
    Sweep<mk32s>(
        "Threshold_32s", i32, ref, [&](int k, mk32s const* s, mk32s* d, int n) { fn[k](s, d, n, 4); }, false);
    Sweep<mk32s>(
        "Threshold_32s_I", i32, ref, [&](int k, mk32s const*, mk32s* d, int n) { fnI[k](d, n, 4); }, true);
  }
  MkThreshValueFn<mk16s>* lt[] = {w7_ownmksThreshLTValue_16s, v8_ownmksThreshLTValue_16s, p8_ownmksThreshLTValue_16s};
  MkThreshValueFn<mk16s>* gt[] = {w7_ownmksThreshGTValue_16s, v8_ownmksThreshGTValue_16s, p8_ownmksThreshGTValue_16s};
  Sweep<mk16s>(
      "LTValue_16s", i16, [](mk16s const* s, mk16s* d, int n) { ref_mksThreshLTValue<mk16s>(s, d, n, 2, 99); },
      [&](int k, mk16s const* s, mk16s* d, int n) { lt[k](s, d, n, 2, 99); }, false);
  Sweep<mk16s>(
      "GTValue_16s", i16, [](mk16s const* s, mk16s* d, int n) { ref_mksThreshGTValue<mk16s>(s, d, n, 2, 99); },
      [&](int k, mk16s const* s, mk16s* d, int n) { gt[k](s, d, n, 2, 99); }, false);
  MkThreshTwoFn<mk16s>* t16[] = {w7_ownmksThreshGTValLTVal_16s, v8_ownmksThreshGTValLTVal_16s,
                                 p8_ownmksThreshGTValLTVal_16s};
  MkThreshTwoIFn<mk16s>* t16I[] = {w7_ownmksThreshGTValLTVal_16s_I, v8_ownmksThreshGTValLTVal_16s_I,
                                   p8_ownmksThreshGTValLTVal_16s_I};
  MkThreshTwoFn<mk32s>* t32[] = {w7_ownmksThreshLTValGTVal_32s, v8_ownmksThreshLTValGTVal_32s,
                                 p8_ownmksThreshLTValGTVal_32s};
  MkThreshTwoIFn<mk32s>* t32I[] = {w7_ownmksThreshLTValGTVal_32s_I, v8_ownmksThreshLTValGTVal_32s_I,
                                   p8_ownmksThreshLTValGTVal_32s_I};
  // The 16-bit and 32-bit two-sided kernels are checked with the same numbers. Both limits, -2 and
  // 3, lie within the small range of RandomInts, so all three outcomes and the ties are likely to
  // occur.
  Ref<mk16s> r16 = [](mk16s const* s, mk16s* d, int n) { ref_mksThreshTwoSided<mk16s>(s, d, n, -2, -50, 3, 50); };
  Ref<mk32s> r32 = [](mk32s const* s, mk32s* d, int n) { ref_mksThreshTwoSided<mk32s>(s, d, n, -2, -50, 3, 50); };
  Sweep<mk16s>(
      "GTValLTVal_16s", i16, r16, [&](int k, mk16s const* s, mk16s* d, int n) { t16[k](s, d, n, -2, -50, 3, 50); },
      false);
  Sweep<mk16s>(
      "GTValLTVal_16s_I", i16, r16, [&](int k, mk16s const*, mk16s* d, int n) { t16I[k](d, n, -2, -50, 3, 50); }, true);
  Sweep<mk32s>(
      "LTValGTVal_32s", i32, r32, [&](int k, mk32s const* s, mk32s* d, int n) { t32[k](s, d, n, -2, -50, 3, 50); },
      false);
  Sweep<mk32s>(
      "LTValGTVal_32s_I", i32, r32, [&](int k, mk32s const*, mk32s* d, int n) { t32I[k](d, n, -2, -50, 3, 50); }, true);
  MkThreshAbsFn<mk16s>* la16[] = {w7_ownmksThreshold_LTAbs_16s, v8_ownmksThreshold_LTAbs_16s,
                                  p8_ownmksThreshold_LTAbs_16s};
  MkThreshAbsFn<mk16s>* ga16[] = {w7_ownmksThreshold_GTAbs_16s, v8_ownmksThreshold_GTAbs_16s,
                                  p8_ownmksThreshold_GTAbs_16s};
  MkThreshAbsFn<mk32s>* la32[] = {w7_ownmksThreshold_LTAbs_32s, v8_ownmksThreshold_LTAbs_32s,
                                  p8_ownmksThreshold_LTAbs_32s};
  MkThreshAbsFn<mk32s>* ga32[] = {w7_ownmksThreshold_GTAbs_32s, v8_ownmksThreshold_GTAbs_32s,
                                  p8_ownmksThreshold_GTAbs_32s};
  // Level 4 lies among the small inputs and tests ties and signs. At 20000 the small inputs are
  // all far below the level, and the full-range 16-bit inputs fall on both sides of it. Both
  // levels fit in 16 bits, so the cast below keeps their value.
  for (int level : {4, 20000}) {
    const std::string tag = " level " + std::to_string(level);
    const mk16s l16 = static_cast<mk16s>(level);
    Sweep<mk16s>(
        "LTAbs_16s" + tag, i16, [&](mk16s const* s, mk16s* d, int n) { ref_mksThresholdLTAbs(s, d, n, l16); },
        [&](int k, mk16s const* s, mk16s* d, int n) { la16[k](s, d, n, l16); }, false);
    Sweep<mk16s>(
        "GTAbs_16s" + tag, i16, [&](mk16s const* s, mk16s* d, int n) { ref_mksThresholdGTAbs(s, d, n, l16); },
        [&](int k, mk16s const* s, mk16s* d, int n) { ga16[k](s, d, n, l16); }, false);
    Sweep<mk32s>(
        "LTAbs_32s" + tag, i32, [&](mk32s const* s, mk32s* d, int n) { ref_mksThresholdLTAbs(s, d, n, level); },
        [&](int k, mk32s const* s, mk32s* d, int n) { la32[k](s, d, n, level); }, false);
    Sweep<mk32s>(
        "GTAbs_32s" + tag, i32, [&](mk32s const* s, mk32s* d, int n) { ref_mksThresholdGTAbs(s, d, n, level); },
        [&](int k, mk32s const* s, mk32s* d, int n) { ga32[k](s, d, n, level); }, false);
  }
}

TEST(ThresholdKernels, ComplexKernelsMatchTheirReferencesAtEveryAlignment) {
  std::mt19937 rng(41);
  std::vector<mk64fc> c64(21);
  std::vector<mk32fc> c32(21);
  std::vector<mk16sc> c16(21);
  std::uniform_real_distribution<double> u(-6.0, 6.0);
  std::uniform_int_distribution<int> s16(-9, 9);
  // Elements 2, 7, 12 and 17 become zero, the case that has no direction to scale along. The float
  // version has a negative zero as its imaginary part, so the sign of a zero is compared too.
  for (int i = 0; i < 21; ++i) {
    c64[i] = {u(rng), u(rng)};
    c32[i] = {static_cast<float>(u(rng)), static_cast<float>(u(rng))};
    c16[i] = {static_cast<mk16s>(s16(rng)), static_cast<mk16s>(s16(rng))};
    if (i % 5 == 2) {
      c64[i] = {0, 0};
      c32[i] = {0, -0.0f};
      c16[i] = {0, 0};
    }
  }
  // These have to be set after the loop, which would otherwise overwrite them; index 7 replaces
  // one of its zeros. They add a NaN part, a value whose square underflows in float, and an
  // infinite part.
  c32[7] = {kNaNF, 1};
  c32[8] = {1e-30f, 0};
  c32[9] = {kInfF, 2};
  // The squared magnitudes lie on either side of the signed 32-bit limit: two parts of -32768 give
  // 2^31, one too many, while 32767 with -32768 gives 2147418113, which still fits.
  c16[3] = {-32768, -32768};
  c16[4] = {32767, -32768};
  for (int flag : {0, 1}) {
    const std::string tag = flag ? " above" : " below";
    MkThreshFlagFn<mk64fc, mk64f>* k64[] = {w7_ownmksThresh_64fc_ASM, v8_ownmksThresh_64fc_ASM,
                                            p8_ownmksThresh_64fc_ASM};
    MkThreshFlagFn<mk32fc, mk32f>* k32[] = {w7_ownmksThresh_32fcA6, v8_ownmksThresh_32fcA6, p8_ownmksThresh_32fcA6};
    MkThreshFlagIFn<mk32fc, mk32f>* k32I[] = {w7_ownmksThresh_32fc_IA6, v8_ownmksThresh_32fc_IA6,
                                              p8_ownmksThresh_32fc_IA6};
    MkThreshFlagFn<mk16sc, mk16s>* k16[] = {w7_ownmksThresh_16sc_ASM, v8_ownmksThresh_16sc_ASM,
                                            p8_ownmksThresh_16sc_ASM};
    Ref<mk32fc> r32 = [&](mk32fc const* s, mk32fc* d, int n) { ref_mksThresh_32fc(3.5f, s, d, n, flag); };
    // Unlike the hand-written complex cases, scaled results get no rounding allowance here,
    // because Sweep compares bits. A kernel must therefore round exactly as its reference does.
    Sweep<mk64fc>(
        "Thresh_64fc" + tag, c64, [&](mk64fc const* s, mk64fc* d, int n) { ref_mksThresh_64fc(3.5, s, d, n, flag); },
        [&](int k, mk64fc const* s, mk64fc* d, int n) { k64[k](3.5, s, d, n, flag); }, false);
    Sweep<mk32fc>(
        "Thresh_32fc" + tag, c32, r32, [&](int k, mk32fc const* s, mk32fc* d, int n) { k32[k](3.5f, s, d, n, flag); },
        false);
    Sweep<mk32fc>(
        "Thresh_32fc_I" + tag, c32, r32, [&](int k, mk32fc const*, mk32fc* d, int n) { k32I[k](3.5f, d, n, flag); },
        true);
    // Level 5 falls inside the random range of -9 to 9. At 32767 only the two extreme elements
    // exceed the level, and the small ones have to be scaled up by a factor in the thousands.
    for (mk16s level : {5, 32767}) {
      Sweep<mk16sc>(
          "Thresh_16sc" + tag, c16,
          [&](mk16sc const* s, mk16sc* d, int n) { ref_mksThresh_16sc(level, s, d, n, flag); },
          [&](int k, mk16sc const* s, mk16sc* d, int n) { k16[k](level, s, d, n, flag); }, false);
    }
    bool const above = flag != 0;
    // The first index is the flag, 0 for less-than and 1 for greater-than, and the second is the
    // form. The flag is used directly as an index, so the outer loop may only take the values 0
    // and 1.
    MkThreshValueFn<mk64fc, mk64f>* v64[2][3] = {
        {w7_ownmksThreshLTValue_64fc, v8_ownmksThreshLTValue_64fc, p8_ownmksThreshLTValue_64fc},
        {w7_ownmksThreshGTValue_64fc, v8_ownmksThreshGTValue_64fc, p8_ownmksThreshGTValue_64fc}};
    MkThreshValueIFn<mk64fc, mk64f>* v64I[2][3] = {
        {w7_ownmksThreshLTValue_64fc_I, v8_ownmksThreshLTValue_64fc_I, p8_ownmksThreshLTValue_64fc_I},
        {w7_ownmksThreshGTValue_64fc_I, v8_ownmksThreshGTValue_64fc_I, p8_ownmksThreshGTValue_64fc_I}};
    MkThreshValueFn<mk32fc, mk32f>* v32[2][3] = {
        {w7_ownmksThreshLTValue_32fc, v8_ownmksThreshLTValue_32fc, p8_ownmksThreshLTValue_32fc},
        {w7_ownmksThreshGTValue_32fc, v8_ownmksThreshGTValue_32fc, p8_ownmksThreshGTValue_32fc}};
    MkThreshValueFn<mk16sc, mk16s>* v16[2][3] = {
        {w7_ownmksThreshLTValue_16sc, v8_ownmksThreshLTValue_16sc, p8_ownmksThreshLTValue_16sc},
        {w7_ownmksThreshGTValue_16sc, v8_ownmksThreshGTValue_16sc, p8_ownmksThreshGTValue_16sc}};
    // The two parts differ in each value, so swapped parts would be noticed. The imaginary part
    // -0.0f also checks that the replacement is copied with its sign bit.
    const mk64fc val64 = {-1.25, 8};
    const mk32fc val32 = {4, -0.0f};
    const mk16sc val16 = {-3, 300};
    Ref<mk64fc> rv64 = [&](mk64fc const* s, mk64fc* d, int n) { ref_mksThreshValue_64fc(s, d, n, 3.5, val64, above); };
    Sweep<mk64fc>(
        "Value_64fc" + tag, c64, rv64,
        [&](int k, mk64fc const* s, mk64fc* d, int n) { v64[flag][k](s, d, n, 3.5, val64); }, false);
    Sweep<mk64fc>(
        "Value_64fc_I" + tag, c64, rv64,
        [&](int k, mk64fc const*, mk64fc* d, int n) { v64I[flag][k](d, n, 3.5, val64); }, true);
    Sweep<mk32fc>(
        "Value_32fc" + tag, c32,
        [&](mk32fc const* s, mk32fc* d, int n) { ref_mksThreshValue_32fc(s, d, n, 3.5f, val32, above); },
        [&](int k, mk32fc const* s, mk32fc* d, int n) { v32[flag][k](s, d, n, 3.5f, val32); }, false);
    Sweep<mk16sc>(
        "Value_16sc" + tag, c16,
        [&](mk16sc const* s, mk16sc* d, int n) { ref_mksThreshValue_16sc(s, d, n, 6, val16, above); },
        [&](int k, mk16sc const* s, mk16sc* d, int n) { v16[flag][k](s, d, n, 6, val16); }, false);
  }
}

TEST(ThresholdKernels, EntryFollowsTheIndex) {
  // The index is global state shared with the tests that call the entry point, so its old value is
  // kept and put back at the end.
  int const saved = mkJumpIndexForMergedLibs;
  // The result must be the same for each index tried: NaN and 0 both fail the test against 1e-10
  // and become the level, and 5 stays.
  for (int index = 0; index < 4; ++index) {
    mkJumpIndexForMergedLibs = index;
    double v[3] = {kNaN, 0.0, 5.0};
    // EXPECT rather than ASSERT matters here: ASSERT would leave the function on failure, skip the
    // restore below and let the changed index affect later tests.
    EXPECT_EQ(mksThreshold_LT_64f_I(v, 3, 1e-10), mkStsNoErr);
    EXPECT_EQ(v[0], 1e-10);
    EXPECT_EQ(v[1], 1e-10);
    EXPECT_EQ(v[2], 5.0);
    EXPECT_EQ(mksThreshold_LT_64f_I(nullptr, 3, 1e-10), mkStsNullPtrErr);
  }
  mkJumpIndexForMergedLibs = saved;
}

}  // namespace
}  // namespace thresholdtest

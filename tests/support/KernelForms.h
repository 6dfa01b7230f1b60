#pragma once
// Walking the instruction-set forms of a kernel in tests. A form is named by its build index, the
// index of the dispatch tables and of ScopedJumpIndex: 1 SSE2 (`w7_`), 2 SSSE3 (`v8_`),
// 3 SSE4.1 (`p8_`).
//
//   class XForm : public mktest::FormTest {};             // skips forms the processor lacks
//   TEST_P(XForm, Y) { auto fn = mktest::pick(form(), w7_x, v8_x, p8_x); ... }
//   INSTANTIATE_TEST_SUITE_P(Forms, XForm, mktest::formRange(), mktest::formParamName);

#include <gtest/gtest.h>

#include <string>

namespace mktest {

inline constexpr int kFormIndices[3] = {1, 2, 3};

inline char const* formName(int index) { return index == 1 ? "w7" : index == 2 ? "v8" : "p8"; }

// Whether this machine can run the form of a build index.
inline bool cpuHas(int index) {
  if (index <= 1) return true;
  if (index == 2) return __builtin_cpu_supports("ssse3");
  return __builtin_cpu_supports("sse4.1");
}

// One routine's three forms, by build index.
template <class Fn>
struct FormTable {
  Fn w7, v8, p8;
  Fn operator[](int index) const { return index == 1 ? w7 : index == 2 ? v8 : p8; }
};
template <class Fn>
FormTable(Fn, Fn, Fn) -> FormTable<Fn>;

// The form of a routine by build index: pick(index, w7_x, v8_x, p8_x).
template <class Fn>
Fn pick(int index, Fn w7, Fn v8, Fn p8) {
  return FormTable<Fn>{w7, v8, p8}[index];
}

// Parameterised suites run once per form, skipping forms the processor cannot run.
class FormTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    if (!cpuHas(GetParam())) GTEST_SKIP() << "processor lacks the " << formName(GetParam()) << " instructions";
  }
  int form() const { return GetParam(); }
};

// A routine's forms as a list, for tests that run every form in one loop:
//   const Form<MkMax32fFn> kMax[] = {{"w7", w7_mksMax_32f}, {"v8", v8_mksMax_32f}, {"p8", p8_mksMax_32f}};
template <class Fn>
struct Form {
  char const* name;
  Fn* fn;
};

inline auto formRange() { return ::testing::Values(1, 2, 3); }
inline std::string formParamName(const ::testing::TestParamInfo<int>& info) { return formName(info.param); }

}  // namespace mktest

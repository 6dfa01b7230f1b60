#pragma once
// Walking the instruction-set forms of a kernel in tests: the forms in table order, a table of
// one routine's three forms, and the parameter range and names of suites run once per form.

#include <gtest/gtest.h>

#include <string>

namespace mktest {

struct KernelForm {
  int index;         // build index of the dispatch tables (1: SSE2, 2: SSSE3, 3: SSE4.1)
  const char* name;  // the form's prefix
};

inline constexpr KernelForm kForms[3] = {{1, "w7"}, {2, "v8"}, {3, "p8"}};

// One routine's forms, by form number 0..2 (w7, v8, p8).
template <class Fn>
struct FormTable {
  Fn w7, v8, p8;
  Fn operator[](int form) const { return form == 0 ? w7 : form == 1 ? v8 : p8; }
};
template <class Fn>
FormTable(Fn, Fn, Fn) -> FormTable<Fn>;

// The form of a routine by form number: pick(form, w7_x, v8_x, p8_x).
template <class Fn>
Fn pick(int form, Fn w7, Fn v8, Fn p8) {
  return FormTable<Fn>{w7, v8, p8}[form];
}

// Whether this machine can run a form (by build index: 1 SSE2, 2 SSSE3, 3 SSE4.1).
inline bool cpuHas(int index) {
  if (index <= 1) return true;
  if (index == 2) return __builtin_cpu_supports("ssse3");
  return __builtin_cpu_supports("sse4.1");
}

// Parameterised suites over the form numbers: INSTANTIATE_TEST_SUITE_P(Forms, S, formRange(),
// formName).
inline auto formRange() { return testing::Range(0, 3); }
inline std::string formName(const testing::TestParamInfo<int>& info) { return kForms[info.param].name; }

}  // namespace mktest

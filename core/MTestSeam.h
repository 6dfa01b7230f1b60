#pragma once

// MTestSeam<Tag, T>: a value a test may set to redirect what the program otherwise fixes (a system
// folder, the program that opens addresses, ...). Seams exist only in test builds: a source that
// has one is listed in m_add_test_seams of its folder's CMakeLists.txt, which compiles it a second
// time with M_TEST_SEAMS=1 into an object library that only test suites link. In the shipped
// libraries Get() is a constant T() that the compiler folds away, and the setter does not exist.
//
// Adding one (README, "Test seams"):
//   // io/MFooTestSeam.h, included only by tests:
//   void MSetFooForTests(MString const& value);
//   // io/MFoo.cpp:
//   namespace { struct FooSeam : MTestSeam<FooSeam, MString> {}; }
//   #if M_TEST_SEAMS
//   void MSetFooForTests(MString const& value) { FooSeam::Set(value); }
//   #endif
//   ... if (!FooSeam::Get().IsEmpty()) ...
// Set and Get are meant for one test thread at a time, before the code under test runs.
#if M_TEST_SEAMS
template <class Tag, class T>
struct MTestSeam {
  static T const& Get() { return Value(); }
  static void Set(T const& value) { Value() = value; }

private:
  static T& Value() {
    static T value{};
    return value;
  }
};
#else
// What a seam is in shipped code: the constant T(), under a name of its own, so that even an
// unoptimised program carries nothing named after a seam.
template <class T>
struct MShippedSeamValue {
  static T Get() { return T{}; }
};

template <class Tag, class T>
struct MTestSeam : MShippedSeamValue<T> {};
#endif

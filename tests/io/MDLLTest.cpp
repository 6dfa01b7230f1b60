/*
 * Takes MDLL through three states: no library loaded, a library without the service interface, and
 * a fixture library that has it. The host's DLLLoaded makes the introduction and sets
 * library.module when it succeeds; Service depends on that, while GetFunction needs just the
 * loaded handle.
 */
#include "io/MDLL.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/MEventBase.h"
#include "core/MException.h"
#include "io/MModule.h"
#include "tests/support/MTestText.h"

namespace {

// The host module the libraries are introduced to. A module's destruction is the program's
// teardown (it clears the codec registry, the font library and the translator), so the tests'
// host lives as long as the test process.
MModule& Host() {
  // Placement new into static storage means that no destructor is run at exit; a plain static
  // MModule would be torn down then.
  alignas(MModule) static unsigned char storage[sizeof(MModule)];
  static MModule* const host = new (storage) MModule();
  return *host;
}

template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (MException& e) {
    return Text(e.message);
  }
  // A call that does not throw yields this text, so the comparison fails with a readable message.
  return "(nothing thrown)";
}

TEST(MDLLTest, LibraryNeverLoaded) {
  MDLL library;
  MDLLService::Parameters params;
  EXPECT_EQ(MessageOf([&] { library.GetFunction(MString("MLibraryDLLInitialize")); }),
            "Dynamic link library has not been loaded.");
  EXPECT_EQ(MessageOf([&] { library.Service("Inspect", params); }), "Dynamic link library has not been loaded.");
  Host().DLLLoaded(library);  // guarded
  EXPECT_EQ(library.module, nullptr);
}

TEST(MDLLTest, LibraryWithoutServices) {
  MDLL library(MString("libc.so.6"), dlopen("libc.so.6", RTLD_NOW));
  ASSERT_NE(library.handle, nullptr);
  EXPECT_NE(library.GetFunction(MString("strlen")), nullptr);
  // A missing symbol gives null, whereas a library that was never loaded throws.
  EXPECT_EQ(library.GetFunction(MString("NoSuchFunction")), nullptr);
  Host().DLLLoaded(library);
  EXPECT_EQ(library.module, nullptr);
  MDLLService::Parameters params;
  EXPECT_EQ(MessageOf([&] { library.Service("Inspect", params); }),
            "The library does not support Quorvant service access.");
}

struct Introduction {
  MMemoryInterfaceTable* memoryInterface = nullptr;
  MLock* eventLock = nullptr;
  char path[256] = {};
};

TEST(MDLLTest, LibraryIsIntroducedToTheHost) {
  MDLL library(MString(M_DLL_FIXTURE), dlopen(M_DLL_FIXTURE, RTLD_NOW | RTLD_LOCAL));
  ASSERT_NE(library.handle, nullptr) << dlerror();
  Host().DLLLoaded(library);
  ASSERT_NE(library.module, nullptr);

  Introduction seen;
  // The library writes through this pointer, so seen has to outlive the Service calls.
  MDLLService::Parameters params(MTagBase<0>::Of(&seen));
  EXPECT_EQ(library.Service("inspect", params), 42);
  // Addresses are compared, not contents: library and host must share the very same memory
  // interface and event lock.
  EXPECT_EQ(seen.memoryInterface, &MemoryInterface);
  EXPECT_EQ(seen.eventLock, MEventSynchronizer::Synchronizer);
  EXPECT_EQ(std::string(seen.path), M_DLL_FIXTURE);
  EXPECT_EQ(library.Service("Unknown", params), -1);
}

}  // namespace

/*
 * Checks the table of memory hooks and the ownership rules of a parameter pack for DLL services.
 * The hooks are called both through the table and directly, and their failures must surface as
 * exceptions with fixed texts. The parameter tests record destructor calls in a string, which
 * shows what is deleted and in which order.
 */
#include "core/MMemoryInterface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/MDLLService.h"
#include "core/MException.h"
#include "tests/support/MTestText.h"

namespace {

// The fallback text matches none of the expected messages, so a call that throws nothing fails the
// caller's comparison.
template <class F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (MException& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
    return Text(e.message);
  }
  return "(nothing thrown)";
}

// Half the range of the type, a size that no allocation can meet.
constexpr unsigned long kImpossible = ~0ul >> 1;

TEST(MMemoryInterfaceTest, TableHoldsTheFiveHooksInOrder) {
  EXPECT_EQ(MemoryInterface.allocate, &MMALLOC_IMPLEMENTATION);
  EXPECT_EQ(MemoryInterface.release, &MFREE_IMPLEMENTATION);
  EXPECT_EQ(MemoryInterface.reallocate, &MREALLOC_IMPLEMENTATION);
  EXPECT_EQ(MemoryInterface.objectCreated, &MOBJECTCREATECALLBACK);
  EXPECT_EQ(MemoryInterface.objectDestroyed, &MOBJECTDESTROYCALLBACK);
}

TEST(MMemoryInterfaceTest, AllocationRoundTripKeepsContent) {
  char* block = static_cast<char*>(MemoryInterface.reallocate(nullptr, 4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abc", 4);
  block = static_cast<char*>(MemoryInterface.reallocate(block, 1 << 16));
  EXPECT_STREQ(block, "abc");
  EXPECT_EQ(MemoryInterface.reallocate(block, 0), nullptr);  // freed
  EXPECT_EQ(MREALLOC_IMPLEMENTATION(nullptr, 0), nullptr);
}

TEST(MMemoryInterfaceTest, FailuresThrowTheirTexts) {
  EXPECT_EQ(MessageOf([] { MMALLOC_IMPLEMENTATION(kImpossible); }), "Out of memory.");
  void* block = MMALLOC_IMPLEMENTATION(8);
  // When the call throws, the assignment does not happen, so the variable still names the old
  // block and can be released below.
  EXPECT_EQ(MessageOf([&] { block = MREALLOC_IMPLEMENTATION(block, kImpossible); }), "Out of memory.");
  MFREE_IMPLEMENTATION(block);  // still the caller's after the failed resize
  EXPECT_EQ(MessageOf([] { MFREE_IMPLEMENTATION(nullptr); }), "NULL cannot be released.");
}

class InterfaceTracked : public MObject {
public:
  // The log is held by reference and must outlive the object; the test declares it outside the
  // scope that destroys the parameters.
  InterfaceTracked(std::string& log, char id) : log_(log), id_(id) {}
  ~InterfaceTracked() override { log_ += id_; }

private:
  std::string& log_;
  char id_;
};

TEST(MDLLServiceParametersTest, OwnedSlotsAreDeletedLastSlotFirst) {
  std::string log;
  {
    int kept = 5;
    // The second slot only points at a local variable, so the pack must not delete it.
    MDLLService::Parameters params(MTagBase<0>::OwnedObject(new InterfaceTracked(log, '1')), MTagBase<0>::Of(&kept),
                                   MTagBase<0>::OwnedObject(new InterfaceTracked(log, '3')),
                                   MTagBase<0>::OwnedObject(new InterfaceTracked(log, '4')));
    EXPECT_EQ(params.Get(1).Pointer<int>(), &kept);
    // Replacing an owned slot deletes its object; replacing a slot by its own object keeps it.
    params.Set(2, MTagBase<0>(MTagBase<0>::Value, 9));
    EXPECT_EQ(log, "3");
    params.Set(3, params.Get(3));
    EXPECT_EQ(log, "3");
  }
  // Object 3 went when its slot was replaced; the end of the scope then deletes slot 3, holding
  // object 4, before slot 0, holding object 1.
  EXPECT_EQ(log, "341");
}

}  // namespace

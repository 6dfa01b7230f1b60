/*
 * Checks the functions that read and write the x87 control and status words and MXCSR, the SSE
 * control register, then a few floating-point classifiers. Tests write through one accessor and
 * read back through another, so a wrong bit in either shows. Two bit layouts meet here: the raw
 * x87 one and a portable one, with conversions both ways. These registers belong to the thread and
 * steer later arithmetic, so the fixture saves them before a test and puts them back afterwards.
 */
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <limits>

#include "kernels/mkFpControl.h"

namespace fpcontroltest {
namespace {

// Restores the x87 control word and MXCSR of the test thread.
class FpControl : public ::testing::Test {
protected:
  void SetUp() override {
    cw_ = ps_get_cw_fpu();
    csr_ = ps_get_ssx();
  }
  // The saved words do not hold the x87 status flags, so these are cleared separately; otherwise
  // an exception raised by a test would stay set on the thread.
  void TearDown() override {
    mk_set_cw_fpu(cw_);
    mk_set_cw_ssx(csr_);
    ps_clear_fpu();
  }

private:
  mk32u cw_ = 0, csr_ = 0;
};

// Pushes 1, then 0, and divides 1 by 0, which sets status bit 0x4; the final fstp pops the
// quotient so the register stack ends as it began.
void x87DivideByZero() { asm volatile("fld1\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" ::: "st"); }

TEST_F(FpControl, PortableControlWordMapping) {
  struct Pair {
    mk32u x87, portable;
  };
  // Rounding moves down two bits (0x0C00 becomes 0x300), while the exception masks run in reverse:
  // 0x0001 becomes 0x10 and 0x0020 becomes 0x1.
  const Pair pairs[] = {
      {0x0001, 0x10}, {0x0002, 0x80000}, {0x0004, 0x8},   {0x0008, 0x4},   {0x0010, 0x2},
      {0x0020, 0x1},  {0x0400, 0x100},   {0x0800, 0x200}, {0x0C00, 0x300}, {0x1000, 0x40000},
  };
  for (auto const& p : pairs) {
    // Precision field 0x300 (64 bits) maps to no portable bit, so it is added on both sides.
    EXPECT_EQ(mkX87ControlToPortable(p.x87 | 0x300), p.portable) << std::hex << p.x87;
    EXPECT_EQ(mkPortableToX87Control(p.portable), p.x87 | 0x300) << std::hex << p.x87;
  }
  EXPECT_EQ(mkX87ControlToPortable(0x000), 0x20000u);
  EXPECT_EQ(mkX87ControlToPortable(0x200), 0x10000u);
  EXPECT_EQ(mkX87ControlToPortable(0x100), 0u);  // reserved precision value
  EXPECT_EQ(mkPortableToX87Control(0x20000), 0x000u);
  EXPECT_EQ(mkPortableToX87Control(0x10000), 0x200u);
  // Bit 0x40 of 0x037F has no portable counterpart and drops out; the six masks 0x3F give 0x1F
  // plus 0x80000.
  EXPECT_EQ(mkX87ControlToPortable(0x037F), 0x8001Fu);  // the usual default word
  EXPECT_EQ(mkX87StatusToPortable(0x3F), 0x8001Fu);
}

TEST_F(FpControl, Control87ChangesOnlyMaskedBits) {
  const mk32u before = ps_get_cw_fpu();
  const mk32u portable = mk_control87(0x300, 0x300);  // round toward zero
  EXPECT_EQ(portable & 0x300, 0x300u);
  EXPECT_EQ(ps_get_cw_fpu() & 0xC00, 0xC00u);
  EXPECT_EQ(ps_get_cw_fpu() & ~0xC00u, before & ~0xC00u);
  mk_control87(0x10000, 0x30000);  // 53-bit precision
  EXPECT_EQ(ps_get_cw_fpu() & 0x300, 0x200u);
}

TEST_F(FpControl, StatusFlagsAreReadAndCleared) {
  ps_clear_fpu();
  EXPECT_EQ(mk_status87(), 0u);
  x87DivideByZero();
  EXPECT_EQ(ps_get_sw_fpu() & 0x4, 0x4u);
  EXPECT_EQ(mk_status87() & 0x8, 0x8u);
  // Both clearing calls return the flags as they stood before the clear.
  EXPECT_EQ(mk_clear87() & 0x8, 0x8u);
  EXPECT_EQ(mk_status87(), 0u);
  x87DivideByZero();
  EXPECT_EQ(ps_clear_fpu() & 0x4, 0x4u);
  EXPECT_EQ(ps_get_sw_fpu() & 0x3F, 0u);
}

TEST_F(FpControl, ControlWordAndMxcsrSetters) {
  const mk32u cw = ps_get_cw_fpu();
  EXPECT_EQ(ps_set_cw_fpu(0x0C00, 0x0C00), cw);
  EXPECT_EQ(ps_get_cw_fpu(), cw | 0x0C00);
  EXPECT_EQ(mk_set_rcpc_fpu(0x0400, 0x0C00), cw | 0x0C00);
  EXPECT_EQ(ps_get_cw_fpu() & 0x0C00, 0x0400u);

  mk_set_cw_ssx(0x1F80 | 0x20);  // precision flag set
  EXPECT_EQ(ps_set_ssx(0x6000, 0x6000), 0x1FA0u);
  EXPECT_EQ(ps_get_ssx(), 0x7FA0u);
  // The rounding field is replaced, not ORed: 0x7FA0 without 0x6000 is 0x1FA0, and adding 0x2000
  // gives 0x3FA0.
  EXPECT_EQ(mk_set_rc_ssx(0x2000), 0x7FA0u);
  EXPECT_EQ(ps_get_ssx(), 0x3FA0u);
  EXPECT_EQ(mk_clear_ssx(), 0x3FA0u);
  EXPECT_EQ(ps_get_ssx(), 0x1F80u);
  // Rounding really follows the register.
  mk_set_rc_ssx(0x2000);  // down
  // Volatile operands keep both divisions at run time, between the register writes; 1/3 is
  // inexact, so the two roundings must differ.
  float volatile a = 1.0f, b = 3.0f;
  float const down = a / b;
  mk_set_rc_ssx(0x4000);  // up
  float const up = a / b;
  EXPECT_LT(down, up);
}

TEST_F(FpControl, ClassificationAndDenormalsAreZeroSupport) {
  EXPECT_EQ(mk_isnan(std::numeric_limits<double>::quiet_NaN()), 1);
  EXPECT_EQ(mk_isnan(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(mk_isnan(1.0), 0);
  EXPECT_EQ(mk_finite(1e308), 1);
  EXPECT_EQ(mk_finite(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(mk_finite(std::numeric_limits<double>::quiet_NaN()), 0);
  // Every x86-64 processor with FXSAVE reports denormals-are-zero in MXCSR_MASK.
  EXPECT_EQ(mk_tst_daz_ssx(), 1);
}

}  // namespace
}  // namespace fpcontroltest

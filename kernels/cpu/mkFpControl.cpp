/*
 * Reads and changes the floating-point control and status registers of the x87 unit and of SSE
 * (MXCSR). The masked setters merge new bits into the current register and return the old value. A
 * second group translates x87 words to and from a portable bit layout, and mk_control87,
 * mk_status87 and mk_clear87 work in that layout. The registers themselves are the only state, so
 * changes affect the calling thread.
 */
#include "kernels/mkFpControl.h"

#include <immintrin.h>

#include <cstring>

namespace {

mk32u readCw() {
  unsigned short cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void loadCw(mk32u word) {
  unsigned short const cw = static_cast<unsigned short>(word);
  asm volatile("fldcw %0" : : "m"(cw));
}

mk32u readSw() {
  unsigned short sw = 0;
  asm volatile("fnstsw %0" : "=m"(sw));
  return sw;
}

// x87 exception bits (mask bits of the control word and flags of the status word) paired with
// their portable bits.
constexpr mk32u kExceptionPairs[6][2] = {
    {0x01, 0x10}, {0x02, 0x80000}, {0x04, 0x8}, {0x08, 0x4}, {0x10, 0x2}, {0x20, 0x1},
};

mk32u exceptionsToPortable(mk32u x87) {
  mk32u p = 0;
  for (auto const& pair : kExceptionPairs)
    if (x87 & pair[0]) p |= pair[1];
  return p;
}

mk32u exceptionsFromPortable(mk32u portable) {
  mk32u x = 0;
  for (auto const& pair : kExceptionPairs)
    if (portable & pair[1]) x |= pair[0];
  return x;
}

// Covers the six exception masks (0x3F), precision and rounding (0xF00) and bit 0x1000, which are
// the bits the portable form can express.
constexpr mk32u kKnownControlBits = 0x1F3F;

}  // namespace

mk32u ps_get_cw_fpu() { return readCw(); }

mk32u ps_set_cw_fpu(mk32u value, mk32u mask) {
  const mk32u old = readCw();
  loadCw((old & ~mask) | (value & mask));
  return old;
}

mk32u ps_get_sw_fpu() { return readSw(); }

mk32u ps_clear_fpu() {
  const mk32u sw = readSw();
  asm volatile("fnclex");
  return sw;
}

mk32u ps_get_ssx() { return _mm_getcsr(); }

mk32u ps_set_ssx(mk32u value, mk32u mask) {
  const mk32u old = _mm_getcsr();
  _mm_setcsr((old & ~mask) | (value & mask));
  return old;
}

mk32u mk_clear_ssx() {
  const mk32u old = _mm_getcsr();
  // The power-on value: all exceptions masked, all flags clear, rounding to nearest.
  _mm_setcsr(0x1F80);
  return old;
}

void mk_set_cw_fpu(mk32u word) { loadCw(word); }
void mk_set_cw_ssx(mk32u word) { _mm_setcsr(word); }

// The value must lie inside the mask, because it is compared and merged without being masked. The
// load is skipped when the field already matches.
mk32u mk_set_rcpc_fpu(mk32u value, mk32u mask) {
  const mk32u old = readCw();
  if ((old & mask) != value) loadCw((old & ~mask) | value);
  return old;
}

mk32u mk_set_rc_ssx(mk32u value) {
  const mk32u old = _mm_getcsr();
  if ((old & 0x6000) != (value & 0x6000)) _mm_setcsr((old & ~0x6000u) | (value & 0x6000));
  return old;
}

int mk_tst_daz_ssx() {
  alignas(16) unsigned char area[512];
  // Processors that do not report an MXCSR mask leave its field unwritten, so the zero fill makes
  // them read as lacking denormals-are-zero (bit 6). FXSAVE itself requires the 16-byte alignment.
  std::memset(area, 0, sizeof area);
  asm volatile("fxsave %0" : "=m"(area));
  mk32u maskWord = 0;
  std::memcpy(&maskWord, area + 28, 4);
  return maskWord != 0 && (maskWord & 0x40) ? 1 : 0;
}

// Works on the bits, so a signaling NaN raises no exception. An all-ones exponent with a zero
// fraction is an infinity and gives 0.
int mk_isnan(double value) {
  mk64u bits = 0;
  std::memcpy(&bits, &value, 8);
  return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0 ? 1 : 0;
}

int mk_finite(double value) {
  mk64u bits = 0;
  std::memcpy(&bits, &value, 8);
  return (bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull ? 1 : 0;
}

// For example, 0x027F becomes 0x9001F: 0x8001F for the six masks and 0x10000 for 53-bit precision.
mk32u mkX87ControlToPortable(mk32u cw) {
  mk32u p = exceptionsToPortable(cw & 0x3F);
  p |= (cw & 0xC00) >> 2;  // rounding field 0xC00 -> 0x300, values in the same order
  switch (cw & 0x300) {
    case 0x000:
      p |= 0x20000;
      break;
    case 0x200:
      p |= 0x10000;
      break;
    default:
      break;  // 64 bits, and the reserved value, give nothing
  }
  if (cw & 0x1000) p |= 0x40000;
  return p;
}

mk32u mkPortableToX87Control(mk32u p) {
  mk32u cw = exceptionsFromPortable(p);
  cw |= (p & 0x300) << 2;
  // If both precision bits are set, 0x20000 wins and selects 24 bits.
  if (p & 0x20000)
    cw |= 0x000;
  else if (p & 0x10000)
    cw |= 0x200;
  else
    cw |= 0x300;
  if (p & 0x40000) cw |= 0x1000;
  return cw;
}

mk32u mkX87StatusToPortable(mk32u sw) { return exceptionsToPortable(sw & 0x3F); }

// Returns the new portable word, not the old one as the ps_ setters do; a zero mask therefore
// reads the current settings.
mk32u mk_control87(mk32u newWord, mk32u mask) {
  const mk32u old = readCw();
  const mk32u portable = (mkX87ControlToPortable(old) & ~mask) | (newWord & mask);
  // Bits the portable form does not carry (reserved ones) keep their old values.
  loadCw((old & ~kKnownControlBits) | mkPortableToX87Control(portable));
  return portable;
}

mk32u mk_status87() { return mkX87StatusToPortable(readSw()); }

mk32u mk_clear87() {
  // The flags must be read before FNCLEX erases them.
  const mk32u flags = mkX87StatusToPortable(readSw());
  asm volatile("fnclex");
  return flags;
}

/*
 * Finds a cache size by matching the descriptor bytes of CPUID leaf 2 against a table held in
 * largest-first order. Callers go through mkKernelCacheSizeB, which forwards to a replaceable
 * function pointer that starts at the CPUID lookup. Nothing is cached, so each call through the
 * default repeats the CPUID queries.
 */
#include "kernels/KernelCacheSize.h"

#include "kernels/mkCpu.h"

namespace {

// Pairs of {descriptor byte, size}: the size byte is (high nibble) * 2^(low nibble + 18) bytes.
// Ends with descriptor 0.
constexpr mk8u TableCacheSize[] = {
    0xEC, 0xC3, 0xEB, 0x93, 0x4D, 0x83, 0xEA, 0xC2, 0x4C, 0xC2, 0xE4, 0x82, 0xDE, 0x82, 0x4B, 0x82, 0x47, 0x82,
    0x4E, 0xC1, 0x4A, 0xC1, 0xE3, 0x81, 0xDD, 0x81, 0xD8, 0x81, 0x49, 0x81, 0x29, 0x81, 0x46, 0x81, 0x48, 0xC0,
    0xE2, 0x80, 0xDC, 0x80, 0xD7, 0x80, 0xD2, 0x80, 0x25, 0x80, 0x7D, 0x80, 0x85, 0x80, 0x45, 0x80, 0xD6, 0x40,
    0xD1, 0x40, 0x23, 0x40, 0x87, 0x40, 0x7C, 0x40, 0x78, 0x40, 0x84, 0x40, 0x44, 0x40, 0xD0, 0x20, 0x22, 0x20,
    0x7B, 0x20, 0x80, 0x20, 0x86, 0x20, 0x3E, 0x20, 0x7F, 0x20, 0x83, 0x20, 0x43, 0x20, 0x00, 0x00,
};

MKernelCacheSizeFn currentLookup = ownKernelCacheSizeFromCpuId;

}  // namespace

int ownKernelCacheSizeFromCpuId(int* size) {
  const MCpuIdRegs vendor = mkCpuId(0);
  if (vendor.ebx != 0x756E6547 || vendor.edx != 0x49656E69 || vendor.ecx != 0x6C65746E) return 0;
  const MCpuIdRegs r = mkCpuId(2);
  // The low byte of EAX is not a descriptor, so it is checked here and skipped below; that leaves
  // at most 3 + 4 * 3 = 15 bytes.
  if ((r.eax & 0xFF) != 1) return 0;
  mk8u bytes[15];
  int count = 0;
  const mk32u regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
  for (int i = 0; i < 4; ++i) {
    if (regs[i] & 0x80000000u) continue;
    for (int b = (i == 0 ? 1 : 0); b < 4; ++b) bytes[count++] = mk8u(regs[i] >> (8 * b));
  }
  // Table order, not register order, decides among several matches. The entry 0xEC, 0xC3 gives 12
  // << (3 + 18), or 24 MiB; without a match *size stays unwritten.
  for (mk8u const* e = TableCacheSize; e[0] != 0; e += 2) {
    for (int i = 0; i < count; ++i) {
      if (bytes[i] == e[0]) {
        *size = int(e[1] >> 4) << ((e[1] & 0xF) + 18);
        return 1;
      }
    }
  }
  return 0;
}

#if M_TEST_SEAMS
MKernelCacheSizeFn mkSetKernelCacheSizeLookup(MKernelCacheSizeFn lookup) {
  const MKernelCacheSizeFn previous = currentLookup;
  currentLookup = lookup ? lookup : ownKernelCacheSizeFromCpuId;
  return previous;
}
#endif

int mkKernelCacheSizeB(int* size) { return currentLookup(size); }

/*
 * Answers questions about the processor from CPUID and XGETBV and uses the answers to choose a
 * dispatch index. Every CPUID and XGETBV query goes through currentSource, which points at the
 * hardware unless a test source is installed. The feature mask and the largest cache size are
 * computed on first request and then served from file-level variables, while the single-feature
 * predicates query again on each call. mkStaticInit ties the parts together: it reads the
 * features, then sets mkJumpIndexForMergedLibs and the enabled mask.
 */
#include "kernels/mkCpu.h"

#include <cpuid.h>
#include <x86intrin.h>

namespace {

int hardwareHasCpuId() {
  // The ID flag (bit 21) of EFLAGS can be toggled only where CPUID exists.
  unsigned long before = 0, after = 0;
  // The original flags stay in %0 and are pushed back at the end, so the toggled ID bit does not
  // outlive the test.
  asm volatile(
      "pushfq\n\t"
      "pop %0\n\t"
      "mov %0, %1\n\t"
      "xor $0x200000, %1\n\t"
      "push %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "pop %1\n\t"
      "push %0\n\t"
      "popfq"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return ((before ^ after) & 0x200000) != 0 ? 1 : 0;
}

MCpuIdRegs hardwareCpuId(mk32u leaf, mk32u subleaf) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  return {a, b, c, d};
}

mk64u hardwareXgetbv(mk32u index) {
  mk32u lo = 0, hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
  return (mk64u(hi) << 32) | lo;
}

const MCpuIdSource hardwareSource = {hardwareHasCpuId, hardwareCpuId, hardwareXgetbv};
MCpuIdSource const* currentSource = &hardwareSource;

mk64u ownFeatures = 0;
// A separate flag is needed because zero is a possible feature mask and could not mark an empty
// cache.
int ownFeaturesAreValid = 0;
mk64u ownFeaturesMask = 3;
int ownStatus = 1;  // 1: cache size not determined yet
int cacheSize = 0;

constexpr mk32u kGenu = 0x756E6547, kIneI = 0x49656E69, kNtel = 0x6C65746E;
constexpr mk32u kMarkerLo = 0x69746567, kMarkerHi = 0x616F666E;  // "getinfoa"

bool bit(mk32u word, int n) { return (word >> n) & 1u; }

// Feature mask from leaf 1; false when there is no CPUID (nothing cached then).
bool ownGetMaskFeatures(mk64u* out) {
  if (ownFeaturesAreValid) {
    *out = ownFeatures;
    return true;
  }
  if (!mk_has_cpuid()) return false;
  const MCpuIdRegs r = mkCpuId(1);
  mk64u f = 0;
  if (bit(r.edx, 23)) f |= mkCpuMMX;
  if (bit(r.edx, 25)) f |= mkCpuSSE;
  if (bit(r.edx, 26)) f |= mkCpuSSE2;
  if (bit(r.ecx, 0)) f |= mkCpuSSE3;
  if (bit(r.ecx, 9)) f |= mkCpuSSSE3;
  if (bit(r.ecx, 22)) f |= mkCpuMOVBE;
  if (bit(r.ecx, 19)) f |= mkCpuSSE41;
  if (bit(r.ecx, 20)) f |= mkCpuSSE42;
  if (bit(r.ecx, 28)) f |= mkCpuAVX;
  if (bit(r.ecx, 27) && bit(r.ecx, 28) && mk_is_avx_extension()) f |= mkCpuAvxUsable;
  if (bit(r.ecx, 25)) f |= mkCpuAES;
  if (bit(r.ecx, 1)) f |= mkCpuCLMUL;
  // The short circuit keeps leaf 0x20000001 from being queried unless the base family is 0xB.
  if (((r.eax >> 8) & 0xF) == 0xB && bit(mkCpuId(0x20000001).edx, 1)) f |= mkCpuFamily0BExt;
  ownFeatures = f & 0xFFFFFFFFu;
  ownFeaturesAreValid = 1;
  *out = ownFeatures;
  return true;
}

}  // namespace

#if M_TEST_SEAMS
// Both caches are dropped so that the next query reflects the new source. The enabled mask and the
// dispatch index are not reset; mkStaticInit has to run again to update them. Only the pointer is
// kept, so the source must outlive its use. Null selects the hardware, and the returned pointer
// lets a caller restore the former source.
MCpuIdSource const* mkSetCpuIdSource(MCpuIdSource const* source) {
  MCpuIdSource const* previous = currentSource;
  currentSource = source ? source : &hardwareSource;
  ownFeaturesAreValid = 0;
  ownFeatures = 0;
  ownStatus = 1;
  cacheSize = 0;
  return previous;
}
#endif

MCpuIdSource const* mkCpuIdSource() { return currentSource; }
MCpuIdRegs mkCpuId(mk32u leaf, mk32u subleaf) { return currentSource->cpuId(leaf, subleaf); }
mk64u mkXgetbv(mk32u index) { return currentSource->xgetbv(index); }

int mk_has_cpuid() { return currentSource->hasCpuId(); }
int mk_max_cpuid_input() { return int(mkCpuId(0).eax); }

int mk_is_GenuineIntel() {
  const MCpuIdRegs r = mkCpuId(0);
  return r.ebx == kGenu && r.edx == kIneI && r.ecx == kNtel ? 1 : 0;
}

// OSXSAVE (ECX bit 27) has to be tested first, because XGETBV faults when the operating system has
// not enabled it. Bits 1 and 2 of XCR0 must both be set, meaning that XMM and YMM state is
// enabled: a value of 7 passes, 3 does not.
int mk_is_avx_extension() {
  const MCpuIdRegs r = mkCpuId(1);
  if (!bit(r.ecx, 27) || !bit(r.ecx, 28)) return 0;
  return (mkXgetbv(0) & 6) == 6 ? 1 : 0;
}

int mk_has_rdtsc() { return bit(mkCpuId(1).edx, 4); }
int mk_is_mmx_extension() { return bit(mkCpuId(1).edx, 23); }
int mk_is_ssx_extension() { return bit(mkCpuId(1).edx, 25); }
int mk_is_wni_extension() { return bit(mkCpuId(1).edx, 26); }
// The HTT flag alone is not enough: EBX bits 16 to 23 must also report more than one logical
// processor ID.
int mk_is_htt_extension() {
  const MCpuIdRegs r = mkCpuId(1);
  return bit(r.edx, 28) && ((r.ebx >> 16) & 0xFF) > 1 ? 1 : 0;
}
int mk_is_pni_extension() { return bit(mkCpuId(1).ecx, 0); }
int mk_is_mni_extension() { return bit(mkCpuId(1).ecx, 9); }
int mk_is_sse41_extension() { return bit(mkCpuId(1).ecx, 19); }
int mk_is_sse42_extension() { return bit(mkCpuId(1).ecx, 20); }
int mk_is_movbe() { return bit(mkCpuId(1).ecx, 22); }

// Leaf 4 stores the count minus one in EAX bits 26 to 31, so a field of 3 gives 4. Where leaf 4
// does not exist the answer is one core.
int mk_get_cores_on_die() {
  if (mk_max_cpuid_input() < 4) return 1;
  return int((mkCpuId(4, 0).eax >> 26) & 0x3F) + 1;
}

int mk_is_em64t_extension() {
  // The highest extended leaf is checked first, since the answer for leaf 0x80000001 has no
  // meaning where that leaf is absent.
  if (mkCpuId(0x80000000).eax < 0x80000001) return 0;
  return bit(mkCpuId(0x80000001).edx, 29);
}

mk64u mk_get_pentium_counter() { return __rdtsc(); }

void mk_get_pentium_ident(MPentiumIdent* ident) {
  if (!ident) return;
  const MCpuIdRegs r = mkCpuId(1);
  const MCpuIdRegs l2 = mkCpuId(2);
  // Only the base fields are taken, without the extended family and model. An EAX of 0x306A9 gives
  // family 6, model 10 and stepping 9.
  ident->family = mk32s((r.eax >> 8) & 0xF);
  ident->model = mk32s((r.eax >> 4) & 0xF);
  ident->stepping = mk32s(r.eax & 0xF);
  ident->edx = r.edx;
  ident->mmx = bit(r.edx, 23);
  ident->sse = bit(r.edx, 25);
  ident->sse2 = bit(r.edx, 26);
  ident->sse3 = bit(r.ecx, 0);
  ident->ssse3 = bit(r.ecx, 9);
  ident->sse41 = bit(r.ecx, 19);
  ident->sse42 = bit(r.ecx, 20);
  ident->htt = mk_is_htt_extension();
  ident->em64t = mk_is_em64t_extension();
  ident->cores = mk_get_cores_on_die();
  ident->leaf2Eax = l2.eax;
  ident->leaf2Edx = l2.edx;
}

// A missing CPUID is reported before a null mask. When words is given it must have room for four
// registers, and it receives leaf 1 unless *mask held the marker on entry; then words[0] and
// words[2] are read as the leaf and subleaf to query. The entry value therefore has to be saved
// before *mask is overwritten with the features.
int mkGetCpuFeatures(mk64u* mask, mk32u* words) {
  mk64u features = 0;
  if (!ownGetMaskFeatures(&features)) return mkStsCpuNotSupportedErr;
  if (!mask) return mkStsNullPtrErr;
  const mk64u onEntry = *mask;
  *mask = features;
  if (!words) return mkStsNoErr;
  MCpuIdRegs r{};
  if (onEntry == ((mk64u(kMarkerHi) << 32) | kMarkerLo))
    r = mkCpuId(words[0], words[2]);
  else
    r = mkCpuId(1, 0);
  words[0] = r.eax;
  words[1] = r.ebx;
  words[2] = r.ecx;
  words[3] = r.edx;
  return mkStsNoErr;
}

int mkSetCpuFeaturesMask(mk64u mask) {
  ownFeaturesMask = mask;
  return mkStsNoErr;
}

mk64u mkGetEnabledCpuFeaturesMask() { return ownFeaturesMask; }

// Tests the features from newest to oldest, so the highest supported level wins: SSE4.1 gives
// index 3, SSSE3 gives 2, SSE2 gives 1. Below SSE2 the index is 0 with an error status. If the
// features cannot be read, index 0 and an enabled mask of 3 are still stored, so the dispatch
// state is set on every path.
int mkStaticInit() {
  mk64u f = 0;
  int status = mkGetCpuFeatures(&f, nullptr);
  int index = 0;
  mk64u enabled = 3;
  if (status == mkStsNoErr) {
    if (f & mkCpuSSE41) {
      index = 3;
      enabled = f & 0xCDF;
    } else if (f & mkCpuSSSE3) {
      index = 2;
      enabled = f & 0x1F;
    } else if (f & mkCpuSSE2) {
      index = 1;
      enabled = f & 0x7;
    } else {
      index = 0;
      enabled = f & 0x3;
      status = mkStsCpuNotSupportedErr;
    }
  }
  mkJumpIndexForMergedLibs = index;
  mkSetCpuFeaturesMask(enabled);
  // This runs last and replaces any earlier status, but the index and mask chosen above remain in
  // force on other vendors' processors too.
  if (!mk_has_cpuid() || !mk_is_GenuineIntel()) status = mkStsNonIntelCpu;
  return status;
}

// Largest size first, so the first match is the largest cache the processor reports.
const MCacheDescriptor tableCache[] = {
    {0xEC, 24576 * 1024}, {0xEB, 18432 * 1024}, {0x4D, 16384 * 1024}, {0xEA, 12288 * 1024},
    {0x4C, 12288 * 1024}, {0xE4, 8192 * 1024},  {0xDE, 8192 * 1024},  {0x4B, 8192 * 1024},
    {0x47, 8192 * 1024},  {0x4E, 6144 * 1024},  {0x4A, 6144 * 1024},  {0xE3, 4096 * 1024},
    {0xDD, 4096 * 1024},  {0xD8, 4096 * 1024},  {0x49, 4096 * 1024},  {0x29, 4096 * 1024},
    {0x46, 4096 * 1024},  {0x48, 3072 * 1024},  {0xE2, 2048 * 1024},  {0xDC, 2048 * 1024},
    {0xD7, 2048 * 1024},  {0xD2, 2048 * 1024},  {0x25, 2048 * 1024},  {0x7D, 2048 * 1024},
    {0x85, 2048 * 1024},  {0x45, 2048 * 1024},  {0xD6, 1024 * 1024},  {0xD1, 1024 * 1024},
    {0x23, 1024 * 1024},  {0x87, 1024 * 1024},  {0x7C, 1024 * 1024},  {0x78, 1024 * 1024},
    {0x84, 1024 * 1024},  {0x44, 1024 * 1024},  {0xD0, 512 * 1024},   {0x22, 512 * 1024},
    {0x7B, 512 * 1024},   {0x80, 512 * 1024},   {0x86, 512 * 1024},   {0x3E, 512 * 1024},
    {0x7F, 512 * 1024},   {0x83, 512 * 1024},   {0x43, 512 * 1024},   {0x3D, 384 * 1024},
    {0x21, 256 * 1024},   {0x7A, 256 * 1024},   {0x82, 256 * 1024},   {0x3C, 256 * 1024},
    {0x3F, 256 * 1024},   {0x42, 256 * 1024},   {0x3A, 192 * 1024},   {0x79, 128 * 1024},
    {0x39, 128 * 1024},   {0x3B, 128 * 1024},   {0x41, 128 * 1024},   {0, 0},
};

int ownGetCacheSize(MCacheDescriptor const* table, int* size) {
  const MCpuIdRegs r = mkCpuId(2);
  if ((r.eax & 0xFF) != 1) return 0;
  mk8u bytes[15];
  int count = 0;
  const mk32u regs[4] = {r.eax, r.ebx, r.ecx, r.edx};
  for (int i = 0; i < 4; ++i) {
    // A set bit 31 means that the register carries no valid descriptors.
    if (regs[i] & 0x80000000u) continue;
    for (int b = (i == 0 ? 1 : 0); b < 4; ++b) bytes[count++] = mk8u(regs[i] >> (8 * b));
  }
  if (count == 0) return 0;
  // The table is the outer loop, so its largest-first order picks the result even if a smaller
  // cache's descriptor comes earlier in the registers.
  for (MCacheDescriptor const* e = table; e->descriptor != 0; ++e) {
    for (int i = 0; i < count; ++i) {
      if (bytes[i] == e->descriptor) {
        *size = int(e->bytes);
        return 1;
      }
    }
  }
  return 0;
}

// The first call with a valid pointer settles the answer, failures included: later calls return
// the stored status and size without touching CPUID. Every failure stores a size of 0. Leaf 4 is
// preferred, and the descriptor table serves only processors whose highest leaf is 2 or 3.
int mkGetMaxCacheSizeB(int* size) {
  if (!size) return mkStsNullPtrErr;
  if (ownStatus != 1) {
    *size = cacheSize;
    return ownStatus;
  }
  if (!mk_has_cpuid() || mk_max_cpuid_input() < 2 || !mk_is_GenuineIntel()) {
    ownStatus = mkStsCpuNotSupportedErr;
    *size = cacheSize;
    return ownStatus;
  }
  int status = mkStsNoErr;
  int found = 0;
  if (mk_max_cpuid_input() >= 4) {
    mk64u largest = 0;
    for (mk32u i = 0; i < 32; ++i) {
      const MCpuIdRegs r = mkCpuId(4, i);
      const mk32u type = r.eax & 0x1F;
      // Type 0 ends the list of caches and type 2 is an instruction cache, which does not count.
      // The limit of 32 bounds the loop if no terminator is reported.
      if (type == 0) break;
      if (type == 2) continue;
      // Line size, partitions, ways and sets are each stored minus one. EBX 0x01C0003F with ECX
      // 0x3F gives 64 * 1 * 8 * 64 = 32768 bytes. The 64-bit product lets sizes beyond the int
      // range reach the check below instead of wrapping at 32 bits.
      const mk64u bytes = mk64u((r.ebx & 0xFFF) + 1) * (((r.ebx >> 12) & 0x3FF) + 1) * (((r.ebx >> 22) & 0x3FF) + 1) *
                          (mk64u(r.ecx) + 1);
      if (bytes > largest) largest = bytes;
    }
    // A size that does not fit the int result counts as none found.
    if (largest == 0 || largest > 0x7FFFFFFF)
      status = mkStsNoCacheFound;
    else
      found = int(largest);
  } else if (!ownGetCacheSize(tableCache, &found)) {
    found = 0;
    status = mkStsNoCacheFound;
  }
  ownStatus = status;
  cacheSize = found;
  *size = cacheSize;
  return ownStatus;
}

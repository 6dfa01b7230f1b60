#pragma once
// Processor probing of the kernel library: the feature mask, the choice of the kernel build
// (mkStaticInit), the largest cache size and the single CPUID probes.
//
// Every probe goes through one replaceable CPUID source, so that tests can describe any
// processor. Installing a source forgets the cached feature mask and cache size, which belong to
// the processor that was described before. The cached values are plain globals without locks:
// they are filled by start-up code on the main thread, and a later race computes equal values.

#include "kernels/MKernelTypes.h"

struct MCpuIdRegs {
  mk32u eax, ebx, ecx, edx;
};

// Where CPUID answers come from: the processor itself, or a test's description of one.
struct MCpuIdSource {
  int (*hasCpuId)();  // 1 when the CPUID instruction exists
  MCpuIdRegs (*cpuId)(mk32u leaf, mk32u subleaf);
  mk64u (*xgetbv)(mk32u index);  // asked only when OSXSAVE is reported
};

// Installs a source (null: the processor itself) and returns the one in force before. Forgets the
// cached feature mask and cache size. Not thread-safe. Exists in test builds only.
MCpuIdSource const* mkSetCpuIdSource(MCpuIdSource const* source);

// The source in force, and its three queries.
MCpuIdSource const* mkCpuIdSource();
MCpuIdRegs mkCpuId(mk32u leaf, mk32u subleaf = 0);
mk64u mkXgetbv(mk32u index);

// Feature mask bits (the high 32 bits are always 0).
enum : mk64u {
  mkCpuMMX = 0x1,
  mkCpuSSE = 0x2,
  mkCpuSSE2 = 0x4,
  mkCpuSSE3 = 0x8,
  mkCpuSSSE3 = 0x10,
  mkCpuMOVBE = 0x20,
  mkCpuSSE41 = 0x40,
  mkCpuSSE42 = 0x80,
  mkCpuAVX = 0x100,
  mkCpuAvxUsable = 0x200,
  mkCpuAES = 0x400,
  mkCpuCLMUL = 0x800,
  mkCpuFamily0BExt = 0x1000,
};

// Chooses the build index (3 SSE4.1, 2 SSSE3, 1 SSE2, 0 otherwise) and stores it in
// mkJumpIndexForMergedLibs. Returns 0, 36 (no SSE2 or no CPUID) or 20 (not GenuineIntel, or no
// CPUID); the index stands whatever the status.
int mkStaticInit();

// Writes the feature mask. When `words` is given it receives EAX..EDX of CPUID leaf 1, or of the
// leaf words[0] / subleaf words[2] when *mask held the request marker "getinfoa" on entry.
int mkGetCpuFeatures(mk64u* mask, mk32u* words);
int mkSetCpuFeaturesMask(mk64u mask);
mk64u mkGetEnabledCpuFeaturesMask();  // what mkSetCpuFeaturesMask recorded last (3 at load)

// Size in bytes of the largest data or unified cache, computed once from CPUID leaves 4 or 2.
// Returns 0, 36 (not Intel, no CPUID, or no leaf 2), 37 (none found) or -8.
int mkGetMaxCacheSizeB(int* size);

// Leaf 2 descriptor lookup over a table of {descriptor, bytes} pairs ended by descriptor 0.
// Returns 1 and the size of the first table entry the processor reports, else 0.
struct MCacheDescriptor {
  mk32u descriptor;
  mk32u bytes;
};
extern const MCacheDescriptor tableCache[];
int ownGetCacheSize(MCacheDescriptor const* table, int* size);

// Single probes; each asks the source anew.
int mk_has_cpuid();
int mk_max_cpuid_input();
int mk_is_GenuineIntel();
int mk_is_avx_extension();
int mk_has_rdtsc();
int mk_is_mmx_extension();
int mk_is_ssx_extension();
int mk_is_wni_extension();
int mk_is_htt_extension();
int mk_is_pni_extension();
int mk_is_mni_extension();
int mk_is_sse41_extension();
int mk_is_sse42_extension();
int mk_is_movbe();
int mk_get_cores_on_die();
int mk_is_em64t_extension();
mk64u mk_get_pentium_counter();

// What mk_get_pentium_ident reports; every field is a 32-bit word.
struct MPentiumIdent {
  mk32s family, model, stepping;
  mk32u edx;  // leaf 1 EDX as reported
  mk32s mmx, sse, sse2, sse3, ssse3, sse41, sse42, htt, em64t;
  mk32s cores;  // as mk_get_cores_on_die computes it
  mk32u leaf2Eax, leaf2Edx;
};
void mk_get_pentium_ident(MPentiumIdent* ident);

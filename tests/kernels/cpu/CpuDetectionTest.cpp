/*
 * Feeds scripted CPUID answers to the detection code and checks the feature mask, the chosen build
 * index, the cache sizes and the single probes derived from them. A FakeCpu holds the register
 * values per leaf and subleaf, and a ScopedCpu puts it in effect for a block; its query counts
 * show whether a result was cached or a leaf was left alone. The build index, enabled mask and
 * MSystemInformation flags are global, so tests that change them restore or recompute them. One
 * test and the end of another run against the real processor.
 */
#include <gtest/gtest.h>

#include "KernelTestUtil.h"
#include "kernels/MSystemInformation.h"
#include "kernels/mkCpu.h"

using mktest::FakeCpu;
using mktest::ScopedCpu;
using mktest::ScopedJumpIndex;

namespace cpudetectiontest {
namespace {

// Bit positions of CPUID leaf 1, in EDX here and in ECX below. They differ from the positions in
// the library's own mask, where MMX is bit 0.
constexpr mk32u EDX_MMX = 1u << 23, EDX_SSE = 1u << 25, EDX_SSE2 = 1u << 26;
constexpr mk32u EDX_BASE = EDX_MMX | EDX_SSE | EDX_SSE2;
constexpr mk32u ECX_SSE3 = 1u << 0, ECX_SSSE3 = 1u << 9, ECX_SSE41 = 1u << 19, ECX_SSE42 = 1u << 20,
                ECX_MOVBE = 1u << 22, ECX_AES = 1u << 25, ECX_OSXSAVE = 1u << 27, ECX_AVX = 1u << 28,
                ECX_CLMUL = 1u << 1;

// One processor and what mkStaticInit must make of it: index is the build it selects, status its
// return value, and enabled the mask left in force afterwards.
struct SelectionCase {
  char const* name;
  char const* vendor;
  mk32u ecx, edx;
  int index, status;
  mk64u enabled;
};

TEST(CpuDetection, StaticInitChoosesBuildFromFeatures) {
  const mk32u full = ECX_SSE3 | ECX_SSSE3 | ECX_SSE41 | ECX_SSE42 | ECX_MOVBE | ECX_AES | ECX_CLMUL;
  // Index and status are independent: another vendor yields status 20 yet still gets build 3 when
  // its features allow it. Without SSE2 the index is 0 and the status 36, but the vendor status 20
  // wins when both apply, as in the last row.
  const SelectionCase cases[] = {
      // F = 0xCFF with MOVBE, AES, CLMUL; enabled mask F & 0xCDF drops MOVBE.
      {"sse41", "GenuineIntel", full, EDX_BASE, 3, 0, 0xCDF & 0xCFF},
      {"ssse3+movbe", "GenuineIntel", ECX_SSE3 | ECX_SSSE3 | ECX_MOVBE, EDX_BASE, 2, 0, 0x1F},
      {"ssse3", "GenuineIntel", ECX_SSE3 | ECX_SSSE3, EDX_BASE, 2, 0, 0x1F},
      {"sse2", "GenuineIntel", ECX_SSE3, EDX_BASE, 1, 0, 0x7},
      {"sse only", "GenuineIntel", 0, EDX_MMX | EDX_SSE, 0, 36, 0x3},
      {"nothing", "GenuineIntel", 0, 0, 0, 36, 0x0},
      {"other vendor sse41", "AuthenticAMD", full, EDX_BASE, 3, 20, 0xCDF & 0xCFF},
      {"other vendor no sse2", "AuthenticAMD", 0, EDX_SSE, 0, 20, 0x2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCpu cpu;
    cpu.vendor(c.vendor, 0xD).features(c.ecx, c.edx);
    ScopedCpu scoped(cpu);
    // Starting from -1 means that an expected index of 0 has to be written by mkStaticInit and
    // cannot be left over.
    ScopedJumpIndex keep(-1);
    const mk64u savedMask = mkGetEnabledCpuFeaturesMask();
    EXPECT_EQ(mkStaticInit(), c.status);
    EXPECT_EQ(mkJumpIndexForMergedLibs, c.index);
    EXPECT_EQ(mkGetEnabledCpuFeaturesMask(), c.enabled);
    // The enabled mask is global and is not tied to the fake processor, so it is put back by hand.
    mkSetCpuFeaturesMask(savedMask);
  }
}

TEST(CpuDetection, StaticInitWithoutCpuIdKeepsIndexZero) {
  FakeCpu cpu = FakeCpu::intel(ECX_SSE41 | ECX_SSSE3, EDX_BASE);
  cpu.hasCpuId = false;
  ScopedCpu scoped(cpu);
  // Starts at a nonzero build so that the fall back to 0 is visible.
  ScopedJumpIndex keep(2);
  EXPECT_EQ(mkStaticInit(), 20);
  EXPECT_EQ(mkJumpIndexForMergedLibs, 0);
  // Without CPUID the enabled mask falls back to the MMX and SSE bits, 0x1 | 0x2.
  EXPECT_EQ(mkGetEnabledCpuFeaturesMask(), 3u);
  mk64u mask = 0x1234;
  EXPECT_EQ(mkGetCpuFeatures(&mask, nullptr), 36);
  EXPECT_EQ(mask, 0x1234u);  // nothing written
}

TEST(CpuDetection, FeatureMaskBits) {
  struct Bit {
    mk32u ecx, edx;
    mk64u expected;
  };
  // One flag per row, so a swapped bit cannot hide behind another. OSXSAVE has no mask bit of its
  // own, and 0x200 is missing here because it also depends on XCR0, which the next test covers.
  const Bit bits[] = {
      {0, EDX_MMX, 0x1},    {0, EDX_SSE, 0x2},    {0, EDX_SSE2, 0x4},    {ECX_SSE3, 0, 0x8},
      {ECX_SSSE3, 0, 0x10}, {ECX_MOVBE, 0, 0x20}, {ECX_SSE41, 0, 0x40},  {ECX_SSE42, 0, 0x80},
      {ECX_AVX, 0, 0x100},  {ECX_AES, 0, 0x400},  {ECX_CLMUL, 0, 0x800}, {ECX_OSXSAVE, 0, 0x0},
  };
  for (auto const& b : bits) {
    ScopedCpu scoped(FakeCpu::intel(b.ecx, b.edx));
    mk64u mask = 0;
    ASSERT_EQ(mkGetCpuFeatures(&mask, nullptr), 0);
    EXPECT_EQ(mask, b.expected) << std::hex << b.ecx << " " << b.edx;
  }
}

TEST(CpuDetection, AvxUsableNeedsOsSupport) {
  FakeCpu cpu = FakeCpu::intel(ECX_OSXSAVE | ECX_AVX, 0);
  // Bits 1 and 2 of XCR0 say that the OS saves the SSE and the upper AVX state. With both set the
  // mask gains 0x200 next to the plain AVX bit: 0x100 | 0x200 = 0x300. With 0x3 bit 2 is clear and
  // only 0x100 remains.
  cpu.xcr0 = 0x7;
  {
    ScopedCpu scoped(cpu);
    mk64u mask = 0;
    ASSERT_EQ(mkGetCpuFeatures(&mask, nullptr), 0);
    EXPECT_EQ(mask, 0x300u);
    EXPECT_EQ(mk_is_avx_extension(), 1);
  }
  cpu.xcr0 = 0x3;  // the OS does not save the upper halves
  {
    ScopedCpu scoped(cpu);
    mk64u mask = 0;
    ASSERT_EQ(mkGetCpuFeatures(&mask, nullptr), 0);
    EXPECT_EQ(mask, 0x100u);
    EXPECT_EQ(mk_is_avx_extension(), 0);
  }
}

TEST(CpuDetection, Family0BExtensionBit) {
  FakeCpu cpu = FakeCpu::intel(0, 0);
  // The family sits in bits 8-11 of the leaf 1 signature, so 0xB00 is family 0Bh. Only then does
  // EDX bit 1 of leaf 20000001h become mask bit 0x1000.
  cpu.features(0, 0, 0x00000B00);
  cpu.set(0x20000001, {0, 0, 0, 0x2});
  {
    ScopedCpu scoped(cpu);
    mk64u mask = 0;
    ASSERT_EQ(mkGetCpuFeatures(&mask, nullptr), 0);
    EXPECT_EQ(mask, 0x1000u);
  }
  cpu.features(0, 0, 0x00000600);  // another family: leaf 20000001h is not consulted
  ScopedCpu scoped(cpu);
  mk64u mask = 0;
  ASSERT_EQ(mkGetCpuFeatures(&mask, nullptr), 0);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(scoped.cpu().queries.count(0x20000001), 0u);
}

TEST(CpuDetection, GetCpuFeaturesWordsAndMarker) {
  FakeCpu cpu = FakeCpu::intel(ECX_SSE3, EDX_BASE);
  // The two subleaves answer differently, so the words returned below tell which one was asked.
  cpu.set(7, {0x70, 0x71, 0x72, 0x73}, 0).set(7, {0x80, 0x81, 0x82, 0x83}, 1);
  ScopedCpu scoped(cpu);

  EXPECT_EQ(mkGetCpuFeatures(nullptr, nullptr), -8);

  mk64u mask = 0;
  // On input, words[0] is the leaf and words[2] the subleaf. Without the marker in the mask they
  // are ignored and overwritten with the registers of leaf 1.
  mk32u words[4] = {7, 0, 1, 0};
  ASSERT_EQ(mkGetCpuFeatures(&mask, words), 0);  // no marker: leaf 1
  EXPECT_EQ(mask, 0xFu);
  EXPECT_EQ(words[2], ECX_SSE3);
  EXPECT_EQ(words[3], EDX_BASE);

  mk64u marker;
  std::memcpy(&marker, "getinfoa", 8);
  // On a little-endian machine the first letter, 'g' (0x67), lands in the lowest byte, so the text
  // reads backwards in the number.
  EXPECT_EQ(marker, 0x616F666E69746567ull);
  mk32u request[4] = {7, 0, 1, 0};
  // The mask argument works both ways: it carries the marker in and the feature mask out. The
  // request asks for leaf 7, subleaf 1, hence 0x80 to 0x83 in the words.
  mask = marker;
  ASSERT_EQ(mkGetCpuFeatures(&mask, request), 0);
  EXPECT_EQ(mask, 0xFu);
  EXPECT_EQ(request[0], 0x80u);
  EXPECT_EQ(request[3], 0x83u);
}

TEST(CpuDetection, FeatureMaskIsCachedUntilSourceChanges) {
  ScopedCpu scoped(FakeCpu::intel(ECX_SSSE3, EDX_BASE));
  mk64u a = 0, b = 0;
  ASSERT_EQ(mkGetCpuFeatures(&a, nullptr), 0);
  // Compared with the count after the second call: an equal number means leaf 1 was not asked
  // again.
  int const asked = scoped.cpu().queries.at(1);
  ASSERT_EQ(mkGetCpuFeatures(&b, nullptr), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(scoped.cpu().queries.at(1), asked);
}

// Leaf 4 subleaf answer: type, line size L, partitions P, ways W, sets S.
MCpuIdRegs leaf4(mk32u type, mk32u line, mk32u parts, mk32u ways, mk32u sets) {
  // CPUID stores each factor minus one, and the cache size is the product of the four. For the L3
  // below that is 64 * 1 * 12 * 8192 = 6291456 bytes, or 6 MiB.
  return {type, (line - 1) | ((parts - 1) << 12) | ((ways - 1) << 22), sets - 1, 0};
}

TEST(CpuDetection, MaxCacheSizeFromLeaf4) {
  // A maximum leaf of at least 4 makes leaf 4 available. Its subleaves are listed in order, and
  // one of type 0 ends the list.
  FakeCpu cpu = FakeCpu::intel(0, EDX_BASE, 0xB);
  cpu.set(4, leaf4(1, 64, 1, 8, 64), 0)      // 32 KiB L1d
      .set(4, leaf4(2, 64, 1, 8, 64), 1)     // L1i, skipped
      .set(4, leaf4(3, 64, 1, 4, 1024), 2)   // 256 KiB L2
      .set(4, leaf4(3, 64, 1, 12, 8192), 3)  // 6 MiB L3
      .set(4, {0, 0, 0, 0}, 4);
  ScopedCpu scoped(cpu);
  EXPECT_EQ(mkGetMaxCacheSizeB(nullptr), -8);
  int size = -1;
  EXPECT_EQ(mkGetMaxCacheSizeB(&size), 0);
  EXPECT_EQ(size, 6 * 1024 * 1024);
  int const asked = scoped.cpu().queries.at(4);
  size = -1;
  EXPECT_EQ(mkGetMaxCacheSizeB(&size), 0);
  EXPECT_EQ(size, 6 * 1024 * 1024);
  EXPECT_EQ(scoped.cpu().queries.at(4), asked);  // later calls return the stored pair
}

TEST(CpuDetection, MaxCacheSizeStatuses) {
  // Status 36 stands for processors that cannot be asked at all (other vendor, maximum leaf too
  // low, no CPUID), and 37 for those that were asked but gave no usable cache size.
  struct Case {
    char const* name;
    FakeCpu cpu;
    int status, size;
  };
  FakeCpu instrOnly = FakeCpu::intel(0, EDX_BASE, 4);
  instrOnly.set(4, leaf4(2, 64, 1, 8, 64), 0).set(4, {0, 0, 0, 0}, 1);
  FakeCpu leaf2 = FakeCpu::intel(0, EDX_BASE, 2);
  // The low byte of EAX is the number of rounds, not a descriptor. That leaves 43h (512 KiB) in
  // EAX and 3Dh (384 KiB) in ECX, and the larger one is returned.
  leaf2.set(2, {0x00430001, 0x80000049, 0x0000003D, 0});  // EBX carries nothing (bit 31)
  FakeCpu leaf2None = FakeCpu::intel(0, EDX_BASE, 3);
  leaf2None.set(2, {0x00000001, 0x00000000, 0x00000000, 0x00000049 | 0x80000000u});
  FakeCpu leaf2TwoRounds = FakeCpu::intel(0, EDX_BASE, 2);
  // A round count of 2 is not followed up, so descriptor ECh goes unused and the status is 37.
  leaf2TwoRounds.set(2, {0x00EC0002, 0, 0, 0});
  FakeCpu amd;
  amd.vendor("AuthenticAMD", 0x10).features(0, EDX_BASE);
  FakeCpu oldIntel = FakeCpu::intel(0, EDX_BASE, 1);
  FakeCpu noCpuId = FakeCpu::intel(0, EDX_BASE, 4);
  noCpuId.hasCpuId = false;
  const Case cases[] = {
      {"instruction cache only", instrOnly, 37, 0},
      {"leaf 2: 0x43 and 0x3D, 0x49 ignored", leaf2, 0, 512 * 1024},
      {"leaf 2 without a listed descriptor", leaf2None, 37, 0},
      {"leaf 2 with two rounds", leaf2TwoRounds, 37, 0},
      {"other vendor", amd, 36, 0},
      {"max leaf 1", oldIntel, 36, 0},
      {"no cpuid", noCpuId, 36, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedCpu scoped(c.cpu);
    int size = -1;
    EXPECT_EQ(mkGetMaxCacheSizeB(&size), c.status);
    EXPECT_EQ(size, c.size);
    // The second call must repeat a failure too: same status, and size set to 0 again instead of
    // staying at -1.
    size = -1;
    EXPECT_EQ(mkGetMaxCacheSizeB(&size), c.status);
    EXPECT_EQ(size, c.size);
  }
}

TEST(CpuDetection, Leaf2TableLookupTakesLargestListed) {
  FakeCpu cpu = FakeCpu::intel(0, EDX_BASE, 2);
  // Descriptors 3Dh (384 KiB), 43h (512 KiB) and 29h (4 MiB), in no particular order.
  cpu.set(2, {0x003D4301, 0x00000000, 0x00290000, 0x00000000});
  ScopedCpu scoped(cpu);
  int size = 0;
  EXPECT_EQ(ownGetCacheSize(tableCache, &size), 1);
  EXPECT_EQ(size, 4 * 1024 * 1024);
  int count = 0;
  // A zero descriptor ends the table, so no real entry may use 0. The count below must be changed
  // together with the table.
  for (MCacheDescriptor const* e = tableCache; e->descriptor; ++e) ++count;
  EXPECT_EQ(count, 55);
}

// The kernels look descriptors up in a table of their own and return a found flag instead of a
// status. 3Dh, which mkGetMaxCacheSizeB accepts, is unknown here.
TEST(CpuDetection, KernelCacheLookupIsSeparateFromMaxCacheSize) {
  struct Case {
    char const* name;
    mk32u eax, ebx, ecx, edx;
    int found, size;
  };
  const Case cases[] = {
      {"largest listed wins", 0x00004301, 0x000000EC, 0, 0, 1, 24 * 1024 * 1024},
      {"384 KiB is not in the kernels' table", 0x00003D01, 0, 0, 0, 0, 0},
      {"a register with bit 31 carries nothing", 0x00000001, 0x80EC0000, 0, 0, 0, 0},
      {"EDX holds 8 MiB", 0x00000001, 0, 0, 0x00004700, 1, 8 * 1024 * 1024},
      {"two rounds", 0x0000EC02, 0, 0, 0, 0, 0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCpu cpu = FakeCpu::intel(0, EDX_BASE, 2);
    cpu.set(2, {c.eax, c.ebx, c.ecx, c.edx});
    ScopedCpu scoped(cpu);
    int size = 0;
    EXPECT_EQ(ownKernelCacheSizeFromCpuId(&size), c.found);
    // The size is compared only after a hit; for a miss just the flag is checked.
    if (c.found) {
      EXPECT_EQ(size, c.size);
    }
  }
  FakeCpu amd;
  // ECh would give 24 MiB on a GenuineIntel processor; the vendor alone makes this lookup fail.
  amd.vendor("AuthenticAMD", 2).set(2, {0x00EC0001, 0, 0, 0});
  ScopedCpu scoped(amd);
  int size = 0;
  EXPECT_EQ(ownKernelCacheSizeFromCpuId(&size), 0);
}

TEST(CpuDetection, SingleProbes) {
  FakeCpu cpu =
      FakeCpu::intel(ECX_SSE3 | ECX_SSSE3 | ECX_SSE41 | ECX_SSE42 | ECX_MOVBE, EDX_BASE | (1u << 4) | (1u << 28), 0xB);
  // Replaces the whole of leaf 1, because EBX matters as well: bits 16-23 give 4 logical
  // processors, which the HTT probe needs in addition to its EDX bit.
  cpu.set(1, {0x000306A9, 0x00040000, ECX_SSE3 | ECX_SSSE3 | ECX_SSE41 | ECX_SSE42 | ECX_MOVBE,
              EDX_BASE | (1u << 4) | (1u << 28)});
  cpu.set(4, {0x1C000121, 0, 0, 0}, 0);
  // The highest extended leaf must reach 80000001h before EDX bit 29 there is taken as 64-bit
  // support.
  cpu.set(0x80000000, {0x80000008, 0, 0, 0}).set(0x80000001, {0, 0, 0, 1u << 29});
  cpu.set(2, {0x76036301, 0, 0, 0x00CA0000});
  ScopedCpu scoped(cpu);
  EXPECT_EQ(mk_has_cpuid(), 1);
  EXPECT_EQ(mk_max_cpuid_input(), 0xB);
  EXPECT_EQ(mk_is_GenuineIntel(), 1);
  EXPECT_EQ(mk_has_rdtsc(), 1);
  EXPECT_EQ(mk_is_mmx_extension(), 1);
  EXPECT_EQ(mk_is_ssx_extension(), 1);
  EXPECT_EQ(mk_is_wni_extension(), 1);
  EXPECT_EQ(mk_is_htt_extension(), 1);
  EXPECT_EQ(mk_is_pni_extension(), 1);
  EXPECT_EQ(mk_is_mni_extension(), 1);
  EXPECT_EQ(mk_is_sse41_extension(), 1);
  EXPECT_EQ(mk_is_sse42_extension(), 1);
  EXPECT_EQ(mk_is_movbe(), 1);
  EXPECT_EQ(mk_get_cores_on_die(), 8);  // EAX bits 26-31 = 7
  EXPECT_EQ(mk_is_em64t_extension(), 1);

  MPentiumIdent id{};
  mk_get_pentium_ident(&id);
  EXPECT_EQ(id.family, 6);
  // The signature 0x000306A9 splits into stepping 9, model Ah and family 6. The extended model,
  // the 3 in bits 16-19, is not merged into this field.
  EXPECT_EQ(id.model, 0xA);
  EXPECT_EQ(id.stepping, 9);
  EXPECT_EQ(id.sse41, 1);
  EXPECT_EQ(id.cores, 8);
  EXPECT_EQ(id.leaf2Eax, 0x76036301u);
  EXPECT_EQ(id.leaf2Edx, 0x00CA0000u);
}

TEST(CpuDetection, ProbesOnAnOldProcessor) {
  FakeCpu cpu = FakeCpu::intel(0, EDX_SSE | (1u << 28), 2);  // HTT bit but one logical processor
  // The extended range ends at 80000000h, so leaf 80000001h does not exist and the 64-bit probe
  // gives 0. Likewise a maximum leaf of 2 rules out leaf 4, and the core count falls back to 1.
  cpu.set(0x80000000, {0x80000000, 0, 0, 0});
  ScopedCpu scoped(cpu);
  EXPECT_EQ(mk_get_cores_on_die(), 1);
  EXPECT_EQ(mk_is_em64t_extension(), 0);
  EXPECT_EQ(mk_is_htt_extension(), 0);
}

TEST(CpuDetection, HardwareProbeAgreesWithCompiler) {
  // The real processor: whatever it is, the choice follows its features.
  mkSetCpuIdSource(nullptr);
  ScopedJumpIndex keep(0);
  mkStaticInit();
  // The expectation stops at 1 because every x86-64 processor has SSE2. The return value of
  // mkStaticInit is not checked, as it depends on the vendor of the host.
  int const expected = __builtin_cpu_supports("sse4.1") ? 3 : __builtin_cpu_supports("ssse3") ? 2 : 1;
  EXPECT_EQ(mkJumpIndexForMergedLibs, expected);
  EXPECT_EQ(mk_has_cpuid(), 1);
  int size = 0;
  int const status = mkGetMaxCacheSizeB(&size);
  // Which status comes back depends on the host, so all three are accepted, and only success
  // promises a size.
  EXPECT_TRUE(status == 0 || status == 36 || status == 37);
  if (status == 0) {
    EXPECT_GT(size, 0);
  }
}

TEST(SystemInformation, DetectCpuSetsFlagsFromLeaf1) {
  struct Case {
    mk32u ecx, edx;
    bool sse, sse2, sse3, ssse3, sse41, sse42;
  };
  // The last row sets SSE2 without SSE, and SSE4.1 without SSE3: each flag follows its own bit and
  // none is inferred from another.
  const Case cases[] = {
      {0, 0, false, false, false, false, false, false},
      {0, EDX_SSE, true, false, false, false, false, false},
      {ECX_SSE3 | ECX_SSSE3, EDX_SSE | EDX_SSE2, true, true, true, true, false, false},
      {ECX_SSE41 | ECX_SSE42, EDX_SSE2, false, true, false, false, true, true},
  };
  for (auto const& c : cases) {
    FakeCpu cpu;
    // Another vendor and a maximum leaf of 1 suffice, since the flags need only leaf 1 and no
    // vendor check.
    cpu.vendor("AuthenticAMD", 1).features(c.ecx, c.edx);
    ScopedCpu scoped(cpu);
    EXPECT_EQ(_asm_CPUID_ecx(), c.ecx);
    EXPECT_EQ(_asm_CPUID_edx(), c.edx);
    MSystemInformation::DetectCPU();
    EXPECT_EQ(MSystemInformation::SSEAvailable, c.sse);
    EXPECT_EQ(MSystemInformation::SSE2Available, c.sse2);
    EXPECT_EQ(MSystemInformation::SSE3Available, c.sse3);
    EXPECT_EQ(MSystemInformation::SSSE3Available, c.ssse3);
    EXPECT_EQ(MSystemInformation::SSE41Available, c.sse41);
    EXPECT_EQ(MSystemInformation::SSE42Available, c.sse42);
  }
  // The flags are static and still hold the last fake row, so they are computed again now that no
  // fake is in effect.
  MSystemInformation::DetectCPU();  // back to this machine
  EXPECT_TRUE(MSystemInformation::SSE2Available);
}

}  // namespace
}  // namespace cpudetectiontest

#pragma once
// The framework's own view of the processor: which SSE levels the code outside the kernel
// library may use. DetectCPU fills the flags once at start-up, on the main thread, before any
// other thread runs; afterwards they are only read.

// The two feature words of CPUID leaf 1, read through the kernel library's replaceable CPUID
// source (mkCpuId), so the program keeps one CPUID path and tests can feed any words. ECX holds
// bit 0 SSE3, 9 SSSE3, 19 SSE4.1, 20 SSE4.2; EDX bit 25 SSE, 26 SSE2.
unsigned int _asm_CPUID_ecx();
unsigned int _asm_CPUID_edx();

class MSystemInformation {
public:
  MSystemInformation() = delete;

  // Reads ECX, then EDX, of CPUID leaf 1 (_asm_CPUID_ecx, _asm_CPUID_edx), once each. Tests
  // neither for CPUID nor for the vendor.
  static void DetectCPU();

  static bool SSEAvailable;
  static bool SSE2Available;
  static bool SSE3Available;
  static bool SSSE3Available;
  static bool SSE41Available;
  static bool SSE42Available;
};

#pragma once
// The framework's own view of the processor: which SSE levels the code outside the kernel
// library may use. DetectCPU fills the flags once at start-up, on the main thread, before any
// other thread runs; afterwards they are only read.

class MSystemInformation {
 public:
  MSystemInformation() = delete;

  // Reads ECX, then EDX, of CPUID leaf 1 (through the kernel library's CPUID source). Tests
  // neither for CPUID nor for the vendor.
  static void DetectCPU();

  static bool SSEAvailable;
  static bool SSE2Available;
  static bool SSE3Available;
  static bool SSSE3Available;
  static bool SSE41Available;
  static bool SSE42Available;
};

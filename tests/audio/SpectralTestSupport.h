#pragma once

#include <cstddef>
#include <cstdlib>

#include "kernels/MSystemInformation.h"
#include "kernels/mkMemory.h"

// Forces the SSE flags that the audio code reads for the scope of a test and restores them.
class ProcessorFlags {
public:
  explicit ProcessorFlags(bool sse)
      : sse_(MSystemInformation::SSEAvailable),
        sse2_(MSystemInformation::SSE2Available),
        sse3_(MSystemInformation::SSE3Available) {
    MSystemInformation::SSEAvailable = sse;
    MSystemInformation::SSE2Available = sse;
    MSystemInformation::SSE3Available = sse;
  }
  ~ProcessorFlags() {
    MSystemInformation::SSEAvailable = sse_;
    MSystemInformation::SSE2Available = sse2_;
    MSystemInformation::SSE3Available = sse3_;
  }
  ProcessorFlags(ProcessorFlags const&) = delete;
  ProcessorFlags& operator=(ProcessorFlags const&) = delete;

private:
  bool sse_, sse2_, sse3_;
};

// Counts the kernel library's block allocations (i_malloc) for the scope of a test.
class KernelAllocations {
public:
  KernelAllocations() : saved_(i_malloc) {
    calls = 0;
    i_malloc = &Count;
  }
  ~KernelAllocations() { i_malloc = saved_; }
  KernelAllocations(KernelAllocations const&) = delete;
  KernelAllocations& operator=(KernelAllocations const&) = delete;

  static inline long calls = 0;

private:
  static void* Count(std::size_t size) {
    ++calls;
    return std::malloc(size);
  }
  void* (*saved_)(std::size_t);
};

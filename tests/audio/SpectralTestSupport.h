#pragma once

#include <cstddef>
#include <cstdlib>

#include "kernels/mkMemory.h"
#include "tests/support/ProcessorFlags.h"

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

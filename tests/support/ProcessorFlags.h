#pragma once

#include "kernels/MSystemInformation.h"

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

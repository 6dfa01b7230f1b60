#include "kernels/MSystemInformation.h"

#include "kernels/mkCpu.h"

bool MSystemInformation::SSEAvailable = false;
bool MSystemInformation::SSE2Available = false;
bool MSystemInformation::SSE3Available = false;
bool MSystemInformation::SSSE3Available = false;
bool MSystemInformation::SSE41Available = false;
bool MSystemInformation::SSE42Available = false;

void MSystemInformation::DetectCPU() {
  const mk32u ecx = mkCpuId(1).ecx;
  const mk32u edx = mkCpuId(1).edx;
  SSEAvailable = (edx >> 25) & 1;
  SSE2Available = (edx >> 26) & 1;
  SSE3Available = ecx & 1;
  SSSE3Available = (ecx >> 9) & 1;
  SSE41Available = (ecx >> 19) & 1;
  SSE42Available = (ecx >> 20) & 1;
}

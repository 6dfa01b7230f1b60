/*
 * Copies SSE-family feature bits from CPUID leaf 1 into static flags, which stay false until
 * DetectCPU runs. The queries go through mkCpuId, so a replaced CPUID source affects these flags
 * only once DetectCPU is called again.
 */
#include "kernels/MSystemInformation.h"

#include "kernels/mkCpu.h"

bool MSystemInformation::SSEAvailable = false;
bool MSystemInformation::SSE2Available = false;
bool MSystemInformation::SSE3Available = false;
bool MSystemInformation::SSSE3Available = false;
bool MSystemInformation::SSE41Available = false;
bool MSystemInformation::SSE42Available = false;

unsigned int _asm_CPUID_ecx() { return mkCpuId(1).ecx; }
unsigned int _asm_CPUID_edx() { return mkCpuId(1).edx; }

void MSystemInformation::DetectCPU() {
  const mk32u ecx = _asm_CPUID_ecx();
  const mk32u edx = _asm_CPUID_edx();
  SSEAvailable = (edx >> 25) & 1;
  SSE2Available = (edx >> 26) & 1;
  SSE3Available = ecx & 1;
  SSSE3Available = (ecx >> 9) & 1;
  SSE41Available = (ecx >> 19) & 1;
  SSE42Available = (ecx >> 20) & 1;
}

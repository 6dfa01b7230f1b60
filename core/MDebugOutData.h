#pragma once

#include <cstdint>

#include "core/MLock.h"
#include "core/MObject.h"
#include "core/MTLS.h"

// State of the debug output, created at start-up: an optional output object (owned), its lock,
// two thread-local slots and three words. This program writes no debug output, so after
// construction nothing changes it.
class MDebugOutData {
public:
  MDebugOutData() = default;
  ~MDebugOutData();
  MDebugOutData(MDebugOutData const&) = delete;
  MDebugOutData& operator=(MDebugOutData const&) = delete;

  MObject* output = nullptr;
  MLock lock;
  MTLS indent;
  MTLS state;
  std::intptr_t words[3] = {0, 0, 0};
};

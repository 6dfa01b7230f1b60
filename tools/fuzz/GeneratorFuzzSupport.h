#pragma once
// Shared by the signal generator's fuzz targets: the input parsed as an XML element, and a stop
// that names the broken promise.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

// Parses the bytes into item; false when they are no document.
inline bool ParseFuzzElement(uint8_t const* data, size_t size, MXmlItem& item) {
  // An exact-size copy, so that any read past the input lands outside the allocation.
  std::vector<char> bytes(data, data + size);
  MMemoryStream stream;
  stream.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(size));
  try {
    item.Load(stream);
  } catch (MException const&) {
    return false;
  }
  return true;
}

[[noreturn]] inline void FuzzFault(char const* what) {
  std::fprintf(stderr, "fault: %s\n", what);
  std::abort();
}

#pragma once

// Bytes in the zlib format (level 9, with header and checksum), as the installer's compressed XML
// files and indexes hold them.
#include <zlib.h>

#include <string>

inline std::string ZlibCompress(std::string const& bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(length, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<Bytef const*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 9);
  out.resize(length);
  return out;
}

#pragma once

#include <fstream>
#include <sstream>
#include <string>

// A whole file's bytes, "" when it cannot be opened. Copied through the stream buffer: a character
// iterator is many times slower in the unoptimised sanitizer builds of the suites.
inline std::string ReadFileBytes(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in && in.peek() != std::ifstream::traits_type::eof()) bytes << in.rdbuf();
  return bytes.str();
}

// MMultiFileStream::Open on an arbitrary index text, over a fixed set of parts in a temporary
// folder (beside the index, one folder up and in a subfolder). What opens is checked part by
// part, read whole and sought around.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/MException.h"
#include "io/MMultiFileStream.h"

namespace {

struct Folder {
  Folder() {
    char pattern[] = "/tmp/mmultifuzz-XXXXXX";
    root = mkdtemp(pattern);
    std::filesystem::create_directories(root + "/a/b/sub");
    Write(root + "/a/b/setup1.cab", std::string(100, '1'));
    Write(root + "/a/setup2.cab", std::string(100, '2'));
    Write(root + "/a/b/sub/setup3.cab", std::string(50, '3'));
    index = root + "/a/b/setup.multi";
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  static void Write(std::string const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string root;
  std::string index;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 16)) return 0;
  Folder& folder = TheFolder();
  Folder::Write(folder.index, std::string(reinterpret_cast<char const*>(data), size));
  MString path;
  path.SetUTF8(folder.index.c_str());
  MMultiFileStream stream;
  try {
    stream.Open(path);
  } catch (MException const&) {
    return 0;
  }
  try {
    for (int i = 0; i < stream.GetPartCount(); ++i) stream.TestPart(i);
    long long const total = stream.GetSize();
    char buffer[4096];
    long long budget = 1 << 20;
    int got;
    stream.Seek(0, MStream::Begin);
    while (budget > 0 && (got = stream.Read(buffer, sizeof buffer)) > 0) budget -= got;
    long long const targets[] = {0, 1, total / 2, total - 1, total, total + 1, -1};
    for (long long target : targets) {
      try {
        stream.Seek(target, MStream::Begin);
        stream.Read(buffer, 7);
        stream.Seek(-3, MStream::Current);
        stream.Eof();
      } catch (MException const&) {}
    }
  } catch (MException const&) {}
  return 0;
}

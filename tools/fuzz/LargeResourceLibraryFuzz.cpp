// MLargeResourceLibrary::Load and GetFile on arbitrary input. With the first byte even the rest is
// the archive as it stands (trailer, header size and digest checks). With it odd the harness
// builds a well-formed trailer around fuzzed parts, so the header text and the file windows are
// reached past the digest: byte 1 holds the flags, bytes 2-3 the length of the data part, then
// come the data and the header text (compressed here when the flags say so). Every file element
// is then read through its window, one after the other.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/MException.h"
#include "io/MBZIPStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MZLibStream.h"

namespace {

std::vector<char> BuildArchive(uint8_t const* data, size_t size) {
  unsigned const flags = data[1];
  size_t const dataLength = std::min<size_t>(size - 4, data[2] | (data[3] << 8));
  char const* part = reinterpret_cast<char const*>(data + 4);
  char const* text = part + dataLength;
  int const textLength = static_cast<int>(size - 4 - dataLength);

  std::vector<char> archive(part, part + dataLength);
  MMemoryStream header;
  if (flags & 2) {
    std::unique_ptr<MStream> compressor;
    if (flags & 4) {
      auto bz = std::make_unique<MBZIPStream>(&header, 1, 100);
      bz->Write(text, textLength);
      bz->Finalize();
      bz->Close();
    } else {
      auto z = std::make_unique<MZLibStream>(&header, 1, 100);
      z->Write(text, textLength);
      z->Finalize();
      z->Close();
    }
  } else if (textLength > 0) {
    header.Write(text, textLength);
  }
  int const stored = static_cast<int>(header.GetSize());
  if (stored > 0) archive.insert(archive.end(), header.GetBuffer().GetBytes(), header.GetBuffer().GetBytes() + stored);
  MMD5Stream md5;
  if (textLength > 0) md5.Write(text, textLength);
  md5.Finalize();
  MMemoryStream digest;
  md5.WriteHash(digest);
  archive.insert(archive.end(), digest.GetBuffer().GetBytes(), digest.GetBuffer().GetBytes() + 16);
  unsigned char tail[12];
  for (int i = 0; i < 8; ++i) tail[i] = static_cast<unsigned char>(static_cast<unsigned long long>(stored) >> (8 * i));
  for (int i = 0; i < 4; ++i) tail[8 + i] = static_cast<unsigned char>(flags >> (8 * i));
  archive.insert(archive.end(), tail, tail + 12);
  return archive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 4 || size > (1 << 20)) return 0;
  std::vector<char> archive = (data[0] & 1) ? BuildArchive(data, size) : std::vector<char>(data + 1, data + size);
  MMemoryStream stream;
  stream.Attach(archive.empty() ? nullptr : archive.data(), static_cast<int>(archive.size()));
  MLargeResourceLibrary library;
  try {
    library.Load(stream);
  } catch (MException const&) {
    return 0;
  }
  MXmlItem::RecursiveIterator items;
  items.Reset(library.header);
  long long budget = 1 << 20;  // bytes read over all windows: a tiny input may inflate to gigabytes
  int windows = 0;
  for (MXmlItem* item = &library.header; item && windows < 64; item = items.GetNext()) {
    ++windows;
    MLargeResourceLibraryStream* window = nullptr;
    try {
      window = library.GetFile(*item, 0);
      char buffer[4096];
      int got;
      while (budget > 0 && (got = window->Read(buffer, sizeof buffer)) > 0) budget -= got;
      if (window->GetSize() > 0) {
        window->Seek(window->GetSize() / 2, MStream::Begin);
        window->Read(buffer, 16);
      }
    } catch (MException const&) {}
    library.ReleaseFile(*item, window);
    try {
      library.ReleaseFile(*item, library.GetFile(*item, 1));
    } catch (MException const&) {}
  }
  return 0;
}

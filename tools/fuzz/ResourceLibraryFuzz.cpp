// MResourceLibrary::Load on arbitrary bytes, both copied from a stream and in place from memory;
// every resource found is read to its end, and the library is saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MResourceLibrary.h"

namespace {

void ReadEverything(MResourceLibrary& library) {
  MXmlItem::PrefixIterator entries;
  entries.item = library.header.GetExistingSubItem(MString("resources"));
  if (!entries.item) return;
  entries.prefix = MString("resource");
  while (MXmlItem* entry = entries.GetNext()) {
    try {
      MResourceLibrary::Item* item = library.Get(entry->GetAttribute(MString("id"), MString()));
      MStream& stream = item->GetStream();
      char buffer[256];
      while (stream.Read(buffer, sizeof buffer) > 0) {}
      if (!item->IsCompressed()) item->GetMemoryStream();
    } catch (MException const&) {}
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  {
    MMemoryStream memory;
    memory.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(size));
    MResourceLibrary inPlace;
    try {
      inPlace.Load(memory);
      ReadEverything(inPlace);
    } catch (MException const&) {}
  }
  MMemoryStream source;
  source.Attach(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(size));
  // Read through the plain stream interface, as from a file.
  MStream& plain = source;
  MResourceLibrary copied;
  try {
    copied.Load(plain);
    ReadEverything(copied);
    MMemoryStream saved;
    copied.Save(saved);
    saved.Seek(0, MStream::Begin);
    MResourceLibrary again;
    again.Load(static_cast<MStream&>(saved));
    ReadEverything(again);
  } catch (MException const&) {}
  return 0;
}

// mkpayload: writes a payload archive (a large resource library) from a folder and a header.
//
//   mkpayload [--flags N] [--compact] [--keep-source] FOLDER HEADER.xml ARCHIVE
//
// Every element of the header that has a "source" attribute names a file by its path relative
// to FOLDER; the file's data are stored in document order and the element gets "filestart" and
// "filesize" ("source" is dropped unless --keep-source). The header is written as UTF-8 XML,
// indented or --compact. Flags: 1 compress each file, 2 compress the header, 4 bzip2 instead of
// zlib; other bits are stored as given.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "io/MAtomicFileStream.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "tools/mkpayload/MPayloadWriter.h"

namespace {

MString FromUtf8(char const* text) {
  MString s;
  s.SetUTF8(text);
  return s;
}

std::string ToUtf8(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

void StoreFiles(MXmlItem& item, MString const& folder, MPayloadWriter& writer, bool keepSource) {
  if (item.HasAttribute(MString("source"))) {
    MString const source = item.GetAttribute();
    if (!MFile::IsValidStoredName(source))
      MThrowText(MString::Format(MString("Source \"{0}\" lies outside the folder.")).arg(source), 0);
    MFileStream content(MPathFormat<0>::AppendPath(folder, source), MSet<unsigned char>(OpenRead));
    writer.AddFile(item, content);
    if (!keepSource) item.DeleteAttribute(MString("source"));
  }
  auto const& children = item.GetSubItems();
  for (int i = 0; i < children.GetCount(); ++i) StoreFiles(*children[i], folder, writer, keepSource);
}

int Usage() {
  std::fputs("usage: mkpayload [--flags N] [--compact] [--keep-source] FOLDER HEADER.xml ARCHIVE\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned flags = 0;
  char compact = 0;
  bool keepSource = false;
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
      char* end = nullptr;
      unsigned long const value = std::strtoul(argv[++i], &end, 0);
      if (!end || *end || value > 0xFFFFFFFFul) return Usage();
      flags = static_cast<unsigned>(value);
    } else if (std::strcmp(argv[i], "--compact") == 0) {
      compact = 1;
    } else if (std::strcmp(argv[i], "--keep-source") == 0) {
      keepSource = true;
    } else {
      return Usage();
    }
  }
  if (argc - i != 3) return Usage();
  MString const folder = FromUtf8(argv[i]);
  MString const headerPath = FromUtf8(argv[i + 1]);
  MString const archivePath = FromUtf8(argv[i + 2]);
  try {
    MXmlItem header;
    header.Load(headerPath);
    MAtomicFileStream out(archivePath);
    MPayloadWriter writer(out, flags);
    StoreFiles(header, folder, writer, keepSource);
    writer.Finish(header, compact);
    out.Commit();
  } catch (MException const& e) {
    std::fprintf(stderr, "mkpayload: %s\n", ToUtf8(e.message).c_str());
    return 1;
  }
  return 0;
}

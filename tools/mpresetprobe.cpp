// Test probe of preset files. Errors print the exception's message and code; exit status 1.
//   mpresetprobe list <file>          one line per preset in the flat order: index, tab, ID
//   mpresetprobe expand <file> <ID>   the preset's plain element as loading sees it (a compressed
//                                     one inflated, its folder's shared attributes added)
//   mpresetprobe compress <file>      the file with its named presets compressed, as saved
#include <cstdio>
#include <cstring>
#include <string>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"

namespace {

std::string ProbeUtf8(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

void PrintXml(MXmlItem const& item, char compact) {
  MMemoryStream text;
  item.Save(text, compact, MString("utf-8"));
  std::fwrite(text.GetBuffer().GetBytes(), 1, static_cast<std::size_t>(text.GetSize()), stdout);
}

int Probe(char const* command, MString const& path, char const* id) {
  MXmlItem root;
  root.Load(path);
  MPointerList<MXmlItem> list;
  if (std::strcmp(command, "list") == 0) {
    MPresetManagerBase::GetPresetList(root, list, 0);
    for (int i = 0; i < list.GetCount(); ++i)
      std::printf("%d\t%s\n", i, ProbeUtf8(MPresetManagerBase::GetPresetID(*list[i], list)).c_str());
    return 0;
  }
  if (std::strcmp(command, "expand") == 0 && id) {
    MPresetManagerBase::GetPresetList(root, list, 0);
    MString key;
    key.SetUTF8(id);
    int const index = MPresetManagerBase::GetPresetIndexByID(root, list, key);
    if (index < 0) {
      std::printf("error: no preset has the ID %s\n", id);
      return 1;
    }
    MXmlItem& preset = *list[index];
    if (!preset.HasAttribute(MString("compressed"))) {
      PrintXml(preset, 0);
      return 0;
    }
    MXmlItem expanded;
    MPresetManagerBase::Expand(preset, expanded);
    MPresetManagerBase::CopySharedAttributes(preset, expanded);
    PrintXml(expanded, 0);
    return 0;
  }
  if (std::strcmp(command, "compress") == 0) {
    int const count = MPresetManagerBase::Compress(root);
    PrintXml(root, 0);
    std::fprintf(stderr, "compressed %d\n", count);
    return 0;
  }
  std::fprintf(stderr, "usage: mpresetprobe list|compress <file> | expand <file> <ID>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: mpresetprobe list|compress <file> | expand <file> <ID>\n");
    return 2;
  }
  MString path;
  path.SetUTF8(argv[2]);
  try {
    return Probe(argv[1], path, argc == 4 ? argv[3] : nullptr);
  } catch (MException const& e) {
    std::printf("error: %s (code %d)\n", ProbeUtf8(e.message).c_str(), e.code);
    return 1;
  }
}

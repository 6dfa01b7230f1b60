// Builds the program's built-in data from the text sources beside this file and writes it:
//   styles/MBuiltInResourcesData.cpp       the built-in resource library (the default style
//                                          inside it), packed, and the style wizard's
//                                          demonstration document, compressed
//   data/MTexturedStyles/Minimalistic.mstyle  the compact style file of the style folder
//   widgets/MKeyboardMasksData.cpp         the masks of the edit's keyboard button and of the
//                                          on-screen keyboard's Enter and Backspace keys
// Which output a path is comes from its file name.
//
//   mkstyle --write PATH...   writes the outputs
//   mkstyle --check PATH...   regenerates in memory and compares the decoded content with each
//                             PATH: header XML and every resource's bytes, the document's text,
//                             so a zlib that packs the same data differently does not count as a
//                             change
//
// The output depends on nothing but the sources and the embedded font file: no time stamps,
// resources in a fixed order (LookupOrder), zlib level 9.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MException.h"
#include "core/MStdIcon.h"
#include "core/MString.h"
#include "io/MMemoryStream.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "io/MZLibStream.h"
#include "styles/MBuiltInResources.h"
#include "tools/mkstyle/Pictures.h"

#ifndef MKSTYLE_SOURCES
#error "MKSTYLE_SOURCES must name the folder of the text sources"
#endif

namespace {

// The face every standard font's element names by "id": a regular sans-serif face from the font
// package the install step installs.
constexpr char const* FontPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr char const* FontId = "fontsans";

struct Resource {
  std::string bytes;
  bool compressed = false;
  std::map<std::string, std::string> attributes;  // beyond id, offset, size, compressed
};

std::string ReadFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

MString Utf8(std::string const& text) {
  MString s;
  s.SetUTF8(text.c_str());
  return s;
}

std::string Bytes(MMemoryStream const& stream) {
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

std::string Deflate(std::string const& bytes) {
  MMemoryStream out;
  auto deflater = std::make_unique<MZLibStream>(&out, 1, 100);
  if (!bytes.empty()) deflater->Write(bytes.data(), static_cast<int>(bytes.size()));
  deflater->Finalize();
  deflater->Close();
  return Bytes(out);
}

void AppendNumber(std::string& out, unsigned value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string LibraryBytes(std::string const& header, std::string const& data) {
  std::string out;
  AppendNumber(out, 0);
  AppendNumber(out, static_cast<unsigned>(header.size()));
  AppendNumber(out, static_cast<unsigned>(data.size()));
  return out + header + data;
}

// The ids of the "image" elements below the element, in document order.
void CollectImageIds(MXmlItem const& element, std::vector<std::string>& ids) {
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (std::string(child.GetName().GetUTF8(true).GetBytes()) == "image" && child.HasAttribute(MString("id")))
      ids.push_back(child.GetAttribute().GetUTF8(true).GetBytes());
    CollectImageIds(child, ids);
  }
}

// The order in which a style initialising at scale 1 looks the resources up: the icons of the
// base size, the painter images, the item check marks, the cursors and bitmaps, the font. The
// library finds an id by walking its list, so these come first; the rest follows in id order.
std::vector<std::string> LookupOrder(MXmlItem& header, std::map<std::string, Resource> const& resources) {
  std::vector<std::string> wanted;
  std::string const base = header.GetAttribute(MString("IconSizeBase"), MString("10")).GetUTF8(true).GetBytes();
  for (char const* name : MStdIcon::Names) wanted.push_back("icon" + base + "_" + name);
  for (int i = 0; i < header.GetSubItemCount(); ++i) {
    MXmlItem& element = *header.GetSubItemAt(i);
    if (std::string(element.GetName().GetUTF8(true).GetBytes()) != "resources") CollectImageIds(element, wanted);
  }
  if (MXmlItem* checks = header.GetExistingSubItem(MString("controlcheckbox"))) {
    for (char const* name : {"iconon", "iconoff", "icongrayed"})
      wanted.push_back(checks->GetAttribute(Utf8(name), MString()).GetUTF8(true).GetBytes());
  }
  for (char const* name : MStdCursor::Names) wanted.push_back(std::string("cursor") + name);
  for (char const* name : MStdBitmap::Names) wanted.push_back(std::string("bitmap") + name);
  wanted.push_back(FontId);

  std::vector<std::string> order;
  std::set<std::string> placed;
  for (std::string const& id : wanted) {
    if (resources.count(id) && placed.insert(id).second) order.push_back(id);
  }
  for (auto const& entry : resources) {
    if (placed.insert(entry.first).second) order.push_back(entry.first);
  }
  return order;
}

// Lays the resources out in lookup order and names them in the header's "resources" element. Every
// entry is a "resource" element: one name shared by all of them is read once, where names of
// their own would each be a new text to the reader.
std::string LayOut(MXmlItem& header, std::map<std::string, Resource> const& resources) {
  std::vector<std::string> const order = LookupOrder(header, resources);
  header.DeleteSubItems(MString("resources"));
  MXmlItem& list = *header.GetSubItem(MString("resources"));
  std::string data;
  for (std::string const& id : order) {
    Resource const& resource = resources.at(id);
    auto* element = new MXmlItem(list, MString("resource"));
    element->SetAttribute(MString("id"), Utf8(id));
    element->SetAttribute(MString("offset"), static_cast<int>(data.size()));
    element->SetAttribute(MString("size"), static_cast<int>(resource.bytes.size()));
    element->SetAttribute(MString("compressed"), resource.compressed ? 1 : 0);
    for (auto const& [name, value] : resource.attributes) element->SetAttribute(Utf8(name), Utf8(value));
    data += resource.bytes;
  }
  return data;
}

void LoadXml(std::string const& file, MXmlItem& item) {
  std::string const text = ReadFile(std::string(MKSTYLE_SOURCES) + "/" + file);
  MMemoryStream stream;
  stream.Write(text.data(), static_cast<int>(text.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

// Lays the overrides over the header: their attributes are set, the attributes their "remove"
// names (separated by spaces) deleted, and each child merged into the header's child of that
// name, created when missing.
void Merge(MXmlItem& target, MXmlItem const& overrides) {
  for (int i = 0; i < overrides.GetAttributes().GetCount(); ++i) {
    MAttribute const& attribute = *overrides.GetAttributes()[i];
    if (std::string(attribute.name.GetUTF8(true).GetBytes()) != "remove") {
      target.SetAttribute(attribute.name, attribute.value);
      continue;
    }
    std::istringstream names(attribute.value.GetUTF8(true).GetBytes());
    for (std::string name; names >> name;) target.DeleteAttribute(Utf8(name));
  }
  for (int i = 0; i < overrides.GetSubItemCount(); ++i) {
    MXmlItem const& child = *overrides.GetSubItemAt(i);
    Merge(*target.GetSubItem(child.GetName()), child);
  }
}

// The style file: the header of header.xml (with the overrides of `variant` when given) and its
// resources, compressed as style files are. Icons are stored at the sizes the header names.
std::string BuildStyle(std::string const& variant) {
  MXmlItem header;
  LoadXml("header.xml", header);
  if (!variant.empty()) {
    MXmlItem overrides;
    LoadXml(variant, overrides);
    Merge(header, overrides);
  }

  std::map<std::string, Resource> resources;
  for (char const* file : {"/pictures.txt", "/icons.txt", "/painters.txt"}) {
    std::map<std::string, Picture> pictures;
    try {
      pictures = DrawPictures(ReadFile(std::string(MKSTYLE_SOURCES) + file));
    } catch (std::runtime_error const& e) {
      throw std::runtime_error(std::string(file + 1) + ": " + e.what());
    }
    for (auto const& [id, picture] : pictures) {
      if (resources.count(id)) throw std::runtime_error(id + " is drawn twice");
      std::size_t const sizeEnd = id.find('_');
      if (id.rfind("icon", 0) == 0 && sizeEnd != std::string::npos &&
          !header.HasAttribute(Utf8("IconSize" + id.substr(4, sizeEnd - 4))))
        continue;
      resources[id] =
          Resource{Deflate(picture.mask ? WriteMask(picture) : WriteTga(picture)), true, picture.attributes};
    }
  }
  // Fonts are read as one memory block, so the font stays uncompressed.
  resources[FontId] = Resource{ReadFile(FontPath), false, {}};

  std::string const data = LayOut(header, resources);
  MMemoryStream headerStream;
  header.SaveCompressed(headerStream, MString("utf-8"));
  return LibraryBytes(Bytes(headerStream), data);
}

// The built-in library: plain XML header "solution", the style as its one uncompressed resource
// (used in place, which a compressed entry would refuse) and the update banner named as an
// external file.
std::string BuildBuiltIn() {
  MXmlItem header;
  header.SetName(MString("solution"));
  std::map<std::string, Resource> resources;
  resources["mstyle"] = Resource{BuildStyle(std::string()), false, {}};
  std::string const data = LayOut(header, resources);
  auto* banner = new MXmlItem(*header.GetSubItem(MString("resources")), MString("xresource"));
  banner->SetAttribute(MString("filename"), MString("updatetop.tga"));
  banner->SetAttribute(MString("id"), MString("updatetopimage"));
  MMemoryStream headerStream;
  header.Save(headerStream, 1, MString("utf-8"));
  return LibraryBytes(Bytes(headerStream), data);
}

std::string Base64(std::string const& bytes) {
  static char const digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    std::size_t const n = std::min<std::size_t>(3, bytes.size() - i);
    if (n > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(digits[(group >> 18) & 63]);
    out.push_back(digits[(group >> 12) & 63]);
    out.push_back(n > 1 ? digits[(group >> 6) & 63] : '=');
    out.push_back(n > 2 ? digits[group & 63] : '=');
  }
  return out;
}

// A C array of the bytes, twelve to a line.
std::string ByteArray(std::string const& declaration, std::string const& bytes) {
  std::string out = declaration + " = {";
  char hex[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 12 == 0) out += "\n   ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", static_cast<unsigned char>(bytes[i]));
    out += hex;
  }
  return out + "\n};\n";
}

// The bytes of the array that follows `name` in a generated source.
std::string BytesOfArray(std::string const& source, std::string const& name) {
  std::size_t at = source.find(name + "[");
  if (at == std::string::npos || (at = source.find('{', at)) == std::string::npos)
    throw std::runtime_error("no array " + name + " in the generated source");
  std::size_t const end = source.find('}', at);
  std::istringstream values(source.substr(at + 1, end - at - 1));
  std::string bytes;
  for (std::string value; std::getline(values, value, ',');) {
    std::size_t const digits = value.find("0x");
    if (digits != std::string::npos) bytes.push_back(static_cast<char>(std::stoi(value.substr(digits + 2), nullptr, 16)));
  }
  return bytes;
}

// The style wizard's demonstration window as the program holds it: the XML compressed.
std::string DemonstrationDocument() {
  MXmlItem document;
  LoadXml("demonstration.xml", document);
  MMemoryStream out;
  document.SaveCompressed(out, MString("utf-8"));
  return Bytes(out);
}

std::string Inflate(std::string bytes) {
  MMemoryStream source;
  source.Attach(bytes.data(), static_cast<int>(bytes.size()));
  auto inflater = std::make_unique<MZLibStream>(&source, 0);
  std::string out;
  char buffer[4096];
  for (int n; (n = inflater->Read(buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

std::string GeneratedSource(std::string const& library, std::string const& document) {
  std::string const text = Base64(Deflate(library));
  std::string out =
      "// Generated by tools/mkstyle/mkstyle.cpp from tools/mkstyle/; do not edit.\n"
      "// The built-in resource library, zlib-compressed and base64-encoded, and the style wizard's\n"
      "// demonstration window (zlib-compressed XML).\n"
      "#include \"styles/MBuiltInResources.h\"\n\n"
      "int const MBuiltInUnpackedSize = " +
      std::to_string(library.size()) + ";\nint const MBuiltInPackedLength = " + std::to_string(text.size()) +
      ";\nchar const MBuiltInPackedText[] =\n";
  constexpr std::size_t Line = 96;
  for (std::size_t i = 0; i < text.size(); i += Line) out += "    \"" + text.substr(i, Line) + "\"\n";
  out += "    ;\n\n";
  out += ByteArray("unsigned char const StyleWizardWindow[" + std::to_string(document.size()) + "]", document);
  return out + "int const StyleWizardWindowSize = " + std::to_string(document.size()) + ";\n";
}

// The keyboard masks: each "MASK" stream as an array named by its picture.
std::string KeyboardMasksSource() {
  std::map<std::string, Picture> const masks = DrawPictures(ReadFile(std::string(MKSTYLE_SOURCES) + "/keyboard.txt"));
  std::string out =
      "// Generated by tools/mkstyle/mkstyle.cpp from tools/mkstyle/keyboard.txt; do not edit.\n"
      "#include \"widgets/MKeyboardMasks.h\"\n";
  for (auto const& [id, picture] : masks) {
    if (!picture.mask) throw std::runtime_error("keyboard.txt: " + id + " is not a mask");
    std::string const bytes = WriteMask(picture);
    out += "\n" + ByteArray("unsigned char const " + id + "[" + std::to_string(bytes.size()) + "]", bytes);
  }
  return out;
}

// The library a generated source holds.
std::string LibraryOfSource(std::string const& source) {
  std::string text;
  std::size_t const start = source.find("MBuiltInPackedText[] =");
  if (start == std::string::npos) throw std::runtime_error("no packed text in the generated source");
  std::istringstream lines(source.substr(start));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::size_t const open = line.find('"');
    std::size_t const close = line.rfind('"');
    if (open == std::string::npos || close == open) break;
    text += line.substr(open + 1, close - open - 1);
  }
  std::size_t const sizeAt = source.find("MBuiltInUnpackedSize = ");
  if (sizeAt == std::string::npos) throw std::runtime_error("no size in the generated source");
  int const size = std::stoi(source.substr(sizeAt + 23));
  return MUnpackBuiltInResources(text, size);
}

// The content of a library as text: the header without the resources' places, then each resource
// (decompressed) with its attributes. Nested style files are described the same way.
std::string Describe(std::string library, std::string const& indent) {
  MMemoryStream stream;
  stream.Attach(library.data(), static_cast<int>(library.size()));
  MResourceLibrary loaded;
  loaded.Load(stream);
  std::string out;
  MXmlItem header;
  header = loaded.header;
  MXmlItem& list = *header.GetSubItem(MString("resources"));
  for (int i = 0; i < list.GetSubItemCount(); ++i) {
    MXmlItem* element = list.GetSubItemAt(i);
    element->DeleteAttribute(MString("offset"));
    element->DeleteAttribute(MString("size"));
  }
  MMemoryStream headerText;
  header.Save(headerText, 0, MString("utf-8"));
  out += indent + "header:\n" + Bytes(headerText) + "\n";
  for (int i = 0; i < list.GetSubItemCount(); ++i) {
    MXmlItem* element = list.GetSubItemAt(i);
    MString const id = element->GetAttribute(MString("id"), MString());
    if (id.IsEmpty() || !loaded.Exists(id)) continue;
    MStream& item = loaded.Get(id)->GetStream();
    std::string bytes;
    char buffer[65536];
    for (int n; (n = item.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    std::string const name = std::string(id.GetUTF8(true).GetBytes());
    out += indent + "resource " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    if (name == "mstyle")
      out += Describe(bytes, indent + "  ");
    else
      out += bytes + "\n";
  }
  return out;
}

int Usage() {
  std::fprintf(stderr, "usage: mkstyle --write PATH... | --check PATH...\n");
  return 2;
}

enum class Output { BuiltIn, Minimalistic, KeyboardMasks };

Output OutputOf(std::string const& path) {
  std::string const name = path.substr(path.find_last_of('/') + 1);
  if (name == "MBuiltInResourcesData.cpp") return Output::BuiltIn;
  if (name == "Minimalistic.mstyle") return Output::Minimalistic;
  if (name == "MKeyboardMasksData.cpp") return Output::KeyboardMasks;
  throw std::runtime_error("mkstyle makes no " + name);
}

std::string Make(Output output) {
  switch (output) {
    case Output::BuiltIn:
      return GeneratedSource(BuildBuiltIn(), DemonstrationDocument());
    case Output::Minimalistic:
      return BuildStyle("minimalistic.xml");
    case Output::KeyboardMasks:
      return KeyboardMasksSource();
  }
  return std::string();
}

// What a check compares: the decoded content.
std::string Content(Output output, std::string const& made) {
  switch (output) {
    case Output::BuiltIn:
      return Describe(LibraryOfSource(made), "") + "document:\n" + Inflate(BytesOfArray(made, "StyleWizardWindow"));
    case Output::Minimalistic:
      return Describe(made, "");
    case Output::KeyboardMasks:
      return made;
  }
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string const mode = argv[1];
  if (mode != "--write" && mode != "--check") return Usage();
  int result = 0;
  for (int i = 2; i < argc; ++i) {
    std::string const path = argv[i];
    try {
      Output const output = OutputOf(path);
      std::string const made = Make(output);
      if (mode == "--write") {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << made;
        if (!out.flush()) throw std::runtime_error("cannot write " + path);
      } else if (Content(output, made) != Content(output, ReadFile(path))) {
        std::fprintf(stderr, "%s differs from what tools/mkstyle makes: run mkstyle --write %s\n", path.c_str(),
                     path.c_str());
        result = 1;
      }
    } catch (MException& e) {
      std::string const message = e.message.GetUTF8(true).GetBytes();
      std::fprintf(stderr, "mkstyle: %s: %s\n", path.c_str(), message.c_str());
      result = 1;
    } catch (std::exception& e) {
      std::fprintf(stderr, "mkstyle: %s: %s\n", path.c_str(), e.what());
      result = 1;
    }
  }
  return result;
}

#pragma once

// Style tests: small style files built in memory, a concrete base style with fixed caption and
// border sizes, and a machine of its own (data folders, font folders, a module).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "draw/MFont.h"
#include "draw/MSystemFontsTestSeam.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MBaseStyle.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/MFontSandbox.h"
#include "tests/support/MTestText.h"
#include "tests/support/MFileBytes.h"

namespace styletest {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& out, unsigned value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// An uncompressed 32-bit TGA, top row first, pixel (x, y) = pixel(x, y).
template <class Pixel>
Bytes TgaOf(int width, int height, Pixel pixel) {
  Bytes out(18, 0);
  out[2] = 2;
  out[12] = static_cast<unsigned char>(width);
  out[13] = static_cast<unsigned char>(width >> 8);
  out[14] = static_cast<unsigned char>(height);
  out[15] = static_cast<unsigned char>(height >> 8);
  out[16] = 32;
  out[17] = 0x28;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      MColor const color = pixel(x, y);
      out.insert(out.end(), {color.blue, color.green, color.red, color.alpha});
    }
  }
  return out;
}

// The same, every pixel `color`.
inline Bytes Tga(int width, int height, MColor color = MColor(10, 20, 30, 255)) {
  return TgaOf(width, height, [color](int, int) { return color; });
}

// An alpha mask in the "MASK" format, every coverage byte `value`.
inline Bytes Mask(int width, int height, unsigned char value = 200) {
  Bytes out{'M', 'A', 'S', 'K'};
  Put32(out, unsigned(width));
  Put32(out, unsigned(height));
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), std::size_t(width) * std::size_t(height), value);
  return out;
}

inline Bytes FileBytes(std::string const& path) {
  std::string const bytes = ReadFileBytes(path);
  return Bytes(bytes.begin(), bytes.end());
}

inline MString S(char const* text) { return MString(text); }

// A resource library in the making: the header's root element and the resources by id. Library()
// lays them out as the format says (0, header size, data size, header, data) and loads that.
class LibraryFile {
public:
  LibraryFile() { root.SetName(S("mstyle")); }
  LibraryFile(LibraryFile const& other) : resources_(other.resources_) { root = other.root; }

  // Adds (or replaces) a resource; returns the attributes its header entry gets besides id,
  // offset and size.
  std::map<std::string, std::string>& Add(std::string const& id, Bytes data) {
    Resource& r = resources_[id];
    r.data = std::move(data);
    return r.attributes;
  }
  void Remove(std::string const& id) { resources_.erase(id); }

  Bytes Build() const {
    MXmlItem header;
    header = root;
    MXmlItem* list = header.GetSubItem(S("resources"));
    Bytes data;
    for (auto const& [id, r] : resources_) {
      auto* entry = new MXmlItem(*list, Utf8("resource" + id));
      entry->SetAttribute(S("id"), Utf8(id));
      entry->SetAttribute(S("offset"), int(data.size()));
      entry->SetAttribute(S("size"), int(r.data.size()));
      for (auto const& [name, value] : r.attributes) entry->SetAttribute(Utf8(name), Utf8(value));
      data.insert(data.end(), r.data.begin(), r.data.end());
    }
    MMemoryStream text;
    header.Save(text, 1, S("utf-8"));
    Bytes out;
    Put32(out, 0);
    Put32(out, unsigned(text.GetSize()));
    Put32(out, unsigned(data.size()));
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.GetBuffer().GetBytes());
    out.insert(out.end(), bytes, bytes + text.GetSize());
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }

  std::unique_ptr<MResourceLibrary> Library() const {
    auto library = std::make_unique<MResourceLibrary>();
    LoadInto(*library);
    return library;
  }
  void LoadInto(MResourceLibrary& library) const {
    MMemoryStream stream;
    Bytes const bytes = Build();
    stream.Write(bytes.data(), int(bytes.size()));
    stream.Seek(0, MStream::Begin);
    // Through the plain stream form: the library keeps its own copy of the bytes.
    library.Load(static_cast<MStream&>(stream));
  }

  MXmlItem root;

private:
  struct Resource {
    Bytes data;
    std::map<std::string, std::string> attributes;
  };
  std::map<std::string, Resource> resources_;
};

// The smallest complete style: control size elements, the eight fonts made from the fixed test
// font as the resource "font", and the fourteen cursors.
class StyleFile : public LibraryFile {
public:
  StyleFile() {
    new MXmlItem(root, S("defaultcontrolsizes"));
    new MXmlItem(root, S("minimalcontrolsizes"));
    MXmlItem* fonts = new MXmlItem(root, S("fonts"));
    for (char const* name : MStdFont::Names) {
      auto* font = new MXmlItem(*fonts, S(name));
      font->SetAttribute(S("height"), S("12"));
      font->SetAttribute(S("id"), S("font"));
    }
    Add("font", FileBytes(M_FONT_FIXTURE));
    for (char const* name : MStdCursor::Names) Add(std::string("cursor") + name, Tga(2, 2));
  }

  MXmlItem& Element(char const* name) { return *root.GetSubItem(S(name)); }
  MXmlItem& Font(char const* name) { return *root.GetSubItem(S("fonts"))->GetSubItem(S(name)); }
};

// A base style with fixed geometry: the client border (2, 3), the outer frame (1, 1) and a caption
// of 20 pixels plus 10 per caption size (5 more with a gradient). It paints nothing.
class TestBaseStyle : public guitest::NoPartsStyle<MBaseStyle> {
public:
  Info GetInfo() const override { return Info(); }
  int GetCaptionHeight(MControlType::Enum, MCaptionType::Enum caption, char gradient) override {
    return 20 + 10 * int(caption) + (gradient ? 5 : 0);
  }
  MVector2DT<int> GetBorderSize(MControlType::Enum, char frame) override {
    return frame ? MVector2DT<int>(1, 1) : MVector2DT<int>(2, 3);
  }
  bool PaintBackground(MControl&, MDrawer&) override { return true; }
  void ModifyClientPaintRect(MControl&, MRectT<int>&) override {}
};

// A machine of its own: HOME, the data folders and the font folders lie in a temporary folder,
// and a module (which runs FreeType) answers the user data folder.
class StyleTest : public FontSandboxTest {
protected:

  // A style that owns the file's library and has been initialised from it.
  std::unique_ptr<TestBaseStyle> Initialized(LibraryFile const& file) {
    auto style = std::make_unique<TestBaseStyle>();
    style->SetResourceLibrary(*file.Library().release());
    style->Initialize(windows_);
    return style;
  }

  // The exception text of a call, or "no error".
  template <class F>
  static std::string ErrorOf(F&& call) {
    try {
      call();
    } catch (MException& e) {
      return Text(e.message);
    }
    return "no error";
  }

  MWindows windows_;
};

}  // namespace styletest

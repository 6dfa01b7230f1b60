// Start-up style loading: the built-in style file read into a library as the window manager does
// it, handed to a new textured style (SetResourceLibrary) and initialised (Initialize: metrics,
// colours, 145 icons, bitmaps, eight fonts, fourteen cursors, every painter and its images)
// ("ours"; "initialize" leaves the library's reading out of the timing), against the floor of the raw work inside: every compressed resource of the same library
// inflated with bare zlib, and the eight standard font faces opened from the embedded font file
// and sized with bare FreeType. Ratio = floor CPU time / our CPU time (1 would mean our
// processing costs nothing beyond the raw work), median of the repetitions with their spread.
//
// The fonts name the face "Arial": where the machine's alias table resolves it, the style opens
// that file instead of the embedded face, which is the road a user's machine takes too.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "gui/MWindows.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"
#include "styles/MBuiltInResources.h"
#include "styles/MTexturedStyle.h"
#include "tests/gui/NoPartsStyle.h"

namespace {

// The textured style without the painting and value-control operations it loads nothing for;
// only loading is measured.
class LoadingStyle : public guitest::NoPartsStyle<MTexturedStyle> {
public:
  int GetCaptionHeight(MControlType::Enum, MCaptionType::Enum, char) override { return 0; }
  MVector2DT<int> GetBorderSize(MControlType::Enum, char) override { return MVector2DT<int>(0, 0); }
  bool PaintBackground(MControl&, MDrawer&) override { return true; }
  void ModifyClientPaintRect(MControl&, MRectT<int>&) override {}
};

struct Resource {
  std::string bytes;
  bool compressed;
};

// The style file's bytes and its resources as stored.
struct StyleFile {
  std::string bytes;
  std::vector<Resource> resources;
  std::string font;
  std::vector<int> fontHeights;
};

StyleFile& Style() {
  static StyleFile file = [] {
    StyleFile f;
    MBuiltInBytes const block = MBuiltInResources();
    MMemoryStream outerStream;
    outerStream.Attach(const_cast<char*>(block.bytes), block.size);
    MResourceLibrary outer;
    outer.Load(outerStream);
    MMemoryStream& style = outer.Get(MString("mstyle"))->GetMemoryStream();
    f.bytes.assign(style.GetCurPtr(), static_cast<std::size_t>(style.GetSize()));

    MResourceLibrary library;
    MMemoryStream stream;
    stream.Attach(f.bytes.data(), static_cast<int>(f.bytes.size()));
    library.Load(stream);
    // The data block follows the three numbers and the header.
    auto number = [&f](std::size_t at) {
      unsigned value = 0;
      for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(f.bytes[at + i]);
      return static_cast<std::size_t>(value);
    };
    std::size_t const data = 12 + number(4);
    MXmlItem& list = *library.header.GetSubItem(MString("resources"));
    auto integer = [](MXmlItem& element, char const* name) {
      return static_cast<std::size_t>(std::stoll(element.GetExistingAttribute(MString(name)).GetUTF8(true).GetBytes()));
    };
    for (int i = 0; i < list.GetSubItemCount(); ++i) {
      MXmlItem& element = *list.GetSubItemAt(i);
      bool const compressed = integer(element, "compressed") != 0;
      f.resources.push_back(Resource{f.bytes.substr(data + integer(element, "offset"), integer(element, "size")), compressed});
      if (!compressed) f.font = f.resources.back().bytes;
    }
    MXmlItem& fonts = *library.header.GetSubItem(MString("fonts"));
    for (int i = 0; i < fonts.GetSubItemCount(); ++i)
      f.fontHeights.push_back(static_cast<int>(integer(*fonts.GetSubItemAt(i), "height")));
    return f;
  }();
  return file;
}

// The style file read into a new library as the window manager reads "mstyle" from the built-in
// block: in place, the bytes living as long as the process.
std::unique_ptr<MResourceLibrary> ReadLibrary(StyleFile& file) {
  auto library = std::make_unique<MResourceLibrary>();
  MMemoryStream stream;
  stream.Attach(file.bytes.data(), static_cast<int>(file.bytes.size()));
  library->Load(stream);
  return library;
}

// withRead: the library's reading (its header inflated and parsed) is timed too.
void Ours(benchmark::State& state, bool withRead) {
  StyleFile& file = Style();
  MWindows windows;
  std::vector<std::unique_ptr<LoadingStyle>> made;
  for (auto _ : state) {
    // Start-up destroys no style: the ones made are freed outside the timing.
    if (made.size() == 16) {
      state.PauseTiming();
      made.clear();
      state.ResumeTiming();
    }
    std::unique_ptr<MResourceLibrary> library;
    if (withRead) {
      library = ReadLibrary(file);
    } else {
      state.PauseTiming();
      library = ReadLibrary(file);
      state.ResumeTiming();
    }
    auto style = std::make_unique<LoadingStyle>();
    style->SetResourceLibrary(*library.release());
    style->Initialize(windows);
    benchmark::DoNotOptimize(style->controlTypes[2].painter);
    made.push_back(std::move(style));
  }
}

void Floor(benchmark::State& state) {
  StyleFile& file = Style();
  FT_Library freetype;
  FT_Init_FreeType(&freetype);
  std::vector<unsigned char> out(1 << 20);
  for (auto _ : state) {
    for (Resource const& r : file.resources) {
      if (!r.compressed) continue;
      z_stream z{};
      inflateInit(&z);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(r.bytes.data()));
      z.avail_in = static_cast<uInt>(r.bytes.size());
      int result = Z_OK;
      while (result == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = inflate(&z, Z_NO_FLUSH);
      }
      inflateEnd(&z);
      benchmark::DoNotOptimize(out.data());
    }
    for (int height : file.fontHeights) {
      FT_Face face = nullptr;
      FT_New_Memory_Face(freetype, reinterpret_cast<FT_Byte const*>(file.font.data()),
                         static_cast<FT_Long>(file.font.size()), 0, &face);
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height));
      benchmark::DoNotOptimize(face->size);
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(freetype);
}

}  // namespace

BENCHMARK_CAPTURE(Ours, read, true)->Name("startup/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, initialize, false)->Name("startup/initialize")->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Name("startup/floor")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  MModule module;
  MModuleInstance = &module;
  int const result = benchratio::Main(argc, argv, "floor");
  MModuleInstance = nullptr;
  return result;
}

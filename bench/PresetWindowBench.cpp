// The preset window against libxml2 reading the same preset file (the floor: the window cannot do
// less than read its file):
//
//   open      a window over a file of 1000 compressed presets (about 2 KB each) in 50 folders of
//             20, the current preset in the first folder: the file read, the folder tree built,
//             the controls made and the list filled with the folder's 20 names (each read from
//             the stored preset), then the window destroyed;
//   pictures  Actualise of a folder of 200 compressed presets shown as pictures: each preset
//             expanded and drawn into a small bitmap, measured, listed; a second floor ("inflate")
//             turns each preset's hexadecimal to bytes, inflates and parses it with libxml2;
//   transfer  exporting a folder of 2000 compressed presets to a file and importing that file back
//             into the folder (read, names checked, contents replaced, tree rebuilt, list filled,
//             preset file written), against libxml2 writing the folder's document indented and
//             reading it back.
// Ratios are the floor's CPU time / ours (above 1: ours faster), medians of the repetitions.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/BenchRatio.h"
#include "bench/ListBenchSupport.h"
#include "bench/PresetBenchSupport.h"
#include "draw/MBitmap.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"

namespace {

unsigned g_seed = 2025;
unsigned NextRandom() { return g_seed = g_seed * 1664525u + 1013904223u; }

double Fraction() { return static_cast<double>(NextRandom() % 100000) / 99991.0; }

// Named presets shown by their names.
class BenchNamed : public MPresetBaseT<MEventTarget> {
public:
  void Store(MXmlStore& store) { store.Store(MString("Level"), level, 0.5); }
  bool SavePreset(MXmlItem&, int, MControl*, char) { return true; }
  double level = 0.5;
};

// Presets shown as a 48 x 16 swatch of their colour.
class BenchPicture : public MPresetBaseT<MEventTarget> {
public:
  static constexpr bool PresetPictures = true;
  void Store(MXmlStore& store) { store.Store(MString("Level"), level, 0.5); }
  bool SavePreset(MXmlItem&, int, MControl*, char) { return true; }
  static bool GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
    auto* bitmap = new MBitmap(MVector2DT<int>(48, 16));
    int const red = preset.GetAttribute(MString("Red"), MString("0")).GetLength() * 20;
    bitmap->Fill(MColor(static_cast<unsigned char>(red), 80, 160, 255));
    content.Change().SetOwnedBitmap(bitmap);
    return true;
  }
  double level = 0.5;
};

// A plain preset of about 2 KB: settings and a few points.
void FillPreset(MXmlItem& preset, int index) {
  preset.SetAttribute(MString("name"), MString::Printf("Preset %d", index));
  preset.SetAttribute(MString("Red"), MString::Printf("%d", NextRandom() % 1000));
  for (int p = 0; p < 40; ++p) {
    auto* point = new MXmlItem(preset, MString("Point"));
    point->SetAttribute(MString("x"), Fraction());
    point->SetAttribute(MString("y"), Fraction());
  }
}

std::string Write(MPresetManagerBase& manager, MXmlItem& tree) {
  MPresetManagerBase::Compress(tree);
  MPresetFileState::Enum state = MPresetFileState::Missing;
  MString const path = manager.GetPresetFilePath();
  MPresetManagerBase::SavePresetFile(path, tree, state);
  return path.GetUTF8(true).GetPointer();
}

struct Scene : guitest::HeadlessMachine<BenchStyle> {
  MControl host{nullptr, MString("host")};
  BenchNamed named;
  BenchPicture picture;
  MPresetManagerT<BenchNamed> namedManager;
  MPresetManagerT<BenchPicture> pictureManager;
  BenchNamed transferred;
  MPresetManagerT<BenchNamed> transferManager;
  std::string namedFile, pictureFile, transferFile, exportFile, floorFile;
};

Scene* g_scene = nullptr;

void OpenOurs(benchmark::State& state) {
  for (auto _ : state) {
    auto* window = new MPresetManagerT<BenchNamed>::PresetWindow(g_scene->namedManager, &g_scene->host);
    if (window->List->GetCount() != 20) state.SkipWithError("the folder's rows are missing");
    delete window;
  }
}

void ParseFloor(benchmark::State& state, std::string const& file) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, 0);
    if (!doc) state.SkipWithError("libxml2 could not read the file");
    xmlFreeDoc(doc);
  }
}

void OpenLibXml2(benchmark::State& state) { ParseFloor(state, g_scene->namedFile); }

void PicturesOurs(benchmark::State& state) {
  MPresetManagerT<BenchPicture>::PresetWindow window(g_scene->pictureManager, &g_scene->host);
  window.Tree->SetSelectedItem(window.RootFolder->GetSubItemAt(0), 0);
  for (auto _ : state) {
    window.Actualise();
    if (window.List->GetCount() != 200) state.SkipWithError("the folder's rows are missing");
  }
}

void PicturesLibXml2(benchmark::State& state) { ParseFloor(state, g_scene->pictureFile); }

// What the pictures cannot do without: each preset's hexadecimal turned to bytes, inflated and
// parsed by libxml2.
void PicturesInflate(benchmark::State& state) {
  MXmlItem file;
  file.Load(MString(g_scene->pictureFile));
  MXmlItem& folder = *file.GetSubItemAt(0);
  std::vector<std::string> hex;
  for (int i = 0; i < folder.GetSubItemCount(); ++i) {
    MCHARBuffer const bytes = folder.GetSubItemAt(i)->GetValue().GetUTF8(true);
    hex.emplace_back(bytes.GetPointer());
  }
  std::vector<Bytef> packed, text(1 << 20);
  for (auto _ : state) {
    for (std::string const& h : hex) {
      uLongf const size = presetbench::InflateHex(h, packed, text);
      xmlDocPtr doc = xmlReadMemory(reinterpret_cast<char const*>(text.data()), static_cast<int>(size), nullptr,
                                    nullptr, 0);
      if (!doc) state.SkipWithError("libxml2 could not read a preset");
      xmlFreeDoc(doc);
    }
  }
}

void TransferOurs(benchmark::State& state) {
  MPresetManagerT<BenchNamed>::PresetWindow window(g_scene->transferManager, &g_scene->host);
  MString const path = MString(g_scene->exportFile);
  for (auto _ : state) {
    MPresetTree& folder = *window.RootFolder->GetSubItemAt(0);
    window.ExportFolder(folder, path);
    MXmlItem imported;
    // The folder lies below the root, and only an import into the root pays for its rows.
    MPresetWindowBase::LoadImportFile(path, imported, 0);
    window.ImportFolder(*window.RootFolder->GetSubItemAt(0), imported);
    if (window.File.GetSubItemAt(0)->GetSubItemCount() != 2000) state.SkipWithError("the folder's presets are missing");
  }
}

void TransferLibXml2(benchmark::State& state) {
  xmlDocPtr source = xmlReadFile(g_scene->transferFile.c_str(), nullptr, 0);
  xmlNodePtr folder = xmlFirstElementChild(xmlDocGetRootElement(source));
  for (auto _ : state) {
    xmlDocPtr out = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(out, xmlCopyNode(folder, 1));
    if (xmlSaveFormatFileEnc(g_scene->floorFile.c_str(), out, "utf-8", 1) < 0) state.SkipWithError("not written");
    xmlFreeDoc(out);
    xmlDocPtr back = xmlReadFile(g_scene->floorFile.c_str(), nullptr, 0);
    if (!back) state.SkipWithError("libxml2 could not read the file");
    xmlFreeDoc(back);
  }
  xmlFreeDoc(source);
}

}  // namespace

int main(int argc, char** argv) {
  presetbench::InstallBenchModule(new MWindowsModule());
  Scene scene;
  g_scene = &scene;

  scene.namedManager.Initialize(scene.named, MString("BenchNamed"), &scene.host);
  MXmlItem namedTree;
  namedTree.SetName(MString("BenchNamedpresets"));
  for (int f = 0; f < 50; ++f) {
    auto* folder = new MXmlItem(namedTree, MString("Directory"));
    folder->SetAttribute(MString("Name"), MString::Printf("Folder %02d", f));
    for (int i = 0; i < 20; ++i) FillPreset(*new MXmlItem(*folder, MString("preset")), f * 20 + i);
  }
  scene.namedFile = Write(scene.namedManager, namedTree);
  scene.namedManager.State->CurrentPresetID = MString("Folder 00~Preset 7");

  scene.pictureManager.Initialize(scene.picture, MString("BenchPicture"), &scene.host);
  MXmlItem pictureTree;
  pictureTree.SetName(MString("BenchPicturepresets"));
  auto* folder = new MXmlItem(pictureTree, MString("Directory"));
  folder->SetAttribute(MString("Name"), MString("Colours"));
  for (int i = 0; i < 200; ++i) FillPreset(*new MXmlItem(*folder, MString("preset")), i);
  scene.pictureFile = Write(scene.pictureManager, pictureTree);

  scene.transferManager.Initialize(scene.transferred, MString("BenchTransfer"), &scene.host);
  MXmlItem transferTree;
  transferTree.SetName(MString("BenchTransferpresets"));
  auto* big = new MXmlItem(transferTree, MString("Directory"));
  big->SetAttribute(MString("Name"), MString("Big"));
  for (int i = 0; i < 2000; ++i) FillPreset(*new MXmlItem(*big, MString("preset")), i);
  scene.transferFile = Write(scene.transferManager, transferTree);
  scene.exportFile = scene.transferFile + ".export.mpresets";
  scene.floorFile = scene.transferFile + ".floor.mpresets";

  std::printf("open: 1000 compressed presets in 50 folders; pictures: a folder of 200 compressed presets; "
              "transfer: a folder of 2000 compressed presets\n");
  xmlInitParser();
  auto add = [](char const* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->Repetitions(5);
  };
  add("open/ours", OpenOurs);
  add("open/libxml2", OpenLibXml2);
  add("pictures/ours", PicturesOurs);
  add("pictures/libxml2", PicturesLibXml2);
  add("pictures/inflate", PicturesInflate);
  add("transfer/ours", TransferOurs);
  add("transfer/libxml2", TransferLibXml2);
  int const result = benchratio::Main(argc, argv, std::vector<std::string>{"libxml2", "inflate"});
  xmlCleanupParser();
  return result;
}

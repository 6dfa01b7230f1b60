// Test tool: shows every editor element of the window definitions (and a piano, and the editor
// windows made in code) in a real X11 window, saves one PNG screenshot per editor into a folder
// and prints each editor's saved state.
//   meditorgallery <folder>       exit 0, 1 on a failure, 2 without a display
//   meditorgallery --check <png>  exit 0 when the image exists and is not one flat colour
//   meditorgallery --open         the signal generator editor in a window of its own, to be used by
//                                 hand (its windows, their presets) until that window is closed
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "audio/MAudioBuffer.h"
#include "core/MException.h"
#include "draw/MBitmap.h"
#include "editors/MAudioImageGraph.h"
#include "editors/MBarGraph.h"
#include "editors/MEnvelopeEditor.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MGraphEditor.h"
#include "editors/MLineGraph.h"
#include "editors/MPiano.h"
#include "editors/MSignalGeneratorEditor.h"
#include "editors/MSignalGeneratorEditorAdvanced.h"
#include "editors/MSignalGeneratorEditorHarmonicsGenerator.h"
#include "editors/MStepSequencerEditor.h"
#include "editors/RegisterEditors.h"
#include "generators/MSignalGenerator.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "gui/MWindowsModule.h"
#include "gui/x11/MWindowSystemX11.h"
#include "io/MMemoryStream.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "lists/RegisterLists.h"
#include "styles/MBuiltInResources.h"
#include "styles/RegisterStyles.h"
#include "tools/audiofixtures/MAudioFixtures.h"
#include "widgets/RegisterWidgets.h"

namespace {

// One window per editor: its element name (also the screenshot's and the state's name) and the
// window definition that makes it the window's client; the piano is made in code.
struct GalleryEntry {
  char const* name;
  char const* definition;
};
GalleryEntry const GalleryEntries[] = {
    {"grapheditor", R"(<window>
  <grapheditor id="graph" clientlayout="1" minclientsizex="520" minclientsizey="260"/>
</window>)"},
    {"envelopegraph", R"(<window>
  <grapheditor id="envelope" clientlayout="1" minclientsizex="520" minclientsizey="260"/>
</window>)"},
    {"coloreditor", R"(<window>
  <coloreditor id="color" clientlayout="1" color="3080C0FF"/>
</window>)"},
    {"colorselectbutton", R"(<window>
  <colorselectbutton id="select" clientlayout="1" color="E04020FF" minclientsizex="120" minclientsizey="40"/>
</window>)"},
    {"vector2deditor", R"(<window>
  <vector2deditor id="vector" clientlayout="1" value="3,-4" minclientsizex="160" minclientsizey="160"/>
</window>)"},
    {"piano", "<window/>"},
    {"signalgeneratoreditor", R"(<window>
  <signalgeneratoreditor id="signal" clientlayout="1" type="Triangle" minclientsizex="560" minclientsizey="240"/>
</window>)"},
    // The same editor showing its harmonics page.
    {"signalgeneratoreditor-harmonics", R"(<window>
  <signalgeneratoreditor id="signal" clientlayout="1" minclientsizex="560" minclientsizey="240"/>
</window>)"},
};

std::string GalleryText(MString const& s) {
  MCHARBuffer const bytes = s.GetUTF8(true);
  return bytes.GetPointer() ? bytes.GetPointer() : "";
}

int CheckImage(char const* path) {
  MBitmap image;
  try {
    image.LoadPNG(MString(path));
  } catch (MException const& e) {
    std::fprintf(stderr, "%s: %s\n", path, GalleryText(e.message).c_str());
    return 1;
  }
  MColor const* pixels = image.GetPixels();
  if (!pixels || image.GetWidth() < 2 || image.GetHeight() < 2) {
    std::fprintf(stderr, "%s: no image\n", path);
    return 1;
  }
  long long const n = 1LL * image.GetWidth() * image.GetHeight();
  for (long long i = 1; i < n; ++i) {
    if (!(pixels[i] == pixels[0])) return 0;
  }
  std::fprintf(stderr, "%s: one flat colour\n", path);
  return 1;
}

// The layers of the graph editor: a waveform, harmonic bars and a line.
struct GraphGallery {
  explicit GraphGallery(MGraphEditor& editor) {
    audio.Create(2, 44100, 44100, 0);
    for (int i = 0; i < 44100; ++i) {
      double const t = i / 44100.0;
      audio.GetChannel(0)[i] = float(0.8 * std::sin(2 * M_PI * 220 * t) * std::exp(-3 * t));
      audio.GetChannel(1)[i] = float(0.5 * std::sin(2 * M_PI * 330 * t) * (1 - t));
    }
    image.SetAudio(&audio, MTypeStorage<MBitmap, MBitmap const&>(), 0);
    for (int i = 0; i < 16; ++i) values[i] = float(1.0 / (i + 1));
    bars.Values = values;
    bars.Count = &count;
    bars.Opacity = 0.8f;
    line.Value = &position;
    line.Set(MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>::Thick, true);
    line.StdColor = MStdColor::Red;
    editor.AddGraph(line, 0);
    editor.AddGraph(bars, 0);
    editor.AddGraph(image, 0);
  }

  MAudioBuffer audio;
  MAudioImageGraph image;
  float values[16] = {};
  int count = 16;
  MBarGraph<MHarmonicBarGraphBase> bars;
  double position = 0.3;
  MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>> line;
};

// An envelope of typed segments with smoothing, one point selected and one locked.
struct EnvelopeGallery {
  explicit EnvelopeGallery(MGraphEditor& editor) {
    struct GalleryPoint {
      double x, y, c;
      MEnvelopeItemType::Enum type;
      unsigned char flags;
    } const points[] = {
        {0.0, 0.1, 0.6, MEnvelopeItemType::Mode3, MEnvelopeItem::FixedX},
        {0.25, 0.9, 0.0, MEnvelopeItemType::Free1, MEnvelopeItem::LockSides | MEnvelopeItem::Selected},
        {0.5, 0.4, 0.5, MEnvelopeItemType::Sines, MEnvelopeItem::LockSides | MEnvelopeItem::Proportional},
        {0.75, 0.6, 0.0, MEnvelopeItemType::Smooth1, MEnvelopeItem::Locked},
        {1.0, 0.2, 0.0, MEnvelopeItemType::Mode2, MEnvelopeItem::FixedX},
    };
    for (GalleryPoint const& p : points) {
      auto* item = new MEnvelopeItem();
      item->x = p.x;
      item->y = p.y;
      item->c = p.c;
      item->Type = p.type;
      item->flags = p.flags;
      item->SmoothX1 = item->SmoothX2 = 0.3;
      graph.Envelope->points.Add(item);
    }
    graph.Envelope->OverrideUnitsX = 8;
    editor.AddGraph(graph, 1);
  }

  MEnvelopeGraph graph;
};

// Shows the window, saves the editor's part of its screenshot as <name>.png and prints the
// editor's saved state; 1 on a failure.
int ShowAndShoot(MWindow& window, MControl& editor, char const* name, std::string const& folder) {
  int result = 0;
  window.Show();
  window.SleepWhileProcessingMessages(300);

  MWindowSystem* system = MWindowsInstance->WindowSystem;
  MBitmap shot;
  std::string const path = folder + "/" + name + ".png";
  if (!system->GetScreenshot(window, shot) || shot.IsEmpty()) {
    std::fprintf(stderr, "meditorgallery: no screenshot of the %s\n", name);
    result = 1;
  } else {
    // The editor's part of the window.
    MBitmap editorShot(editor.Size);
    editorShot.BitBltFast(MRectT<int>(0, 0, editor.Size.x - 1, editor.Size.y - 1), shot, editor.TotalPosition);
    editorShot.SavePNG(MString(path));
    std::printf("%s: %s\n", name, path.c_str());
  }
  MXmlItem state;
  state.SetName(MString(name));
  editor.SaveState(state);
  MMemoryStream out;
  state.Save(out, 0, MString("UTF-8"));
  std::string text(static_cast<std::size_t>(out.GetSize()), '\0');
  out.Seek(0, MStream::Begin);
  out.Read(text.data(), static_cast<int>(text.size()));
  std::printf("%s\n", text.c_str());
  window.Hide();
  return result;
}

// The editor windows made in code: an envelope editor window and control, and a step sequencer
// over a signal generator.
int ShowCodeMadeEditors(std::string const& folder) {
  int result = 0;
  MSignalGenerator::Initialize();
  auto generator = std::make_unique<MSignalGenerator>();
  generator->StepItemCount = 12;
  for (int i = 0; i < MSignalGenerator::MaxSteps; ++i) {
    generator->StepValues[i] = float(std::sin(i * 0.7));
    generator->StepTypes[i] = static_cast<char>(i % MSignalGenerator::StepShapeCount);
  }
  MEnvelope envelope;
  double const points[][2] = {{0.0, 0.1}, {0.3, 0.9}, {0.7, 0.4}, {1.0, 0.0}};
  for (auto const& p : points) {
    auto* item = new MEnvelopeItem();
    item->x = p[0];
    item->y = p[1];
    envelope.points.Add(item);
  }
  {
    MEnvelopeEditor editor(MString("EnvelopeEditor"), MString("Envelope"), envelope);
    editor.Flags.AutoSaveState = false;
    result |= ShowAndShoot(editor, editor, "envelopeeditor", folder);
  }
  {
    MWindow window(nullptr, MString("EditorGallery"), MString("Editor gallery"), 1);
    window.Flags.AutoSaveState = false;
    auto* control = new MEnvelopeEditorControl(&window, MString("EnvelopeControl"), &envelope, 260);
    window.SetClientLayout(control);
    result |= ShowAndShoot(window, *control, "envelopeeditorcontrol", folder);
  }
  {
    MStepSequencerEditor steps(MString("StepSequencer"), MString("Step sequencer"), generator->StepItemCount,
                               &generator->StepValues, MEditorMode::Sliders, generator.get(), nullptr);
    steps.MControl::Flags.AutoSaveState = false;
    result |= ShowAndShoot(steps, steps, "stepsequencer", folder);
  }
  {
    MWindow host(nullptr, MString("EditorGallery"), MString("Editor gallery"), 1);
    host.Flags.AutoSaveState = false;
    auto* signal = new MSignalGeneratorEditor(&host, MString("signal"), MSignalGeneratorEditor::Storage(), 0, 1);
    host.SetClientLayout(signal);
    signal->GetGenerator().Operations.TransformEnable = true;
    MSignalGeneratorEditorAdvanced advanced(signal->GetGenerator(), *signal, MEditorMode::Sliders);
    advanced.MControl::Flags.AutoSaveState = false;
    result |= ShowAndShoot(advanced, advanced, "signalgeneratoradvanced", folder);
  }
  {
    MWindow host(nullptr, MString("EditorGallery"), MString("Editor gallery"), 1);
    host.Flags.AutoSaveState = false;
    auto* signal = new MSignalGeneratorEditor(&host, MString("signal"), MSignalGeneratorEditor::Storage(), 0, 1);
    host.SetClientLayout(signal);
    // A second of a tone with a strong third harmonic, loaded from its stored path on opening.
    audiofixtures::Wav wav;
    for (int i = 0; i < 44100; ++i)
      wav.data += audiofixtures::Le16(static_cast<int>(12000 * std::sin(i * 0.0628) + 4000 * std::sin(i * 0.1885)));
    std::string const tone = folder + "/harmonics-tone.wav";
    std::ofstream(tone, std::ios::binary) << audiofixtures::MakeWAV(wav);
    signal->GetGenerator().Harmonics.SampleFilePath = MString(tone);
    MSignalGeneratorEditorHarmonicsGenerator harmonics(signal->GetGenerator(), *signal, MEditorMode::Sliders);
    harmonics.MControl::Flags.AutoSaveState = false;
    harmonics.Generate();
    harmonics.ActualiseSample();
    result |= ShowAndShoot(harmonics, harmonics, "signalgeneratorharmonics", folder);
  }
  return result;
}

// Every editor of the window definitions, then those made in code, shot into `folder`; 1 on a
// failure.
int ShootEditors(std::string const& folder) {
  int result = 0;
  for (GalleryEntry const& entry : GalleryEntries) {
    MXmlItem definition;
    MMemoryStream stream;
    stream.Write(entry.definition, static_cast<int>(std::strlen(entry.definition)));
    stream.Seek(0, MStream::Begin);
    definition.Load(stream);
    MWindow window(nullptr, MString("EditorGallery"), MString("Editor gallery"), 1);
    window.Flags.AutoSaveState = false;
    window.LoadDefinition(definition);
    std::unique_ptr<GraphGallery> layers;
    std::unique_ptr<EnvelopeGallery> envelope;
    if (std::strcmp(entry.name, "piano") == 0) {
      auto* piano = new MPiano(&window, MString("piano"), 1);
      piano->MinimalClientSize = MVector2DT<int>(520, 90);
      piano->Selected = 60;
      window.SetClientLayout(piano);
    }
    MControl* editor = window.Children.GetCount() > 0 ? window.ClientLayoutControl : nullptr;
    if (!editor) {
      std::fprintf(stderr, "meditorgallery: the definition made no %s\n", entry.name);
      result = 1;
      continue;
    }
    if (auto* graph = dynamic_cast<MGraphEditor*>(editor)) {
      if (std::strcmp(entry.name, "envelopegraph") == 0)
        envelope = std::make_unique<EnvelopeGallery>(*graph);
      else
        layers = std::make_unique<GraphGallery>(*graph);
    }
    if (auto* signal = dynamic_cast<MSignalGeneratorEditor*>(editor);
        signal && std::strcmp(entry.name, "signalgeneratoreditor-harmonics") == 0) {
      signal->GetGenerator().ConvertBufferToHarmonics(signal->GetGenerator().Period);
      signal->GetGenerator().Harmonics.Count = 24;
      signal->Actualise();
      signal->ActualiseHarmonicsAxisRenderer();
    }
    result |= ShowAndShoot(window, *editor, entry.name, folder);
  }
  result |= ShowCodeMadeEditors(folder);
  return result;
}

// The signal generator editor in a window of its own until the user closes it.
int OpenSignalEditor() {
  MSignalGenerator::Initialize();
  MWindow host(nullptr, MString("EditorGallery"), MString("Signal generator"), 1);
  host.Flags.AutoSaveState = false;
  auto* signal = new MSignalGeneratorEditor(&host, MString("signal"), MSignalGeneratorEditor::Storage(), 0, 1);
  signal->MinimalClientSize = MVector2DT<int>(560, 240);
  host.SetClientLayout(signal);
  host.DoModal(nullptr);
  return 0;
}

// Shoots every editor into `folder`, or with `open` shows the signal generator editor instead.
int RunGallery(std::string const& folder, bool open) {
  MWindowSystemX11::InstallAsDefault();
  RegisterWidgets();
  RegisterLists();
  RegisterStyles();
  RegisterEditors();
  MUseBuiltInResources();
  MWindows::EnableGPU = false;
  MWindowsModule module;
  // The module loads the built-in resources (the default style) as the program's module; the
  // editors' preset files live in its user data folder.
  MModuleInstance = &module;
  MApplicationInstance = &module;
  module.Initialize();
  module.InitMWindows(nullptr, nullptr, nullptr);
  int const result = open ? OpenSignalEditor() : ShootEditors(folder);
  module.CloseMWindows();
  MModuleInstance = nullptr;
  MApplicationInstance = nullptr;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return CheckImage(argv[2]);
  bool const open = argc == 2 && std::strcmp(argv[1], "--open") == 0;
  if (argc != 2) {
    std::fprintf(stderr, "usage: meditorgallery <folder> | --check <png> | --open\n");
    return 1;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "meditorgallery: no display (DISPLAY is not set)\n");
    return 2;
  }
  try {
    return RunGallery(argv[1], open);
  } catch (MException const& e) {
    std::fprintf(stderr, "meditorgallery: %s\n", GalleryText(e.message).c_str());
    return 1;
  }
}

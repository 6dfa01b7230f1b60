#pragma once

#include <memory>

#include "core/MEditorEnumerations.h"
#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "editors/MBarGraph.h"
#include "generators/MSignalGenerator.h"
#include "gui/MControl.h"
#include "gui/MTypeStorage.h"
#include "gui/MXmlLoader.h"
#include "widgets/MAxisRenderer.h"
#include "widgets/MValueUnits.h"

class MBitmap;
class MButton;
class MContainer;
class MGraphEditor;
class MMenu;
class MSignalGeneratorEnvelopeEditor;
class MSignalGeneratorStepSequencerEditor;
class MSignalGeneratorEditorAdvanced;
class MSignalGeneratorEditorHarmonicsGenerator;
class MSignalGeneratorViewer;
class MValue;

// The editor of a signal generator: a page of the four shape parameters with the waveform view
// and a page of the harmonic magnitudes and phases, switched by the two mode buttons, with the
// generator's preset buttons in the caption and a shape menu on the view's right click. It edits
// a caller's generator in place or one of its own. Every edit renders the generator, repaints and
// fires the change event; the finer events say which group of settings changed, after the
// editor's own handlers ran.
//
// Definition: "type", a shape name. Saved state: the whole generator under "value".
// Threads: GUI thread.
class MSignalGeneratorEditor : public MControl {
public:
  using Storage = MTypeStorage<MSignalGenerator, MSignalGenerator const&>;

  // The harmonic bars over the generator's 256 floats and its count, the octaves emphasised.
  using BarGraphArrayBase = MHarmonicBarGraphBase;

  // A bar graph that reads the generator's count through a copy kept within 0..256, so a count
  // from anywhere never leads the bars or their labels past the 256 floats.
  class HarmonicBars : public MBarGraph<BarGraphArrayBase> {
  public:
    void Paint(MGraphEditor& editor, MDrawer& drawer) override;
    int Event(MGraphEditor& editor, MSystemEventParams const& event) override;
    void Bind(float* values, int* count);
    int Refresh();

    int* Source = nullptr;
    int Shown = 0;
  };

  // mode: an MEditorMode value, or -1 for MWindows::EditorMode (an int: -1 is no value of the
  // enumeration). layout: 1 five grid columns, 0 five in the mode Buttons, -1 three.
  MSignalGeneratorEditor(MControl* parent, MString const& id, Storage const& generator = Storage(), int mode = -1,
                         int layout = 1);
  ~MSignalGeneratorEditor() override;

  void LoadDefinition(MXmlItem& item) override;
  int DetectResizability() override;
  void InitializeControl() override;
  void Actualise() override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override;
  void PrepareGenerateDoc() override;
  void ForwardGenerateDoc(MDocumentationContext& context) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  void UpdateModeButtons();
  void ActualiseHarmonicsAxisRenderer();
  MSignalGenerator& GetGenerator() const { return *Generator; }
  // The parameter grid's column count (3 or 5).
  int GetGridColumns() const { return GridColumns; }

  // Handlers (see the class comment for what each serves).
  void OnTrackerChange(MOnNotifyParams& params);
  void OnModeChange(MOnNotifyParams& params);
  void OnRandomize(MOnNotifyParams& params);
  void OnPresetLoad(MOnNotifyParams& params);
  void OnConvertShapeToHarmonics(MOnNotifyParams& params);
  void OnHarmonicsRandomizerRandom(MOnNotifyParams& params);
  void OnHarmonicsCountChange(MOnNotifyParams& params);
  void OnHarmonicsChange(MOnItemParams<int>& params);
  void OnShapeHarmonicChangeHandler(MOnNotifyParams& params);
  void OnEditEnvelope(MOnNotifyParams& params);
  void OnEditStep(MOnNotifyParams& params);
  void OnAdvanced(MOnNotifyParams& params);
  void OnAdvancedDocumentation(MOnItemParams<MDocumentationContext*>& params);
  void OnHarmonicsGenerator(MOnNotifyParams& params);
  void OnHarmonicsGeneratorDocumentation(MOnItemParams<MDocumentationContext*>& params);
  // The mode the editor's windows are built in: the editor's own, else the application's.
  MEditorMode::Enum WindowMode() const;
  void OnEditEnvelopeDocumentation(MOnItemParams<MDocumentationContext*>& params);
  void OnEditStepDocumentation(MOnItemParams<MDocumentationContext*>& params);
  void OnContextMenu(MOnNotifyParams& params);
  void OnContextMenuHandler(MOnNotifyParams& params);

  int EditorMode;  // as given, -1 included: handed to the windows the editor opens
  MContainer* NormalPage = nullptr;
  MContainer* HarmonicsPage = nullptr;
  MButton* ModeButtons[2] = {};
  MBitmap* ShapeIcons[16] = {};  // owned, drawn when the menu first needs them
  MButton* ConvertButton = nullptr;
  MSignalGeneratorEnvelopeEditor* EnvelopeWindow = nullptr;  // owned, the last one opened
  MSignalGeneratorStepSequencerEditor* StepWindow = nullptr;  // owned, the last one opened
  MSignalGeneratorEditorAdvanced* AdvancedWindow = nullptr;    // owned, the last one opened
  MSignalGeneratorEditorHarmonicsGenerator* HarmonicsWindow = nullptr;  // owned, the last one opened
  MSignalGeneratorViewer* Viewer = nullptr;
  MControl* ParameterControls[4] = {};
  MValueStepDouble ShapeValue;
  MValuePercents EnvelopeDepthValue;
  MValuePercents StepDepthValue;
  MValuePercents SmoothnessValue;
  struct HarmonicsGraphs {
    HarmonicBars Magnitudes;
    HarmonicBars Phases;
    MGraphEditor* MagnitudesEditor = nullptr;
    MGraphEditor* PhasesEditor = nullptr;
    MAxisRendererList Axis;
  };
  std::unique_ptr<HarmonicsGraphs> Graphs;
  MMenu* ContextMenu = nullptr;  // owned: the last menu shown

  MEvent<MOnNotifyParams> OnParameterChange;
  MEvent<MOnNotifyParams> OnPhaseChange;
  MEvent<MOnNotifyParams> OnOperationsChange;
  MEvent<MOnNotifyParams> OnEnvelopeChange;
  MEvent<MOnNotifyParams> OnHarmonicGeneratorChange;
  MEvent<MOnItemParams<int>> OnStepChange;
  MEvent<MOnItemParams<int>> OnStepTypeChange;
  MEvent<MOnItemParams<int>> OnHarmonicLevelChange;
  MEvent<MOnItemParams<int>> OnHarmonicPhaseChange;
  MEvent<MOnItemParams<int>> OnMagnitudesChange;
  MEvent<MOnItemParams<int>> OnPhasesChange;

private:
  // The constructor's sections, in the order they make the controls: the column of the randomize,
  // mode and convert buttons; the normal page (its parameters, the advanced button and the
  // viewer); the harmonics page.
  void BuildModeColumn();
  void BuildNormalPage(MEditorMode::Enum mode);
  void BuildHarmonicsPage();
  MControl* CreateParameter(MControl& parent, bool spans, MEditorMode::Enum mode, int index);
  void LoadValues();
  void RenderAndNotify();
  void DrawShapeIcon(int shape);

  std::unique_ptr<MSignalGenerator> Own;
  MSignalGenerator* Generator = nullptr;
  int GridColumns = 5;
};

// The XML element builds its editor over a generator of its own, made per element.
template <>
class MControl::MXmlLoader::Control<MSignalGeneratorEditor> : public MControl::MXmlLoader::Creator {
public:
  explicit Control(char const* keyword) : Creator(keyword) {}
  void Create(MControl& parent, MXmlItem& item, char addToLayout) override;
};

// The display text of a shape position held by the value; the format is not used.
MString MSignalGeneratorValueTextConvertor(MValue* value, MString const& format);

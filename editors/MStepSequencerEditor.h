#pragma once

#include "core/MArray.h"
#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MList.h"
#include "core/MPolygonT.h"
#include "core/MVector2DT.h"
#include "editors/MBarGraph.h"
#include "gui/MControl.h"
#include "presets/MPresetManagerT.h"
#include "widgets/MAxisRenderer.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueUnits.h"

class MBitmap;
class MContent;
class MGraphEditor;
class MSignalGenerator;
class MSignalGeneratorEditor;

// The bars of a step sequence: the levels live in the owner's array, the count in the owner's
// int (Count). With a generator, a bar set while a type button is selected takes that shape too.
class MStepSequencerGraphBase : public MBarGraphBaseClass {
public:
  void SetItem(int step, double level);

  MSignalGenerator* Generator = nullptr;
  MSignalGeneratorEditor* GeneratorEditor = nullptr;
  int SelectedType = -1;  // the shape the type buttons select; -1 none
};

// A window editing up to 32 step levels as bars, with Ok and Cancel (Cancel restores the levels,
// count and shapes it started with) and presets "MStepSequence". Attached to a signal generator it
// also edits each step's shape, the quantisation and the base switch, draws the rendered waveform
// instead of bars, and offers random values and shapes; without one it is a plain bar editor.
// The window is itself the one layer of its graph editor.
//
// Loading (preset, clipboard, randomizer) keeps what the model can hold: the count within 2 to
// 32, shapes within 0 to 36, the quantisation within 1 to 100 and finite levels.
// GUI thread.
class MStepSequencerEditor : public MWindow, public MBarGraph<MStepSequencerGraphBase> {
public:
  static constexpr int MaxSteps = 32;
  static constexpr int ShapeCount = 37;
  static constexpr int RenderSize = 8192;
  static constexpr int IconSize = 32;
  // The manager's constants: a "Random" button and the whole button group.
  static constexpr bool PresetRandomizer = true;
  static constexpr bool PresetButtonGroup = true;

  MStepSequencerEditor(MString const& id, MString const& caption, int& count, MArray<float, 32>* values,
                       MEditorMode::Enum mode, MSignalGenerator* generator, MSignalGeneratorEditor* generatorEditor);
  ~MStepSequencerEditor() override;

  // Axis labels, bar base, value range shown and quantisation from the count, the quantisation
  // and the base switch; repaints the graph editor.
  void ActualiseAxisRenderer();

  // The graph layer: the rendered waveform with a generator, else the bars.
  void Paint(MGraphEditor& editor, MDrawer& drawer) override;
  using MWindow::Paint;

  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);
  bool LoadPreset(MXmlItem& preset, MControl* parent);

  void OnStepBaseLowest(MOnItemParams<MCaptionButton*>& params);
  void OnCancel(MOnClickParams& params);
  void OnTypeClick(MOnClickParams& params);
  void OnCountChange(MOnNotifyParams& params);
  void OnQuantizationChange(MOnNotifyParams& params);
  void OnRandomValues(MOnClickParams& params);
  void OnRandomTypes(MOnClickParams& params);

  // The 32 x 32 icon of a step shape, drawn with the control's style.
  static MBitmap* CreateTypeIcon(MControl& control, int type);

  MButtonsOkCancel OkCancel;
  MPresetManagerT<MStepSequencerEditor> Presets;
  float SavedValues[MaxSteps] = {};
  char SavedTypes[MaxSteps] = {};
  int SavedCount = 0;
  MGraphEditor* GraphEditor = nullptr;
  MControl* CountControl = nullptr;
  MValueInt CountValue;
  MAxisRendererList XAxis;
  MAxisRendererPercents YAxisPercents{0, 100, 20};
  MAxisRendererList YAxisSteps;
  MBitmap* TypeIcons[ShapeCount] = {};  // owned
  float RenderBuffer[RenderSize] = {};
  MPolygonT<MVector2DT<double>> RenderPoints;
  MValueIntWithSpecialValue0 QuantizationValue;
  MControl* QuantizationControl = nullptr;

private:
  MArray<float, 32>* ValueArray = nullptr;

  void CreateTypePanel();
  void CreateSettings(MEditorMode::Enum mode);
  // Brings loaded values into what the model can hold.
  void KeepLoadedValuesSafe();
  MObject* Sender() { return static_cast<MControl*>(this); }
  int Steps() const;
};

extern template class MPresetManagerT<MStepSequencerEditor>;

#pragma once

#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "generators/MEnvelope.h"
#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "widgets/MAxisRenderer.h"
#include "widgets/MMessageDialog.h"

class MGraphEditor;

// Percent labels for the range a..b: from n(100a) to n(100b) by 20, n rounding halves up.
void MSetEnvelopePercentAxis(MAxisRendererPercents& axis, double a, double b);

// A window that edits an envelope in place in a graph editor, with Ok and Cancel; Cancel puts
// back the envelope as it was when the window was built and fires the change event once more.
// The axes are percent labels over the envelope's range at construction. Presets "menvelope".
// The envelope is borrowed and must outlive the window. GUI thread.
class MEnvelopeEditor : public MWindow {
public:
  MEnvelopeEditor(MString const& id, MString const& caption, MEnvelope& envelope);
  ~MEnvelopeEditor() override;

  void Init();
  void OnOk(MOnNotifyParams& params);
  void OnCancel(MOnNotifyParams& params);

  // Destroyed last to first: the preset manager, the graph, the axes, the backup, then the
  // control part with its children.
  MButtonsOkCancel Buttons;
  MEnvelope Backup;
  MAxisRendererPercents AxisX{0, 100, 20};
  MAxisRendererPercents AxisY{0, 100, 20};
  MEnvelopeGraph* Graph = nullptr;
  MEnvelopeGraph EnvelopeGraph;
  MGraphEditor* GraphEditor = nullptr;
  MEnvelopeGraphPresetManager Presets;

private:
  void OnGraphChange(MOnNotifyParams& params);
};

// The same editing embedded in another window, optionally with a fixed minimal size. Without an
// envelope the control is disabled over an envelope of its own and its graph editor keeps its own
// axes. GUI thread.
class MEnvelopeEditorControl : public MControlContainer {
public:
  MEnvelopeEditorControl(MControl* parent, MString const& id, MEnvelope* envelope, int size);
  ~MEnvelopeEditorControl() override;

  // An envelope binds the graph to it (borrowed) and enables the control; null gives the graph an
  // envelope of its own and disables the control. The axes stay.
  void SetEnvelope(MEnvelope* envelope);

  MAxisRendererPercents AxisX{0, 100, 20};
  MAxisRendererPercents AxisY{0, 100, 20};
  MEnvelopeGraph EnvelopeGraph;
  MGraphEditor* GraphEditor = nullptr;
  MEnvelopeGraphPresetManager Presets;

private:
  void OnGraphChange(MOnNotifyParams& params);
};

/*
 * Puts an envelope graph into a graph editor, once as a window with Ok and Cancel and once as an
 * embeddable control. Edits go straight into the bound envelope, and the graph's change event is
 * passed on as the window's or control's own. The window copies the envelope before editing
 * starts, which is what Cancel restores. In both classes the graph has its envelope before the
 * preset manager is initialized with it.
 */
#include "editors/MEnvelopeEditor.h"

#include <cmath>

#include "core/MTranslator.h"
#include "editors/MEnvelopeGraphMenu.h"
#include "editors/MGraphEditor.h"
#include "widgets/MButton.h"

namespace {

// The nearest integer, halves going up (also below zero).
int EnvelopeAxisRound(double v) {
  // For -2.5 the floor is -3 and the remainder 0.5, which gives -2; 2.5 gives 3.
  double const whole = std::floor(v);
  return static_cast<int>(whole + (v - whole >= 0.5 ? 1 : 0));
}

char const* const EnvelopeGraphEditorHelp = "<name>Graph editor</name> lets you edit the envelope graph.";

MGraphEditor* CreateEnvelopeGraphEditor(MControl& owner) {
  MEnvelopeGraphMenu::Install();
  auto* editor = new MGraphEditor(&owner, MString("EnvelopeEditorGraph"));
  editor->SetHelpMessage(MTranslated(EnvelopeGraphEditorHelp));
  return editor;
}

}  // namespace

void MSetEnvelopePercentAxis(MAxisRendererPercents& axis, double a, double b) {
  axis.Initialize(EnvelopeAxisRound(100 * a), EnvelopeAxisRound(100 * b), 20);
}

MEnvelopeEditor::MEnvelopeEditor(MString const& id, MString const& caption, MEnvelope& envelope)
    : MWindow(nullptr, id, caption, 1) {
  MSetEnvelopePercentAxis(AxisX, envelope.MinX, envelope.MaxX);
  MSetEnvelopePercentAxis(AxisY, envelope.MinY, envelope.MaxY);
  Graph = &EnvelopeGraph;
  // Not owned, so the graph never deletes the caller's envelope; the one it made for itself is
  // freed here. Init follows because it copies the bound envelope.
  EnvelopeGraph.SetEnvelope(&envelope, false);
  Init();
}

MEnvelopeEditor::~MEnvelopeEditor() = default;

void MEnvelopeEditor::Init() {
  Flags.SaveSubControlState = false;
  SetCaptionType(MCaptionType::Normal);
  SetCaptionButtons(MSet<char>(0x08));  // help only
  // Has to precede any edit, since Cancel can only return to what is copied here.
  Backup = *Graph->Envelope;
  Graph->OnChange.Add(this, &MEnvelopeEditor::OnGraphChange);

  GraphEditor = CreateEnvelopeGraphEditor(*this);
  GraphEditor->AddGraph(*Graph, 1);
  GraphEditor->MinimalClientSize = MVector2DT<int>(400, 400);
  GraphEditor->AxisX = &AxisX;
  GraphEditor->AxisY = &AxisY;
  SetClientLayout(GraphEditor);

  Buttons.Create(*this, 1);
  Buttons.Ok->SetDefault();
  Buttons.Ok->OnButtonClick.Add(this, &MEnvelopeEditor::OnOk);
  Buttons.Cancel->OnButtonClick.Add(this, &MEnvelopeEditor::OnCancel);

  Presets.Initialize(*Graph, this);
  Presets.CreateCaptionButton(this, 1, 0);
  Presets.CreateCaptionButtonsCopyPaste(this);
}

void MEnvelopeEditor::OnGraphChange(MOnNotifyParams&) { ExecuteOnChange(); }

// Nothing to apply: the edits are already in the caller's envelope.
void MEnvelopeEditor::OnOk(MOnNotifyParams&) {}

void MEnvelopeEditor::OnCancel(MOnNotifyParams&) {
  {
    // Painting copies the envelope under the same lock, so it cannot pick up a half-restored one.
    // The change event waits until the lock is released.
    MLocker locker(Graph->EnvelopeLock);
    *Graph->Envelope = Backup;
  }
  ExecuteOnChange();
}

MEnvelopeEditorControl::MEnvelopeEditorControl(MControl* parent, MString const& id, MEnvelope* envelope, int size)
    : MControlContainer(parent, id) {
  if (envelope) {
    MSetEnvelopePercentAxis(AxisX, envelope->MinX, envelope->MaxX);
    MSetEnvelopePercentAxis(AxisY, envelope->MinY, envelope->MaxY);
  }
  GraphEditor = CreateEnvelopeGraphEditor(*this);
  GraphEditor->SetControlType(MControlType::NoBackground);
  if (size > 0) GraphEditor->MinimalClientSize = MVector2DT<int>(size, size);
  if (envelope) {
    GraphEditor->AxisX = &AxisX;
    GraphEditor->AxisY = &AxisY;
  }
  SetClientLayout(GraphEditor);
  // Bound before the handler is attached and the graph is added, so the editor receives a graph
  // that already has an envelope.
  SetEnvelope(envelope);
  EnvelopeGraph.OnChange.Add(this, &MEnvelopeEditorControl::OnGraphChange);
  GraphEditor->AddGraph(EnvelopeGraph, 1);
  Presets.Initialize(EnvelopeGraph, this);
  Presets.CreateCaptionButton(this, 0, 0);
}

MEnvelopeEditorControl::~MEnvelopeEditorControl() = default;

void MEnvelopeEditorControl::SetEnvelope(MEnvelope* envelope) {
  if (envelope)
    EnvelopeGraph.SetEnvelope(envelope, false);
  else
    EnvelopeGraph.CreateEnvelope();
  SetEnabled(envelope ? 1 : 0);
}

void MEnvelopeEditorControl::OnGraphChange(MOnNotifyParams&) { ExecuteOnChange(); }

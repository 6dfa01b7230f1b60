/*
 * Adapts two general editors, one for envelopes and one for step sequences, to a signal generator
 * by giving them its data, captions and help. Both work on the caller's objects, which must
 * outlive the windows. Step edits are also passed on to the signal generator editor.
 */
#include "editors/MSignalGeneratorSubEditors.h"

#include "core/MTranslator.h"
#include "editors/MSignalGeneratorEditor.h"
#include "generators/MSignalGenerator.h"
#include "gui/MWindows.h"

namespace {


}  // namespace

MSignalGeneratorEnvelopeEditor::MSignalGeneratorEnvelopeEditor(MEnvelope& envelope)
    : MEnvelopeEditor(MString("SignalGenerator_EnvelopeEditor"), MTranslated("Edit signal shape"), envelope) {
  SetHelpMessage(MTranslated(
      "<name>Signal generator custom shape editor</name> controls the custom shape. You can edit virtual any shape "
      "you can imagine and then blend it with the standard shapes, step sequencer etc."));
  // Renamed in place: the manager keeps what it knows of the current preset.
  Presets.ManagerName = MString("MSignalGeneratorCustomShape");
}

// An EditorMode of -1 means the editor has no mode of its own, so the global MWindows::EditorMode
// is used; another value is cast to the mode directly. The step values are handed over by address.
MSignalGeneratorStepSequencerEditor::MSignalGeneratorStepSequencerEditor(MSignalGeneratorEditor& editor)
    : MStepSequencerEditor(MString("SignalGenerator_StepSequencer"), MTranslated("Step sequencer"),
                           editor.GetGenerator().StepItemCount, &editor.GetGenerator().StepValues,
                           editor.EditorMode == -1 ? MWindows::EditorMode
                                                   : static_cast<MEditorMode::Enum>(editor.EditorMode),
                           &editor.GetGenerator(), &editor) {
  SetHelpMessage(MTranslated(
      "<name>Signal generator step sequencer editor</name> controls the step sequencer shape. You can have various "
      "number of steps each with different value and shape. Note that for classic rectangular shapes the output can "
      "be very rough, hence it may be worth considering using <reference>Smoothness</reference> parameter to smooth "
      "the resulting shape out. This will cost additional CPU power of course, but it should be negligible unless you "
      "modulate any of the signal generator parameters."));
  // Forwards each item change to the editor's own event, so its subscribers need not know this
  // window.
  OnItemChange.Add(&editor.OnStepChange, &MEvent<MOnItemParams<int>>::OnEvent);
}

#pragma once

#include "editors/MEnvelopeEditor.h"
#include "editors/MStepSequencerEditor.h"

class MEnvelope;
class MSignalGeneratorEditor;

// The custom shape window of a signal generator: an envelope editor over the generator's custom
// shape whose presets live apart from other envelopes', in "MSignalGeneratorCustomShapepresets.xml".
class MSignalGeneratorEnvelopeEditor : public MEnvelopeEditor {
public:
  explicit MSignalGeneratorEnvelopeEditor(MEnvelope& envelope);
};

// The step sequencer window of a signal generator editor: the generator's step count, levels and
// shapes, in the editor's mode.
class MSignalGeneratorStepSequencerEditor : public MStepSequencerEditor {
public:
  explicit MSignalGeneratorStepSequencerEditor(MSignalGeneratorEditor& editor);
};

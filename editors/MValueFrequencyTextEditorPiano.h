#pragma once

#include "widgets/MPanel.h"
#include "widgets/MValueUnits.h"

class MEditTextDialog;
class MPiano;

// The piano below the edit box of a frequency's text dialog: a key click writes the key's
// frequency into the edit box, and the key of the edit box's frequency is shown selected (at
// construction and after the dialog's state is restored; typing does not move it). Key 69 is the
// A at the "Tuning" knob's frequency. It belongs to the dialog's control tree once made.
// GUI thread only.
class MValueFrequencyTextEditorPiano : public MContainer {
public:
  MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double minimum, double maximum);
  ~MValueFrequencyTextEditorPiano() override;

  void LoadState(MXmlItem& item) override;
  void OnFrequencyChange(MOnNotifyParams& params);
  void SelectPianoKey();

  // The key whose frequency is nearest to `frequency` at `tuning` (Hz), within 0..127: 0 for
  // anything that is not a positive frequency, 127 for an infinite one.
  static int KeyOfFrequency(double frequency, double tuning);

  // Installed as the frequency values' text-editor hook by RegisterEditors().
  static void AddToDialog(MEditTextDialog& dialog, double minimum, double maximum);

  double MinimumFrequency;
  double MaximumFrequency;
  MEditTextDialog* Dialog;
  MPiano* Piano = nullptr;
  MValueFrequency Tuning;
};

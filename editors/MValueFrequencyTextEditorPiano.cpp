/*
 * Adds a clickable piano and a tuning knob to a text dialog and converts between keys and
 * frequencies in both directions. The edit box text is the shared state: a key click overwrites
 * it, and SelectPianoKey parses it to find the key to highlight. Both directions use the Tuning
 * value and twelve equal steps to the octave.
 */
#include "editors/MValueFrequencyTextEditorPiano.h"

#include <cmath>

#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "editors/MPiano.h"
#include "gui/MLayouts.h"
#include "widgets/MEdit.h"
#include "widgets/MEditTextDialog.h"
#include "widgets/MKnob.h"

MValueFrequencyTextEditorPiano::MValueFrequencyTextEditorPiano(MEditTextDialog& dialog, double minimum,
                                                               double maximum)
    : MContainer(dialog.Container, MString("NoteToFrequency")),
      MinimumFrequency(minimum),
      MaximumFrequency(maximum),
      Dialog(&dialog),
      Tuning(MTypeStorage<double, double>(440.0), 400, 480) {
  Piano = new MPiano(this, MString("Piano"), 0);
  SetClientLayout(Piano);
  Piano->OnChange.Add(this, &MValueFrequencyTextEditorPiano::OnFrequencyChange);
  SelectPianoKey();

  auto* knob = new MKnob(this, MString("Tuning"), &Tuning, 0);
  MString const label("Tuning");
  knob->SetLabelContent(
      MContent(MTranslator::Translator ? MTranslator::Translator->Translate(label, MString()) : label, MContent::SingleLine));
  knob->LayoutRatio.y = 0;
  (new MLayoutLeft(this))->Add(knob);
  knob->LayoutParameter = 0;

  (new MLayoutTop(dialog.Container))->Add(this);
  LayoutParameter = 0;
  dialog.Initialize();
}

MValueFrequencyTextEditorPiano::~MValueFrequencyTextEditorPiano() = default;

void MValueFrequencyTextEditorPiano::LoadState(MXmlItem& item) {
  MControl::LoadState(item);
  SelectPianoKey();
}

void MValueFrequencyTextEditorPiano::OnFrequencyChange(MOnNotifyParams&) {
  int const key = Piano->Selected.Get();
  // Twelve keys double the frequency: with the tuning at 440, key 69 gives 440 and key 57 gives
  // 220. The knob's value is read here, at the click.
  double const f = Tuning.Variable.Get() * std::pow(2.0, (key - 69) * (1.0 / 12));
  Dialog->Editor->SetText(MString::Printf("%.4f", f));
}

int MValueFrequencyTextEditorPiano::KeyOfFrequency(double frequency, double tuning) {
  // Decided before the logarithm: -inf or NaN must never reach the integer conversion.
  if (std::isnan(frequency) || !(frequency > 0)) return 0;
  if (std::isinf(frequency)) return 127;
  // Inverse of the formula in OnFrequencyChange, as a fractional key: with the tuning at 440, 880
  // gives 81, and 453 gives about 69.504, which rounds up to 70.
  double const n = 12 * (std::log(frequency / tuning) * (1 / std::log(2.0))) + 69;
  // Negated so that a NaN also ends here instead of reaching the integer cast.
  if (!(n > 0)) return 0;
  if (n >= 127) return 127;
  double const whole = std::floor(n);
  int key = static_cast<int>(whole);
  if (n - whole >= 0.5) ++key;
  return key > 127 ? 127 : key;
}

void MValueFrequencyTextEditorPiano::SelectPianoKey() {
  MString const text = Dialog->Editor->GetText();
  double f = MLocale::StringToFloat(text);
  // The tuning is in Hz, so a number given in kHz is scaled first: 1.5 becomes 1500.
  if (text.Search(MString("kHz"), 0) >= 0) f *= 1000;
  int const key = KeyOfFrequency(f, Tuning.Variable.Get());
  Piano->SetSelected(MTypeStorage<int, int>(key));
  Piano->EnsureVisible(key);
  Piano->Flags.EnableSaveState = false;
}

void MValueFrequencyTextEditorPiano::AddToDialog(MEditTextDialog& dialog, double minimum, double maximum) {
  new MValueFrequencyTextEditorPiano(dialog, minimum, maximum);
}

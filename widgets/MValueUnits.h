#pragma once

#include "widgets/MValueNumber.h"

// Doubles in audio units. Each shows its number through its unit's text and reads the leading
// number of a typed text in that unit, so "440 Hz" and "-6 dB" read as typed.

class MEditTextDialog;

// Adds the piano under the text editor of a frequency whose range is minimum..maximum Hz. The
// editors install it (RegisterEditors()); while it is null the frequencies add nothing.
using MFrequencyTextEditorHook = void (*)(MEditTextDialog& dialog, double minimum, double maximum);
extern MFrequencyTextEditorHook MFrequencyTextEditor;

// The decimal number at the start of the text (sign, digits, point, exponent); 0 when none.
double MReadLeadingNumber(MString const& text);

// A double shown and read in a unit: `Show` prints a number, `Read` turns the typed leading number
// into the variable. Ratio contents print the number the ratio gives.
class MValueUnitDouble : public MValueDouble {
public:
  using MValueDouble::MValueDouble;

  MString GetText_() const override { return Show(Variable.Get()); }
  bool SetText_(MString const& text) override;
  MContent GetRatioContent(double ratio) override;

protected:
  virtual MString Show(double x) const = 0;
  // False refuses the text.
  virtual bool Read(double number, double& x) const {
    x = number;
    return true;
  }
  // The number printed for a ratio.
  virtual double AtRatio(double ratio) const;
};

// Any number, kept on a grid of its quantum.
class MValueStepDouble : public MValueDouble {
public:
  // Over 0..100 with the quantum 0.01, as window definitions start it.
  MValueStepDouble();
  MValueStepDouble(MTypeStorage<double, double> const& binding, double quantum, double minimum, double maximum);
  void LoadDefinition(MXmlItem& item) override;
  void EnsureRange() override;

  double Quantum = 0.01;
  double Inverse = 100;
};

// A share, 1 = 100 %.
class MValuePercents : public MValueUnitDouble {
public:
  MValuePercents();
  using MValueUnitDouble::MValueUnitDouble;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
};

// A phase, 1 = one full turn, typed in degrees.
class MValueDegreesFrom01 : public MValueUnitDouble {
public:
  using MValueUnitDouble::MValueUnitDouble;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
};

// A frequency in Hz whose ratio is logarithmic. A bound that is not a positive finite number has no
// logarithm: definitions giving one leave that bound as it was, and a ratio that is not finite
// reads as 0.
class MValueFrequency : public MValueDoubleLog {
public:
  // 1000 Hz over 20..20000 Hz, as window definitions start it.
  MValueFrequency();
  MValueFrequency(MTypeStorage<double, double> const& binding, double minimum, double maximum);
  void LoadDefinition(MXmlItem& item) override;
  MString GetText_() const override;
  bool SetText_(MString const& text) override;
  MContent GetRatioContent(double ratio) override;
  double GetRatio() override;
  bool SetRatio(double ratio) override;
  // Adds the piano when the range reaches above 20 Hz and starts below 20000 Hz.
  void CustomizeTextEditor(MEditTextDialog& dialog) override;

  double LogMinimum = 0;
  double LogMaximum = 0;

private:
  void ComputeLogs();
  double AtRatio(double ratio) const;
};

// log10 of a frequency in Hz; ratio and steps are linear in the logarithm.
class MValueFrequencyLog : public MValueUnitDouble {
public:
  // log10 of 100 Hz over 20..20000 Hz.
  MValueFrequencyLog();
  using MValueUnitDouble::MValueUnitDouble;
  // The piano over 10^minimum..10^maximum Hz, on MValueFrequency's condition.
  void CustomizeTextEditor(MEditTextDialog& dialog) override;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
};

// A frequency in Hz, linear in ratio and steps, typed through its format.
class MValueFrequencyLinear : public MValueDouble {
public:
  // 1000 Hz over 20..20000 Hz.
  MValueFrequencyLinear();
  using MValueDouble::MValueDouble;
  MString GetText_() const override;
  // The piano on MValueFrequency's condition.
  void CustomizeTextEditor(MEditTextDialog& dialog) override;
};

// A linear gain, 1 = 0 dB, typed in decibels.
class MValueVolume : public MValueUnitDouble {
public:
  // 0 dB over 0..1.
  MValueVolume();
  using MValueUnitDouble::MValueUnitDouble;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
};

// A pan position, -1 left, 0 centre, 1 right, typed in percent (a word gives no sign).
class MValuePan : public MValueUnitDouble {
public:
  // Centre over -1..1.
  MValuePan();
  using MValueUnitDouble::MValueUnitDouble;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
  double AtRatio(double ratio) const override;
};

// A pitch factor shown with its sign and two decimals.
class MValuePitch : public MValueDouble {
public:
  // 1 over 0.25..4.
  MValuePitch();
  MValuePitch(MTypeStorage<double, double> const& binding, double minimum, double maximum);
};

// A time in seconds, shown and typed in milliseconds.
class MValueTimeMS : public MValueUnitDouble {
public:
  // 1 second over 0..1.
  MValueTimeMS();
  using MValueUnitDouble::MValueUnitDouble;

protected:
  MString Show(double x) const override;
  bool Read(double number, double& x) const override;
};

// An integer one of whose values shows a word ("Off") instead of its number; typing reads numbers.
class MValueIntWithSpecialValue0 : public MValueInt {
public:
  using MValueInt::MValueInt;
  MString GetText_() const override;
  MContent GetAvailableValueContent(int index) override;

  int SpecialValue = 0;
  MString SpecialText;
};

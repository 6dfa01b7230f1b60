/*
 * Lets number values be typed and shown in units while the variable keeps another scale, such as
 * 0..1 for percents. For the values built on MValueUnitDouble, Read converts a typed number to the
 * stored one and Show prints a stored one; SetText_ and GetRatioContent do the rest through this
 * pair. MValueFrequency stores the frequency itself and spreads its ratio logarithmically, using
 * cached logarithms of its bounds that must be refreshed when the range changes. MValueStepDouble
 * rounds its variable to a grid whenever the range is enforced.
 */
#include "widgets/MValueUnits.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/MUnitTexts.h"

// May stay null; the text editor then gets no addition.
MFrequencyTextEditorHook MFrequencyTextEditor = nullptr;

namespace {

// Calls the hook only for a range that reaches inside 20..20000: one from 5 to 20 gets nothing.
void AddFrequencyPiano(MEditTextDialog& dialog, double minimum, double maximum) {
  if (MFrequencyTextEditor && maximum > 20 && minimum < 20000) MFrequencyTextEditor(dialog, minimum, maximum);
}

}  // namespace

// "-12.5 dB" gives -12.5 and ".5" gives 0.5. Text that does not start with a number gives 0, and
// leading spaces are not skipped.
double MReadLeadingNumber(MString const& text) {
  // Only the decimal form: atof would also take "inf", "nan" and hexadecimal numbers.
  std::string number;
  int i = 0;
  int const n = text.GetLength();
  // Past the end this gives 0, which is no digit, sign or letter, so the scans stop there without
  // length checks of their own.
  auto at = [&](int k) { return k < n ? static_cast<int>(text[k]) : 0; };
  auto digits = [&] {
    int start = i;
    while (at(i) >= '0' && at(i) <= '9') number += static_cast<char>(at(i++));
    return i - start;
  };
  if (at(i) == '+' || at(i) == '-') number += static_cast<char>(at(i++));
  int whole = digits();
  int fraction = 0;
  if (at(i) == '.') {
    number += '.';
    ++i;
    fraction = digits();
  }
  // A sign or a point alone is no number, while "5." and ".5" both are.
  if (whole + fraction == 0) return 0;
  if (at(i) == 'e' || at(i) == 'E') {
    int mark = i;
    std::string exponent = "e";
    ++i;
    if (at(i) == '+' || at(i) == '-') exponent += static_cast<char>(at(i++));
    int start = i;
    while (at(i) >= '0' && at(i) <= '9') exponent += static_cast<char>(at(i++));
    // An exponent counts only with a digit in it: "2e3" gives 2000, but "2em" gives 2.
    if (i > start)
      number += exponent;
    else
      i = mark;
  }
  return std::strtod(number.c_str(), nullptr);
}

// A number that Read refuses leaves the variable as it was. The comparison follows the clamp, so
// typing 150 percent at a maximum of 1 already reached reports no change.
bool MValueUnitDouble::SetText_(MString const& text) {
  double x = 0;
  if (!Read(MReadLeadingNumber(text), x)) return false;
  double const before = Variable.Get();
  Variable = x;
  EnsureRange();
  return before != Variable.Get();
}

double MValueUnitDouble::AtRatio(double ratio) const {
  if (std::isnan(ratio)) ratio = 0;
  return Minimum + (Maximum - Minimum) * ratio;
}

MContent MValueUnitDouble::GetRatioContent(double ratio) {
  return MContent(Show(AtRatio(ratio)), ValueContentAlignment);
}

MValueStepDouble::MValueStepDouble() : MValueDouble(MTypeStorage<double, double>(0.0), 0, 100) {}

// The base constructor clamps with its own EnsureRange, so the initial value is not rounded to the
// grid: with quantum 0.25, 0.3 stays until the next EnsureRange. The quantum must not be 0, since
// its inverse is stored.
MValueStepDouble::MValueStepDouble(MTypeStorage<double, double> const& binding, double quantum, double minimum,
                                   double maximum)
    : MValueDouble(binding, minimum, maximum), Quantum(quantum), Inverse(1 / quantum) {
  SmallStep = quantum;
  LargeStep = std::max(quantum, 10 * quantum);
  if (quantum > (maximum - minimum) * 0.01) {
    SmallStep = (maximum - minimum) * 0.01;
    LargeStep = 10 * SmallStep;
  }
}

void MValueStepDouble::LoadDefinition(MXmlItem& item) {
  MValueDouble::LoadDefinition(item);
  if (!item.HasAttribute(MString("step"))) return;
  // A grid needs a positive finite quantum; any other keeps the one there is.
  double quantum = MLocale::StringToFloat(item.GetAttribute());
  if (!(quantum > 0) || !std::isfinite(quantum)) return;
  // Changes the grid only; SmallStep and LargeStep keep what the base loaded or already had.
  Quantum = quantum;
  Inverse = 1 / quantum;
}

// Rounds to the nearest multiple, halves going up: with quantum 1, -2.5 becomes -2. The clamp
// comes last because rounding can pass a bound: with quantum 3 and maximum 11, 11 rounds to 12 and
// returns to 11.
void MValueStepDouble::EnsureRange() {
  double x = Variable.Get() * Inverse;
  double whole = std::floor(x);
  Variable = (x - whole >= 0.5 ? whole + 1 : whole) * Quantum;
  MValueDouble::EnsureRange();
}

MValuePercents::MValuePercents() : MValueUnitDouble(MTypeStorage<double, double>(0.0), 0, 1) {}
MString MValuePercents::Show(double x) const { return MLocale::PercentsToString(x); }
// Typing 50 stores 0.5.
bool MValuePercents::Read(double number, double& x) const {
  x = number * 0.01;
  return true;
}

MString MValueDegreesFrom01::Show(double x) const { return MPHASETOSTRING(x); }
// The stored unit is a full turn: typing 90 stores 0.25.
bool MValueDegreesFrom01::Read(double number, double& x) const {
  x = number / 360;
  return true;
}

MValueFrequency::MValueFrequency() : MValueFrequency(MTypeStorage<double, double>(1000.0), 20, 20000) {}

// Both bounds must be positive for their logarithms to exist.
MValueFrequency::MValueFrequency(MTypeStorage<double, double> const& binding, double minimum, double maximum)
    : MValueDoubleLog(binding, minimum, maximum) {
  ComputeLogs();
  SmallStep = 1;
  LargeStep = 100;
  // A narrow range gets finer steps: 20..70 gives 0.5 and 5 instead of 1 and 100.
  if ((maximum - minimum) * 0.01 < 1) {
    SmallStep = (maximum - minimum) * 0.01;
    LargeStep = 10 * SmallStep;
  }
}

void MValueFrequency::LoadDefinition(MXmlItem& item) {
  // The old bounds are kept so that a loaded bound without a finite logarithm can be replaced by
  // the one before it.
  double const minimum = Minimum;
  double const maximum = Maximum;
  MValueDoubleLog::LoadDefinition(item);
  // Without a logarithm every ratio would be NaN.
  if (!(Minimum > 0) || !std::isfinite(Minimum)) Minimum = minimum;
  if (!(Maximum > 0) || !std::isfinite(Maximum)) Maximum = maximum;
  ComputeLogs();
}

// Must run after every change of Minimum or Maximum, since AtRatio and GetRatio read these
// logarithms and not the bounds.
void MValueFrequency::ComputeLogs() {
  LogMinimum = std::log10(Minimum);
  LogMaximum = std::log10(Maximum);
}

MString MValueFrequency::GetText_() const { return MFREQUENCYTOSTRING(Variable.Get()); }

bool MValueFrequency::SetText_(MString const& text) {
  double const before = Variable.Get();
  // Text without a leading number reads as 0, which EnsureRange lifts to Minimum.
  Variable = MReadLeadingNumber(text);
  EnsureRange();
  return before != Variable.Get();
}

// Equal ratio steps multiply the frequency by equal factors: over 20..20000, ratio 0.5 gives about
// 632, not 10010.
double MValueFrequency::AtRatio(double ratio) const {
  if (std::isnan(ratio)) ratio = 0;
  return std::pow(10.0, LogMinimum + (LogMaximum - LogMinimum) * ratio);
}

MContent MValueFrequency::GetRatioContent(double ratio) {
  return MContent(MFREQUENCYTOSTRING(AtRatio(ratio)), ValueContentAlignment);
}

double MValueFrequency::GetRatio() {
  // Equal bounds would make the division below 0 / 0 or worse, so they are answered first.
  if (Maximum == Minimum) return 1;
  double const r = (std::log10(Variable.Get()) - LogMinimum) / (LogMaximum - LogMinimum);
  // A variable of 0 or below has no finite logarithm and reads as ratio 0.
  return std::isfinite(r) ? r : 0.0;
}

bool MValueFrequency::SetRatio(double ratio) {
  double const x = AtRatio(ratio);
  bool const changed = x != Variable.Get();
  Variable = x;
  // The rounding in log10 and pow can land just past a bound even for a ratio within 0..1.
  EnsureRange();
  return changed;
}

void MValueFrequency::CustomizeTextEditor(MEditTextDialog& dialog) {
  AddFrequencyPiano(dialog, Minimum, Maximum);
}

// The variable and its bounds are base-10 logarithms, so the initial 2.0 stands for 100.
MValueFrequencyLog::MValueFrequencyLog()
    : MValueUnitDouble(MTypeStorage<double, double>(2.0), std::log10(20.0), std::log10(20000.0)) {}
MString MValueFrequencyLog::Show(double x) const { return MFREQUENCYTOSTRING(std::pow(10.0, x)); }
bool MValueFrequencyLog::Read(double number, double& x) const {
  // 0 and below are no frequencies.
  if (!(number > 0)) return false;
  // Typing 1000 stores 3.
  x = std::log10(number);
  return true;
}

void MValueFrequencyLog::CustomizeTextEditor(MEditTextDialog& dialog) {
  // The bounds are turned back into frequencies, which is what the range test compares with.
  AddFrequencyPiano(dialog, std::pow(10.0, Minimum), std::pow(10.0, Maximum));
}

MValueFrequencyLinear::MValueFrequencyLinear() : MValueDouble(MTypeStorage<double, double>(1000.0), 20, 20000) {}
MString MValueFrequencyLinear::GetText_() const { return MFREQUENCYTOSTRING(Variable.Get()); }
void MValueFrequencyLinear::CustomizeTextEditor(MEditTextDialog& dialog) {
  AddFrequencyPiano(dialog, Minimum, Maximum);
}

MValueVolume::MValueVolume() : MValueUnitDouble(MTypeStorage<double, double>(1.0), 0, 1) {}
MString MValueVolume::Show(double x) const { return MVOLUMETOSTRING(x); }
// Takes decibels and stores a gain: 0 gives 1 and -20 gives 0.1. SetText_ then clamps the gain to
// the range.
bool MValueVolume::Read(double number, double& x) const {
  x = std::pow(10.0, number * 0.05);
  return true;
}

MValuePan::MValuePan() : MValueUnitDouble(MTypeStorage<double, double>(0.0), -1, 1) {}
MString MValuePan::Show(double x) const { return MPANTOSTRING(x); }
// Typing -50 stores -0.5, halfway to the low end.
bool MValuePan::Read(double number, double& x) const {
  x = number * 0.01;
  return true;
}
// Drops the result to float precision, so it can differ from the base's in the last digits.
double MValuePan::AtRatio(double ratio) const {
  return static_cast<double>(static_cast<float>(MValueUnitDouble::AtRatio(ratio)));
}

MValuePitch::MValuePitch() : MValuePitch(MTypeStorage<double, double>(1.0), 0.25, 4) {}
MValuePitch::MValuePitch(MTypeStorage<double, double> const& binding, double minimum, double maximum)
    : MValueDouble(binding, minimum, maximum) {
  // MValueNumber both prints and scans text through Format, so changing it affects typing as well
  // as display.
  Format = MString("{0;+.02}");
}

MValueTimeMS::MValueTimeMS() : MValueUnitDouble(MTypeStorage<double, double>(1.0), 0, 1) {}
MString MValueTimeMS::Show(double x) const { return MLocale::MillisecondsToString(x); }
// Typed milliseconds are stored as seconds: 250 gives 0.25.
bool MValueTimeMS::Read(double number, double& x) const {
  x = number * 0.001;
  return true;
}

MString MValueIntWithSpecialValue0::GetText_() const {
  return Variable.Get() == SpecialValue ? SpecialText : MValueInt::GetText_();
}

MContent MValueIntWithSpecialValue0::GetAvailableValueContent(int index) {
  // Entry index stands for Minimum + index: with Minimum -1, a special value of 0 is entry 1. The
  // sum is widened so that it cannot overflow an int.
  if (static_cast<long long>(Minimum) + index == SpecialValue) return MContent(SpecialText, ValueContentAlignment);
  return MValueInt::GetAvailableValueContent(index);
}

#include "core/MUnitTexts.h"

#include <cmath>

#include "core/MStringFormatter.h"

char const* const MNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

namespace {

// Integer conversions that stay defined for values no caller should pass (NaN gives 0, values
// beyond the 64-bit range stop at its ends).
long long Saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return 9200000000000000000LL;
  if (v <= -9.2e18) return -9200000000000000000LL;
  return static_cast<long long>(v);
}

long long RoundHalfUp(double v) {
  double whole = std::floor(v);
  if (v - whole >= 0.5) whole += 1.0;
  return Saturate(whole);
}

MString DegreeSign() { return MString::ConvertChar(MChar(static_cast<unsigned short>(0x00B0))); }

}  // namespace

MString MVOLUMETOSTRING(double const& gain) {
  if (std::fabs(gain) < 1e-20) return MString("silence");
  double level = 20.0 * std::log10(gain);
  return MString::Format(std::fabs(level) < 10.0 ? "{0;.2} dB" : "{0;.1} dB").arg(level);
}

MString MFREQUENCYTOSTRING(double const& hertz) {
  double f = hertz;
  double a = std::fabs(f);
  if (a < 1e-5) return MString("0 Hz");
  if (a < 1) return MString::Format("{0;.4} Hz").arg(f);
  if (a < 10) return MString::Format("{0;.2} Hz").arg(f);
  if (a < 100) return MString::Format("{0;.1} Hz").arg(f);
  if (a < 10000) return MString::Format("{0} Hz").arg(RoundHalfUp(f));
  return MString::Format("{0;.1} kHz").arg(f * 0.001);
}

MString MFREQUENCYTOSTRINGASNOTEWITHCENTS(double const& hertz) {
  // Note number with 440 Hz as 69, shifted by 1200 so that the rounding works on positive values.
  double m = 12.0 * (std::log(hertz / 440.0) * 1.4426950408889634) + 69.0 + 1200.0;
  // Zero, negative and non-finite frequencies name no note.
  if (!std::isfinite(m)) return MString();
  long long n = RoundHalfUp(m);
  if (n < 0) return MString();
  return MString::Format("{0}{1} ({2+} cents)")
      .arg(MNoteNames[n % 12])
      .arg(n / 12 - 100)
      .arg(RoundHalfUp((m - static_cast<double>(n)) * 100.0));
}

MString MPANTOSTRING(double const& position) {
  double p = position;
  if (std::fabs(p) < 1e-20) return MString("center");
  if (p < 0) return MString::Format("{0}% left").arg(Saturate(p * -100.0));
  return MString::Format("{0}% right").arg(Saturate(p * 100.0));
}

MString MPHASETOSTRING(double const& cycles) {
  double x = cycles;
  if (std::fabs(x) < 1e-20) return MString::Format("0{0} (0%)").arg(DegreeSign());
  return MString::Format("{0}{1} ({2.1}%)").arg(RoundHalfUp(x * 360.0)).arg(DegreeSign()).arg(x * 100.0);
}

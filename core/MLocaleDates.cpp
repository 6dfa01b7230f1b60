/*
 * Turns dates, times and durations into text for MLocale. The date and time writers use fixed
 * patterns, and DateTimeToString joins their two results with a space. The duration writers choose
 * units or decimals by the size of the value, and SecondsToStringLong alone passes its patterns
 * through MTranslated.
 */
#include <cmath>

#include "core/MDateTime.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"

MString MLocale::DateToString(MDate const& date) {
  // The pattern takes the arguments in reverse order, so year 2024, month 3, day 7 reads 7.3.2024.
  return MString::Format("{2}.{1}.{0}")
      .arg(static_cast<long long>(date.year))
      .arg(static_cast<long long>(date.month))
      .arg(static_cast<long long>(date.day));
}

MString MLocale::TimeToString(int hour, int minute, int second) {
  return MString::Format("{0}:{1;02}:{2;02}")
      .arg(static_cast<long long>(hour))
      .arg(static_cast<long long>(minute))
      .arg(static_cast<long long>(second));
}

MString MLocale::DateTimeToString(MDateTime const& dateTime) {
  MString text = DateToString(dateTime.date);
  text << " " << TimeToString(dateTime.time.hour, dateTime.time.minute, dateTime.time.second);
  return text;
}

MString MLocale::SecondsToStringLong(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds - days * 86400;
  long long hours = rest / 3600;
  // The result has two units and drops what is left without rounding: 90061 s gives 1 day and 1
  // hour, 3725 s gives 1 hour and 2 minutes.
  if (seconds >= 86400) return MString::Format(MTranslated("{0} days, {1} hours")).arg(days).arg(hours);
  long long minutes = (rest - hours * 3600) / 60;
  if (rest >= 3600) return MString::Format(MTranslated("{0} hours, {1} min")).arg(hours).arg(minutes);
  return MString::Format(MTranslated("{0} min, {1} sec")).arg(minutes).arg(rest - hours * 3600 - minutes * 60);
}

MString MLocale::MillisecondsToString(double seconds) {
  double magnitude = std::fabs(seconds);
  double ms = 1000.0 * seconds;
  MString text;
  if (magnitude < 1e-20) {
    return MString("0 ms");
  } else if (magnitude < 0.0001) {
    text = MString::Printf("%.3f", ms);
  } else if (magnitude < 0.001) {
    text = MString::Printf("%.2f", ms);
  } else if (magnitude < 0.01) {
    text = MString::Printf("%.1f", ms);
  } else {
    double whole = std::floor(ms);
    // A half rounds towards positive infinity: 0.0625 s is 62.5 ms and gives 63, while -0.0625 s
    // gives -62.
    if (ms - whole >= 0.5) whole += 1.0;
    // Beyond the integer range (or for infinities and NaN) the C library writes the number.
    if (std::fabs(whole) < 9e18)
      text = IntegerToString(static_cast<long long>(whole), 10, 0, MChar(' '));
    else
      text = MString::Printf("%.0f", whole);
  }
  text << " ms";
  return text;
}

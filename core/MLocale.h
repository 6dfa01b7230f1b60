#pragma once

#include "core/MCoreForward.h"
#include "core/MString.h"

// Culture-dependent conversions of the framework. One fixed convention holds throughout (A-Z case
// only, diacritics from the character table), so results do not depend on the instance and the
// members may be called on MLocale::Locale or without an instance. Stateless: any thread.
class MLocale {
public:
  // The global instances; both behave the same.
  static MLocale Locale;
  static MLocale LocaleC;

  // The language and country enumerations (core/MLocaleNames.h).
  struct Language;
  struct Country;

  // ---- String comparison ----

  // A copy of the text with A-Z (0x41-0x5A) lowered; no other letter changes.
  static MString GetLowerCase(MString const& text);

  // Compares a from startA with b from startB, at most count characters (0x7fffffff: all),
  // ignoring diacritics. Negative, 0 or positive; a prefix sorts before the longer text.
  static int CompareStrings(MString const& a, int startA, MString const& b, int startB, int count);
  // The same order that also ignores the case of A-Z.
  static int CompareStringsNoCS(MString const& a, int startA, MString const& b, int startB, int count);

  // Whole-text forms of the two orders.
  static int CompareStrings(MString const& a, MString const& b) { return CompareStrings(a, 0, b, 0, 0x7fffffff); }
  static int CompareStringsNoCS(MString const& a, MString const& b) {
    return CompareStringsNoCS(a, 0, b, 0, 0x7fffffff);
  }
  // A hash of the text that agrees with CompareStringsNoCS: texts that compare equal there hash
  // equal, so a table can find the candidates of a whole-text lookup without comparing each entry.
  static unsigned long long HashNoCS(MString const& text);

  // ---- Number, date and duration texts ----
  // Digits 0-9 and A-F, a minus sign, the point as decimal separator, English words.

  // Text of value in base 2-16, padded on the left with fill to at least width digits and fill
  // characters (0 or less: no padding); a negative value puts its minus sign before the padding.
  static MString IntegerToString(long long value, char base, char width, MChar fill);
  static MString IntegerToString(unsigned long long value, char base, char width, MChar fill);
  // Fixed notation with `precision` decimals below 10, general notation with `precision`
  // significant digits from 10 on (0-99).
  static MString FloatToString(double value, char precision);
  // Reads an optional leading minus and the digits of base (base 10: 0-9 only; others 0-9, A-F,
  // a-f below the base) until the first other character, wrapping on overflow. `used`, when not
  // null, receives the count of characters read, minus included. Text without digits gives 0.
  static long long StringToInteger(MString const& text, int base, int* used = nullptr);
  // The leading number of the text as the C library's atof reads it; 0.0 when nothing fits.
  static double StringToFloat(MString const& text);
  // A ratio as percent: two decimals below 1 % in magnitude, else one.
  static MString PercentsToString(double ratio);

  // Display texts: "5.3.2024", "9:05:07" and both joined by a blank.
  static MString DateToString(MDate const& date);
  static MString TimeToString(int hour, int minute, int second);
  static MString DateTimeToString(MDateTime const& dateTime);
  // A duration of 0 or more seconds in words: "1 days, 2 hours", "1 hours, 5 min", "3 min, 7 sec".
  static MString SecondsToStringLong(long long seconds);
  // A time given in seconds, shown in milliseconds ("0.050 ms", "63 ms").
  static MString MillisecondsToString(double seconds);
};

// Comparator objects for MList sorting and searching of strings.
struct MStringOrder {
  int operator()(MString const& a, MString const& b) const { return MLocale::CompareStrings(a, b); }
};
struct MStringOrderNoCS {
  int operator()(MString const& a, MString const& b) const { return MLocale::CompareStringsNoCS(a, b); }
};

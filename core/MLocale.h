#pragma once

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
};

// Comparator objects for MList sorting and searching of strings.
struct MStringOrder {
  int operator()(MString const& a, MString const& b) const { return MLocale::CompareStrings(a, b); }
};
struct MStringOrderNoCS {
  int operator()(MString const& a, MString const& b) const { return MLocale::CompareStringsNoCS(a, b); }
};

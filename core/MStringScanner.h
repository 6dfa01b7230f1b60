#pragma once

#include "core/MRefCountedObject.h"
#include "core/MString.h"

// State of a scanner: the pieces of the input that stood where the pattern's places stand.
struct MStringScannerData {
  static constexpr int SlotCount = 32;

  struct Slot {
    MString piece;            // empty until found
    unsigned char flags = 0;  // bit 0 hexadecimal (bit 1, plus, is read and unused)
  };

  // Matches the input against the pattern and cuts out the pieces; stops at the first mismatch.
  void Parse(MString const& pattern, MString const& input);

  Slot slots[SlotCount];
  MString input;
  int matched = 0;  // places reached while matching
  int highest = 0;  // highest argument index met plus 1
  int current = 0;  // slot that the next conversion reads
};

// Reads values back out of a text with a pattern of the formatter's syntax (see
// MStringFormatter.h): MStringScanner("{0}:{1}", "12:34").arg(h).arg(m) gives 12 and 34.
// A literal blank in the pattern matches any run of white space (codes 32 or less); a place takes
// the input up to the literal that follows it in the pattern. Input that does not fit is no
// error: matching stops at the first mismatch, GetMatched() tells how many places were reached,
// and conversions beyond them leave their targets unchanged. Conversions take the places in
// index order. Places whose index lies outside 0-31 are skipped. One thread at a time.
class MStringScanner : public MRefCountedObject<MStringScannerData> {
public:
  MStringScanner(MString const& pattern, MString const& input);

  // Integer conversions read the piece in base 16 for an "x" place, else base 10. The narrow forms
  // store the value cut to their width even when no digit was read, and then refuse every later
  // conversion.
  MStringScanner& arg(long long& value);
  MStringScanner& arg(int& value);
  MStringScanner& arg(short& value);
  MStringScanner& arg(char& value);
  // Real conversions read the piece with MLocale::StringToFloat.
  MStringScanner& arg(double& value);
  MStringScanner& arg(float& value);

  // The number of places reached while matching.
  int GetMatched() const { return Get()->matched; }

private:
  // The current slot when a conversion may read it, else null.
  MStringScannerData::Slot const* Pending() const;
  // Reads the current piece as an integer; `used` receives the characters read.
  long long ReadInteger(int& used) const;
  template <class T>
  MStringScanner& NarrowInteger(T& value);
};

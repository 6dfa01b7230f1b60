/*
 * Takes a text apart along a pattern and converts the pieces to numbers. The constructor has Parse
 * do all the matching at once, storing in slots the piece and flags of each valid place. The arg
 * calls then only convert: Pending gives the slot at `current` or null when none is left, and a
 * conversion that succeeds moves `current` on.
 */
#include "core/MStringScanner.h"

#include "core/MLocale.h"
#include "core/MStringPattern.h"

void MStringScannerData::Parse(MString const& pattern, MString const& text) {
  using namespace MStringPattern;
  matched = 0;
  highest = 0;
  current = 0;
  input = text;
  int end = input.GetLength();
  int k = 0;
  int m = 0;
  for (;;) {
    unsigned short c = At(pattern, k);
    // Reaching the end of the input also stops the match, so a place there is not counted:
    // "{0}:{1}" with "12:" gives one match. This check also keeps input[m] in range below.
    if (c == 0 || m >= end) return;
    unsigned short next = At(pattern, k + 1);
    if (c == '{' && next == '{') {
      if (input[m].code != '{') return;
      k += 2;
      ++m;
      continue;
    }
    if (c == '{') {
      ++k;
      long long n = ReadNumber(pattern, k, 3);
      bool valid = n >= 0 && n < SlotCount;
      Options options;
      if (valid) options.flags = slots[n].flags;
      ReadOptions(pattern, k, options);
      // The character after the place ends the piece. One above 32 lets the piece contain blanks;
      // a blank or the pattern's end cuts it at the first white space.
      unsigned short d = At(pattern, k);
      int e = m;
      if (d > 32) {
        while (e < end && input[e].code != d) ++e;
      } else {
        while (e < end && input[e].code > 32) ++e;
      }
      if (valid) {
        ++matched;
        if (n + 1 > highest) highest = static_cast<int>(n + 1);
        slots[n].flags = options.flags;
        slots[n].piece = input.GetSubString(m, e - m);
      }
      m = e;
      continue;
    }
    // A literal: a plain character, or the character after "}" (a "}" that ends the pattern
    // stands for itself).
    if (c == '}' && next != 0) {
      c = next;
      k += 2;
    } else {
      ++k;
    }
    unsigned short in = input[m].code;
    if (c > 32) {
      if (in != c) return;
      ++m;
    } else {
      // White space matches any run of white space.
      if (in > 32) return;
      while (At(pattern, k) != 0 && At(pattern, k) <= 32) ++k;
      while (m < end && input[m].code <= 32) ++m;
    }
  }
}

MStringScanner::MStringScanner(MString const& pattern, MString const& input) { Modify()->Parse(pattern, input); }

MStringScannerData::Slot const* MStringScanner::Pending() const {
  MStringScannerData const* data = Get();
  // More conversions than places never reach past the slot array.
  if (data->current >= data->matched || data->current >= MStringScannerData::SlotCount) return nullptr;
  return &data->slots[data->current];
}

// Callers must have checked that Pending() is not null.
long long MStringScanner::ReadInteger(int& used) const {
  MStringScannerData::Slot const& slot = *Pending();
  return MLocale::StringToInteger(slot.piece, (slot.flags & 1) ? 16 : 10, &used);
}

MStringScanner& MStringScanner::arg(long long& value) {
  if (!Pending()) return *this;
  int used = 0;
  value = ReadInteger(used);
  ++Modify()->current;
  return *this;
}

template <class T>
MStringScanner& MStringScanner::NarrowInteger(T& value) {
  if (!Pending()) return *this;
  int used = 0;
  value = static_cast<T>(ReadInteger(used));
  MStringScannerData* data = Modify();
  // Without a digit, matched drops to the number of conversions done so far, which makes Pending()
  // null from now on and lowers what GetMatched() returns.
  if (used > 0)
    ++data->current;
  else
    data->matched = data->current;
  return *this;
}

MStringScanner& MStringScanner::arg(int& value) { return NarrowInteger(value); }
MStringScanner& MStringScanner::arg(short& value) { return NarrowInteger(value); }
MStringScanner& MStringScanner::arg(char& value) { return NarrowInteger(value); }

MStringScanner& MStringScanner::arg(double& value) {
  MStringScannerData::Slot const* slot = Pending();
  if (!slot) return *this;
  // The piece is read before Modify(), because slot points into the state that Get() returned.
  value = MLocale::StringToFloat(slot->piece);
  ++Modify()->current;
  return *this;
}

MStringScanner& MStringScanner::arg(float& value) {
  MStringScannerData::Slot const* slot = Pending();
  if (!slot) return *this;
  value = static_cast<float>(MLocale::StringToFloat(slot->piece));
  ++Modify()->current;
  return *this;
}

#include <cmath>
#include <cstdlib>

#include "core/MLocale.h"
#include "core/MStringFormatter.h"

namespace {

// Digits of the magnitude right to left, then the fill, then the sign. The buffer holds the widest
// text any arguments can ask for (64 binary digits, 127 fill characters, a sign), so nothing is
// ever written outside it.
MString IntegerText(unsigned long long magnitude, char base, char width, MChar fill, bool negative) {
  unsigned b = (base >= 2 && base <= 16) ? static_cast<unsigned>(base) : 10u;
  MChar buffer[200];
  int end = 200;
  int pos = end;
  do {
    buffer[--pos] = MChar(MChar::HexaCharacters[magnitude % b]);
    magnitude /= b;
  } while (magnitude != 0);
  while (end - pos < width) buffer[--pos] = fill;
  if (negative) buffer[--pos] = MChar('-');
  MString text;
  text.AddCharacterBuffer(buffer + pos, end - pos);
  return text;
}

int DigitValue(unsigned short c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

MString MLocale::IntegerToString(long long value, char base, char width, MChar fill) {
  // Negating in unsigned arithmetic also gives the magnitude of the smallest value.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  return IntegerText(magnitude, base, width, fill, value < 0);
}

MString MLocale::IntegerToString(unsigned long long value, char base, char width, MChar fill) {
  return IntegerText(value, base, width, fill, false);
}

MString MLocale::FloatToString(double value, char precision) {
  int p = precision < 0 ? 0 : precision > 99 ? 99 : precision;
  if (p < 10) return MString::Printf("%.*f", p, value);
  return MString::Printf("%.*g", p, value);
}

long long MLocale::StringToInteger(MString const& text, int base, int* used) {
  int length = text.GetLength();
  int i = 0;
  bool negative = false;
  if (length > 0 && text[0].code == '-') {
    negative = true;
    i = 1;
  }
  // Unsigned arithmetic: overflow wraps instead of being undefined.
  unsigned long long value = 0;
  if (base == 10) {
    while (i < length && text[i].code >= '0' && text[i].code <= '9') {
      value = value * 10u + static_cast<unsigned>(text[i].code - '0');
      ++i;
    }
  } else {
    while (i < length) {
      int digit = DigitValue(text[i].code);
      if (digit < 0 || digit >= base) break;
      value = value * static_cast<unsigned long long>(base) + static_cast<unsigned>(digit);
      ++i;
    }
  }
  if (used) *used = i;
  if (negative) value = 0ull - value;
  return static_cast<long long>(value);
}

double MLocale::StringToFloat(MString const& text) {
  MCHARBuffer ascii = text.GetASCII(true);
  char const* bytes = ascii.GetBytes();
  return bytes ? std::atof(bytes) : 0.0;
}

MString MLocale::PercentsToString(double ratio) {
  MString pattern = std::fabs(ratio) < 0.01 ? MString("{0.2}%") : MString("{0.1}%");
  return MString::Format(pattern).arg(100.0 * ratio);
}

#pragma once

#include "core/MString.h"

// Reading of the pattern syntax that MStringFormatter and MStringScanner share (internal).
namespace MStringPattern {

// The options of one place.
struct Options {
  unsigned char flags = 0;  // bit 0 hexadecimal, bit 1 plus sign
  unsigned char width = 0;
  unsigned char fill = ' ';
  unsigned char precision = 4;
};

// The code unit at k; 0 at and past the end (a zero unit inside the pattern also ends it).
inline unsigned short At(MString const& pattern, int k) { return k < pattern.GetLength() ? pattern[k].code : 0; }

// Reads a decimal number from at most maxDigits characters at k (a leading minus included) and
// moves k past what was used; no digits give 0.
long long ReadNumber(MString const& pattern, int& k, int maxDigits);

// Reads the options from k up to and past the closing "}"; throws when the pattern ends first.
void ReadOptions(MString const& pattern, int& k, Options& options);

[[noreturn]] void ThrowUnterminatedPlace();

}  // namespace MStringPattern

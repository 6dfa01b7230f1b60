/*
 * Answers which characters a kind of text accepts by combining ASCII range tests, and defines the
 * shared object of each filter.
 */
#include "core/MCharFilter.h"

namespace MCharFilter {

namespace {

// Whole 16-bit codes are compared, so a character whose low byte happens to be a letter is no
// letter.
bool IsLetter(unsigned short c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned short c) { return c >= '0' && c <= '9'; }

}  // namespace

bool LettersFilter::IsGoodCharacter(MChar c) const { return IsLetter(c.code); }

// The sign is not tied to the front: each character of "1-2" passes.
bool IntegerFilter::IsGoodCharacter(MChar c) const { return IsDigit(c.code) || c.code == '-'; }

bool AlphaStrictFilter::IsGoodCharacter(MChar c) const { return IsLetter(c.code) || IsDigit(c.code); }

bool FloatFilter::IsGoodCharacter(MChar c) const { return IsDigit(c.code) || c.code == '-' || c.code == '.'; }

bool AlphaFilter::IsGoodCharacter(MChar c) const {
  return IsLetter(c.code) || IsDigit(c.code) || c.code == ' ' || c.code == '-' || c.code == '.';
}

// Neither a sign nor the "x" of "0x1F" passes.
bool IntegerHexaFilter::IsGoodCharacter(MChar c) const {
  return IsDigit(c.code) || (c.code >= 'a' && c.code <= 'f') || (c.code >= 'A' && c.code <= 'F');
}

// constinit rules out dynamic initialisation, so static constructors in other files can already
// use these objects.
constinit LettersFilter Letters;
constinit IntegerFilter Integer;
constinit AlphaStrictFilter AlphaStrict;
constinit FloatFilter Float;
constinit AlphaFilter Alpha;
constinit IntegerHexaFilter IntegerHexa;
constinit AllFilter All;

}  // namespace MCharFilter

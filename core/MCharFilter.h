#pragma once

#include "core/MChar.h"

// Character filters: which characters a text of some kind may contain (edit fields, value
// editors, the on-screen keyboard, font-name clean-up). A filter looks at one character only, not
// at its position. The instances are stateless, so any thread may use them.
namespace MCharFilter {

class Interface {
public:
  // True when the character may stand in a text of this kind.
  virtual bool IsGoodCharacter(MChar c) const = 0;
  // The key groups an on-screen keyboard offers: 1 letters, 2 the number block (digits, ".",
  // "-"), 8 the hexadecimal letters when 1 is clear; 2, 4 and 16 together add the special
  // characters.
  virtual unsigned char GetCharacterMask() const = 0;

protected:
  constexpr Interface() = default;
  ~Interface() = default;
};

// a-z, A-Z.
class LettersFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 1; }
};

// 0-9 and "-".
class IntegerFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 2; }
};

// a-z, A-Z, 0-9.
class AlphaStrictFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 3; }
};

// 0-9, "-" and ".".
class FloatFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 6; }
};

// a-z, A-Z, 0-9, the space, "-" and ".".
class AlphaFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 7; }
};

// 0-9, a-f, A-F.
class IntegerHexaFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar c) const override;
  unsigned char GetCharacterMask() const override { return 10; }
};

// Every character.
class AllFilter final : public Interface {
public:
  bool IsGoodCharacter(MChar) const override { return true; }
  unsigned char GetCharacterMask() const override { return 23; }
};

extern LettersFilter Letters;
extern IntegerFilter Integer;
extern AlphaStrictFilter AlphaStrict;
extern FloatFilter Float;
extern AlphaFilter Alpha;
extern IntegerHexaFilter IntegerHexa;
extern AllFilter All;

}  // namespace MCharFilter

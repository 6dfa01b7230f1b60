#pragma once

#include <concepts>
#include <type_traits>

#include "core/MRefCountedObject.h"
#include "core/MString.h"

// Pattern syntax shared by the formatter and the scanner:
//   "{{" is one "{"; "}" followed by a character c is c ("}}" is one "}");
//   "{n...}" is the place of argument n (0-31, up to 3 decimal digits) followed by one-character
//   options up to the closing "}": "x" hexadecimal, "+" plus sign for positive values, " " or "0"
//   fill (the next up to 2 digits give the width), "." precision (the next up to 2 digits); any
//   other option character, such as the separators ";" and ":", is skipped.
// A pattern that ends inside a place throws MException "Formatting string ends in an argument
// specification.".

// State of a formatter: the output with the pattern's literal text and where each argument goes.
struct MStringFormatterData {
  static constexpr int SlotCount = 32;

  struct Slot {
    int offset = -1;              // position in output, -1 while the pattern never named it
    unsigned char flags = 0;      // bit 0 hexadecimal, bit 1 plus sign
    unsigned char width = 0;      // minimum digits plus fill of an integer (sign not counted)
    unsigned char fill = ' ';     // ' ' or '0'
    unsigned char precision = 4;  // handed to MLocale::FloatToString
    unsigned char order = 0;      // places met earlier at the same output position
  };

  // Splits the pattern into the literal output and the argument slots.
  void Parse(MString const& pattern);
  // After len characters were inserted for the current slot: moves the later slots behind the
  // inserted text and advances current.
  void MoveOffsets(int len);

  Slot slots[SlotCount];
  MString output;
  int count = 0;    // highest argument index met plus 1
  int current = 0;  // slot that the next argument fills
};

// Builds a text from a pattern with numbered places, one argument at a time:
//   MString::Format("{0}:{1;02}:{2;02}").arg(5LL).arg(3LL).arg(7LL)  gives "5:03:07".
// Arguments fill the places in index order, whatever the order of the places in the pattern;
// arguments beyond the pattern's places, and places whose index lies outside 0-31, are ignored.
// Copies share the state until one of them receives an argument. One thread at a time.
class MStringFormatter : public MRefCountedObject<MStringFormatterData> {
public:
  explicit MStringFormatter(MString const& pattern);

  // The text as it stands: inserted unchanged (no width, fill or precision).
  MStringFormatter& arg(MString const& text);
  MStringFormatter& arg(char const* text);
  // Integers: "+" with the plus option and a positive value, base 16 with "x", width and fill.
  MStringFormatter& arg(long long value);
  MStringFormatter& arg(unsigned long long value);
  // Narrower integers (int, unsigned, long, ...) go through the 64-bit forms of their signedness.
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, long long> &&
           !std::same_as<I, unsigned long long>) MStringFormatter& arg(I value) {
    if constexpr (std::is_signed_v<I>)
      return arg(static_cast<long long>(value));
    else
      return arg(static_cast<unsigned long long>(value));
  }
  // Reals: "+" with the plus option above 1e-20, then FloatToString with the place's precision.
  MStringFormatter& arg(double value);

  // The finished text (shared).
  MString GetString() const { return Get()->output; }
  operator MString() const { return Get()->output; }

private:
  void InsertArgument(MString const& text);
};

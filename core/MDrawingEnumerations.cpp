/*
 * Holds the keyword tables of two drawing enumerations and turns style text into their values. A
 * keyword's position in its table stands for the enumerator's value, so both lists must change
 * together and in the same order.
 */
#include "core/MDrawingEnumerations.h"

#include "core/MKeywordResolver.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

constexpr char const* const MBitmapFill::Names[] = {
    "Stretch", "HPattern", "VPattern", "Pattern", "Disabled",
};

MBitmapFill::Enum MBitmapFill::ParseString(MString const& text) {
  return MParseKeywordOrThrow<Names>(text, Stretch, "Invalid MBitmapFill identifier to parse ({0}).");
}

constexpr char const* const MColorOp::Names[] = {
    "None", "Alphablend", "Modulate", "Copy", "Overlay", "Color", "Invert", "Add", "Subtract",
    "Lighten", "Darken", "Difference", "IncContrast", "DecContrast", "LightenByContrast",
    "DarkenByContrast", "AddAndOverflow",
};

MColorOp::Enum MColorOp::ParseString(MString const& text) {
  // The fallback for empty text is the second enumerator, not None.
  return MParseKeywordOrThrow<Names>(text, AlphaBlend, "Invalid MColorOp identifier to parse ({0}).");
}

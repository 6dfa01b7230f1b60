#include "core/MDrawingEnumerations.h"

#include "core/MKeywordResolver.h"

char const* const MBitmapFill::Names[5] = {
    "Stretch", "HPattern", "VPattern", "Pattern", "Disabled",
};

MBitmapFill::Enum MBitmapFill::ParseString(MString const& text) {
  static MKeywordResolver<5> resolver(Names);
  return MParseKeywordOrThrow(resolver, text, Stretch, "Invalid MBitmapFill identifier to parse ({0}).");
}

char const* const MColorOp::Names[17] = {
    "None", "Alphablend", "Modulate", "Copy", "Overlay", "Color", "Invert", "Add", "Subtract",
    "Lighten", "Darken", "Difference", "IncContrast", "DecContrast", "LightenByContrast",
    "DarkenByContrast", "AddAndOverflow",
};

MColorOp::Enum MColorOp::ParseString(MString const& text) {
  static MKeywordResolver<17> resolver(Names);
  return MParseKeywordOrThrow(resolver, text, AlphaBlend, "Invalid MColorOp identifier to parse ({0}).");
}

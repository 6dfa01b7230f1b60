#include "core/MEditorEnumerations.h"

#include "core/MKeywordResolver.h"

char const* const MEditorMode::Names[3] = {
    "Sliders", "Knobs", "Buttons",
};

MEditorMode::Enum MEditorMode::ParseString(MString const& text) {
  static MKeywordResolver<3> resolver(Names);
  return MParseKeyword(resolver, text, Sliders);
}

char const* const MHorizontalObjectLayout::Names[3] = {
    "Left", "Center", "Right",
};

MHorizontalObjectLayout::Enum MHorizontalObjectLayout::ParseString(MString const& text) {
  static MKeywordResolver<3> resolver(Names);
  return MParseKeyword(resolver, text, Left);
}

char const* const MVerticalObjectLayout::Names[3] = {
    "Top", "Center", "Bottom",
};

MVerticalObjectLayout::Enum MVerticalObjectLayout::ParseString(MString const& text) {
  static MKeywordResolver<3> resolver(Names);
  return MParseKeyword(resolver, text, Top);
}

char const* const MHarmonicDetectionMode::Names[3] = {
    "Quick", "Accurate by detection", "Accurate by pitch",
};

MHarmonicDetectionMode::Enum MHarmonicDetectionMode::ParseString(MString const& text) {
  static MKeywordResolver<3> resolver(Names);
  return MParseKeyword(resolver, text, AccurateByPitch);
}

char const* const MEnvelopeItemType::Names[12] = {
    "Mode 1", "Mode 2", "Mode 3", "Free 1", "Double 1", "Smooth 1", "Smooth 2", "Stairs", "Pulses",
    "Saw", "Triangles", "Sines",
};

MEnvelopeItemType::Enum MEnvelopeItemType::ParseString(MString const& text) {
  static MKeywordResolver<12> resolver(Names);
  return MParseKeyword(resolver, text, Mode1);
}

char const* const MEnvelopeSmoothingType::Names[2] = {
    "Mode 1", "Mode 2",
};

MEnvelopeSmoothingType::Enum MEnvelopeSmoothingType::ParseString(MString const& text) {
  static MKeywordResolver<2> resolver(Names);
  return MParseKeyword(resolver, text, Mode1);
}

char const* const MSignalGeneratorMode::Names[2] = {
    "Normal", "Harmonics",
};

MSignalGeneratorMode::Enum MSignalGeneratorMode::ParseString(MString const& text) {
  static MKeywordResolver<2> resolver(Names);
  return MParseKeyword(resolver, text, Normal);
}

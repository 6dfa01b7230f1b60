/*
 * Holds the keyword tables of the editor and signal generator settings and parses text into their
 * values. Each parser hands its own table and a fallback to the shared resolver, so a keyword's
 * position must equal its enumerator's value. Nothing is thrown for an unknown keyword: the caller
 * cannot tell it from a text that names the fallback.
 */
#include "core/MEditorEnumerations.h"

#include "core/MKeywordResolver.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

constexpr char const* const MEditorMode::Names[] = {
    "Sliders", "Knobs", "Buttons",
};

MEditorMode::Enum MEditorMode::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Sliders);
}

constexpr char const* const MHorizontalObjectLayout::Names[] = {
    "Left", "Center", "Right",
};

MHorizontalObjectLayout::Enum MHorizontalObjectLayout::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Left);
}

constexpr char const* const MVerticalObjectLayout::Names[] = {
    "Top", "Center", "Bottom",
};

MVerticalObjectLayout::Enum MVerticalObjectLayout::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Top);
}

constexpr char const* const MHarmonicDetectionMode::Names[] = {
    "Quick", "Accurate by detection", "Accurate by pitch",
};

MHarmonicDetectionMode::Enum MHarmonicDetectionMode::ParseString(MString const& text) {
  // The fallback is the last enumerator here, while the other parsers in this group fall back to
  // their first.
  return MParseKeyword<Names>(text, AccurateByPitch);
}

// These keywords contain blanks that the enumerators lack: "Free 1" at index 3 stands for Free1.
constexpr char const* const MEnvelopeItemType::Names[] = {
    "Mode 1", "Mode 2", "Mode 3", "Free 1", "Double 1", "Smooth 1", "Smooth 2", "Stairs", "Pulses",
    "Saw", "Triangles", "Sines",
};

MEnvelopeItemType::Enum MEnvelopeItemType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Mode1);
}

constexpr char const* const MEnvelopeSmoothingType::Names[] = {
    "Mode 1", "Mode 2",
};

MEnvelopeSmoothingType::Enum MEnvelopeSmoothingType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Mode1);
}

constexpr char const* const MSignalGeneratorMode::Names[] = {
    "Normal", "Harmonics",
};

MSignalGeneratorMode::Enum MSignalGeneratorMode::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Normal);
}

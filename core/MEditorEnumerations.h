#pragma once

#include "core/MString.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

// Enumerations of the audio and parameter-editor settings, with their keyword tables and
// ParseString. The signal generator's harmonic detection mode lives here so that its owner can
// take it over as a nested name. Any thread may parse.

// How a parameter editor shows its values.
struct MEditorMode {
  enum Enum {
    Sliders, Knobs, Buttons,
  };

  static char const* const Names[Buttons + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Sliders.
  static Enum ParseString(MString const& text);
};

// Horizontal placement of an editor's objects.
struct MHorizontalObjectLayout {
  enum Enum {
    Left, Center, Right,
  };

  static char const* const Names[Right + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Left.
  static Enum ParseString(MString const& text);
};

// Vertical placement of an editor's objects.
struct MVerticalObjectLayout {
  enum Enum {
    Top, Center, Bottom,
  };

  static char const* const Names[Bottom + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Top.
  static Enum ParseString(MString const& text);
};

// How the signal generator finds harmonics; the empty text gives AccurateByPitch.
struct MHarmonicDetectionMode {
  enum Enum {
    Quick, AccurateByDetection, AccurateByPitch,
  };

  static char const* const Names[AccurateByPitch + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give AccurateByPitch.
  static Enum ParseString(MString const& text);
};

// Shape of an envelope segment.
struct MEnvelopeItemType {
  enum Enum {
    Mode1, Mode2, Mode3, Free1, Double1, Smooth1, Smooth2, Stairs, Pulses, Saw, Triangles, Sines,
  };

  static char const* const Names[Sines + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Mode1.
  static Enum ParseString(MString const& text);
};

// Smoothing of an envelope.
struct MEnvelopeSmoothingType {
  enum Enum {
    Mode1, Mode2,
  };

  static char const* const Names[Mode2 + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Mode1.
  static Enum ParseString(MString const& text);
};

// What the signal generator produces.
struct MSignalGeneratorMode {
  enum Enum {
    Normal, Harmonics,
  };

  static char const* const Names[Harmonics + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Normal.
  static Enum ParseString(MString const& text);
};

#pragma once

#include "core/MString.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

// Enumerations of drawing written in style files, with their keyword tables and ParseString.
// Both reject unknown keywords. Any thread may parse.

// How an image fills its rectangle.
struct MBitmapFill {
  enum Enum {
    Stretch, HPattern, VPattern, Pattern, Disabled,
  };

  static char const* const Names[Disabled + 1];

  // The value of a keyword, whatever the case of A-Z; the empty text gives Stretch; a keyword that
  // is not in the table throws "Invalid MBitmapFill identifier to parse ({0}).".
  static Enum ParseString(MString const& text);
};

// The colour operators of drawing; the empty text gives AlphaBlend.
struct MColorOp {
  enum Enum {
    None, AlphaBlend, Modulate, Copy, Overlay, Color, Invert, Add, Subtract, Lighten, Darken,
    Difference, IncContrast, DecContrast, LightenByContrast, DarkenByContrast, AddAndOverflow,
  };

  static char const* const Names[AddAndOverflow + 1];

  // The value of a keyword, whatever the case of A-Z; the empty text gives AlphaBlend; a keyword
  // that is not in the table throws "Invalid MColorOp identifier to parse ({0}).".
  static Enum ParseString(MString const& text);
};

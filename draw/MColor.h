#pragma once

class MString;

// The colour value of the framework: four bytes in the memory order red, green, blue, alpha
// (read as a little-endian word, red is the lowest byte). Alpha 255 is opaque. Bitmap pixels are
// stored in exactly this form. A plain value; every operation is byte-exact integer arithmetic.
struct MColor {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  unsigned char alpha = 0;

  constexpr MColor() = default;
  constexpr MColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
      : red(r), green(g), blue(b), alpha(a) {}

  constexpr bool operator==(MColor const&) const = default;

  // Eight upper-case hexadecimal digits RRGGBBAA.
  MString GetString() const;
  // Eight characters read as RRGGBBAA, any other length as RRGGBB with alpha 255. Never fails:
  // text that is not hexadecimal gives the value of its valid prefix.
  static MColor ParseString(MString const& text);

  // Byte hue (0..255 for the whole circle; red 0, green 85, blue 170), saturation and value.
  void GetHSV(unsigned char& h, unsigned char& s, unsigned char& v) const;
  // Sets red, green and blue; alpha is kept.
  void SetHSV(unsigned char h, unsigned char s, unsigned char v);

  // Recolours toward target: the target's hue; its saturation (withSaturation) or this colour's
  // scaled by it; this colour's brightness or, withBrightness, mixed with the target's. The result
  // is blended in by the target's alpha; this colour's alpha is kept.
  void Colorize(MColor const& target, bool withSaturation, bool withBrightness);
  // The same with the target's GetHSV given (a bitmap recolours every pixel toward one target).
  void Colorize(MColor const& target, unsigned char hT, unsigned char sT, unsigned char vT, bool withSaturation,
                bool withBrightness);
  // Inverts the brightness keeping hue and saturation; black becomes white. Alpha kept.
  void InvertBrightness();
  // Bright colours (largest channel 128 or more) become black, dark ones are brightened until the
  // largest channel is 255. Alpha kept.
  void SetMostDifferentBrightness();
  // Opaque black or opaque white, whichever contrasts more with the colour.
  MColor GetMostDifferentColor() const;
};

static_assert(sizeof(MColor) == 4);

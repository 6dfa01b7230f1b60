/*
 * Converts colours to and from hexadecimal text and hue, saturation and value, and recolours them.
 * Colorize takes both colours apart with GetHSV, combines the parts, rebuilds a colour with SetHSV
 * and blends it in by the target's alpha. The brightness inversions skip that round trip and scale
 * the three channels by their largest one.
 */
#include "draw/MColor.h"

#include <algorithm>

#include "core/MLocale.h"
#include "core/MString.h"
#include "core/MStringFormatter.h"

MString MColor::GetString() const {
  MStringFormatter f(MString("{0x;02}{1x;02}{2x;02}{3x;02}"));
  f.arg(unsigned(red)).arg(unsigned(green)).arg(unsigned(blue)).arg(unsigned(alpha));
  return f.GetString();
}

MColor MColor::ParseString(MString const& text) {
  unsigned const value = static_cast<unsigned>(MLocale::StringToInteger(text, 16));
  // Converting to unsigned char keeps the low byte of each shifted value, so 40800020 gives 64,
  // 128, 0 and alpha 32.
  if (text.GetLength() == 8) return MColor(value >> 24, value >> 16, value >> 8, value);
  return MColor(value >> 16, value >> 8, value, 255);
}

void MColor::GetHSV(unsigned char& h, unsigned char& s, unsigned char& v) const {
  int const mx = std::max({int(red), int(green), int(blue)});
  int const mn = std::min({int(red), int(green), int(blue)});
  v = static_cast<unsigned char>(mx);
  // Greys have no hue. Leaving here also keeps d and, for black, mx from being zero divisors
  // below.
  if (mx == mn) {
    h = 0;
    s = 0;
    return;
  }
  int const d = mx - mn;
  // For 200, 100, 50 this is 150 * 255 / 200 = 191.
  s = static_cast<unsigned char>(unsigned(d) * 255u / unsigned(mx));
  int hue;
  // Ties go to the first sector that matches; the red sector may come out negative and wraps.
  if (red == mx)
    hue = (int(green) - int(blue)) * 255 / (6 * d);
  else if (green == mx)
    hue = (int(blue) - int(red)) * 255 / (6 * d) + 85;
  else
    hue = (int(red) - int(green)) * 255 / (6 * d) + 170;
  // The conversion wraps modulo 256: 255, 0, 128 gives -21, stored as 235.
  h = static_cast<unsigned char>(hue);
}

void MColor::SetHSV(unsigned char h, unsigned char s, unsigned char v) {
  if (s == 0) {
    red = green = blue = v;
    return;
  }
  // 6 * h is at most 1530, so the sector runs from 0 to 5 and the low byte is the position within
  // it.
  unsigned const sector = (6u * h) >> 8;
  unsigned const f = (6u * h) & 255u;
  // With the extra one, a factor of 255 returns v exactly: 255 * 201 >> 8 = 200.
  unsigned const v1 = v + 1u;
  auto const p = static_cast<unsigned char>(((255u - s) * v1) >> 8);
  unsigned char q = 0, t = 0;
  // Odd sectors use only q and even ones only t, so the other stays zero unread.
  if (sector & 1)
    q = static_cast<unsigned char>(((255u - ((f * (s + 1u)) >> 8)) * v1) >> 8);
  else
    t = static_cast<unsigned char>(((255u - (((255u - f) * (s + 1u)) >> 8)) * v1) >> 8);
  switch (sector) {
    case 0:
      red = v, green = t, blue = p;
      break;
    case 1:
      red = q, green = v, blue = p;
      break;
    case 2:
      red = p, green = v, blue = t;
      break;
    case 3:
      red = p, green = q, blue = v;
      break;
    case 4:
      red = t, green = p, blue = v;
      break;
    default:
      red = v, green = p, blue = q;
      break;
  }
}

void MColor::Colorize(MColor const& target, bool withSaturation, bool withBrightness) {
  unsigned char hT, sT, vT;
  target.GetHSV(hT, sT, vT);
  Colorize(target, hT, sT, vT, withSaturation, withBrightness);
}

void MColor::Colorize(MColor const& target, unsigned char hT, unsigned char sT, unsigned char vT,
                      bool withSaturation, bool withBrightness) {
  unsigned char hC, sC, vC;
  GetHSV(hC, sC, vC);
  unsigned const s = withSaturation ? sT : ((sC + 1u) * sT) >> 8;
  unsigned v = vC;
  if (withBrightness) {
    // Target values of 127 and 128 leave vC as it is, lower ones darken and higher ones brighten:
    // vT 64 takes 200 to 201 * 129 >> 8 = 101.
    if (vT < 128)
      v = ((vC + 1u) * (2u * vT + 1u)) >> 8;
    else
      v = 255u - (((511u - 2u * vT) * (256u - vC)) >> 8);
  }
  MColor n = target;
  n.SetHSV(hT, static_cast<unsigned char>(s), static_cast<unsigned char>(v));
  unsigned const a = target.alpha;
  red = static_cast<unsigned char>((red * (255u - a) + n.red * a) >> 8);
  green = static_cast<unsigned char>((green * (255u - a) + n.green * a) >> 8);
  blue = static_cast<unsigned char>((blue * (255u - a) + n.blue * a) >> 8);
}

namespace {

// Scales red, green and blue so that the largest becomes e; black becomes white.
void ScaleBrightness(MColor& c, unsigned m, unsigned e) {
  if (m == 0) {
    c.red = c.green = c.blue = 255;
    return;
  }
  // No channel exceeds m, so no result exceeds e. Inverting 200, 100, 50 has m 200 and e 55 and
  // gives 55, 27, 13.
  c.red = static_cast<unsigned char>(c.red * e / m);
  c.green = static_cast<unsigned char>(c.green * e / m);
  c.blue = static_cast<unsigned char>(c.blue * e / m);
}

}  // namespace

void MColor::InvertBrightness() {
  unsigned const m = std::max({red, green, blue});
  ScaleBrightness(*this, m, 255u - m);
}

void MColor::SetMostDifferentBrightness() {
  unsigned const m = std::max({red, green, blue});
  ScaleBrightness(*this, m, m >= 128 ? 0u : 255u);
}

MColor MColor::GetMostDifferentColor() const {
  // The weights add up to 65535 and the threshold is 128 * 65536, so grey 128 falls just short and
  // gets white, while grey 129 gets black.
  unsigned const luminance = red * 19595u + green * 38469u + blue * 7471u;
  return luminance >= 8388608u ? MColor(0, 0, 0, 255) : MColor(255, 255, 255, 255);
}

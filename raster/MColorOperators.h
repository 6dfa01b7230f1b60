#pragma once
// The colour operators of the software raster: the operator objects, the two weights and the
// exact integer formula of each operator.
//
// An operator is chosen at compile time: `MColorOpT<MColorOp::AlphaBlend>` is the operator object
// of AlphaBlend (the MColorOp::Enum values name the 16 operators), carrying the operator colour:
// the pen colour for shapes, white with the opacity as alpha for block transfers. Every raster
// primitive is a template over the operator and applies `mraster::Apply<Op>` per pixel, so the
// operator costs nothing per pixel. `MCompoundProcessor<C, MAlphaOp::Set>` pairs a colour
// operator for red, green and blue with a value for the alpha byte.
//
// Weights divide by a shift of 8: mix(x) = (d * (255 - w) + x * w) >> 8, so full weight gives
// x - 1 for x >= 1 and zero weight gives d - 1 for d >= 1. These roundings are part of the
// results. Plain values; no state between pixels.
//
// Fast paths, all of them. Every primitive is correct with Apply alone. The raster's own fast
// paths give exactly the per-pixel results (tests/raster compares each with the per-pixel step);
// the drawer's two are shortcuts the drawer specifies, with results of their own:
//   where                                 operator    what
//   MDrawerToMBitmap::BitBlt              Copy        MBitmap::BitBltFast: the pixels copied as they are
//   MDrawerToMBitmap::FillRectangle       Copy, and AlphaBlend at pen alpha 255:
//                                                     MBitmap::FillRectangleFast: the colour stored as it is
//   BlitRow (raster/MBlendRows.h)         AlphaBlend  four pixels at a time; eight source alphas of 0, or of
//                                                     255 at opacity 255, take the zero- or full-weight result
//                                                     without multiplies (MinusOne4); at opacity 255 the
//                                                     weight is the source alpha, unmultiplied
//   BlitRow                               Copy        four pixels at a time
//   MaskRow (raster/MBlendRows.h)         AlphaBlend  four pixels at a time (AlphaMask)
//   ShapeRun (raster/MSpans.h)            AlphaBlend  four pixels at a time along rows (spans, fills, round
//                                                     shapes)
//   TextOut, GlyphRowAlphaBlend           AlphaBlend  glyph rows whole, four pixels at a time, four zero
//     (raster/MTextOut.h)                             coverages skipped
//   ColumnStrip (raster/MStretchBlits.h)  every       the bilinear samples of a strip, four at a time

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/MDrawingEnumerations.h"
#include "draw/MColor.h"

class MBitmap;

namespace mraster {
// The Color operator's shape step with the pen colour pen (raster/MColorOperators.cpp).
void ColorShapePixel(MBitmap& bitmap, int x, int y, unsigned char coverage, MColor const& pen);
}  // namespace mraster

template <MColorOp::Enum Op>
struct MColorOpT {
  static_assert(Op >= MColorOp::AlphaBlend && Op <= MColorOp::AddAndOverflow, "no such colour operator");
  static constexpr MColorOp::Enum Operator = Op;

  MColor color;

  // The Color operator's shape step at (x, y) with the given coverage; no clipping. The last
  // argument is not read. The step itself is out of line (ColorShapePixel): an explicit
  // specialisation of a constrained member is refused by clang.
  void ProcessShapePixel(MBitmap& bitmap, int x, int y, unsigned char coverage, int) const
      requires(Op == MColorOp::Color) {
    mraster::ColorShapePixel(bitmap, x, y, coverage, color);
  }
};

// Operators of the alpha byte of compound processors and of coverage masks.
struct MAlphaOp {
  enum Enum {
    Set,  // the destination alpha becomes ((value + 1) * coverage) >> 8
    Add,  // the coverage gains (weight * (value + 1)) >> 8, saturating at 255
  };
};

template <MAlphaOp::Enum A>
struct MAlphaOpT {
  unsigned char value;
};

// A colour operator for red, green and blue (weight from its own colour) followed by the alpha
// operator A with the value v.
template <MColorOp::Enum C, MAlphaOp::Enum A>
struct MCompoundProcessor {
  MColorOpT<C> op;
  unsigned char v;
};

namespace mraster {

// Weight of a block transfer: source alpha aS, opacity aO.
inline unsigned BlitWeight(unsigned aS, unsigned aO) { return ((aS + 1) * aO) >> 8; }
// Weight of a shape: pen alpha aP, coverage k.
inline unsigned ShapeWeight(unsigned aP, unsigned k) { return ((aP + 1) * k) >> 8; }

inline unsigned char Mix(unsigned d, unsigned x, unsigned w) {
  return static_cast<unsigned char>((d * (255 - w) + x * w) >> 8);
}

inline unsigned char Byte(int v) { return static_cast<unsigned char>(v); }

// Red, green and blue of d become f(d channel, s channel).
template <class F>
[[gnu::always_inline]] inline void EachChannel(MColor& d, MColor const& s, F f) {
  d.red = Byte(f(int(d.red), int(s.red)));
  d.green = Byte(f(int(d.green), int(s.green)));
  d.blue = Byte(f(int(d.blue), int(s.blue)));
}

// Lighten and Darken: the largest channel moves to N, the others keep their ratios.
inline void ScaleToValue(MColor& d, int m, int n) {
  if (m > 0) {
    d.red = Byte(d.red * n / m);
    d.green = Byte(d.green * n / m);
    d.blue = Byte(d.blue * n / m);
  } else {
    d.red = d.green = d.blue = Byte(n);
  }
}

// Operator Op with source colour s (red, green, blue) at weight w onto the pixel d.
template <MColorOp::Enum Op>
[[gnu::always_inline]] inline void Apply(MColor& d, MColor const& s, unsigned w) {
  using E = MColorOp;
  if constexpr (Op == E::AlphaBlend) {
    // Red and blue mixed together in the two 16-bit halves of one word (each half stays below
    // 65536), green alone; alpha kept.
    std::uint32_t dw, sw;
    std::memcpy(&dw, &d, 4);
    std::memcpy(&sw, &s, 4);
    const std::uint32_t rb = (((dw & 0x00FF00FFu) * (255 - w) + (sw & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((dw >> 8) & 0xFFu) * (255 - w) + ((sw >> 8) & 0xFFu) * w) >> 8;
    const std::uint32_t out = rb | (g << 8) | (dw & 0xFF000000u);
    std::memcpy(static_cast<void*>(&d), &out, 4);
  } else if constexpr (Op == E::Modulate) {
    EachChannel(d, s, [w](int dc, int sc) { return Mix(dc, ((dc + 1) * sc) >> 8, w); });
  } else if constexpr (Op == E::Copy) {
    d = MColor(s.red, s.green, s.blue, Byte(w));
  } else if constexpr (Op == E::Overlay) {
    if (d.alpha == 0) {
      d = MColor(s.red, s.green, s.blue, Byte(w));
    } else {
      EachChannel(d, s, [w](int dc, int sc) { return Mix(dc, sc, w); });
      d.alpha = Byte(std::min(255, int(d.alpha) + int(w)));
    }
  } else if constexpr (Op == E::Color) {
    unsigned char hC, sC, vC, hD, sD, vD;
    MColor c = s;
    c.GetHSV(hC, sC, vC);
    d.GetHSV(hD, sD, vD);
    c.SetHSV(hC, Byte(((sC + 1) * sD) >> 8), vD);
    EachChannel(d, c, [w](int dc, int cc) { return Mix(dc, cc, w); });
  } else if constexpr (Op == E::Invert) {
    EachChannel(d, s, [w](int dc, int) { return Mix(dc, 255 - dc, w); });
  } else if constexpr (Op == E::Add) {
    EachChannel(d, s, [w](int dc, int sc) { return std::min(255, dc + int((w * (sc + 1)) >> 8)); });
  } else if constexpr (Op == E::Subtract) {
    EachChannel(d, s, [w](int dc, int sc) { return std::max(0, dc - int((w * (sc + 1)) >> 8)); });
  } else if constexpr (Op == E::Lighten) {
    int const m = std::max({d.red, d.green, d.blue});
    int const a = int((w * (std::max({s.red, s.green, s.blue}) + 1u)) >> 8);
    ScaleToValue(d, m, std::min(255, m + a));
  } else if constexpr (Op == E::Darken) {
    int const m = std::max({d.red, d.green, d.blue});
    int const a = int((w * (256u - std::max({s.red, s.green, s.blue}))) >> 8);
    ScaleToValue(d, m, std::max(0, m - a));
  } else if constexpr (Op == E::Difference) {
    EachChannel(d, s, [w](int dc, int sc) { return Mix(dc, std::max(0, sc - dc), w); });
  } else if constexpr (Op == E::IncContrast) {
    EachChannel(d, s, [w](int dc, int sc) {
      return Mix(dc, std::clamp((4335 - 16 * sc) * (dc - 127) / 255 + 127, 0, 255), w);
    });
  } else if constexpr (Op == E::DecContrast) {
    EachChannel(d, s, [w](int dc, int sc) { return Mix(dc, (dc - 127) * sc / 255 + 127, w); });
  } else if constexpr (Op == E::LightenByContrast) {
    EachChannel(d, s, [w](int dc, int sc) {
      const int g = int((w * unsigned(sc + 1)) >> 8);
      return g == 255 ? 255 : std::min(255, dc * 255 / (255 - g));
    });
  } else if constexpr (Op == E::DarkenByContrast) {
    EachChannel(d, s, [w](int dc, int sc) {
      const int g = int((unsigned(256 - sc) * w) >> 8);
      return g == 255 ? 0 : std::clamp((dc - g) * 255 / (255 - g), 0, 255);
    });
  } else {
    static_assert(Op == E::AddAndOverflow);
    EachChannel(d, s, [](int dc, int sc) { return (dc + sc) & 255; });
  }
}

// The shape form of an operator object at coverage k.
template <MColorOp::Enum Op>
[[gnu::always_inline]] inline void ProcessShape(MColor& d, MColorOpT<Op> const& op, unsigned k) {
  Apply<Op>(d, op.color, ShapeWeight(op.color.alpha, k));
}

template <MColorOp::Enum C>
[[gnu::always_inline]] inline void ProcessShape(MColor& d, MCompoundProcessor<C, MAlphaOp::Set> const& p, unsigned k) {
  Apply<C>(d, p.op.color, ShapeWeight(p.op.color.alpha, k));
  d.alpha = Byte(((p.v + 1u) * k) >> 8);
}

// The blit form: a source pixel src through the operator whose alpha is the opacity.
template <MColorOp::Enum Op>
[[gnu::always_inline]] inline void ProcessBlit(MColor& d, MColor const& src, MColorOpT<Op> const& op) {
  Apply<Op>(d, src, BlitWeight(src.alpha, op.color.alpha));
}

// The one road from an operator number to its instance: calls f(MColorOpT<Op>{color}) for the
// operator number op (1 to 16) and returns true; false, without calling f, for any other number.
// Each instance of f is the whole primitive for one operator, so the choice is made once per call.
template <class F>
bool DispatchOperator(int op, MColor const& color, F&& f) {
  return [&]<int... I>(std::integer_sequence<int, I...>) {
    return ((op == I + 1 ? (f(MColorOpT<MColorOp::Enum(I + 1)>{color}), true) : false) || ...);
  }
  (std::make_integer_sequence<int, 16>{});
}

}  // namespace mraster

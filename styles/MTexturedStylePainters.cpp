// MTexturedStyle: the value syntax of the style definition, the cascade of settings from a
// control element to its state painters and images, and the processing of the images.
#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "draw/MContrastBrightness.h"
#include "io/MXmlItem.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"

using MStyleNumbers::ReadDecimal;
using MStyleNumbers::ReadFlag;
using MStyleNumbers::ReadInteger;

namespace {

// Turns the elements of a style definition into painters ready to draw. Settings cascade by value:
// a control element fills a set of defaults, each state element refines its own copy, and each
// image element refines another, so siblings do not affect one another. Images are then loaded and
// recoloured, and the painter derives its size from them. A state without an element is marked as
// absent, which GetPainter relies on for its fallbacks. The names in this table must follow the
// order of the State values, since the loading loop indexes it by state.
char const* const StateNames[MTexturedStyle::StateCount] = {"normal", "focused", "hl", "focusedhl",
                                                            "clicked", "clickedhl", "disabled"};
// Indexed by state like the names above, so both tables have to change together.
char const* const StateAlphaNames[MTexturedStyle::StateCount] = {
    "normalalpha", "Focusedalpha", "HLalpha", "FocusedHLalpha", "Clickedalpha", "ClickedHLalpha", "Disabledalpha"};

// Keywords and colours inherit when the attribute is absent or empty; true when there is text to
// parse (then GetAttribute() gives it).
bool NonEmpty(MXmlItem& element, char const* name) {
  // The order matters: GetAttribute() refers to the attribute that HasAttribute has just found.
  return element.HasAttribute(MString(name)) && !element.GetAttribute().IsEmpty();
}

unsigned char ReadByte(MXmlItem& element, MString const& name, unsigned char absent) {
  // The cast keeps the low eight bits, so values are expected to lie within 0 to 255.
  return static_cast<unsigned char>(ReadInteger(element, name, absent));
}
unsigned char ReadByte(MXmlItem& element, char const* name, unsigned char absent) {
  return ReadByte(element, MString(name), absent);
}

void ReadFill(MXmlItem& element, char const* name, MBitmapFill::Enum& fill) {
  if (NonEmpty(element, name)) fill = MBitmapFill::ParseString(element.GetAttribute());
}

void ReadColor(MXmlItem& element, char const* name, MColor& color) {
  if (NonEmpty(element, name)) color = MColor::ParseString(element.GetAttribute());
}

// The main colour in use with its alpha scaled by the amount, as the colourising target.
MColor ColorizeTarget(MTexturedStyle const& style, int index, unsigned char amount) {
  MColor target = style.mainColors[index];
  // An amount of 255 keeps the colour's alpha, and 128 turns an alpha of 255 into 128.
  target.alpha = static_cast<unsigned char>(((target.alpha + 1) * amount) >> 8);
  return target;
}

// The tolerance is so small that this is nearly an exact comparison: next to 1 any representable
// difference counts as a change.
bool Differs(float value, float from) { return std::fabs(value - from) >= 1e-20f; }

}  // namespace

void MTexturedStyle::ImageLoadingDefaults::Read(MXmlItem& element) {
  // Passing the current value as the fallback is what makes the cascade work: an absent attribute
  // leaves the inherited setting alone, so Read can run on one element after another.
  minW = ReadInteger(element, "minw", minW);
  minH = ReadInteger(element, "minh", minH);
  hCorner = ReadInteger(element, "hcorner", hCorner);
  vCorner = ReadInteger(element, "vcorner", vCorner);
  ReadFill(element, "vfill", vFill);
  ReadFill(element, "hfill", hFill);
  ReadFill(element, "fill", fill);
  // Literal keys: every painter and image element reads these eight, and a formatted key costs
  // more than the lookup.
  static char const* const ColorKeys[4] = {"changecolortomain0", "changecolortomain1", "changecolortomain2",
                                           "changecolortomain3"};
  static char const* const RectColorKeys[4] = {"changerectcolortomain0", "changerectcolortomain1",
                                               "changerectcolortomain2", "changerectcolortomain3"};
  for (int i = 0; i < 4; ++i) {
    changeColorToMain[i] = ReadByte(element, ColorKeys[i], changeColorToMain[i]);
    changeRectColorToMain[i] = ReadByte(element, RectColorKeys[i], changeRectColorToMain[i]);
  }
  colorizeWithSaturation = ReadFlag(element, "colorizewithsaturation", colorizeWithSaturation);
  colorizeWithBrightness = ReadFlag(element, "colorizewithbrightness", colorizeWithBrightness);
}

void MTexturedStyle::PainterLoadingDefaults::Read(MXmlItem& element, MTexturedStyle const& style) {
  width = ReadInteger(element, "width", width);
  height = ReadInteger(element, "height", height);
  minimalSizeByCorners = ReadFlag(element, "minimalsizebycorners", minimalSizeByCorners);
  cornerSize = ReadInteger(element, "cornersize", cornerSize);
  lineWidth = ReadInteger(element, "linewidth", lineWidth);
  // Keywords need the check first, as an empty text should inherit and not be parsed.
  if (NonEmpty(element, "op")) op = MColorOp::ParseString(element.GetAttribute());
  alpha = ReadByte(element, "alpha", alpha);
  ReadColor(element, "color", color);
  ReadColor(element, "rectanglecolor", rectangleColor);
  rectangleBorderX = ReadInteger(element, "rectangleborderx", rectangleBorderX);
  rectangleBorderY = ReadInteger(element, "rectanglebordery", rectangleBorderY);
  rectangleOfsX = ReadInteger(element, "rectangleofsx", rectangleOfsX);
  rectangleOfsY = ReadInteger(element, "rectangleofsy", rectangleOfsY);
  gradient = ReadInteger(element, "gradient", gradient);
  gradientType = element.GetAttributeEnum<MGradientType>(MString("gradienttype"), gradientType);
  cornerType = element.GetAttributeEnum<MCornerType>(MString("cornertype"), cornerType);
  inversion = element.GetAttributeEnum<MControlInversionAlgorithm>(MString("inversion"), inversion);
  if (style.inverted) {
    color.InvertBrightness();
    rectangleColor.InvertBrightness();
  }
}

void MTexturedStyle::Painter::Image::Load(MXmlItem& element, MTexturedStyle& style, LoadingDefaults defaults) {
  // Assigns only the inherited settings part of the image; the bitmap is filled in below.
  static_cast<ImageLoadingDefaults&>(*this) = defaults.image;
  Read(element);
  // Two corners have to leave at least one pixel between them to stretch. With corners of 8, a
  // minimum of 10 becomes 17, while 17 or more stays. Painter::Paint then skips the image for
  // anything smaller.
  if (minW <= 2 * hCorner) minW = 2 * hCorner + 1;
  if (minH <= 2 * vCorner) minH = 2 * vCorner + 1;
  style.LoadStyleBitmap(bitmap, element.GetExistingAttribute(MString("id")), 0);
  // Inversion comes before the adjustments below, which therefore work on the inverted pixels.
  if (style.inverted) bitmap.InvertBrightness();

  bool changed = false;
  float const contrast = static_cast<float>(ReadDecimal(element, "changecontrast", 1.0));
  float const brightness = static_cast<float>(ReadDecimal(element, "changebrightness", 0.0));
  // A contrast of 1 and a brightness of 0 change nothing, so the pass over the pixels is skipped.
  if (Differs(contrast, 1.0f) || Differs(brightness, 0.0f)) {
    // Both factors are scaled by 255 and cut to whole numbers: a contrast of 1.5 gives 382.5 and
    // is passed as 382.
    MContrastBrightness{MStyleNumbers::TruncateToInt(contrast * 255.0), MStyleNumbers::TruncateToInt(brightness * 255.0)}
        .Process(bitmap);
    changed = true;
  }
  float const saturation = static_cast<float>(ReadDecimal(element, "changesaturation", 0.0));
  float const factor = static_cast<float>(ReadDecimal(element, "multiplysaturation", 1.0));
  if (Differs(saturation, 0.0f) || Differs(factor, 1.0f)) {
    bitmap.ChangeSaturation(MStyleNumbers::TruncateToInt(saturation), factor);
  }
  // The four main colours are applied in turn, each to the result of the one before, so their
  // order affects the outcome. An amount of 0 skips that colour.
  for (int i = 0; i < 4; ++i) {
    if (changeColorToMain[i] == 0) continue;
    bitmap.Colorize(ColorizeTarget(style, i, changeColorToMain[i]), colorizeWithSaturation, colorizeWithBrightness);
    changed = true;
  }
  if (changed) bitmap.SetChanged(true);
}

void MTexturedStyle::Painter::Load(MXmlItem& element, MTexturedStyle& style, LoadingDefaults defaults) {
  static_cast<PainterLoadingDefaults&>(*this) = defaults.painter;
  PainterLoadingDefaults::Read(element, style);
  // The painter's element may also carry image settings; reading them into the local copy passes
  // them on to its images only.
  defaults.image.Read(element);
  // Emptying the list first keeps a second load from adding to the images of the first.
  images.Clear(false, true);
  MString const imageName("image");
  for (int i = 0; i < element.GetSubItemCount(); ++i) {
    MXmlItem& child = *element.GetSubItemAt(i);
    if (!child.IsNamed(imageName)) continue;
    Image* image = new Image;
    images.Add(image);
    image->Load(child, style, defaults);
  }
  if (images.GetCount() > 0) {
    // The last image sets the size, and the width and height attributes act as lower limits: a
    // width of 10 with a last bitmap 24 wide gives 24.
    MBitmap const& last = images[images.GetCount() - 1]->bitmap;
    width = std::max(width, last.GetWidth());
    height = std::max(height, last.GetHeight());
  }
  present = 1;
  // The flat colours follow the main colours too, using the amounts from the painter level. What a
  // single image element overrides does not reach them.
  ImageLoadingDefaults const& image = defaults.image;
  for (int i = 0; i < 4; ++i) {
    if (image.changeColorToMain[i] != 0) {
      color.Colorize(ColorizeTarget(style, i, image.changeColorToMain[i]), image.colorizeWithSaturation,
                     image.colorizeWithBrightness);
    }
    if (image.changeRectColorToMain[i] != 0) {
      rectangleColor.Colorize(ColorizeTarget(style, i, image.changeRectColorToMain[i]), image.colorizeWithSaturation,
                              image.colorizeWithBrightness);
    }
  }
  // This replaces the size found above, attributes included, with the largest minimum of the
  // images. Minimums of 17 by 17 and 40 by 20 give 40 by 20. It has to follow the image loading,
  // where minimums are raised to fit the corners.
  if (images.GetCount() > 0 && minimalSizeByCorners) {
    width = 0;
    height = 0;
    for (int i = 0; i < images.GetCount(); ++i) {
      width = std::max(width, images[i]->minW);
      height = std::max(height, images[i]->minH);
    }
  }
}

void MTexturedStyle::ControlPainter::Load(MXmlItem& element, MTexturedStyle& style) {
  // Fresh defaults for each control element, so nothing carries over from a control loaded
  // earlier.
  LoadingDefaults defaults;
  defaults.image.Read(element);
  defaults.painter.Read(element, style);
  for (int state = 0; state < StateCount; ++state) {
    MString const name(StateNames[state]);
    // The normal state is the final fallback of GetPainter, so it is requested differently from
    // the optional states, which are loaded only where their element exists.
    MXmlItem* child = state == Normal ? element.GetSubItem(name) : element.GetExistingSubItem(name);
    if (child) {
      states[state].Load(*child, style, defaults);
    } else {
      // Clears what an earlier load may have left, so an absent state holds no old images.
      states[state].images.Clear(false, true);
      states[state].present = 0;
    }
    // Read from the control element even when the state has no child, because GetAlpha uses the
    // state's own alpha whichever painter stands in for it.
    stateAlpha[state] = ReadByte(element, StateAlphaNames[state], 255);
  }
  // These belong to the control as a whole and do not vary by state; BuildControlTypes copies them
  // into the table, so they must be read before it runs.
  borderX = ReadInteger(element, "borderx", 0);
  borderY = ReadInteger(element, "bordery", 0);
  contentOffsetX = ReadInteger(element, "contentoffsetx", 0);
  contentOffsetY = ReadInteger(element, "contentoffsety", 0);
  defLayoutBorderX = ReadInteger(element, "deflayoutborderx", 0);
  defLayoutBorderY = ReadInteger(element, "deflayoutbordery", 0);
  invertClicked = ReadFlag(element, "invertclicked", 0);
}

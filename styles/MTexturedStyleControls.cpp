// MTexturedStyle: the descriptors of the control families loaded from their elements, and the
// size tables they raise.
#include <algorithm>
#include <numbers>

#include "io/MXmlItem.h"
#include "styles/MStyleNumbers.h"
#include "styles/MTexturedStyle.h"

using MStyleNumbers::ReadDecimal;
using MStyleNumbers::ReadFlag;
using MStyleNumbers::ReadInteger;

namespace {

// Value buttons are at least this many design units wide.
constexpr int MinimalValueButtonWidth = 60;

// For sub-elements the loaders take as given. Optional ones are fetched with GetExistingSubItem
// and tested for null.
MXmlItem& Child(MXmlItem& element, char const* name) { return *element.GetSubItem(MString(name)); }

// Loads the value button and holds its first image and its normal width to the minimum.
void LoadValueButton(MTexturedStyle::ControlPainter& valueButton, MXmlItem& element, MTexturedStyle& style) {
  valueButton.Load(Child(element, "valuebutton"), style);
  MTexturedStyle::Painter& normal = valueButton.states[MTexturedStyle::Normal];
  // The minimum is applied in design units, before the conversion: a width of 45 is first raised
  // to 60 and then converted. Only the first image of the normal state is held to it, and an
  // element without images skips this step.
  if (normal.images.GetCount() > 0) {
    int& minW = normal.images[0]->minW;
    minW = style.ConvertStandardX(std::max(minW, MinimalValueButtonWidth));
  }
  normal.width = style.ConvertStandardX(std::max(normal.width, MinimalValueButtonWidth));
}

}  // namespace

void MTexturedStyle::CaptionDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  painter.Load(element, style);
  captionTextColorBW = ReadFlag(element, "captiontextcolorbw", 1);
  // GetAttribute() is given no name here and relies on the HasAttribute call just before it, so no
  // other attribute may be read between the two.
  captionFont = element.HasAttribute(MString("captionfont")) ? MStdFont::ParseString(element.GetAttribute())
                                                             : MStdFont::Normal;
  // Kept in design units because it is also the default of the picture's height. With
  // captionheight 24 and no captionimageheight both values are 24 converted once; converting here
  // already would scale them twice.
  int const height = static_cast<int>(
      MLocale::StringToInteger(element.GetExistingAttribute(MString("captionheight")), 10));
  topBorder = ReadInteger(element, "topborder", 0);
  captionImageHeight = style.ConvertStandardY(ReadInteger(element, "captionimageheight", height));
  captionHeight = style.ConvertStandardY(height);
  contentTopBorder = ReadInteger(element, "contenttopborder", 0);
  contentBottomBorder = ReadInteger(element, "contentbottomborder", 0);
  contentLeftBorder = ReadInteger(element, "contentleftborder", 0);
  contentRightBorder = ReadInteger(element, "contentrightborder", 0);
  // PaintCaptionContent adds this to the top and bottom of the text area, so a positive value
  // moves the caption down.
  captionTextOffset = ReadInteger(element, "captiontextoffset", 0);
  backgroundUnderCaption = ReadFlag(element, "backgroundundercaption", 0);
  paintHighCaption = ReadFlag(element, "painthighcaption", 1);
  centerText = ReadFlag(element, "centertext", 1);
}

void MTexturedStyle::ControlWithCaptionPainter::Load(MXmlItem& element, MTexturedStyle& style) {
  painter.Load(Child(element, "image"), style);
  smallCaption.Load(Child(element, "smallcaption"), style);
  normalCaption.Load(Child(element, "normalcaption"), style);
  largeCaption.Load(Child(element, "largecaption"), style);
}

void MTexturedStyle::ButtonDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  painter.Load(Child(element, "image"), style);
  contentMoveX = ReadInteger(element, "contentmovex", 0);
  contentMoveY = ReadInteger(element, "contentmovey", 0);
}

void MTexturedStyle::CheckBoxDescriptor::Load(MXmlItem& element, MTexturedStyle& style, MControlType::Enum type) {
  image.Load(Child(element, "image"), style);
  // The size table is raised for the background picture and again for the "on" mark; the "off" and
  // "grayed" marks take no part in it.
  style.RaiseSizes(type, image.GetSize());
  on.Load(Child(element, "on"), style);
  style.RaiseSizes(type, on.GetSize());
  off.Load(Child(element, "off"), style);
  grayed.Load(Child(element, "grayed"), style);
  contentSpace = ReadInteger(element, "contentspace", 2);
}

void MTexturedStyle::TrackerDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  image.Load(Child(element, "image"), style);
  selector.Load(Child(element, "selector"), style);
  selectorOverlay = ReadInteger(element, "selectoroverlay", 0);
  borderSize = ReadInteger(element, "bordersize", 0);
  valueBorderSize = ReadInteger(element, "valuebordersize", 0);
  enableValueButton = ReadFlag(element, "enablevaluebutton", 0);
  // The value button and the pointer are read only when their flags are set, so an element without
  // them need not contain the sub-elements. UpdateSizes tests the same flag before it uses the
  // button.
  if (enableValueButton) LoadValueButton(valueButton, element, style);
  enablePointer = ReadFlag(element, "enablepointer", 0);
  if (enablePointer) {
    resizePointerX = ReadInteger(element, "resizepointerx", 0);
    resizePointerY = ReadInteger(element, "resizepointery", 0);
    pointer.Load(Child(element, "pointer"), style);
  }
}

// The value button is counted beside the picture: widths add up and the larger height wins. A
// picture of 100 x 20 with a button of 60 x 24 gives 160 x 24.
void MTexturedStyle::TrackerDescriptor::UpdateSizes(MTexturedStyle& style, MControlType::Enum type) {
  MVector2DT<int> size = image.GetSize();
  if (enableValueButton) {
    MVector2DT<int> const button = valueButton.GetSize();
    size.x += button.x;
    size.y = std::max(size.y, button.y);
  }
  style.RaiseSizes(type, size);
}

void MTexturedStyle::RotatorDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  // Pictures and value button are optional here, so they are emptied first; otherwise loading a
  // second style that lacks one of them would keep the painter of the first.
  image = ControlPainter();
  selector = ControlPainter();
  valueButton = ControlPainter();
  frameValue = 0;
  if (MXmlItem* child = element.GetExistingSubItem(MString("image"))) image.Load(*child, style);
  if (MXmlItem* child = element.GetExistingSubItem(MString("selector"))) selector.Load(*child, style);
  // The default is 45 degrees, in radians.
  baseAngle = ReadDecimal(element, "baseangle", std::numbers::pi / 4);
  selectorRatio = ReadDecimal(element, "selectorratio", 0.5);
  enableValueButton = ReadFlag(element, "enablevaluebutton", 0);
  enablePointer = ReadFlag(element, "enablepointer", 0);
  enableMultiImage = ReadFlag(element, "enablemultiimage", 0);
  if (enableMultiImage) {
    // The states all point to this descriptor's one frameValue, so setting that field selects the
    // frame for each of them. The pointers refer to this very object: a copied descriptor would
    // still follow the original's field.
    for (Painter& painter : image.states) painter.frameValue = &frameValue;
  }
  valueButtonOffsetX = ReadInteger(element, "valuebuttonoffsetx", 0);
  valueButtonOffsetY = ReadInteger(element, "valuebuttonoffsety", 0);
  if (enableValueButton) LoadValueButton(valueButton, element, style);
}

void MTexturedStyle::RotatorDescriptor::UpdateSizes(MTexturedStyle& style, MControlType::Enum type) {
  Painter const& normal = valueButton.states[Normal];
  MVector2DT<int> size(0, 0);
  if (normal.images.GetCount() > 0) {
    MBitmap const& bitmap = normal.images[0]->bitmap;
    // With a frame value set, one frame is taken to be as high as the bitmap is wide, so a strip
    // of 64 x 640 counts as 64 x 64.
    size = MVector2DT<int>(bitmap.GetWidth(), normal.frameValue ? bitmap.GetWidth() : bitmap.GetHeight());
  }
  // The minimal size is replaced, to 0 x 0 when the button has no image, while the default size
  // below can only grow.
  style.minimalSizes[type] = size;
  MVector2DT<int>& sizes = style.defaultSizes[type];
  sizes.x = std::max(sizes.x, size.x);
  sizes.y = std::max(sizes.y, style.ConvertStandardY(size.y));
}

void MTexturedStyle::ScrollBarDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  image.Load(Child(element, "image"), style);
  locator.Load(Child(element, "locator"), style);
  // The dark pictures are optional and fall back to a copy of the normal ones, which therefore
  // have to be loaded before this point.
  if (MXmlItem* child = element.GetExistingSubItem(MString("imagedark")))
    imageDark.Load(*child, style);
  else
    imageDark = image;
  if (MXmlItem* child = element.GetExistingSubItem(MString("locatordark")))
    locatorDark.Load(*child, style);
  else
    locatorDark = locator;
  arrowSize = static_cast<int>(MLocale::StringToInteger(element.GetExistingAttribute(MString("arrowsize")), 10));
  Painter const& normal = locator.states[Normal];
  // Reset first, so that a locator without a normal image does not keep the size of a style loaded
  // earlier. With frames the bitmap's width is the size of one: 16 x 64 gives 16, and without
  // frames 64.
  locatorSize = 0;
  if (normal.images.GetCount() > 0) {
    MBitmap const& bitmap = normal.images[0]->bitmap;
    locatorSize = normal.frameValue ? bitmap.GetWidth() : bitmap.GetHeight();
  }
}

// Each of the three elements is read through Child, so "selecteditem" has no fallback to "item",
// unlike the dark pictures of the scroll bar.
void MTexturedStyle::TabSetDescriptor::Load(MXmlItem& element, MTexturedStyle& style) {
  image.Load(Child(element, "image"), style);
  item.Load(Child(element, "item"), style);
  selectedItem.Load(Child(element, "selecteditem"), style);
}

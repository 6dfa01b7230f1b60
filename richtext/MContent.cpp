/*
 * Stores what a control shows, which may be text, a picture, a custom object or a marked-up
 * document, and answers size and paint requests for it. MContent is the handle and MContentData
 * the state behind it: constructors and loaders write through Change(), while painting and
 * measuring go through Shared(). The bits in kinds say which parts are present, and text and
 * picture may be combined. The handle passes itself to the data so that callbacks receive it.
 */
#include "richtext/MContent.h"

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "io/MXmlItem.h"
#include "richtext/MSTML.h"

// ---- data ----

MContentData::MContentData() = default;

// A copy shares borrowed pictures by pointer and takes the ownedPicture holder along with the raw
// picture pointer that may refer to it.
MContentData::MContentData(MContentData const& other)
    : kinds(other.kinds),
      text(other.text),
      textAlignment(other.textAlignment),
      textOpacity(other.textOpacity),
      textColor(other.textColor),
      explicitTextColor(other.explicitTextColor),
      textCallback(other.textCallback),
      font(other.font),
      pictureAlignment(other.pictureAlignment),
      pictureOpacity(other.pictureOpacity),
      pictureColor(other.pictureColor),
      pictureKind(other.pictureKind),
      picture(other.picture),
      pictureIndex(other.pictureIndex),
      pictureCallback(other.pictureCallback),
      textSide(other.textSide),
      spacing(other.spacing),
      paintCallback(other.paintCallback),
      borderX(other.borderX),
      borderY(other.borderY),
      placement(other.placement),
      ownedPicture(other.ownedPicture),
      caption(other.caption) {
  // kinds is copied too, so a copy with KindCustomOwned will delete its object; it needs a
  // duplicate or both would free the same one. A borrowed object is simply shared.
  if (other.customObject)
    customObject = (other.kinds.GetValue() & KindCustomOwned) ? other.customObject->Duplicate() : other.customObject;
  // ReleaseOwned deletes document unconditionally, so two instances must not hold the same one.
  if (other.document) document = new MSTML(*other.document);
}

MContentData::~MContentData() { ReleaseOwned(); }

// Reads kinds to decide about customObject, so it must run before kinds is reset. Pointers are
// nulled, which makes a second call harmless. The raw picture pointer is left to the caller.
void MContentData::ReleaseOwned() {
  if (kinds.GetValue() & KindCustomOwned) delete customObject;
  customObject = nullptr;
  delete document;
  document = nullptr;
  ownedPicture.reset();
}

void MContentData::SetDefaults() {
  // Must come first: once kinds is 0, an owned custom object could no longer be told from a
  // borrowed one.
  ReleaseOwned();
  kinds = 0;
  text = MString();
  // This value leaves bit 0x10 clear, the bit SetSTML reads as single line and IsPlastic as not
  // plastic.
  textAlignment = 8;
  textOpacity = 255;
  textColor = MStdColor::Text;
  textCallback = nullptr;
  font = -1;
  pictureAlignment = 0;
  pictureOpacity = 255;
  pictureColor = MStdColor::Shape;
  pictureKind = PictureBitmap;
  picture = nullptr;
  pictureIndex = 0;
  pictureCallback = nullptr;
  textSide = MSide::Right;
  spacing = 0;
  paintCallback = nullptr;
  borderX = borderY = 0;
}

void MContentData::Set(MString const& value) {
  kinds |= KindText;
  text = value;
  // GetText prefers the callback, so a leftover one would hide the new text.
  textCallback = nullptr;
}

void MContentData::Set(MBitmap& bitmap) { SetPicture(PictureBitmap, &bitmap, 0); }

// The image is borrowed and must outlive its use here. Icons and standard bitmaps pass null and
// are identified by index.
void MContentData::SetPicture(int kind, MBaseBitmap* image, int index) {
  pictureKind = kind;
  picture = image;
  pictureIndex = index;
  kinds |= KindPicture;
}

// Takes ownership; picture is the plain pointer GetBitmap returns. Null does not set KindPicture.
void MContentData::SetOwnedBitmap(MBitmap* bitmap) {
  ownedPicture.reset(bitmap);
  pictureKind = PictureBitmap;
  picture = bitmap;
  if (bitmap) kinds |= KindPicture;
}

void MContentData::SetSTML(MString const& markup) {
  // Read before SetDefaults, which overwrites textAlignment.
  bool const singleLine = (textAlignment.GetValue() & 0x10) != 0;
  SetDefaults();
  // Assigned, not or-ed: a document replaces text, picture and border bits alike.
  kinds = KindDocument;
  document = new MSTML();
  document->singleLine = singleLine;
  document->Load(markup);
}

// Takes ownership of value, which must not be the document already held, since SetDefaults deletes
// that first.
void MContentData::SetSTML(MSTML* value) {
  SetDefaults();
  kinds = KindDocument;
  document = value;
}

// Sizes are stored as short, so they must fit 16 bits.
void MContentData::SetBorderSize(MVector2DT<int> const& size) {
  kinds |= KindBorderX | KindBorderY;
  borderX = static_cast<short>(size.x);
  borderY = static_cast<short>(size.y);
}

int MContentData::GetSpaceBetweenTextAndBitmap(MDrawer& drawer) const {
  bool const vertical = textSide == MSide::Top || textSide == MSide::Bottom;
  // The style metric is a lower bound: with a metric of 4, spacing 2 gives 4 and spacing 10 gives
  // 10.
  return std::max(spacing, drawer.GetMetrics(vertical ? MStyleMetrics::YSpaceInMContent : MStyleMetrics::XSpaceInMContent));
}

bool MContentData::IsEmpty(MContent const& content) const {
  int const k = kinds.GetValue();
  if (k & (KindPicture | KindCustom | KindDocument)) return false;
  if (!(k & KindText)) return true;
  // Goes through the handle so that text from a callback counts.
  return content.GetText().IsEmpty();
}

bool MContentData::IsTextOnly(MContent const& content) const {
  // Equality, so even a border bit makes this false.
  return kinds.GetValue() == KindText && !content.GetText().IsEmpty();
}

// Custom content decides first, then a document, then text; a picture alone is not plastic.
bool MContentData::IsPlastic(MContent& content) {
  int const k = kinds.GetValue();
  if (k & KindCustom) return paintCallback ? false : (customObject && customObject->IsPlastic(content));
  if (k & KindDocument) return document && document->IsPlastic();
  return (k & KindText) && !(textAlignment.GetValue() & 0x10);
}

void MContentData::LoadDefinition(MXmlItem& item) {
  // GetAttribute takes no name and returns what the preceding HasAttribute found, so the two calls
  // must stay paired. Markup wins over text and pictures, and is loaded first because SetSTML
  // resets the font, borders and spacing set below.
  if (item.HasAttribute("stml")) {
    SetSTML(item.GetAttribute());
  } else {
    if (item.HasAttribute("text")) Set(item.GetAttribute());
    if (item.HasAttribute("icon"))
      SetPicture(PictureIcon, nullptr, MStdIcon::ParseString(item.GetAttribute()));
    else if (item.HasAttribute("bitmap"))
      SetPicture(PictureStdBitmap, nullptr, MStdBitmap::ParseString(item.GetAttribute()));
  }
  if (item.HasAttribute("font")) font = MStdFont::ParseString(item.GetAttribute());
  if (item.HasAttribute("alignment")) placement = static_cast<unsigned char>(MAlignment::ParseString(item.GetAttribute()));
  // Each axis has its own bit: borderx alone leaves KindBorderY as it was.
  if (item.HasAttribute("borderx")) {
    borderX = static_cast<short>(MLocale::StringToInteger(item.GetAttribute(), 10));
    kinds |= KindBorderX;
  }
  if (item.HasAttribute("bordery")) {
    borderY = static_cast<short>(MLocale::StringToInteger(item.GetAttribute(), 10));
    kinds |= KindBorderY;
  }
  if (item.HasAttribute("spacebetweentextandbitmap"))
    spacing = static_cast<int>(MLocale::StringToInteger(item.GetAttribute(), 10));
}

// ---- handle ----

MContent::MContent() { Modify(); }

MContent::MContent(MString const& text, MSet<char> alignment) {
  MContentData& d = Change();
  d.Set(text);
  d.textAlignment = alignment;
}

MContent::MContent(char const* text, MSet<char> alignment) : MContent(MString(text), alignment) {}

MContent::MContent(MStringFormatter const& text, MSet<char> alignment) : MContent(text.GetString(), alignment) {}

MContent::MContent(MBitmap& bitmap, MSet<unsigned char> alignment) {
  MContentData& d = Change();
  d.Set(bitmap);
  d.pictureAlignment = alignment;
}

MContent::MContent(MAlphaMask& mask, MStdColor::Enum color, MSet<unsigned char> alignment) {
  MContentData& d = Change();
  d.SetPicture(MContentData::PictureMask, &mask, 0);
  d.pictureColor = color;
  d.pictureAlignment = alignment;
}

MContent::MContent(MStdIcon::Enum icon, MSet<unsigned char> alignment) {
  MContentData& d = Change();
  // Only the index is kept; GetBitmap asks the drawer for the icon at each use.
  d.SetPicture(MContentData::PictureIcon, nullptr, icon);
  d.pictureAlignment = alignment;
}

MContent::MContent(MStdBitmap::Enum bitmap, MSet<unsigned char> alignment) {
  MContentData& d = Change();
  d.SetPicture(MContentData::PictureStdBitmap, nullptr, bitmap);
  d.pictureAlignment = alignment;
}

MContent::MContent(char const* text, MStdIcon::Enum icon, MSide::Enum side) : MContent(MString(text), icon, side) {}

// Set(text) only adds KindText, so the picture from the delegated constructor remains.
MContent::MContent(MString const& text, MStdIcon::Enum icon, MSide::Enum side) : MContent(icon, 0) {
  MContentData& d = Change();
  d.Set(text);
  d.textSide = side;
}

MContent::MContent(char const* text, MBitmap& bitmap, MSide::Enum side) {
  MContentData& d = Change();
  d.Set(MString(text));
  d.Set(bitmap);
  d.textSide = side;
}

MContent::MContent(MString const& text, MAlphaMask& mask, MStdColor::Enum color, MSide::Enum side)
    : MContent(mask, color, 0) {
  MContentData& d = Change();
  d.Set(text);
  d.textSide = side;
}

MString MContent::GetText() const {
  MContentData const& d = Data();
  // The callback runs on every call; its result is not stored.
  return d.textCallback ? d.textCallback(*this) : d.text;
}

MBaseBitmap* MContent::GetBitmap(MDrawer& drawer) const {
  MContentData const& d = Data();
  switch (d.pictureKind) {
    case MContentData::PictureBitmap:
    case MContentData::PictureMask:
      return d.picture;
    case MContentData::PictureIcon:
      return drawer.GetIcon(static_cast<MStdIcon::Enum>(d.pictureIndex));
    case MContentData::PictureStdBitmap:
      return drawer.GetBitmap(static_cast<MStdBitmap::Enum>(d.pictureIndex));
    case MContentData::PictureCallback:
      return d.pictureCallback ? d.pictureCallback(*this) : nullptr;
    default:
      return nullptr;
  }
}

void MContent::LoadDefinition(MXmlItem& item) { Change().LoadDefinition(item); }

void MContent::Paint(MDrawer& drawer, MRectT<int> const& rect, MControlState::Set state) {
  MControlState::Set const previous = drawer.GetControlState();
  drawer.SetControlState(state);
  // Restores the drawer's previous state on every way out, including an exception from Paint.
  MScopeGuard restore([&] { drawer.SetControlState(previous); });
  Shared().Paint(*this, drawer, rect);
}

int MContent::GetHeight(MDrawer& drawer, int width, int* usedWidth) {
  return Shared().GetHeight(*this, drawer, width, usedWidth);
}
int MContent::GetWidth(MDrawer& drawer, int height) { return Shared().GetWidth(*this, drawer, height); }
MVector2DT<int> MContent::GetSize(MDrawer& drawer) {
  MVector2DT<int> size(0, 0);
  Shared().GetSize(*this, drawer, size.x, size.y);
  return size;
}
int MContent::GetMinimalWidth(MDrawer& drawer) { return Shared().GetMinimalWidth(*this, drawer); }
int MContent::GetMinimalHeight(MDrawer& drawer) { return Shared().GetMinimalHeight(*this, drawer); }
bool MContent::IsPlastic() { return Shared().IsPlastic(*this); }

#pragma once

#include <functional>
#include <memory>

#include "core/MControlEnumerations.h"
#include "core/MRefCountedObject.h"
#include "core/MSet.h"
#include "core/MStdIcon.h"
#include "core/MString.h"
#include "draw/MColor.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"

class MAlphaMask;
class MBaseBitmap;
class MBitmap;
class MContent;
class MDrawer;
class MSTML;
class MStringFormatter;
class MXmlItem;

// A content that paints and measures itself. Sizes are without the content's borders.
class MContentCustomObject {
public:
  virtual ~MContentCustomObject() = default;
  virtual MContentCustomObject* Duplicate() const = 0;
  virtual void Paint(MContent& content, MDrawer& drawer, MRectT<int> const& rect) = 0;
  virtual void GetSize(MContent& content, MDrawer& drawer, int& width, int& height) = 0;
  virtual bool IsPlastic(MContent& content) = 0;
  virtual int GetWidth(MContent& content, MDrawer& drawer, int height) = 0;
  virtual int GetHeight(MContent& content, MDrawer& drawer, int width, int* usedWidth) = 0;
  virtual int GetMinimalWidth(MContent& content, MDrawer& drawer) = 0;
  virtual int GetMinimalHeight(MContent& content, MDrawer& drawer) = 0;
};

// The data behind an MContent and every algorithm on it: what is shown (text, picture, both,
// a rich-text document or a custom object) and how it is arranged. All sizes are outer sizes
// including the borders on both sides. The MContent& argument is the handle holding this data,
// passed on to callbacks.
class MContentData {
public:
  enum Kind : unsigned short {
    KindText = 0x01, KindPicture = 0x02, KindCustom = 0x04, KindDocument = 0x08, KindCustomOwned = 0x10,
    KindBorderX = 0x20, KindBorderY = 0x40,
  };
  enum PictureKind { PictureBitmap, PictureMask, PictureIcon, PictureStdBitmap, PictureCallback };

  MContentData();
  // Copies every field; the document and an owned custom object are duplicated, an owned picture
  // is shared with the source (it lives as long as either of them).
  MContentData(MContentData const& other);
  MContentData& operator=(MContentData const&) = delete;
  virtual ~MContentData();

  // Every field back to its construction value except the placement and the explicit text colour.
  void SetDefaults();
  void Set(MString const& text);
  void Set(MBitmap& bitmap);
  // A picture of a kind: image for bitmaps and masks, index for standard icons and bitmaps.
  void SetPicture(int kind, MBaseBitmap* image, int index);
  // Shows bitmap as a picture the data owns; copies of the data share it.
  void SetOwnedBitmap(MBitmap* bitmap);
  // A single-line text alignment makes a single-line document; the text alignment is reset.
  void SetSTML(MString const& markup);
  void SetSTML(MSTML* document);
  void SetBorderSize(MVector2DT<int> const& size);
  int GetSpaceBetweenTextAndBitmap(MDrawer& drawer) const;
  void AlignedBlt(MDrawer& drawer, MRectT<int> const& rect, MBaseBitmap& picture, MSet<unsigned char> alignment,
                  int op) const;

  void Paint(MContent& content, MDrawer& drawer, MRectT<int> const& rect);
  // The height at an outer width; usedWidth, when not null, gets the width really used.
  int GetHeight(MContent& content, MDrawer& drawer, int width, int* usedWidth);
  // The narrowest outer width whose content fits the outer height.
  int GetWidth(MContent& content, MDrawer& drawer, int height);
  // The natural size: text on one line per explicit line.
  void GetSize(MContent& content, MDrawer& drawer, int& width, int& height);
  int GetMinimalWidth(MContent& content, MDrawer& drawer);
  int GetMinimalHeight(MContent& content, MDrawer& drawer);
  bool IsEmpty(MContent const& content) const;
  bool IsTextOnly(MContent const& content) const;
  bool IsPlastic(MContent& content);

  // The caption attributes of a control's element; throws on an unknown "alignment" keyword,
  // keeping what was read before.
  void LoadDefinition(MXmlItem& item);

  // ---- data ----
  MSet<unsigned short> kinds;
  MString text;
  MSet<char> textAlignment = 8;
  unsigned char textOpacity = 255;
  int textColor = MStdColor::Text;  // -1: explicitTextColor
  MColor explicitTextColor{255, 255, 255, 255};
  std::function<MString(MContent const&)> textCallback;
  int font = -1;  // -1: the font of the control being drawn
  MSet<unsigned char> pictureAlignment = 0;
  unsigned char pictureOpacity = 255;
  int pictureColor = MStdColor::Shape;
  int pictureKind = PictureBitmap;
  MBaseBitmap* picture = nullptr;  // kinds 0 and 1
  int pictureIndex = 0;            // kinds 2 and 3: the standard icon or bitmap
  std::function<MBaseBitmap*(MContent const&)> pictureCallback;
  MSide::Enum textSide = MSide::Right;
  int spacing = 0;
  std::function<void(MContent&, MDrawer&, MRectT<int> const&)> paintCallback;
  MContentCustomObject* customObject = nullptr;
  MSTML* document = nullptr;
  short borderX = 0;
  short borderY = 0;
  unsigned char placement = 5;  // MAlignment bits; 5 fills the rectangle from its top left corner
  std::shared_ptr<MBitmap> ownedPicture;
  // Set on the data of a window caption.
  bool caption = false;

private:
  struct Metrics;
  Metrics Measure(MDrawer& drawer) const;
  // The picture when the kinds hold one and it resolves to an image; null otherwise.
  MBaseBitmap* ResolvePicture(MContent const& content, MDrawer& drawer) const;
  void ReleaseOwned();
};

// Copy-on-write handle of an MContentData: copies share the data, every change detaches first.
class MContent : public MRefCountedObject<MContentData> {
public:
  // An empty content with the default data.
  MContent();
  // The text alignment of labels, captions and rows: one line, centred vertically (the text
  // layout's SingleLine and AlignVCenter flags).
  static constexpr char SingleLine = 0x18;

  MContent(MString const& text, MSet<char> alignment = 8);
  MContent(char const* text, MSet<char> alignment = 8);
  MContent(MStringFormatter const& text, MSet<char> alignment = 8);
  MContent(MBitmap& bitmap, MSet<unsigned char> alignment);
  MContent(MAlphaMask& mask, MStdColor::Enum color, MSet<unsigned char> alignment);
  MContent(MStdIcon::Enum icon, MSet<unsigned char> alignment);
  MContent(MStdBitmap::Enum bitmap, MSet<unsigned char> alignment);
  MContent(char const* text, MStdIcon::Enum icon, MSide::Enum side);
  MContent(MString const& text, MStdIcon::Enum icon, MSide::Enum side);
  MContent(char const* text, MBitmap& bitmap, MSide::Enum side);
  MContent(MString const& text, MAlphaMask& mask, MStdColor::Enum color, MSide::Enum side);

  MContentData const& Data() const { return *Get(); }
  // The data, detached from every other handle.
  MContentData& Change() { return *Modify(); }

  // The text callback's result when one is set, else the stored text.
  MString GetText() const;
  // The picture by its kind: the reference, the drawer's icon or bitmap, or the callback's result;
  // null when it resolves to nothing.
  MBaseBitmap* GetBitmap(MDrawer& drawer) const;
  void LoadDefinition(MXmlItem& item);
  // Paints in the given control state; the drawer's own state is restored afterwards.
  void Paint(MDrawer& drawer, MRectT<int> const& rect, MControlState::Set state);

  // The measuring operations of the data, on this handle (which is passed to callbacks).
  int GetHeight(MDrawer& drawer, int width, int* usedWidth = nullptr);
  int GetWidth(MDrawer& drawer, int height);
  MVector2DT<int> GetSize(MDrawer& drawer);
  int GetMinimalWidth(MDrawer& drawer);
  int GetMinimalHeight(MDrawer& drawer);
  bool IsEmpty() const { return Data().IsEmpty(*this); }
  bool IsTextOnly() const { return Data().IsTextOnly(*this); }
  bool IsPlastic();

private:
  // Measuring and painting read the shared data; they never change it.
  MContentData& Shared() { return const_cast<MContentData&>(*Get()); }
};

#pragma once

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MRectT.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "richtext/MSTMLSize.h"

class MDrawer;
class MSTML;

// What every item of a rich-text document measures and paints with: built afresh for each paint
// or measurement. The document and the drawer are borrowed for the call.
struct MSTMLState {
  MSTML* document = nullptr;
  MDrawer* drawer = nullptr;
  MStdFont::Enum font = MStdFont::Normal;  // a caller's -1 is stored as Normal
  MColor color;                            // the document's default text colour
  // Numbers one measurement or paint of a document; results remembered under it hold while it
  // lasts, since the items do not change meanwhile. 0 remembers nothing.
  unsigned pass = 0;
};

// An item of a parsed rich-text document (STML). Containers stack their children from top to
// bottom; paragraphs flow words and inline objects into lines; table rows put cells side by side.
// Items are made by the parser and by Duplicate; a parent owns its children. Measuring and
// painting write the item's height (and a cell's width), so one document is used by one thread
// at a time.
class MSTMLItem : public MObject {
public:
  MSTMLItem() = default;
  MSTMLItem& operator=(MSTMLItem const&) = delete;
  ~MSTMLItem() override = default;

  // A deep copy of the same class; the base has none.
  virtual MSTMLItem* Duplicate() const { return nullptr; }
  // Assigns and returns the item's height for painting into a space of size.
  virtual int Prepare(MSTMLState& state, MVector2DT<int> size);
  // The height needed at width; usedWidth gets the width really used.
  virtual int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth);
  virtual int ComputeTotallyMinimalWidth(MSTMLState& state);
  virtual int ComputeTotallyMinimalHeight(MSTMLState& state);
  virtual void Paint(MSTMLState& state, MRectT<int> rect, char inverted);
  // True when the item can reflow to another width.
  virtual bool IsPlastic() const { return false; }

  // Paints the item's highlight, frames and fill and returns the inverted state for its content.
  char InvertRect(MSTMLState& state, MRectT<int> rect, char inverted, int frames, unsigned char frameAlpha);
  // The double gradient of highlights and gauges: colour at the top and bottom edges, its
  // brightness shifted by 16 at the middle.
  static void FillShaded(MDrawer& drawer, MRectT<int> rect, MColor color);
  // Red, green and blue turned to 255 minus themselves; alpha kept.
  static MColor InvertedRGB(MColor c) {
    return MColor(static_cast<unsigned char>(255 - c.red), static_cast<unsigned char>(255 - c.green),
                  static_cast<unsigned char>(255 - c.blue), c.alpha);
  }

  int height = 0;
  bool invert = false;
  unsigned char fillAlpha = 0;
  MColor fillColor{255, 255, 255, 0};

protected:
  // For Duplicate of items without owned children; a container's owned list of items cannot be
  // copied this way, so containers stay uncopyable and copy their children themselves.
  MSTMLItem(MSTMLItem const&) = default;
  void CopyItemFields(MSTMLItem const& other) {
    height = other.height;
    invert = other.invert;
    fillAlpha = other.fillAlpha;
    fillColor = other.fillColor;
  }
};

// Items stacked from top to bottom, each as wide as the container. Owns its children.
class MSTMLContainer : public MSTMLItem {
public:
  MSTMLItem* Duplicate() const override;
  int Prepare(MSTMLState& state, MVector2DT<int> size) override;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(MSTMLState& state) override;
  int ComputeTotallyMinimalHeight(MSTMLState& state) override;
  void Paint(MSTMLState& state, MRectT<int> rect, char inverted) override;
  bool IsPlastic() const override;

  // Each child in its own band of the rectangle, as high as its last Prepare gave it.
  void PaintSubItems(MSTMLState& state, MRectT<int> rect, char inverted);

  MList<MSTMLItem, MItemType::OwnedPointer> children;

protected:
  void DuplicateChildrenInto(MSTMLContainer& copy) const;
};

// One cell of a table row: a container inside padding and frame lines.
class MSTMLTableCell : public MSTMLContainer {
public:
  MSTMLTableCell() { width = MSTMLSize(MSTMLSize::Percent, 0); }

  MSTMLItem* Duplicate() const override;
  int Prepare(MSTMLState& state, MVector2DT<int> size) override;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(MSTMLState& state) override;
  int ComputeTotallyMinimalHeight(MSTMLState& state) override;
  void Paint(MSTMLState& state, MRectT<int> rect, char inverted) override;

  // Padding plus frame lines on each side.
  int GetInset() const { return padding + border; }
  // A percent cell: a declared percent (free cells have percent 0 until the row shares them out).
  bool IsPercent() const { return width.kind == MSTMLSize::Percent; }

  int cellWidth = 0;  // given by the row's width distribution
  MSTMLSize width;    // percent 0 is "free": a share of what the other cells leave
  short padding = 2;
  unsigned char borderAlpha = 255;
  short border = 0;
  MVerticalObjectLayout::Enum verticalPlacement = MVerticalObjectLayout::Top;
  bool autosize = false;

private:
  int MeasureMinimalHeight(MSTMLState& state, int width, int& usedWidth);

  // The last two heights measured in the current pass. A row measures an autosize cell twice
  // (for its width, then at it), which nested autosize cells would repeat at every level.
  struct Measured {
    unsigned pass = 0;
    int width = 0;
    int height = 0;
    int usedWidth = 0;
  };
  Measured measured_[2];
  int nextMeasured_ = 0;
};

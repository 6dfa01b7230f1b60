#pragma once

#include "richtext/MSTMLItem.h"

// A box of its own size placed in the rectangle it is painted into: inline in a paragraph
// (images) or stacked in a container (rules, rectangles, gauges).
class MSTMLObject : public MSTMLItem {
public:
  int Prepare(MSTMLState& state, MVector2DT<int> size) override;
  int ComputeMinimalHeight(MSTMLState& state, int width, int& usedWidth) override;
  int ComputeTotallyMinimalWidth(MSTMLState& state) override;
  int ComputeTotallyMinimalHeight(MSTMLState& state) override;
  // Sizes the box by the declared width and height, places it and hands it to PaintObject.
  void Paint(MSTMLState& state, MRectT<int> rect, char inverted) override;

  virtual MVector2DT<int> GetObjectSize(MSTMLState& state);
  virtual void PaintObject(MSTMLState& state, MRectT<int> box, char inverted);

  MSTMLSize declaredWidth;
  MSTMLSize declaredHeight;
  MHorizontalObjectLayout::Enum horizontalPlacement = MHorizontalObjectLayout::Left;
  MVerticalObjectLayout::Enum verticalPlacement = MVerticalObjectLayout::Center;
};

// A picture: a document image by number, a standard icon or a standard message bitmap.
class MSTMLImage : public MSTMLObject {
public:
  enum Source { DocumentImage = 0, Icon = 1, MessageBitmap = 2, NoPicture = -1 };

  MSTMLItem* Duplicate() const override;
  MVector2DT<int> GetObjectSize(MSTMLState& state) override;
  void PaintObject(MSTMLState& state, MRectT<int> box, char inverted) override;

  int sourceKind = NoPicture;  // any value other than 0, 1, 2: no picture
  int sourceNumber = 0;        // image number, MStdIcon::Enum or MStdBitmap::Enum
};

// A horizontal rule across the box, between horizontal and vertical spaces.
class MSTMLLine : public MSTMLObject {
public:
  MSTMLLine() { declaredWidth = MSTMLSize(MSTMLSize::Percent, 100); }

  MSTMLItem* Duplicate() const override;
  MVector2DT<int> GetObjectSize(MSTMLState& state) override;
  void PaintObject(MSTMLState& state, MRectT<int> box, char inverted) override;

  int thickness = 1;
  int color = MStdColor::Shape;  // MStdColor::Enum, or -1 for the document colour
  unsigned char alpha = 200;
  int horizontalSpace = 6;
  int verticalSpace = 6;
};

// A filled rectangle with an optional outline.
class MSTMLRectangle : public MSTMLObject {
public:
  MSTMLItem* Duplicate() const override;
  MVector2DT<int> GetObjectSize(MSTMLState&) override { return {1, 1}; }
  void PaintObject(MSTMLState& state, MRectT<int> box, char inverted) override;

  MColor color{255, 0, 0, 255};
  MColor borderColor{255, 255, 255, 0};
};

// A horizontal gauge: a bar from the middle mark to the value, an outline and the middle mark.
class MSTMLIndicator : public MSTMLObject {
public:
  MSTMLItem* Duplicate() const override;
  MVector2DT<int> GetObjectSize(MSTMLState&) override { return {1, 1}; }
  void PaintObject(MSTMLState& state, MRectT<int> box, char inverted) override;

  MColor color{255, 0, 0, 255};
  MColor borderColor{0, 0, 0, 255};
  double value = 0;
  double min = 0;
  double max = 1;
  double middle = 0;
};

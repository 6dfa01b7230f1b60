#pragma once

#include "richtext/MControlContent.h"

// A passive control that shows its caption content; it never takes the focus. Without stretch
// it keeps its width in a layout (horizontal layout ratio 0).
class MStatic : public MControlContent {
public:
  MStatic(MControl* parent, MString const& id, MContent const& content = MContent(MString(), MContent::SingleLine),
          char stretch = 0);
};

// The static placed before another control: left and vertically centred in its cell, never
// stretched, with the style's "labelspace" after its text.
class MLabel : public MStatic {
public:
  MLabel(MControl* parent, MString const& id, MContent const& content = MContent(MString(), MContent::SingleLine));
  void GetMinimalClientAreaSize(int& width, int& height) override;
};

// A static whose text wraps: the single-line bit of every content it is given is cleared (on its
// own copy; the caller's content keeps its flags). It stretches both ways.
class MStaticMultiLine : public MStatic {
public:
  MStaticMultiLine(MControl* parent, MString const& id, MString const& text = MString(), MSet<char> alignment = 8);
  void SetContent(MContent const& content);
};

// A colour swatch: the style colour of ColorIndex, or CustomColor when its alpha is not 0,
// scaled by Opacity, inset on every side and rounded by CornerRadius; a caption content, when
// not empty, is painted over it. The owner sets the fields and repaints.
class MColorBox : public MControlContent {
public:
  MColorBox(MControl* parent, MString const& id);
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;

  MStdColor::Enum ColorIndex = MStdColor::Shape;
  unsigned char Opacity = 255;
  MColor CustomColor{255, 255, 255, 0};
  int CornerRadius = 0;
  int Inset = 0;
};

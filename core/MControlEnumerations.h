#pragma once

#include "core/MRectT.h"
#include "core/MSet.h"
#include "core/MString.h"
#include "core/MVector2DT.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

// Enumerations of the control core and of the style interface, each with its keyword table
// (`Names`, the keyword of value i at index i) and its ParseString. Any thread may parse.

// Kind of a control as its XML definition names it.
struct MControlType {
  enum Enum {
    Empty, NoBackground, Window, Panel, Control, Static, Button, CaptionButton, CheckBox, Tracker,
    Rotator, Knob, HScrollBar, VScrollBar, Edit, Switcher, ProgressBar, ListBox, TreeControl,
    TabSet, Menu, MenuBar,
  };

  static char const* const Names[MenuBar + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Empty.
  static Enum ParseString(MString const& text);
};

// Size of a window's caption.
struct MCaptionType {
  enum Enum {
    None, Small, Normal, Large,
  };

  static char const* const Names[Large + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give None.
  static Enum ParseString(MString const& text);
};

// Result of a modal run.
struct MModalValue {
  // Fixed as int: dialogs end their runs with their own values too (a menu window 100 + index).
  enum Enum : int {
    None, Ok, Cancel, Yes, No,
  };

  static char const* const Names[No + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give None.
  static Enum ParseString(MString const& text);
};

// State of a check box.
struct MCheckBoxState {
  enum Enum {
    Off, On, Grayed,
  };

  static char const* const Names[Grayed + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Off.
  static Enum ParseString(MString const& text);
};

// Sizes a style provides.
struct MStyleMetrics {
  enum Enum {
    XSpaceInMContent, YSpaceInMContent, XBorderInMContent, YBorderInMContent, DefLayoutSpace,
    DefGridLayoutSpace, ScrollerLayoutSpace, LabelSpace, DefaultListBoxItemHeight,
    ListBoxItemCheckBoxSize, DefaultTreeItemHeight, TreeItemCheckBoxSize, TabSetLeftSize,
    TabSetRightSize, TabSetOverlapSize, MenuBarLeftSize, MenuBarRightSize, MenuBarOverlapSize,
    MaxStdIconSizeX, MaxStdIconSizeY, MaxStdBitmapSizeX, MaxStdBitmapSizeY, HSplitterSize,
    VSplitterSize, WindowBorderSizeX, WindowBorderSizeY,
  };

  static char const* const Names[WindowBorderSizeY + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give XSpaceInMContent.
  static Enum ParseString(MString const& text);
};

// The standard mouse cursors.
struct MStdCursor {
  enum Enum {
    Arrow, Wait, Cross, IBeam, Link, No, Pen, Eraser, Selection, Move, Size, ArrowUD, ArrowLR,
    Hollow,
  };

  static char const* const Names[Hollow + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Arrow.
  static Enum ParseString(MString const& text);
};

// The standard fonts of a style. -1 stands for the font of the control being drawn (drawers and
// rich text pass it through), so the enumeration holds any int.
struct MStdFont {
  enum Enum : int {
    Normal, Bold, Italic, Small, Large1, Large2, Large3, Large4,
  };

  static char const* const Names[Large4 + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Normal.
  static Enum ParseString(MString const& text);
};

// The standard message pictures.
struct MStdBitmap {
  enum Enum {
    Yes, No, Notice, Question, Exclamation,
  };

  static char const* const Names[Exclamation + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Yes.
  static Enum ParseString(MString const& text);
};

// The standard colours of a style.
struct MStdColor {
  enum Enum {
    Text, Shape, Red, Green, Blue,
  };

  static char const* const Names[Blue + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Text.
  static Enum ParseString(MString const& text);
};

// Direction and shape of a painter's gradient.
struct MGradientType {
  enum Enum {
    Vertical, VerticalInverted, VerticalDouble, VerticalDoubleInverted, Horizontal,
    HorizontalInverted, HorizontalDouble, HorizontalDoubleInverted,
  };

  static char const* const Names[HorizontalDoubleInverted + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Vertical.
  static Enum ParseString(MString const& text);
};

// Shape of a painter's corners.
struct MCornerType {
  enum Enum {
    Round, RoundExterior, Triangle, TriangleExterior,
  };

  static char const* const Names[TriangleExterior + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Round.
  static Enum ParseString(MString const& text);
};

// How a painter decides to draw a control inverted.
struct MControlInversionAlgorithm {
  enum Enum {
    NotInverted, Inverted, ByTheParent, Automatic,
  };

  static char const* const Names[Automatic + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give NotInverted.
  static Enum ParseString(MString const& text);
};

// Placement of a box in a rectangle as a bit set: Left or Right (neither: centred horizontally)
// plus Top or Bottom (neither: centred vertically). The keywords "yyy" and "xxx" only fill the
// values 3 and 7, which place nothing.
struct MAlignment {
  enum Enum {
    Center = 0,
    Left = 1,
    Right = 2,
    Top = 4,
    Bottom = 8,
  };

  static char const* const Names[Bottom + Right + 1];

  // The value of a keyword such as "left,top" (no space after the comma), whatever the case of
  // A-Z; the empty text gives Center; any other text throws "Invalid MAlignment identifier to
  // parse ({0}).".
  static Enum ParseString(MString const& text);

  // A box of the given size aligned inside the rectangle. Left (top) alignment keeps the
  // rectangle's whole extent on that axis; right (bottom) and centred alignment take the size.
  static MRectT<int> GetAlignedRectIfNecessary(MSet<char> flags, MRectT<int> rect, MVector2DT<int> const& size);
};

// Targets of the corner layout: the four corners, then the four sides. Every text that is not a
// target, the empty one included, throws "Invalid target for corner layout.".
struct MCornerLayoutTarget {
  enum Enum {
    Corner0, Corner1, Corner2, Corner3, Left, Top, Right, Bottom,
  };

  static char const* const Names[Bottom + 1];

  static Enum ParseString(MString const& text);
};

// Why context help is asked for: a help key (F1, Control+H) or the help caption button.
struct MHelpReason {
  enum Enum { Key = 0, CaptionButton = 1 };
};

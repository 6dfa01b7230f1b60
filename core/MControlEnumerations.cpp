/*
 * Turns keywords into enumerators and places boxes inside rectangles. Each ParseString passes its
 * own Names table to a lookup in which the index of the match becomes the enumerator, so a table
 * must keep the order of its enum. MAlignment and MCornerLayoutTarget throw on an unknown keyword;
 * the other parsers return their enumerator 0, which hides a misspelling.
 */
#include "core/MControlEnumerations.h"

#include "core/MError.h"
#include "core/MKeywordResolver.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

constexpr char const* const MControlType::Names[] = {
    "empty", "nobackground", "window", "panel", "control", "static", "button", "captionbutton",
    "checkbox", "tracker", "rotator", "knob", "hscrollbar", "vscrollbar", "edit", "switcher",
    "progressbar", "listbox", "treecontrol", "tabset", "menu", "menubar",
};

MControlType::Enum MControlType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Empty);
}

constexpr char const* const MCaptionType::Names[] = {
    "none", "small", "normal", "large",
};

MCaptionType::Enum MCaptionType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, None);
}

// The table covers 0 to 4 only; a dialog's own result such as 100 must not be used as an index
// here.
constexpr char const* const MModalValue::Names[] = {
    "none", "ok", "cancel", "yes", "no",
};

MModalValue::Enum MModalValue::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, None);
}

constexpr char const* const MCheckBoxState::Names[] = {
    "off", "on", "grayed",
};

MCheckBoxState::Enum MCheckBoxState::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Off);
}

// A new metric needs its keyword at the position of its enumerator; adding it elsewhere shifts the
// meaning of the entries in between.
constexpr char const* const MStyleMetrics::Names[] = {
    "xspaceinmcontent", "yspaceinmcontent", "xborderinmcontent", "yborderinmcontent",
    "deflayoutspace", "defgridlayoutspace", "scrollerlayoutspace", "labelspace",
    "defaultlistboxitemheight", "listboxitemcheckboxsize", "defaulttreeitemheight",
    "treeitemcheckboxsize", "tabsetleftsize", "tabsetrightsize", "tabsetoverlapsize",
    "menubarleftsize", "menubarrightsize", "menubaroverlapsize", "maxstdiconsizex",
    "maxstdiconsizey", "maxstdbitmapsizex", "maxstdbitmapsizey", "hsplittersize", "vsplittersize",
    "windowbordersizex", "windowbordersizey",
};

MStyleMetrics::Enum MStyleMetrics::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, XSpaceInMContent);
}

constexpr char const* const MStdCursor::Names[] = {
    "arrow", "wait", "cross", "ibeam", "link", "no", "pen", "eraser", "selection", "move", "size",
    "arrowud", "arrowlr", "hollow",
};

MStdCursor::Enum MStdCursor::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Arrow);
}

// The pass-through value -1 has no keyword and is no valid index.
constexpr char const* const MStdFont::Names[] = {
    "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
};

MStdFont::Enum MStdFont::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Normal);
}

constexpr char const* const MStdBitmap::Names[] = {
    "yes", "no", "notice", "question", "exclamation",
};

MStdBitmap::Enum MStdBitmap::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Yes);
}

constexpr char const* const MStdColor::Names[] = {
    "text", "shape", "red", "green", "blue",
};

MStdColor::Enum MStdColor::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Text);
}

// These keywords have spaces where the enumerators have none: "Vertical double" gives
// VerticalDouble, 2.
constexpr char const* const MGradientType::Names[] = {
    "Vertical", "Vertical inverted", "Vertical double", "Vertical double inverted", "Horizontal",
    "Horizontal inverted", "Horizontal double", "Horizontal double inverted",
};

MGradientType::Enum MGradientType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Vertical);
}

constexpr char const* const MCornerType::Names[] = {
    "Round", "Round exterior", "Triangle", "Triangle exterior",
};

MCornerType::Enum MCornerType::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, Round);
}

constexpr char const* const MControlInversionAlgorithm::Names[] = {
    "Not inverted", "Inverted", "By the parent", "Automatic",
};

MControlInversionAlgorithm::Enum MControlInversionAlgorithm::ParseString(MString const& text) {
  return MParseKeyword<Names>(text, NotInverted);
}

// The index is the sum of the bits: "right,top" stands at 2 + 4 = 6 and "right,bottom" at 2 + 8 =
// 10, so the fillers at 3 and 7 keep the later keywords in place.
constexpr char const* const MAlignment::Names[] = {
    "center,center", "left,center", "right,center", "yyy", "center,top", "left,top", "right,top",
    "xxx", "center,bottom", "left,bottom", "right,bottom",
};

MAlignment::Enum MAlignment::ParseString(MString const& text) {
  return MParseKeywordOrThrow<Names>(text, Center, "Invalid MAlignment identifier to parse ({0}).");
}

// Edges are inclusive, so a width is right + 1 - left. Each axis is handled alone, and rect is a
// copy, so the caller's rectangle stays as it was.
MRectT<int> MAlignment::GetAlignedRectIfNecessary(MSet<char> flags, MRectT<int> rect, MVector2DT<int> const& size) {
  if (!flags.Contains(Left)) {
    if (flags.Contains(Right)) {
      // For 0 to 99 and a width of 20, left becomes 80 and right stays 99.
      rect.left = rect.right + 1 - size.x;
    } else {
      // With the same numbers left becomes 80 / 2 = 40, and right, computed from the new left, 59.
      // A box of 120 sticks out on both sides, from -10 to 109.
      rect.left += (rect.right + 1 - rect.left - size.x) / 2;
      rect.right = rect.left + size.x - 1;
    }
  }
  if (!flags.Contains(Top)) {
    if (flags.Contains(Bottom)) {
      rect.top = rect.bottom + 1 - size.y;
    } else {
      // Rows 10 to 29 and a height of 5 leave 15 spare; the division drops the half, so top
      // becomes 17 and bottom 21, with the extra row below.
      rect.top += (rect.bottom + 1 - rect.top - size.y) / 2;
      rect.bottom = rect.top + size.y - 1;
    }
  }
  return rect;
}

constexpr char const* const MCornerLayoutTarget::Names[] = {
    "corner0", "corner1", "corner2", "corner3", "left", "top", "right", "bottom",
};

MCornerLayoutTarget::Enum MCornerLayoutTarget::ParseString(MString const& text) {
  // The resolver is asked directly because a miss has no neutral target to fall back to; "corner2"
  // gives 2.
  int const index = MKeywordResolverOf<Names>().Get(text);
  if (index < 0) MThrowText(MString("Invalid target for corner layout."), 0);
  return static_cast<Enum>(index);
}

#include "core/MControlEnumerations.h"

#include "core/MError.h"
#include "core/MKeywordResolver.h"

char const* const MControlType::Names[22] = {
    "empty", "nobackground", "window", "panel", "control", "static", "button", "captionbutton",
    "checkbox", "tracker", "rotator", "knob", "hscrollbar", "vscrollbar", "edit", "switcher",
    "progressbar", "listbox", "treecontrol", "tabset", "menu", "menubar",
};

MControlType::Enum MControlType::ParseString(MString const& text) {
  static MKeywordResolver<22> resolver(Names);
  return MParseKeyword(resolver, text, Empty);
}

char const* const MCaptionType::Names[4] = {
    "none", "small", "normal", "large",
};

MCaptionType::Enum MCaptionType::ParseString(MString const& text) {
  static MKeywordResolver<4> resolver(Names);
  return MParseKeyword(resolver, text, None);
}

char const* const MModalValue::Names[5] = {
    "none", "ok", "cancel", "yes", "no",
};

MModalValue::Enum MModalValue::ParseString(MString const& text) {
  static MKeywordResolver<5> resolver(Names);
  return MParseKeyword(resolver, text, None);
}

char const* const MCheckBoxState::Names[3] = {
    "off", "on", "grayed",
};

MCheckBoxState::Enum MCheckBoxState::ParseString(MString const& text) {
  static MKeywordResolver<3> resolver(Names);
  return MParseKeyword(resolver, text, Off);
}

char const* const MStyleMetrics::Names[26] = {
    "xspaceinmcontent", "yspaceinmcontent", "xborderinmcontent", "yborderinmcontent",
    "deflayoutspace", "defgridlayoutspace", "scrollerlayoutspace", "labelspace",
    "defaultlistboxitemheight", "listboxitemcheckboxsize", "defaulttreeitemheight",
    "treeitemcheckboxsize", "tabsetleftsize", "tabsetrightsize", "tabsetoverlapsize",
    "menubarleftsize", "menubarrightsize", "menubaroverlapsize", "maxstdiconsizex",
    "maxstdiconsizey", "maxstdbitmapsizex", "maxstdbitmapsizey", "hsplittersize", "vsplittersize",
    "windowbordersizex", "windowbordersizey",
};

MStyleMetrics::Enum MStyleMetrics::ParseString(MString const& text) {
  static MKeywordResolver<26> resolver(Names);
  return MParseKeyword(resolver, text, XSpaceInMContent);
}

char const* const MStdCursor::Names[14] = {
    "arrow", "wait", "cross", "ibeam", "link", "no", "pen", "eraser", "selection", "move", "size",
    "arrowud", "arrowlr", "hollow",
};

MStdCursor::Enum MStdCursor::ParseString(MString const& text) {
  static MKeywordResolver<14> resolver(Names);
  return MParseKeyword(resolver, text, Arrow);
}

char const* const MStdFont::Names[8] = {
    "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
};

MStdFont::Enum MStdFont::ParseString(MString const& text) {
  static MKeywordResolver<8> resolver(Names);
  return MParseKeyword(resolver, text, Normal);
}

char const* const MStdBitmap::Names[5] = {
    "yes", "no", "notice", "question", "exclamation",
};

MStdBitmap::Enum MStdBitmap::ParseString(MString const& text) {
  static MKeywordResolver<5> resolver(Names);
  return MParseKeyword(resolver, text, Yes);
}

char const* const MStdColor::Names[5] = {
    "text", "shape", "red", "green", "blue",
};

MStdColor::Enum MStdColor::ParseString(MString const& text) {
  static MKeywordResolver<5> resolver(Names);
  return MParseKeyword(resolver, text, Text);
}

char const* const MGradientType::Names[8] = {
    "Vertical", "Vertical inverted", "Vertical double", "Vertical double inverted", "Horizontal",
    "Horizontal inverted", "Horizontal double", "Horizontal double inverted",
};

MGradientType::Enum MGradientType::ParseString(MString const& text) {
  static MKeywordResolver<8> resolver(Names);
  return MParseKeyword(resolver, text, Vertical);
}

char const* const MCornerType::Names[4] = {
    "Round", "Round exterior", "Triangle", "Triangle exterior",
};

MCornerType::Enum MCornerType::ParseString(MString const& text) {
  static MKeywordResolver<4> resolver(Names);
  return MParseKeyword(resolver, text, Round);
}

char const* const MControlInversionAlgorithm::Names[4] = {
    "Not inverted", "Inverted", "By the parent", "Automatic",
};

MControlInversionAlgorithm::Enum MControlInversionAlgorithm::ParseString(MString const& text) {
  static MKeywordResolver<4> resolver(Names);
  return MParseKeyword(resolver, text, NotInverted);
}

char const* const MAlignment::Names[11] = {
    "center,center", "left,center", "right,center", "yyy", "center,top", "left,top", "right,top",
    "xxx", "center,bottom", "left,bottom", "right,bottom",
};

MAlignment::Enum MAlignment::ParseString(MString const& text) {
  static MKeywordResolver<11> resolver(Names);
  return MParseKeywordOrThrow(resolver, text, Center, "Invalid MAlignment identifier to parse ({0}).");
}

char const* const MCornerLayoutTarget::Names[8] = {
    "corner0", "corner1", "corner2", "corner3", "left", "top", "right", "bottom",
};

MCornerLayoutTarget::Enum MCornerLayoutTarget::ParseString(MString const& text) {
  static MKeywordResolver<8> resolver(Names);
  int const index = resolver.Get(text);
  if (index < 0) MThrowText(MString("Invalid target for corner layout."), 0);
  return static_cast<Enum>(index);
}

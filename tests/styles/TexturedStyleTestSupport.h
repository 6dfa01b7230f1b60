#pragma once

// Textured-style tests: image resources in a small library and element trees parsed from XML
// text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/MException.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "styles/MTexturedStyle.h"
#include "tests/styles/StyleTestSupport.h"

namespace styletest {

// The textured style itself: the tests reach its members directly.
using TestTexturedStyle = MTexturedStyle;

// A style definition complete enough for Initialize: every caption has a height, the scroll bars
// an arrow size, the list check marks their icons.
class TexturedFile : public StyleFile {
public:
  TexturedFile() {
    for (char const* kind : {"window", "panel", "control", "edit", "menu"}) {
      for (char const* caption : {"smallcaption", "normalcaption", "largecaption"}) {
        Element(kind).GetSubItem(S(caption))->SetAttribute(S("captionheight"), S("10"));
      }
    }
    for (char const* bar : {"hscrollbar", "vscrollbar"}) Element(bar).SetAttribute(S("arrowsize"), S("12"));
    MXmlItem& checks = Element("controlcheckbox");
    for (char const* icon : {"iconon", "iconoff", "icongrayed"}) checks.SetAttribute(S(icon), S("check"));
    Add("check", Mask(5, 5));
    Add("on12", Tga(12, 4));
    Add("big", Tga(30, 20));
    Add("small", Tga(8, 25));
  }

  // The control painter element, given a normal painter that shows the image.
  MXmlItem& Painter(MXmlItem& element, char const* image) {
    element.GetSubItem(S("normal"))->GetSubItem(S("image"))->SetAttribute(S("id"), S(image));
    return element;
  }
};

// The element parsed from the text.
inline std::unique_ptr<MXmlItem> Xml(std::string const& text) {
  MMemoryStream stream;
  stream.Write(text.data(), int(text.size()));
  stream.Seek(0, MStream::Begin);
  auto item = std::make_unique<MXmlItem>();
  item->Load(stream);
  return item;
}

// The MException message the action throws ("" when it throws none).
inline std::string ThrownMessage(std::function<void()> const& action) {
  try {
    action();
  } catch (MException const& e) {
    return Text(e.message);
  }
  return std::string();
}

// A control as the window's paint shows it: its client area from the style, the background and
// its own paint into a white bitmap of its size, which is also copied into `form` at `at`.
inline MBitmap PaintControlInto(MStyle& style, MControl& control, MBitmap& form, MVector2DT<int> at,
                                MVector2DT<int> size) {
  control.Size = size;
  MRectT<int> client(0, 0, size.x - 1, size.y - 1), frame = client;
  style.SetupControlClientArea(control, client, frame);
  control.ClientRect = client;
  control.VisibleRect = control.ControlRect = MRectT<int>(0, 0, size.x - 1, size.y - 1);
  MBitmap bitmap(size);
  bitmap.Fill(MColor(255, 255, 255, 255));
  {
    MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, style);
    drawer.targetBitmap = &bitmap;
    drawer.SetClipRect(MRectT<int>(0, 0, size.x - 1, size.y - 1));
    if (style.PaintBackground(control, drawer)) control.Paint(drawer);
  }
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) form.GetItem(at.x + x, at.y + y) = bitmap.GetItem(x, y);
  return bitmap;
}

// How many pixels two bitmaps of one size differ in.
inline int DifferingPixels(MBitmap const& a, MBitmap const& b) {
  int n = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) n += a.GetItem(x, y) != b.GetItem(x, y);
  return n;
}

}  // namespace styletest

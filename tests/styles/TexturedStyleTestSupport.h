#pragma once

// Textured-style tests: image resources in a small library and element trees parsed from XML
// text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/MException.h"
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

}  // namespace styletest

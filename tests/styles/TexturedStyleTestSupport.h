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

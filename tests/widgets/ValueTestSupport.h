#pragma once

#include <string>

#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "tests/support/MTestText.h"

namespace valuetest {

// An element read from XML text, as a definition or a state item.
inline void Parse(MXmlItem& item, std::string const& xml) {
  MMemoryStream stream;
  stream.Write(xml.data(), static_cast<int>(xml.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

inline std::string ContentText(MContent const& content) { return Text(content.Data().text); }

}  // namespace valuetest

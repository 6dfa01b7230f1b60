#pragma once

#include <string>

#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

namespace presettest {

inline void Parse(MXmlItem& item, std::string const& xml) {
  MMemoryStream stream;
  stream.Write(xml.data(), static_cast<int>(xml.size()));
  stream.Seek(0, MStream::Begin);
  item.Load(stream);
}

// The tree as compact XML without its declaration line.
inline std::string Compact(MXmlItem const& item) {
  MMemoryStream stream;
  item.Save(stream, 1, MString("utf-8"));
  std::string text(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
  std::size_t const end = text.find("?>");
  text = text.substr(end + 2);
  std::string out;
  for (char c : text)
    if (c != '\n' && c != '\r') out += c;
  return out;
}

}  // namespace presettest

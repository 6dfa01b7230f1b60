#pragma once

// Payload pieces built in memory for the installer's tests.
#include <string>

#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"

namespace payloadtest {

// Puts the bytes in the stream and rewinds it.
inline void Fill(MMemoryStream& stream, std::string const& bytes) {
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  stream.Seek(0, MStream::Begin);
}

// Reads the XML text into the element.
inline void ParseXml(std::string const& xml, MXmlItem& into) {
  MMemoryStream text;
  Fill(text, xml);
  into.Load(text);
}

}  // namespace payloadtest

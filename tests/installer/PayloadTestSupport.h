#pragma once

// Payload pieces built in memory for the installer's tests.
#include <functional>
#include <string>

#include "core/MLocale.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "io/MXmlItem.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "tools/mkpayload/MPayloadWriter.h"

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

// The payload of a definition: each "file" element, at any depth, stored with the bytes of its
// test attribute "content", or "fill" bytes of a pattern; both attributes go, and the header gets
// each file's place. The archive's bytes.
inline std::string BuildPayload(MXmlItem& header, unsigned flags = 0) {
  MMemoryStream out;
  MPayloadWriter writer(out, flags);
  MPointerList<MXmlItem> files;
  header.GetListOfSubItemsAnyLevel(MString("file"), files);
  for (int i = 0; i < files.GetCount(); ++i) {
    MXmlItem& file = *files[i];
    // One byte per character (its low 8 bits), so any byte value can be written.
    MString const content = file.GetAttribute(MString("content"), MString());
    std::string bytes;
    for (int c = 0; c < content.GetLength(); ++c) bytes.push_back(static_cast<char>(content[c].code & 0xFF));
    long long const fill = MLocale::StringToInteger(file.GetAttribute(MString("fill"), MString("0")), 10);
    for (long long b = 0; b < fill; ++b) bytes.push_back(static_cast<char>('a' + b % 26));
    file.DeleteAttribute(MString("content"));
    file.DeleteAttribute(MString("fill"));
    MMemoryStream stream;
    Fill(stream, bytes);
    writer.AddFile(file, stream);
  }
  writer.Finish(header);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer().GetBytes()), static_cast<std::size_t>(out.GetSize()));
}

// A payload of raw data bytes under the header, whose "file" items name their own "filestart" and
// "filesize" in those bytes.
inline std::string PayloadWithData(MXmlItem& header, std::string const& data) {
  MMemoryStream out;
  MPayloadWriter writer(out, 0);
  writer.WriteData(data.data(), static_cast<int>(data.size()));
  writer.Finish(header);
  return std::string(reinterpret_cast<char const*>(out.GetBuffer().GetBytes()), static_cast<std::size_t>(out.GetSize()));
}

// Puts the payload into a bundle of the end-to-end harness's private root (the folder "root" of
// temp) as its setup.dat, with the checksum that passes the integrity check.
inline void PutBundlePayload(MTempFolder& temp, std::string const& bundle, std::string const& data) {
  std::string const resources = "root" + bundle + "/Contents/Resources/";
  temp.WriteFile(resources + "setup.dat", data);
  temp.WriteFile(resources + "setup.dat.md5", Text(MMD5Stream::Get(data.data(), static_cast<int>(data.size()))) + "\n");
}

// An archive in memory. Reads of it can be watched, and the bytes from cutAt on can be made to
// end early, as a file truncated under the installer would.
class ArchiveStream : public MMemoryStream {
public:
  explicit ArchiveStream(std::string const& bytes = std::string()) { Fill(*this, bytes); }
  int Read(void* data, int size) override {
    if (onRead) onRead();
    long long const at = GetPosition();
    if (cutAt >= 0 && at < cutEnd) {
      if (at >= cutAt) return 0;
      if (at + size > cutAt) size = static_cast<int>(cutAt - at);
    }
    return MMemoryStream::Read(data, size);
  }
  std::function<void()> onRead;
  long long cutAt = -1;
  long long cutEnd = -1;
};

}  // namespace payloadtest

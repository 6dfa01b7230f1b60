#include "io/MMLParser.h"

#include <cstring>
#include <utility>

#include "core/MEscapeConvertor.h"
#include "io/MEncoding.h"
#include "io/MStreamTextReader.h"

namespace {

// Whether the text holds "&". Every text read between tags is asked, so the units are searched as
// bytes with memchr, which takes many at a time; a byte hit that is not a whole "&" unit is passed.
bool HasAmpersand(MString const& text) {
  MChar const* const units = text.GetUnicodeText();
  if (!units) return text.Search(MChar('&'), 0) >= 0;
  // Most attribute values are a few units long, shorter than a call of memchr takes.
  if (text.GetLength() <= 16) {
    for (int i = 0; i < text.GetLength(); ++i)
      if (units[i].code == '&') return true;
    return false;
  }
  auto const* const base = reinterpret_cast<unsigned char const*>(units);
  std::size_t const size = sizeof(MChar) * static_cast<std::size_t>(text.GetLength());
  std::size_t from = 0;
  while (from < size) {
    void const* const hit = std::memchr(base + from, '&', size - from);
    if (!hit) return false;
    std::size_t const at = static_cast<std::size_t>(static_cast<unsigned char const*>(hit) - base);
    if (units[at / sizeof(MChar)].code == '&') return true;
    from = at + 1;
  }
  return false;
}

}  // namespace

namespace MMarkup {

MString DecodeEntities(MString const& text) {
  // Nearly every text has no reference: no converter is made for it.
  if (!HasAmpersand(text)) return text;
  MEscapeConvertor const decoder;
  return decoder.ConvertEscapeSequencies(text);
}

MString DecodeEntities(MString&& text) {
  if (!HasAmpersand(text)) return std::move(text);
  return DecodeEntities(static_cast<MString const&>(text));
}

MString EscapeText(MString const& text) {
  static MCharReplacer const* const escaper = [] {
    auto* table = new MCharReplacer;
    table->SetReplacement('&', MString("&amp;"));
    table->SetReplacement('<', MString("&lt;"));
    table->SetReplacement('>', MString("&gt;"));
    table->SetReplacement('"', MString("&quot;"));
    return table;
  }();
  return escaper->Replace(text);
}

void SwitchEncoding(MWordParser& parser, MString const& encoding) {
  MStreamTextReader* reader = parser.GetReader();
  if (!reader) return;
  reader->SetCodec(MEncoding::GetCodec(encoding));
}

}  // namespace MMarkup

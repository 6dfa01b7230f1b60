#include "io/MMLParser.h"

#include <utility>

#include "core/MEscapeConvertor.h"
#include "io/MEncoding.h"
#include "io/MStreamTextReader.h"

namespace MMarkup {

MString DecodeEntities(MString const& text) {
  // Nearly every text has no reference: no converter is made for it.
  if (text.Search(MChar('&'), 0) < 0) return text;
  MEscapeConvertor const decoder;
  return decoder.ConvertEscapeSequencies(text);
}

MString DecodeEntities(MString&& text) {
  if (text.Search(MChar('&'), 0) < 0) return std::move(text);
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

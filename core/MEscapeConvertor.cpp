#include "core/MEscapeConvertor.h"

#include <cstring>

#include "core/MLocale.h"

void MCharReplacer::SetReplacement(unsigned char code, MString const& replacement) {
  flags_[code] = 1;
  replacements_[code] = replacement;
}

MString MCharReplacer::Replace(MString const& text) const {
  constexpr int BufferSize = 1024;
  MChar buffer[BufferSize];
  int collected = 0;
  MString result;
  auto collect = [&](MChar c) {
    buffer[collected++] = c;
    if (collected == BufferSize) {
      result.AddCharacterBuffer(buffer, collected);
      collected = 0;
    }
  };
  int const length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    MChar const c = text[i];
    if (c.code <= 255 && flags_[c.code]) {
      MString const& replacement = replacements_[c.code];
      for (int k = 0; k < replacement.GetLength(); ++k) collect(replacement[k]);
    } else {
      collect(c);
    }
  }
  if (collected > 0) result.AddCharacterBuffer(buffer, collected);
  return result;
}

MEscapeConvertor::Item const MEscapeConvertor::DefItems[DefItemCount] = {
    {'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'\'', "apos"}, {'"', "quot"}, {'\n', "#10"},
};

MEscapeConvertor::MEscapeConvertor(int count, Item const* items) : count_(count), items_(items) {}

MEscapeConvertor::~MEscapeConvertor() { delete encoder_; }

namespace {

MString Reference(char const* name) {
  MString reference("&");
  reference << name << ";";
  return reference;
}

}  // namespace

MString MEscapeConvertor::ConvertEscapeSequencies(MString text) const {
  int position = 0;
  for (;;) {
    int const at = text.Search(MChar('&'), position);
    if (at < 0) break;
    position = at + 1;
    for (int i = 0; i < count_; ++i) {
      MString const name(items_[i].name);
      int const nameLength = name.GetLength();
      if (MLocale::CompareStringsNoCS(name, 0, text, at + 1, nameLength) != 0) continue;
      // The character after the name is taken as the ";" without looking at it.
      text.Delete(at, nameLength + 2);
      text.Insert(at, MChar(items_[i].code));
      break;
    }
  }
  return text;
}

MString MEscapeConvertor::ConvertSpecialChars(MString text) const {
  if (encoder_) return encoder_->Replace(text);
  for (int i = 0; i < count_; ++i) text.ReplaceAll(MChar(items_[i].code), Reference(items_[i].name));
  return text;
}

void MEscapeConvertor::InitializeEncoder() {
  delete encoder_;
  encoder_ = nullptr;
  auto* encoder = new MCharReplacer;
  for (int i = 0; i < count_; ++i) {
    MChar const c(items_[i].code);
    // The table covers codes 0-255 only; a byte above 0x7F widens beyond it and is left out
    // rather than written outside the table.
    if (c.code <= 255) encoder->SetReplacement(static_cast<unsigned char>(c.code), Reference(items_[i].name));
  }
  encoder_ = encoder;
}

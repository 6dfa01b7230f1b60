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
  // Most texts have nothing to replace: they come back shared, without a copy.
  int first = 0;
  if (MChar const* units = text.GetUnicodeText()) {
    while (first < length && !(units[first].code <= 255 && flags_[units[first].code])) ++first;
  } else {
    while (first < length && !(text[first].code <= 255 && flags_[text[first].code])) ++first;
  }
  if (first == length) return text;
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
  int const first = text.Search(MChar('&'), 0);
  if (first < 0) return text;
  // One pass into a new string: replacing in place would move the rest of the text for every
  // reference, which a hostile document full of references turns into minutes. Each reference is
  // matched against the text after its "&" exactly as an in-place edit would see it there, since
  // such edits change only what lies before.
  int const n = text.GetLength();
  MString out;
  out.PrepareToModifyAndResize(n + 1);
  MChar* const w = out.GetUnicodeBuffer();
  int count = 0;
  for (int i = 0; i < first; ++i) w[count++] = text[i];
  int i = first;
  while (i < n) {
    MChar const c = text[i];
    if (c.code != '&') {
      w[count++] = c;
      ++i;
      continue;
    }
    int k = 0;
    int nameLength = 0;
    for (; k < count_; ++k) {
      MString const name(items_[k].name);
      nameLength = name.GetLength();
      if (MLocale::CompareStringsNoCS(name, 0, text, i + 1, nameLength) == 0) break;
    }
    if (k == count_) {
      // Not a reference of the table: the "&" stays and the scan goes on after it.
      w[count++] = c;
      ++i;
      continue;
    }
    w[count++] = MChar(items_[k].code);
    // The "&", the name and the one character after it, which is taken as the ";" unseen; a
    // reference cut off by the end of the text takes the rest.
    i = nameLength + 2 > n - i ? n : i + nameLength + 2;
  }
  out.SetLength(count);
  return out;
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

#include "core/MTranslator.h"

#include <memory>

#include "core/MLocale.h"

MTranslator* MTranslator::Translator = nullptr;

namespace {

struct ItemOrder {
  int operator()(MTranslator::Item const* slot, MTranslator::Item const& key) const { return slot->Compare(key); }
};

// The hash of the text without its diacritics. Lookups compare texts without diacritics, so the
// bucket must not depend on them either; only texts that hold such characters are copied.
int HashWithoutDiacritics(MString const& text) {
  int length = text.GetLength();
  int i = 0;
  while (i < length && text[i].GetWithoutDiacritics().code == text[i].code) ++i;
  if (i == length) return text.GetHashCode();
  MString plain;
  plain.PrepareToModifyAndResize(length + 1);
  MChar* units = plain.GetUnicodeBuffer();
  for (int j = 0; j < length; ++j) units[j] = text[j].GetWithoutDiacritics();
  plain.SetLength(length);
  return plain.GetHashCode();
}

}  // namespace

int MTranslator::Item::Compare(Item const& other) const {
  int c = MLocale::CompareStringsNoCS(text, other.text);
  if (c != 0) return c;
  return MLocale::CompareStringsNoCS(context, other.context);
}

int MTranslator::BucketOf(MString const& text, MString const& context) {
  return (HashWithoutDiacritics(text) ^ HashWithoutDiacritics(context)) & (BucketCount - 1);
}

void MTranslator::Add(MString const& text, MString const& context, MString const& translation) {
  Item key{text, context, translation};
  int bucket = BucketOf(text, context);
  auto& list = items_.GetBucket(bucket);
  int found = list.BinarySearch(key, ItemOrder());
  if (found >= 0) {
    list[found]->translation = translation;
    return;
  }
  // The hash list counts what it adds; the new item is then moved to its sorted place.
  auto owned = std::make_unique<Item>(key);
  items_.Add(bucket, owned.get());
  Item* item = owned.release();
  list.Delete(list.GetCount() - 1, true);
  list.InsertSorted(item, [](Item const* a, Item const* b) { return a->Compare(*b); });
}

MString MTranslator::Translate(MString const& text, MString const& context) const {
  Item key{text, context, MString()};
  auto const& list = items_.GetBucket(BucketOf(text, context));
  int found = list.BinarySearch(key, ItemOrder());
  // A copy of its own: a shared one would count on the table's block from any thread.
  return found >= 0 ? list[found]->translation.GetOwnCopy() : text;
}

MString MTranslator::TranslateMessage(MString const& pattern) {
  return Translator ? Translator->Translate(pattern, MString()) : pattern;
}

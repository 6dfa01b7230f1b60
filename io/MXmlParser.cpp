#include "io/MXmlParser.h"

#include <utility>

#include "core/MError.h"
#include "core/MLocale.h"

namespace {

bool IsSpace(MChar c) { return c.code <= 32; }

// The tokenizer hands out one text for a repeated name (a kept literal, or one shared block): an
// end tag most often carries the very text of its start tag.
bool SameText(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  if (char const* const bytes = a.GetStaticText()) return bytes == b.GetStaticText();
  return a.GetUnicodeText() != nullptr && a.GetUnicodeText() == b.GetUnicodeText();
}

// A name written twice in one tag (in another case, or with other diacritics) is one attribute, as
// SetAttribute would make it: the last one written wins. Keeping both let the lookups find one or
// the other by where they fall, and each save and load swapped them. The tokenizer sorts equal
// names the latest first, so the first of each run stays.
void DropRepeatedAttributes(MList<MAttribute, MItemType::OwnedPointer>& attributes) {
  int const count = attributes.GetCount();
  MAttribute** const items = attributes.GetItems();
  int kept = 1;
  for (int i = 1; i < count; ++i) {
    if (MLocale::CompareStringsNoCS(items[kept - 1]->name, items[i]->name) == 0) {
      delete items[i];
    } else {
      items[kept++] = items[i];
    }
  }
  if (kept < count) attributes.DeleteAllFrom(kept, true);
}

}  // namespace

namespace MLibraryInternals {

void MXMLParser::Charge(long long bytes) {
  charged_ += bytes;
  if (charged_ > peak_) peak_ = charged_;
  if (charged_ > memory_) MWordParser::ThrowInvalidContents("The text would need more memory than allowed.");
}

void MXMLParser::AttributeRead(MAttribute const& attribute) {
  if (memory_ < 0) return;
  long long cost = MXmlItem::AttributeMemory + MXmlItem::ByteMemory * attribute.value.GetLength();
  if (!attribute.name.IsStatic()) cost += MXmlItem::ByteMemory * attribute.name.GetLength();
  tagCharge_ += cost;
  Charge(cost);
}

bool MXMLParser::ProcessTag(MString name, MList<MAttribute, MItemType::OwnedPointer>& attributes, char closing) {
  if (!closing) {
    if (memory_ >= 0) {
      // The item without the blocks of a kept name and of the value it does not have yet.
      long long cost = MXmlItem::ElementMemory - 2 * MXmlItem::StringBlockMemory;
      if (!name.IsStatic()) cost += MXmlItem::StringBlockMemory + MXmlItem::ByteMemory * name.GetLength();
      Charge(cost);
    }
    MXmlItem* element;
    if (!current_) {
      element = root_;
      element->name_ = name;
    } else {
      element = new MXmlItem(*current_, name);
    }
    if (attributes.GetCount() > 1 && !AttributesAreDistinct()) DropRepeatedAttributes(attributes);
    std::size_t const packed = pack_ ? element->Pack(attributes) : 0;
    if (packed == 0) {
      // The records move into the element: their charge stays.
      attributes.MoveItemsTo(element->attributes_);
    } else if (memory_ >= 0) {
      // The block, made while the records' charge still stood, in place of the records.
      charged_ -= tagCharge_;
      Charge(static_cast<long long>(packed) + MXmlItem::BlockHeaderMemory);
    }
    tagCharge_ = 0;
    current_ = element;
    return false;
  }
  // The records of a declaration, which reaches no element, were freed with it.
  charged_ -= tagCharge_;
  tagCharge_ = 0;
  if (!current_ ||
      (!SameText(current_->GetName(), name) && MLocale::CompareStringsNoCS(current_->GetName(), name) != 0)) {
    MWordParser::ThrowInvalidContents("Invalid closing element name.");
  }
  MXmlItem* const closed = current_;
  current_ = closed->GetParent();
  return closed == root_;
}

bool MXMLParser::ProcessText(MString text) {
  int first = 0;
  int last = text.GetLength() - 1;
  while (first <= last && IsSpace(text[first])) ++first;
  while (last >= first && IsSpace(text[last])) --last;
  if (first > last) return false;
  if (!current_) MThrow(0, "Text outside of any element.");
  MString& value = current_->value_;
  if (memory_ >= 0)
    Charge(MXmlItem::ByteMemory * (last - first + 2) + (value.IsEmpty() ? MXmlItem::StringBlockMemory : 0));
  if (value.IsEmpty()) {
    // The common case, one run of text: it becomes the value itself, trimmed in place, rather
    // than a copy of a copy (preset values run to kilobytes).
    if (first > 0 || last < text.GetLength() - 1) {
      CutOffClassificators::Whitespace space;
      text.CutOffFromEndT(space);
      text.CutOffFromBeginningT(space);
    }
    value = std::move(text);
    return false;
  }
  value << " ";
  if (MChar const* units = text.GetUnicodeText())
    value.AddCharacterBuffer(units + first, last - first + 1);
  else
    value << text.GetSubString(first, last - first + 1);
  return false;
}

}  // namespace MLibraryInternals

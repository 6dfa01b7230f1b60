#include "io/MXmlParser.h"

#include "core/MError.h"
#include "core/MLocale.h"

namespace {

bool IsSpace(MChar c) { return c.code <= 32; }

// The tokenizer hands out one shared text for a repeated name: an end tag most often carries the
// very text of its start tag.
bool SameText(MString const& a, MString const& b) {
  return a.GetLength() == b.GetLength() && a.GetUnicodeText() != nullptr && a.GetUnicodeText() == b.GetUnicodeText();
}

}  // namespace

namespace MLibraryInternals {

bool MXMLParser::ProcessTag(MString name, MList<MAttribute, MItemType::OwnedPointer>& attributes, char closing) {
  if (!closing) {
    MXmlItem* element;
    if (!current_) {
      element = root_;
      element->name_ = name;
    } else {
      element = new MXmlItem(*current_, name);
    }
    attributes.MoveItemsTo(element->attributes_);
    current_ = element;
    return false;
  }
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
  if (!value.IsEmpty()) value << " ";
  value << text.GetSubString(first, last - first + 1);
  return false;
}

}  // namespace MLibraryInternals

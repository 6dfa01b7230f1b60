#pragma once

#include "io/MMLParser.h"
#include "io/MXmlItem.h"

namespace MLibraryInternals {

// The tokenizer's handler that builds an MXmlItem tree: the first start tag names the load root,
// later ones append sub-items to the open element, end tags must match it, and text goes to its
// value (trimmed, runs joined by one space). The end tag of the load root stops the run. The
// items are borrowed; the builder lives for one load. With `pack` the elements' attributes are
// packed (MXmlItem::LoadPacked).
class MXMLParser : public MMLParser<MAttribute> {
public:
  explicit MXMLParser(MXmlItem& root, bool pack = false) : root_(&root), pack_(pack) {}

  bool ProcessTag(MString name, MList<MAttribute, MItemType::OwnedPointer>& attributes, char closing) override;
  // Throws "Text outside of any element." (code 0) for text before the first start tag.
  bool ProcessText(MString text) override;
  // An element is still open: the input ended inside the tree.
  bool HasOpenElement() const { return current_ != nullptr; }

private:
  MXmlItem* root_;
  bool pack_;
  MXmlItem* current_ = nullptr;
};

}  // namespace MLibraryInternals

#pragma once

#include "io/MMLParser.h"
#include "io/MXmlItem.h"

namespace MLibraryInternals {

// The tokenizer's handler that builds an MXmlItem tree: the first start tag names the load root,
// later ones append sub-items to the open element, end tags must match it, and text goes to its
// value (trimmed, runs joined by one space). The end tag of the load root stops the run. The
// items are borrowed; the builder lives for one load. With `pack` the elements' attributes are
// packed (MXmlItem::LoadPacked).
//
// With a memory bound of 0 or more, what the load builds is charged as it arrives, before it is
// kept: each attribute as the tokenizer reads it, each element before it is made, each run of
// text before it joins a value (MXmlItem::MemoryCharge). A tag's attributes are given back once
// its element holds them packed. Past the bound: "Invalid file contents. The text would need
// more memory than allowed." (256).
class MXMLParser : public MMLParser<MAttribute> {
public:
  explicit MXMLParser(MXmlItem& root, bool pack = false, long long memory = -1)
      : root_(&root), pack_(pack), memory_(memory) {}

  bool ProcessTag(MString name, MList<MAttribute, MItemType::OwnedPointer>& attributes, char closing) override;
  // Throws "Text outside of any element." (code 0) for text before the first start tag.
  bool ProcessText(MString text) override;
  // An element is still open: the input ended inside the tree.
  bool HasOpenElement() const { return current_ != nullptr; }
  // The most charged at once, in bytes (0 without a bound).
  long long GetPeakCharge() const { return peak_; }

protected:
  void AttributeRead(MAttribute const& attribute) override;

private:
  // Adds to the charge; throws past the bound.
  void Charge(long long bytes);

  MXmlItem* root_;
  bool pack_;
  MXmlItem* current_ = nullptr;
  long long const memory_;
  long long charged_ = 0;
  long long peak_ = 0;
  // The records of the tag being read, charged as they came.
  long long tagCharge_ = 0;
};

}  // namespace MLibraryInternals

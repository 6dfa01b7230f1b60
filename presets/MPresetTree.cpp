#include "presets/MPresetTree.h"

#include <memory>
#include <vector>

#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "io/MXmlItem.h"
#include "lists/MTreeControlTImpl.h"

template class MTreeControlT<MPresetTree>;

namespace {

bool IsPresetFolderElement(MXmlItem const& element) {
  return element.IsNamed("Directory");
}

// The randomizer keeps its settings in these folders; they are no folders of presets.
bool IsRandomizerFolderName(MString const& name) {
  return MLocale::CompareStringsNoCS(name, MString("Randomizer")) == 0 ||
         MLocale::CompareStringsNoCS(name, MString("Randomizer Multi")) == 0;
}

}  // namespace

void MPresetTree::Load(MXmlItem& element) {
  Element = &element;
  MString const nameKey("Name");
  // One frame per level being read: the item, and the element's next sub-element to look at. A
  // preset file comes from outside, so its nesting must not cost call frames.
  struct Frame {
    MPresetTree* item;
    int next;
  };
  std::vector<Frame> stack{{this, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    MXmlItem& folder = *frame.item->Element;
    if (frame.next >= folder.GetSubItemCount()) {
      frame.item->SortSubItems(
          [](MPresetTree const* a, MPresetTree const* b) { return MLocale::CompareStringsNoCS(a->Name, b->Name); });
      stack.pop_back();
      continue;
    }
    MXmlItem& sub = *folder.GetSubItemAt(frame.next++);
    if (!IsPresetFolderElement(sub)) continue;
    MString const name = sub.GetExistingAttribute(nameKey);
    if (IsRandomizerFolderName(name)) continue;
    std::unique_ptr<MPresetTree> child(new MPresetTree(name, &sub));
    frame.item->AddSubItem(child.get());
    stack.push_back(Frame{child.release(), 0});
  }
}

void MPresetTree::DeleteSubItem(int index) {
  if (index < 0 || index >= GetSubItemCount()) MThrowIndexOutOfRange();
  DeleteSubItemAt(index);
}

MContent MPresetTree::GetContent(MControl*, MListItemState::Set) const {
  if (GetParent()) return MContent(Name, MContent::SingleLine);
  MContent content(MTranslated("Default"), MContent::SingleLine);
  content.Change().font = MStdFont::Italic;
  return content;
}

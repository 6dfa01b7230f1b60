#include "lists/MTreeControlItem.h"

#include <memory>
#include <vector>

#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

MTreeControlItem::MTreeControlItem() { MListBoxItem::SingleLineLeftCentered(Content); }

MTreeControlItem::~MTreeControlItem() {
  if (DataKind == 2) delete Data;
  DataKind = 0;
  Data = nullptr;
}

MTreeControlItem* MTreeControlItem::LoadDefinition(MXmlItem& definition) {
  MTreeControlItem* selected = nullptr;
  auto loadOwn = [&](MTreeControlItem& item, MXmlItem& element) {
    item.Content.LoadDefinition(element);
    MListBoxItem::LoadStateBits(element, item.State);
    int value = 0;
    if (MReadInt(element, "open", value)) item.SetOpen(value != 0);
    value = 0;
    if (MReadInt(element, "selected", value) && value != 0) selected = &item;
  };
  // Depth first with a stack of its own: a definition may nest deeply.
  struct Frame {
    MTreeControlItem* item;
    MXmlItem::Iterator children;
  };
  std::vector<Frame> stack;
  loadOwn(*this, definition);
  stack.push_back(Frame{this, {}});
  stack.back().children.Reset(definition, MString("item"));
  while (!stack.empty()) {
    MXmlItem* element = stack.back().children.GetNext();
    if (!element) {
      stack.pop_back();
      continue;
    }
    auto owned = std::make_unique<MTreeControlItem>();
    stack.back().item->AddSubItem(owned.get());
    MTreeControlItem* child = owned.release();  // the parent's from here on, also when loading throws
    loadOwn(*child, *element);
    stack.push_back(Frame{child, {}});
    stack.back().children.Reset(*element, MString("item"));
  }
  return selected;
}

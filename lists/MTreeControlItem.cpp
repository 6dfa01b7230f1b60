#include "lists/MTreeControlItem.h"

#include <memory>
#include <vector>

#include "core/MSlotPool.h"
#include "io/MXmlItem.h"
#include "widgets/MReadInt.h"

namespace {

// AddressSanitizer sees items one by one only when they come from its own allocator: it then
// reports a leaked or freed item exactly.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UsePool = false;
#else
constexpr bool UsePool = true;
#endif

MSlotPool& ItemPool() {
  // Never destroyed: items of static trees may outlive every other static.
  static auto* pool = new MSlotPool(sizeof(MTreeControlItem));
  return *pool;
}

}  // namespace

void* MTreeControlItem::operator new(std::size_t size) {
  // A larger derived item does not fit a block.
  if (!UsePool || size != sizeof(MTreeControlItem)) return ::operator new(size);
  return ItemPool().Allocate();
}

void MTreeControlItem::operator delete(void* block, std::size_t size) noexcept {
  if (!UsePool || size != sizeof(MTreeControlItem))
    ::operator delete(block);
  else
    ItemPool().Free(block);
}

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
    // A byte-wide switch, as in list items: only the low byte counts.
    if (MReadInt(element, "selected", value) && (value & 0xff) != 0) selected = &item;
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

#pragma once

#include "core/MLocale.h"
#include "gui/MStyle.h"
#include "io/MTree.h"

// The node part of a tree whose sub-items are read only when first needed and dropped again when
// the node is closed (folders read from disk). T derives from MTreeDynamic<T> and provides
// `void LoadSubItems()`, which appends the sub-items; every access to the count or to a sub-item
// loads them first. NodeFlags bit 0 tells that they are loaded; bits 1 and 2 are the item's own
// (a cached emptiness probe). One thread: the tree control's window lock holder.
template <class T>
class MTreeDynamic : public MTree<T> {
public:
  static constexpr bool DropsSubItemsOnClose = true;
  enum : unsigned char { Loaded = 1, Probed = 2, ProbedEmpty = 4 };

  int GetSubItemCount() {
    Load();
    return MTree<T>::GetSubItemCount();
  }
  T* GetSubItemAt(int index) {
    Load();
    return MTree<T>::GetSubItemAt(index);
  }
  bool IsLoaded() const { return (NodeFlags & Loaded) != 0; }

  // The item shown just above this one: the previous sibling's last shown descendant (going down
  // while an item is open and has sub-items, loading them), else the parent.
  T* GetPrevItem() {
    T* p = this->GetPrevious();
    if (!p) return this->GetParent();
    for (int count; (p->State & MListItemState::Open) && !p->IsEmpty() && (count = p->GetSubItemCount()) > 0;)
      p = p->GetSubItemAt(count - 1);
    return p;
  }

  // The index of the first loaded sub-item whose name equals name ignoring case and diacritics;
  // -1 when none does.
  int SearchSubItem(MString const& name) {
    Load();
    return MTree<T>::GetSubItems().Search(
        name, [](T const* item, MString const& key) { return MLocale::CompareStringsNoCS(item->Name, key); });
  }

  // What MTree asks before it destroys a sub-item: nothing to forget here.
  void ForgetSubItem(T*) {}

  unsigned char NodeFlags = 0;

protected:
  void Load() {
    if (IsLoaded()) return;
    static_cast<T*>(this)->LoadSubItems();
    NodeFlags |= Loaded;
  }
  // Destroys the sub-items; the next access reads them again.
  void DropSubItems() {
    this->DeleteAllSubItems();
    NodeFlags &= static_cast<unsigned char>(~Loaded);
  }
};

#pragma once

#include <memory>

#include "core/MList.h"

// The node part of a tree whose items own their sub-items: parent, sibling links, depth and the
// owned list of sub-items in document order. T is the item type deriving from MTree<T>; it
// provides `static T* CopyNode(T const&)` (a parentless copy of one item without its sub-items)
// and `void ForgetSubItem(T*)` (called before a sub-item is destroyed). The sibling links always
// mirror the order of the parent's list. No virtual operations: items are destroyed as T.
template <class T>
class MTree {
public:
  MTree() = default;
  MTree(MTree const&) = delete;
  MTree& operator=(MTree const&) = delete;

  T* GetParent() const { return parent_; }
  T* GetNext() const { return next_; }
  T* GetPrevious() const { return previous_; }
  // 0 for a root, the parent's depth + 1 otherwise.
  int GetDepth() const { return depth_; }
  int GetSubItemCount() const { return subItems_.GetCount(); }
  T* GetSubItemAt(int index) const { return subItems_[index]; }
  MList<T, MItemType::OwnedPointer> const& GetSubItems() const { return subItems_; }

  // The first item of this subtree, pre-order (this item, then each sub-item's subtree in list
  // order), that T::Matches(key) accepts; null when none does. Walks the links, without one call
  // frame per level.
  template <class K>
  T* Search(K const& key) const {
    T const* top = static_cast<T const*>(this);
    T const* node = top;
    for (;;) {
      if (node->Matches(key)) return const_cast<T*>(node);
      if (node->GetSubItemCount() > 0) {
        node = node->GetSubItemAt(0);
        continue;
      }
      while (node != top && !node->GetNext()) node = node->GetParent();
      if (node == top) return nullptr;
      node = node->GetNext();
    }
  }

  // Makes this node a copy of the source's hierarchy below it: sets the parent and depth given,
  // appends a copy of every sub-item of the source (and of theirs, depth + 1 each level) after the
  // existing sub-items and relinks the sibling chain. The source must not lie in this node's
  // line of descent.
  //
  // Walks the two trees side by side through their parent links, without one call frame per
  // level: below this node every sub-item list holds only copies, so its count says how many of
  // the source node's sub-items are done.
  void DuplicateHierarchy(T const& source, T* parent, int depth) {
    parent_ = parent;
    depth_ = depth;
    int const existing = subItems_.GetCount();
    MTree const* from = &source;
    MTree* to = this;
    int level = 0;
    for (;;) {
      int const done = to->subItems_.GetCount() - (level == 0 ? existing : 0);
      if (done < from->subItems_.GetCount()) {
        T const* original = from->subItems_[done];
        std::unique_ptr<T> copy(T::CopyNode(*original));
        // Linked at once, so a copy cut short by an exception leaves a consistent tree.
        to->AppendSubItem(copy.get());
        from = original;
        to = copy.release();
        ++level;
        continue;
      }
      to->RelinkSubItems();
      if (level == 0) break;
      from = from->parent_;
      to = to->parent_;
      --level;
    }
  }

  // Exchanges the sub-items of this node and the other, each with everything below it; the two
  // must not lie in one line of descent. Allocates nothing and cannot fail, so a caller can build
  // a replacement aside and put it in place at once (and back). Each moved sub-item gets its new
  // parent and every moved item its depth; T::ForgetSubItem is told of every sub-item that leaves.
  void SwapSubItems(T& other) noexcept {
    MTree& that = other;
    for (int i = 0; i < subItems_.GetCount(); ++i) static_cast<T*>(this)->ForgetSubItem(subItems_[i]);
    for (int i = 0; i < that.subItems_.GetCount(); ++i) other.ForgetSubItem(that.subItems_[i]);
    subItems_.Exchange(that.subItems_);
    AdoptSubItems();
    that.AdoptSubItems();
  }

  // Destroys, each with its subtree, the sub-items that drop(T const&) picks, in one pass over the
  // list; the others keep their order. Allocates nothing itself; when drop throws, the items it
  // has not judged yet stay and the exception passes on.
  template <class Predicate>
  void DeleteSubItemsWhere(Predicate const& drop) {
    T** const items = subItems_.GetItems();
    int const count = subItems_.GetCount();
    int kept = 0;
    int i = 0;
    // The slots from kept to i hold moved or freed items: the list is cut there without releasing
    // them, after the items not yet judged have moved down.
    auto close = [&] {
      for (int j = i; j < count; ++j) items[kept++] = items[j];
      for (int j = count - 1; j >= kept; --j) subItems_.Delete(j, true);
      RelinkSubItems();
    };
    try {
      for (; i < count; ++i) {
        T* const child = items[i];
        if (!drop(static_cast<T const&>(*child))) {
          items[kept++] = child;
          continue;
        }
        static_cast<T*>(this)->ForgetSubItem(child);
        delete child;
      }
    } catch (...) {
      close();
      throw;
    }
    close();
  }

  // Removes this item from its parent and destroys it with its subtree; an item without parent
  // must have been created with new and is deleted.
  void Delete() {
    T* self = static_cast<T*>(this);
    if (!parent_) {
      delete self;
      return;
    }
    MTree& parent = *parent_;
    for (int i = 0; i < parent.subItems_.GetCount(); ++i) {
      if (parent.subItems_[i] == self) {
        parent.DeleteSubItemAt(i);
        return;
      }
    }
  }

protected:
  // Destroys the subtree without one call frame per level (a hostile document may nest hundreds
  // of thousands of elements): goes down the last sub-items to a leaf, takes it out of its
  // parent's list and deletes it, then goes back up one level. Every descendant is thus deleted
  // with no sub-items of its own, so its destructor does not recurse, and nothing is allocated.
  ~MTree() {
    MTree* node = this;
    int level = 0;
    for (;;) {
      int const count = node->subItems_.GetCount();
      if (count > 0) {
        node = node->subItems_[count - 1];
        ++level;
        continue;
      }
      if (level == 0) break;
      // Level 1 goes back to this node, whose item part is already destroyed: no cast to it.
      MTree* const up = level == 1 ? this : static_cast<MTree*>(node->parent_);
      up->subItems_.Delete(up->subItems_.GetCount() - 1, true);
      delete static_cast<T*>(node);
      node = up;
      --level;
    }
  }

  // Appends a sub-item created with new after the former last one; the list owns it from then
  // on. When the list cannot grow it throws and the caller still owns the item.
  void AppendSubItem(T* child) {
    subItems_.Add(child);
    MTree* node = child;
    node->parent_ = static_cast<T*>(this);
    node->depth_ = depth_ + 1;
    node->next_ = nullptr;
    node->previous_ = nullptr;
    int count = subItems_.GetCount();
    if (count > 1) {
      T* last = subItems_[count - 2];
      node->previous_ = last;
      static_cast<MTree*>(last)->next_ = child;
    }
  }

  // Unlinks the sub-item at index from its siblings, then destroys it with its subtree.
  void DeleteSubItemAt(int index) {
    T* child = subItems_[index];
    static_cast<T*>(this)->ForgetSubItem(child);
    MTree* node = child;
    if (node->previous_) static_cast<MTree*>(node->previous_)->next_ = node->next_;
    if (node->next_) static_cast<MTree*>(node->next_)->previous_ = node->previous_;
    node->previous_ = nullptr;
    node->next_ = nullptr;
    subItems_.Delete(index);
  }

  void DeleteAllSubItems() {
    T* self = static_cast<T*>(this);
    for (int i = 0; i < subItems_.GetCount(); ++i) self->ForgetSubItem(subItems_[i]);
    subItems_.Clear(false, true);
  }

  // Sorts the sub-items with the comparator (negative, 0 or positive; equal items may change
  // order) and relinks them.
  template <class Comparator>
  void SortSubItems(Comparator const& compare) {
    subItems_.Sort(compare);
    RelinkSubItems();
  }

  // Makes this node the parent of its sub-items and sets the depth of every item below it, walking
  // the links without one call frame per level.
  void AdoptSubItems() noexcept {
    for (int i = 0; i < subItems_.GetCount(); ++i) static_cast<MTree*>(subItems_[i])->parent_ = static_cast<T*>(this);
    if (subItems_.GetCount() == 0 || static_cast<MTree*>(subItems_[0])->depth_ == depth_ + 1) return;
    MTree* node = subItems_[0];
    for (;;) {
      node->depth_ = static_cast<MTree*>(node->parent_)->depth_ + 1;
      if (node->subItems_.GetCount() > 0) {
        node = node->subItems_[0];
        continue;
      }
      while (node != this && !node->next_) node = node->parent_;
      if (node == this) return;
      node = node->next_;
    }
  }

  // Sets the sibling links of every sub-item from the list order.
  void RelinkSubItems() {
    int count = subItems_.GetCount();
    for (int i = 0; i < count; ++i) {
      MTree* node = subItems_[i];
      node->previous_ = i > 0 ? subItems_[i - 1] : nullptr;
      node->next_ = i + 1 < count ? subItems_[i + 1] : nullptr;
    }
  }

private:
  // What a walk reads comes first and fills 44 bytes; an item's first field takes the 4 after.
  T* parent_ = nullptr;
  T* next_ = nullptr;
  T* previous_ = nullptr;
  MList<T, MItemType::OwnedPointer> subItems_;
  int depth_ = 0;
};

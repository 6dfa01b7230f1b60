/*
 * Sets up the tree, replaces its root and converts its state to and from XML. SaveState writes the
 * id paths of the selection and the top row, then a nested record of open and checked items.
 * LoadState resets the items, applies that record and follows the paths last. Items are matched by
 * id within their parent, so entries whose items no longer exist are skipped. The walks over whole
 * hierarchies use parent links or a stack of their own instead of recursion.
 */
#pragma once

// The tree control template: construction, the root, definition, help and saved state.
#include <vector>

#include "gui/MControlLock.h"
#include "io/MXmlItem.h"
#include "lists/MListIDs.h"
#include "lists/MTreeControlT.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"

template <class Item>
MTreeControlT<Item>::MTreeControlT(MControl* parent, MString const& id) : MListBoxBase(parent, id, 1) {
  CheckBoxSize = GetStyleMetric(MStyleMetrics::TreeItemCheckBoxSize);
  ControlType = MControlType::TreeControl;
  // The base constructor must have created ScrollBar by now, as it is used here without a test.
  ScrollBar->OnChange.Add(this, &MTreeControlT::OnScrollBarMove);
  SetupSizes();
}

template <class Item>
MTreeControlT<Item>::~MTreeControlT() {
  if (OwnsRoot) delete Root;
  Root = SelectedItem = FirstVisibleItem = nullptr;
}

// After an item without sub-items the walk climbs until an ancestor has a next sibling. For A
// holding B and D, with C inside B, f sees A, B, C, D. The walk goes on from the item f was given,
// so f must not delete it.
template <class Item>
template <class F>
void MTreeControlT<Item>::ForSubtree(Item* top, F&& f) {
  Item* item = top;
  while (item) {
    f(item);
    if (item->GetSubItemCount() > 0) {
      item = item->GetSubItemAt(0);
      continue;
    }
    while (item != top && !item->GetNext()) item = item->GetParent();
    // Back at top the walk ends; the siblings of top do not belong to it.
    item = item == top ? nullptr : item->GetNext();
  }
}

// Strictly below: an item is not below itself, and a null item gives false.
template <class Item>
bool MTreeControlT<Item>::IsBelow(Item* item, Item* ancestor) {
  for (Item* p = item ? item->GetParent() : nullptr; p; p = p->GetParent()) {
    if (p == ancestor) return true;
  }
  return false;
}

// Climbs to the topmost ancestor, so the cost grows with the depth of the item, not with the size
// of the tree.
template <class Item>
bool MTreeControlT<Item>::IsInTree(Item* item) const {
  Item* top = item;
  while (top && top->GetParent()) top = top->GetParent();
  return top && top == Root;
}

template <class Item>
void MTreeControlT<Item>::SetRoot(Item* root) {
  // Without this test, setting the same owned root again would delete it and then keep the
  // pointer.
  if (root == Root) return;
  bool destroyed = false;
  if (OwnsRoot && Root) {
    delete Root;
    destroyed = true;
  }
  Root = root;
  // Before the window is initialised there is no layout to renew; InitializeControl does the first
  // one.
  if (Window && Window->Flags.WindowInitialized) {
    SelectedItem = FirstVisibleItem = nullptr;
    Actualise();
    Invalidate();
  } else if (destroyed) {
    // They may point into the deleted items.
    SelectedItem = FirstVisibleItem = nullptr;
  }
}

template <class Item>
void MTreeControlT<Item>::LoadDefinition(MXmlItem& item) {
  MListBoxBase::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "showroot", value)) ShowRoot = value != 0;
}

template <class Item>
void MTreeControlT<Item>::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  MListBoxBase::GetMinimalClientAreaSize(width, height);
  // Replaces the base's result: no width is asked for, and 3 rows of 18 pixels would give a height
  // of 54.
  width = 0;
  height = GetRowHeight() * MinVisibleRows;
}

template <class Item>
void MTreeControlT<Item>::InitializeControl() {
  MTreeLock lock(*this, 1);
  MControl::InitializeControl();
  // A root set before initialisation has not been counted yet; this does it.
  ActualiseState();
}

template <class Item>
void MTreeControlT<Item>::Actualise() {
  MTreeLock lock(*this, 1);
  ActualiseState();
  Invalidate();
}

template <class Item>
void MTreeControlT<Item>::GetHelpInfo(MXmlItem& element) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(element);
  element.SetAttribute(HelpInfoControlName, MTranslated("Tree-control"));
  for (char const* text : {
           "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
           "checked/unchecked.",
           "<control>Mouse-wheel</control>, <control>up</control> and <control>down</control> arrow keys, "
           "<control>page-up</control> and <control>page-down</control> move the selection.",
           "<control>Enter</control> opens/closes selected item.",
           "<control>Space</control> checks or unchecks selected item.",
           "<control>Home</control> key selects the topmost item, <control>End</control> selects the last one.",
       })
    (new MXmlItem(element, MString(HelpInfoControlItemElement)))->SetValue(MTranslated(text));
}

// Siblings need distinct ids: a duplicate resolves to the first one, also when paths and states
// are loaded.
template <class Item>
int MTreeControlT<Item>::GetItemByID(Item& parent, MString const& id) {
  if (id.IsEmpty()) return -1;
  int const count = parent.GetSubItemCount();
  for (int i = 0; i < count; ++i) {
    if (mlists::SameID(parent.GetSubItemAt(i)->GetID(), id)) return i;
  }
  return -1;
}

template <class Item>
void MTreeControlT<Item>::SetDefaultItemStates(Item& item) {
  MTreeLock lock(*this, 1);
  if constexpr (DropsSubItems) {
    // Closing drops the sub-items; the fresh ones read again have nothing loaded below them.
    CloseItem(&item);
    SetBits(item.State, MListItemState::CheckMask, 0);
    // The count itself is not used; asking for it lets an item that loads on demand read its
    // sub-items again.
    item.GetSubItemCount();
    return;
  }
  // Closed before its sub-items are looked at: a closing item may drop them.
  ForSubtree(&item, [](Item* i) {
    i->SetOpen(false);
    SetBits(i->State, MListItemState::CheckMask, 0);
  });
}

template <class Item>
bool MTreeControlT<Item>::SaveState(MXmlItem& element) {
  MTreeLock lock(*this, 0);
  MString const name = element.GetName();
  // Emptied except for its name, so nothing of an earlier save is left in it.
  element = MXmlItem();
  element.SetName(name);
  bool wrote = MControl::SaveState(element);
  // The |= evaluates its right side in any case, so each path is written whatever the earlier
  // parts returned.
  wrote |= SaveTreePath(SelectedItem, element, MString("selected"));
  wrote |= SaveTreePath(GetFirstVisibleItem(), element, MString("firstvisible"));
  if (Root) {
    if (!ShowRoot) Root->SetOpen(true);  // a hidden root always counts as open
    SaveTreeState(*Root, element);
  }
  return wrote;
}

template <class Item>
void MTreeControlT<Item>::LoadState(MXmlItem& element) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(element);
  if (!Root) return;
  // Cleared before the reset below, since closing items may drop the ones these two point to.
  SelectedItem = FirstVisibleItem = nullptr;
  SetDefaultItemStates(*Root);
  LoadTreeState(*Root, element);
  if (Item* selected = LoadTreePath(element, MString("selected"))) SetSelectedItem(selected, 1);
  Item* first = LoadTreePath(element, MString("firstvisible"));
  // A hidden root cannot be the top row; FirstVisibleItem then stays null, which stands for the
  // first item.
  if (first != Root || ShowRoot) FirstVisibleItem = first;
}

template <class Item>
bool MTreeControlT<Item>::SaveTreePath(Item* item, MXmlItem& element, MString const& name) {
  if (!item) return false;
  std::vector<MString> ids;
  // Collects the ids from the item outwards, leaving out the root; the loop below writes them
  // reversed. For c inside b below the root, ids holds c, b and the element gets b, c.
  for (Item* p = item; p && p != Root && p->GetParent(); p = p->GetParent()) {
    MString id = p->GetID();
    if (!id.IsEmpty()) ids.push_back(id);
  }
  // Created even when no id follows, as for the root itself; loading such an empty path ends at
  // the root.
  auto* path = new MXmlItem(element, name);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    (new MXmlItem(*path, MString("item")))->SetAttribute(MString("id"), *it);
  return !ids.empty();
}

template <class Item>
Item* MTreeControlT<Item>::LoadTreePath(MXmlItem& element, MString const& name) {
  MTreeLock lock(*this, 1);
  if (!Root) return nullptr;
  MXmlItem* path = element.GetSubItem(name);
  Item* item = Root;
  MXmlItem::Iterator steps;
  steps.Reset(*path, MString("item"));
  while (MXmlItem* step = steps.GetNext()) {
    int const index = GetItemByID(*item, step->GetAttribute(MString("id"), MString()));
    // A missing id ends the walk at the last match: the path a, b, c leads to a when b is gone.
    if (index < 0) break;
    item = item->GetSubItemAt(index);
  }
  return item;
}

template <class Item>
bool MTreeControlT<Item>::SaveTreeCheckState(Item& item, MXmlItem& element) {
  if (!ItemChecks || (item.State & MListItemState::CheckMask) == 0) return false;
  element.SetAttribute(MString("check"), MString("1"));  // grayed too: it reads back as on
  return true;
}

// The two walks below keep their own stack: a tree (a preset file's folders) may nest deeper than
// the call stack holds one frame per level.
template <class Item>
bool MTreeControlT<Item>::SaveTreeState(Item& item, MXmlItem& element) {
  // An item whose sub-items are being written: its element (the parent's new "item" for any but
  // the first), its id, the next sub-item and whether anything was written.
  struct Frame {
    Item* item;
    MXmlItem* element;
    MString id;
    int next;
    bool result;
  };
  std::vector<Frame> stack;
  // Writes the item's own state; pushes it when its sub-items are to be written, else returns
  // whether anything was written.
  auto begin = [&](Item& current, MXmlItem& into, MString const& id) -> int {
    bool const checked = SaveTreeCheckState(current, into);
    // A closed item ends its branch when check boxes are off. With them on, its sub-items are
    // still visited, because checks below it have to be saved too.
    if (IsOpen(&current)) {
      into.SetAttribute(MString("open"), MString("1"));
    } else if (!ItemChecks) {
      return checked ? 1 : 0;
    }
    // Being open already counts as something written, so an open item keeps its element even if
    // nothing below it is saved.
    stack.push_back(Frame{&current, &into, id, 0, IsOpen(&current) || checked});
    return -1;
  };
  // A sub-item's element is kept, with its id, when something was written into it.
  auto finish = [&](MXmlItem& sub, MString const& id, bool saved) {
    // The top of the stack must be the parent here. Marking it keeps the whole chain of elements
    // above a saved item: one checked item deep down preserves all its ancestors' elements.
    if (saved) {
      sub.SetAttribute(MString("id"), id);
      stack.back().result = true;
    } else {
      sub.Delete();
    }
  };
  int const first = begin(item, element, MString());
  if (first >= 0) return first != 0;
  for (;;) {
    // This reference is invalid once begin pushes another frame, so it must not be used after that
    // call.
    Frame& frame = stack.back();
    if (frame.next >= frame.item->GetSubItemCount()) {
      // Copied because pop_back destroys the frame, while finish needs its id and, on top of the
      // stack, its parent.
      Frame const done = frame;
      stack.pop_back();
      if (stack.empty()) return done.result;
      finish(*done.element, done.id, done.result);
      continue;
    }
    // The index moves on before the child is entered, so the walk resumes at the next sibling
    // afterwards.
    Item& child = *frame.item->GetSubItemAt(frame.next++);
    MString const id = child.GetID();
    // An item without an id could not be found again on loading, so it is left out with everything
    // below it.
    if (id.IsEmpty()) continue;
    auto* sub = new MXmlItem(*frame.element, MString("item"));
    if constexpr (DropsSubItems) {
      // Below a folder not read the open state means nothing, and reading it would walk the disk.
      if (!child.IsLoaded()) {
        finish(*sub, id, SaveTreeCheckState(child, *sub));
        continue;
      }
    }
    int const saved = begin(child, *sub, id);
    if (saved >= 0) finish(*sub, id, saved != 0);
  }
}

template <class Item>
void MTreeControlT<Item>::LoadTreeState(Item& item, MXmlItem& element) {
  struct Frame {
    Item* item;
    MXmlItem::Iterator subs;
  };
  std::vector<Frame> stack;
  auto load = [&](Item& current, MXmlItem& from) {
    int value = 0;
    if (ItemChecks) {
      // Stays 0 when no "check" is read, so loading also clears a check that was not saved.
      int check = 0;
      if (MReadInt(from, "check", value)) check = value & MListItemState::CheckMask;
      SetBits(current.State, MListItemState::CheckMask, check);
    }
    // Reset so that a missing "open" closes the item instead of reusing the value read for
    // "check".
    value = 0;
    MReadInt(from, "open", value);
    // Only the low byte counts: 1 opens the item, 256 closes it.
    current.SetOpen((value & 0xff) != 0);
    stack.push_back(Frame{&current, MXmlItem::Iterator()});
    stack.back().subs.Reset(from, MString("item"));
  };
  load(item, element);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    MXmlItem* sub = frame.subs.GetNext();
    if (!sub) {
      stack.pop_back();
      continue;
    }
    int const index = GetItemByID(*frame.item, sub->GetAttribute(MString("id"), MString()));
    // An element without a matching item is skipped with all its sub-elements. load may move the
    // frames, so the loop takes a new reference each time.
    if (index >= 0) load(*frame.item->GetSubItemAt(index), *sub);
  }
}

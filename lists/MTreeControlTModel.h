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
  ScrollBar->OnChange.Add(this, &MTreeControlT::OnScrollBarMove);
  SetupSizes();
}

template <class Item>
MTreeControlT<Item>::~MTreeControlT() {
  if (OwnsRoot) delete Root;
  Root = SelectedItem = FirstVisibleItem = nullptr;
}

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
    item = item == top ? nullptr : item->GetNext();
  }
}

template <class Item>
bool MTreeControlT<Item>::IsBelow(Item* item, Item* ancestor) {
  for (Item* p = item ? item->GetParent() : nullptr; p; p = p->GetParent()) {
    if (p == ancestor) return true;
  }
  return false;
}

template <class Item>
bool MTreeControlT<Item>::IsInTree(Item* item) const {
  Item* top = item;
  while (top && top->GetParent()) top = top->GetParent();
  return top && top == Root;
}

template <class Item>
void MTreeControlT<Item>::SetRoot(Item* root) {
  if (root == Root) return;
  bool destroyed = false;
  if (OwnsRoot && Root) {
    delete Root;
    destroyed = true;
  }
  Root = root;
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
  width = 0;
  height = GetRowHeight() * MinVisibleRows;
}

template <class Item>
void MTreeControlT<Item>::InitializeControl() {
  MTreeLock lock(*this, 1);
  MControl::InitializeControl();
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
  element = MXmlItem();
  element.SetName(name);
  bool wrote = MControl::SaveState(element);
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
  SelectedItem = FirstVisibleItem = nullptr;
  SetDefaultItemStates(*Root);
  LoadTreeState(*Root, element);
  if (Item* selected = LoadTreePath(element, MString("selected"))) SetSelectedItem(selected, 1);
  Item* first = LoadTreePath(element, MString("firstvisible"));
  if (first != Root || ShowRoot) FirstVisibleItem = first;
}

template <class Item>
bool MTreeControlT<Item>::SaveTreePath(Item* item, MXmlItem& element, MString const& name) {
  if (!item) return false;
  std::vector<MString> ids;
  for (Item* p = item; p && p != Root && p->GetParent(); p = p->GetParent()) {
    MString id = p->GetID();
    if (!id.IsEmpty()) ids.push_back(id);
  }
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

template <class Item>
bool MTreeControlT<Item>::SaveTreeState(Item& item, MXmlItem& element) {
  bool const checked = SaveTreeCheckState(item, element);
  bool result;
  if (IsOpen(&item)) {
    element.SetAttribute(MString("open"), MString("1"));
    result = true;
  } else {
    result = checked;
    if (!ItemChecks) return result;
  }
  int const count = item.GetSubItemCount();
  for (int i = 0; i < count; ++i) {
    Item& child = *item.GetSubItemAt(i);
    MString const id = child.GetID();
    if (id.IsEmpty()) continue;
    auto* sub = new MXmlItem(element, MString("item"));
    bool saved;
    if constexpr (DropsSubItems) {
      // Below a folder not read the open state means nothing, and reading it would walk the disk.
      saved = child.IsLoaded() ? SaveTreeState(child, *sub) : SaveTreeCheckState(child, *sub);
    } else {
      saved = SaveTreeState(child, *sub);
    }
    if (saved) {
      sub->SetAttribute(MString("id"), id);
      result = true;
    } else {
      sub->Delete();
    }
  }
  return result;
}

template <class Item>
void MTreeControlT<Item>::LoadTreeState(Item& item, MXmlItem& element) {
  int value = 0;
  if (ItemChecks) {
    int check = 0;
    if (MReadInt(element, "check", value)) check = value & MListItemState::CheckMask;
    SetBits(item.State, MListItemState::CheckMask, check);
  }
  value = 0;
  MReadInt(element, "open", value);
  item.SetOpen((value & 0xff) != 0);
  MXmlItem::Iterator subs;
  subs.Reset(element, MString("item"));
  while (MXmlItem* sub = subs.GetNext()) {
    int const index = GetItemByID(item, sub->GetAttribute(MString("id"), MString()));
    if (index >= 0) LoadTreeState(*item.GetSubItemAt(index), *sub);
  }
}

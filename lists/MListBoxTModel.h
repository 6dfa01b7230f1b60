/*
 * Keeps the items and settings of the list and carries its state to and from XML. Changes to the
 * items end in Actualise, which brings cursor, columns and scroll bar back into line. List stays
 * null until CreateList makes it, so methods test it or go through IsItem. Saved state refers to
 * items by ID and leaves out those in their default state; LoadState therefore resets the items
 * before it applies what it finds.
 */
#pragma once

// The list box template: construction, items, settings, definition, saved state and help.
#include <algorithm>

#include "gui/MControlLock.h"
#include "io/MXmlItem.h"
#include "lists/MListBoxT.h"
#include "lists/MListIDs.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"

// The base constructor must have created ScrollBar already, since its change event is connected
// here.
template <class Item>
MListBoxT<MList<Item, 2>>::MListBoxT(MControl* parent, MString const& id) : MListBoxBase(parent, id, 0) {
  OwnsItems = true;
  Flags.UpperCaseText = false;  // texts appear as written
  ControlType = MControlType::ListBox;
  ScrollBar->OnChange.Add(this, &MListBoxT::OnScrollBarMove);
  SetupSizes();
}

// A list with OwnsItems off is neither cleared nor deleted here; it stays with whoever holds it.
template <class Item>
MListBoxT<MList<Item, 2>>::~MListBoxT() {
  if (OwnsItems && List) {
    List->Clear(false, true);
    delete List;
  }
  List = nullptr;
}

template <class Item>
void MListBoxT<MList<Item, 2>>::CreateList() {
  MTreeLock lock(*this, 1);
  if (!List) List = new ItemList;
}

// Each call ends in a full Actualise, so the cost of adding many items grows with the list.
template <class Item>
void MListBoxT<MList<Item, 2>>::AddItem(Item* item) {
  MTreeLock lock(*this, 1);
  CreateList();
  List->Add(item);
  Actualise();
}

// SelectedIndex is not shifted for a deletion above it; Actualise only brings it back into range.
// Deleting row 4 of 5 with the cursor on it leaves the cursor on 3.
template <class Item>
void MListBoxT<MList<Item, 2>>::DeleteItem(int index) {
  MTreeLock lock(*this, 1);
  if (!IsItem(index)) return;
  List->Delete(index, false, true);
  Actualise();
}

template <class Item>
void MListBoxT<MList<Item, 2>>::DeleteItem(Item* item) {
  MTreeLock lock(*this, 1);
  if (!List || !item) return;
  for (int i = 0; i < List->GetCount(); ++i) {
    if ((*List)[i] == item) {
      // The loop ends after the deletion because the list it walks has changed.
      DeleteItem(i);
      return;
    }
  }
}

// The list object survives. Actualise leaves SelectedIndex at 0, which is no item while the list
// is empty, so users of the cursor have to ask IsItem.
template <class Item>
void MListBoxT<MList<Item, 2>>::Clear() {
  MTreeLock lock(*this, 1);
  if (!List) return;
  List->Clear(false, true);
  Actualise();
}

template <class Item>
bool MListBoxT<MList<Item, 2>>::IsItem(int index) const {
  MTreeLock lock(*this, 0);
  return List && index >= 0 && index < List->GetCount();
}

// Needs an index for which IsItem holds; neither the list nor the range is tested.
template <class Item>
Item* MListBoxT<MList<Item, 2>>::GetItem(int index) const {
  MTreeLock lock(*this, 0);
  return (*List)[index];
}

// Gives the first match. An empty id yields -1 before any comparison, so it cannot find an item
// that has no ID.
template <class Item>
int MListBoxT<MList<Item, 2>>::GetItemByID(MString const& id) const {
  MTreeLock lock(*this, 0);
  if (id.IsEmpty() || !List) return -1;
  for (int i = 0; i < List->GetCount(); ++i) {
    if (mlists::SameID((*List)[i]->GetID(), id)) return i;
  }
  return -1;
}

// Looks at the Selected bits, not at the cursor. In a single selection the chosen item is
// SelectedIndex.
template <class Item>
int MListBoxT<MList<Item, 2>>::GetFirstSelected() const {
  MTreeLock lock(*this, 0);
  if (!List) return -1;
  for (int i = 0; i < List->GetCount(); ++i) {
    if ((*List)[i]->State & MListItemState::Selected) return i;
  }
  return -1;
}

// Clears checks and selection without repainting or notifying.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetDefaultItemStates() {
  MTreeLock lock(*this, 1);
  if (!List) return;
  for (int i = 0; i < List->GetCount(); ++i)
    (*List)[i]->State &= ~(MListItemState::CheckMask | MListItemState::Selected);
}

// Actualise uses this width only while ComputeColumnCount is on; otherwise it replaces it with the
// client width divided by ColumnCount.
template <class Item>
void MListBoxT<MList<Item, 2>>::SetColumnWidth(int width) {
  MTreeLock lock(*this, 1);
  ColumnWidth = std::max(width, 1);
}

template <class Item>
void MListBoxT<MList<Item, 2>>::SetColumnCount(int count) {
  MTreeLock lock(*this, 1);
  count = std::max(count, 1);
  if (count == ColumnCount) return;
  ColumnCount = count;
  // Until the window is initialised the value is only stored; InitializeControl runs Actualise
  // later.
  if (Window && Window->Flags.WindowInitialized) Actualise();
}

template <class Item>
void MListBoxT<MList<Item, 2>>::SetComputeColumnCount(char compute) {
  MTreeLock lock(*this, 1);
  if (bool(compute) == ComputeColumnCount) return;
  ComputeColumnCount = compute != 0;
  if (Window && Window->Flags.WindowInitialized) Actualise();
}

template <class Item>
void MListBoxT<MList<Item, 2>>::InitializeControl() {
  MTreeLock lock(*this, 1);
  MControl::InitializeControl();
  Actualise();
}

// An attribute that is absent leaves its setting alone. Column values are raised to at least 1
// because the layout divides by them. The cursor comes last, and an index without an item is
// ignored.
template <class Item>
void MListBoxT<MList<Item, 2>>::LoadDefinition(MXmlItem& item) {
  MListBoxBase::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "multiselect", value)) MultiSelect = value != 0;
  if (MReadInt(item, "selectonmove", value)) SelectOnMove = value != 0;
  if (MReadInt(item, "itemmovable", value)) ItemMovable = value != 0;
  if (MReadInt(item, "columncount", value)) ColumnCount = std::max(value, 1);
  if (MReadInt(item, "columnwidth", value)) ColumnWidth = std::max(value, 1);
  if (MReadInt(item, "computecolumncount", value)) SetComputeColumnCount(value != 0);
  if (MReadInt(item, "selected", value)) SetSelected(value, 0);
}

// Returns whether anything was written. Items whose type has no ID add nothing to the base state,
// because LoadState could not find them again.
template <class Item>
bool MListBoxT<MList<Item, 2>>::SaveState(MXmlItem& element) {
  MTreeLock lock(*this, 0);
  bool wrote = MControl::SaveState(element);
  if constexpr (Item::HasID) {
    if (!List) return wrote;
    if (IsItem(SelectedIndex)) {
      MString const id = (*List)[SelectedIndex]->GetID();
      if (!id.IsEmpty()) {
        element.SetAttribute("selected", id);
        wrote = true;
      }
    }
    if (!MultiSelect && !ItemChecks) return wrote;
    for (int i = 0; i < List->GetCount(); ++i) {
      Item const& item = *(*List)[i];
      MString const id = item.GetID();
      if (id.IsEmpty()) continue;
      int const check = ItemChecks ? (item.State & MListItemState::CheckMask) : 0;
      bool const selected = MultiSelect && (item.State & MListItemState::Selected);
      // An item without check or selection needs no entry: LoadState starts from exactly that
      // state.
      if (check == 0 && !selected) continue;
      auto* child = new MXmlItem(element, MString("item"));
      child->SetAttribute("id", id);
      if (check != 0) child->SetAttribute("check", check);
      if (selected) child->SetAttribute("selected", 1);
      wrote = true;
    }
  }
  return wrote;
}

template <class Item>
void MListBoxT<MList<Item, 2>>::LoadState(MXmlItem& element) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(element);
  // Items that the saved state does not mention must lose their old marks, so this comes before
  // anything is read.
  SetDefaultItemStates();
  if constexpr (Item::HasID) {
    if (!List) return;
    if (element.HasAttribute("selected")) {
      // Reads the attribute that the test above has just found, so the two calls belong together.
      // An ID that no longer exists leaves the cursor where it is.
      int const index = GetItemByID(element.GetAttribute());
      if (index >= 0) SetSelected(index, 1);
    }
    if (!MultiSelect && !ItemChecks) return;
    MXmlItem::Iterator children;
    children.Reset(element, MString("item"));
    while (MXmlItem* child = children.GetNext()) {
      int const index = GetItemByID(child->GetAttribute(MString("id"), MString()));
      if (index < 0) continue;
      int value = 0;
      if (ItemChecks && ((*List)[index]->State & MListItemState::HasCheckBox)) {
        MReadInt(*child, "check", value);
        SetItemCheck(index, value, 1);
      }
      // Reset so that the check value cannot pass for a selection when the attribute is absent.
      value = 0;
      MReadInt(*child, "selected", value);
      SetSelected(index, static_cast<char>(value != 0), 1);
    }
  }
}

// Adds one child element per line of help. Lines about dragging and about Ctrl and Shift appear
// only when the matching setting is on.
template <class Item>
void MListBoxT<MList<Item, 2>>::GetHelpInfo(MXmlItem& element) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(element);
  element.SetAttribute(HelpInfoControlName, MTranslated(MultiSelect ? "Multi-selection listbox" : "Listbox"));
  auto line = [&](char const* text) {
    (new MXmlItem(element, MString(HelpInfoControlItemElement)))->SetValue(MTranslated(text));
  };
  line(
      "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
      "checked/unchecked.");
  if (ItemMovable)
    line("<control>Left mouse button drag</control> changes the order of items by moving selected item(s).");
  line("<control>Mouse-wheel</control> scrolls the view.");
  line(
      "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
      "selection.");
  line("<control>Space</control> checks or unchecks selected item(s).");
  line("<control>Home</control> key selects the first item, <control>End</control> selects the last one.");
  if (MultiSelect) {
    line("<control>Click with Ctrl</control> switches items selection state.");
    line("<control>Click with Shift</control> selects all items from the clicked one to the selected one.");
  }
}

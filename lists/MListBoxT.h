#pragma once

#include "core/MList.h"
#include "lists/MListBoxBase.h"
#include "richtext/MContent.h"

class MDrawer;
struct MSystemEventParams;

// MListBoxT<MList<Item, 2>>: the scrolling list over owned item pointers, written once for every
// item type. An item type gives:
//   MListItemState::Set State;                                   its state byte (check, enabled,
//                                                                  selected, has check box)
//   MContent GetContent(MControl* control, MListItemState::Set) const;  what its row shows
//   MString GetID() const;                                       its id (text; empty: no id)
//   static constexpr bool HasID;                                 false: the saved state holds
//                                                                  only the control's own part
//
// Layout: with ItemHeight > 0 rows of GetItemHeightValue() pixels, items running row by row over
// ColumnCount columns of ColumnWidth pixels; with ItemHeight <= 0 each item as high as its
// content at the column's width, items running column by column. FirstVisible, VisibleCount
// (painted, a partly shown last one included) and FullyVisibleCount (the scroll bar's page) are
// recomputed by Actualise and every effective SetFirstVisible; the scroll bar and FirstVisible
// agree after each.
//
// Selection: single (SelectedIndex is the selected item; the items' Selected bits are unused) or
// multiple (each item's Selected bit; SelectedIndex the keyboard cursor, AnchorIndex the fixed end
// of a Shift range). Programmatic changes fire only when asked; user input fires through
// OnItemClick. All six events are queued on MEventProcessor::Global.
//
// Ownership: with OwnsItems (set by the constructor) the list box deletes the list and its items.
// Threads: GUI thread; members take the window lock as stated in their comments and call each
// other inside it (the lock is re-entrant, shared inside exclusive too). Indexes outside the list
// are ignored by every member but GetItem.
//
// The bodies live in lists/MListBoxTModel.h, MListBoxTView.h and MListBoxTInput.h; an
// instance's source includes lists/MListBoxTImpl.h and instantiates the class once.
template <class ListType>
class MListBoxT;

template <class Item>
class MListBoxT<MList<Item, 2>> : public MListBoxBase {
public:
  using ItemList = MList<Item, 2>;

  MListBoxT(MControl* parent, MString const& id);
  ~MListBoxT() override;

  // ---- control operations ----
  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(MXmlItem& item) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // ---- the list's own operations (replaced by the popup menus) ----
  // The item under a point in local coordinates, limited to the list; -1 only without items.
  virtual int GetItemAtPos(int x, int y);
  // The rectangle of a visible item in local coordinates; {0, 0, -1, -1} otherwise.
  virtual MRectT<int> GetItemRect(int index);
  virtual void PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, MControlState::Set state,
                                int index);
  virtual void PaintItem(MDrawer& drawer, MRectT<int> rect, int index);
  // The one place where clicks and navigation keys change the selection.
  virtual void OnItemClick(MSystemEventParams const& event, int index);

  // ---- items (writer lock for changes, reader lock for queries) ----
  void CreateList();
  // Appends the item, which the list box takes over.
  void AddItem(Item* item);
  // Deletes the item at the index; an index that is no item changes nothing.
  void DeleteItem(int index);
  // Deletes the item when it is in the list; another pointer changes nothing.
  void DeleteItem(Item* item);
  void Clear();
  bool IsItem(int index) const;
  // The index must be an item (IsItem).
  Item* GetItem(int index) const;
  int GetCount() const { return List ? List->GetCount() : 0; }
  // The first item whose id equals id ignoring case; -1 for an empty id or no match.
  int GetItemByID(MString const& id) const;
  int GetFirstSelected() const;
  // Clears the check and selected bits of every item.
  void SetDefaultItemStates();

  // ---- settings ----
  // Stored; applied by the next Actualise. At least 1: the layout divides by it.
  void SetColumnWidth(int width);
  void SetColumnCount(int count);
  void SetComputeColumnCount(char compute);

  // ---- geometry and scrolling ----
  void CalculatePageSize();
  // One item's height measured from its content at the column's width (less its check box).
  int GetItemHeightOfItem(int index);
  MRectT<int> GetItemCheckRect(int index);
  void SetFirstVisible(int index);
  void EnsureVisible(int index);
  void OnScrollBarMove(MOnNotifyParams& params);
  void InvalidateItem(int index);

  // ---- selection and checks ----
  // Makes the item the selected item (and the anchor) and scrolls it into view.
  void SetSelected(int index, char notify);
  // Sets one item's Selected bit (multiple selection only).
  void SetSelected(int index, char state, char notify);
  void SelectAll(char state, char notify);
  void SetSelectedOnly(int index, char notify);
  void SetItemCheck(int index, int state, char notify);
  void ToggleCheck(int index, char notify);
  // Checks every selected, enabled item (multiple selection only).
  void SetSelectionCheck(char state, char notify);

  int ColumnCount = 1;
  int ColumnWidth = 10;
  int SelectedIndex = 0;
  int AnchorIndex = 0;
  int FirstVisible = 0;
  int VisibleCount = 1;
  int FullyVisibleCount = 1;
  int RowsPerPage = 1;
  bool MousePressed = false;
  bool ItemsMoved = false;
  MEvent<MOnItemParams<Item*>> OnItemCheck;
  MEvent<MOnNotifyParams> OnItemsMove;
  MEvent<MOnNotifyParams> OnItemsMoved;

  // The items; null until first needed (CreateList).
  ItemList* List = nullptr;

protected:
  // Queues the event on the global processor; false when it has no handlers.
  bool FireNotify(MEvent<MOnNotifyParams>& event) {
    return event.Execute(MEventProcessor::Global, MOnNotifyParams(this));
  }

private:
  struct ColumnLayout {
    int next = 0;  // the first item not laid out
    int visible = 0;
    int fully = 0;
    int y = 0;  // below the last completely shown item of the last column
  };
  // The variable-height page from an item on, column by column.
  ColumnLayout LayOutFrom(int first);
  bool HandleKeyDown(MSystemEventParams const& event);
  bool ReturnIsConsumed();
  // Space and Return: toggle the cursor's selection or check; false when neither applies.
  bool ToggleAtCursor();
  void DragSelection(int index);
  bool IsInsideClient(int x, int y) const {
    return x >= ClientRect.left && x <= ClientRect.right && y >= ClientRect.top && y <= ClientRect.bottom;
  }
};

#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "lists/MListBoxBase.h"
#include "richtext/MContent.h"

class MDrawer;
struct MSystemEventParams;

// MTreeControlT<Item>: a hierarchy shown one item per row with connecting lines, opener crosses,
// optional check boxes, one selected item, keys, wheel, mouse and the base's vertical scroll bar.
// Written once for every item type; an item type gives (MTree<Item> provides the first six):
//   Item* GetParent() const, GetNext() const, GetPrevious() const;  links (none: null)
//   int GetDepth() const;                        the level: root 0, its sub-items 1, ...
//   int GetSubItemCount(); Item* GetSubItemAt(int);  sub-items (may load them on demand)
//   bool HasSubItems();                          what the opener, cross and toggling test
//   void SetOpen(bool);                          opens or closes (closing may drop sub-items)
//   MString GetID() const;                       the id of saved state and paths (empty: none)
//   MContent GetContent(MControl*, MListItemState::Set) const;  what its row shows
//   State                                        an integer of MListItemState bits
// An item type whose closing drops its sub-items (a folder read from disk) declares
//   static constexpr bool DropsSubItemsOnClose = true;  bool IsLoaded() const;
// and the template then never reads sub-items it does not need and moves the selection and the
// top row out of every item it closes.
//
// The shown items are those reached from the first item (the root with ShowRoot, else the
// root's first sub-item) entering the sub-items of open items only. FirstVisibleItem is the top
// row (null: the first item); PageRows, VisibleItemCount, FirstVisibleIndex and
// RowsFromFirstVisible are recomputed by ActualiseState and stale between an ExpandTree or
// ExpandToItem and the next Actualise. Only those four are cached: walks and row look-ups go
// along the items from the first item or the top row.
//
// Ownership: with OwnsRoot (set by the constructor) the control deletes its root and the whole
// hierarchy, on destruction and when SetRoot replaces it. Threads: GUI thread; queries take the
// window lock as reader, changes as writer (re-entrant; Event holds it as reader and changes take
// it as writer inside). OnSelect, OnScroll, OnItemCheck and OnItemOpen are queued on
// MEventProcessor::Global and run later, outside the lock.
//
// The bodies live in lists/MTreeControlTModel.h, MTreeControlTView.h and MTreeControlTInput.h;
// an instance's source includes lists/MTreeControlTImpl.h and instantiates the class once.
template <class Item>
class MTreeControlT : public MListBoxBase {
public:
  MTreeControlT(MControl* parent, MString const& id);
  ~MTreeControlT() override;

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

  // Paints one row: row is the row's rectangle less 2 pixels on each side, client the client
  // rectangle.
  virtual void PaintItem(MDrawer& drawer, MRectT<int> row, MRectT<int> const& client, Item* item);
  // Writes the item's open and check state on the element and one "item" element per sub-item
  // that has anything saved; true when anything was written.
  virtual bool SaveTreeState(Item& item, MXmlItem& element);
  virtual void LoadTreeState(Item& item, MXmlItem& element);

  // ---- the hierarchy ----
  // Replaces the root (deleting an owned old one). Once the window is initialised it also
  // resets the selection and the top row and lays the tree out again.
  void SetRoot(Item* root);
  // Index of the first sub-item of parent whose id equals id ignoring case; -1 for an empty id.
  int GetItemByID(Item& parent, MString const& id);
  // Clears the check state and Open of the item and every descendant.
  void SetDefaultItemStates(Item& item);
  bool SaveTreeCheckState(Item& item, MXmlItem& element);
  // A sub-element `name` holding one "item" element per id from the outermost ancestor below the
  // root down to the item; true when an id was written. Nothing for null.
  bool SaveTreePath(Item* item, MXmlItem& element, MString const& name);
  // The deepest item the path under `name` leads to from the root; null only without a root.
  Item* LoadTreePath(MXmlItem& element, MString const& name);

  // ---- the shown items ----
  Item* GetFirstItem();
  Item* GetNextVisibleItem(Item* item);
  // The previous item of the walk; for a top-level item the root, also a hidden one.
  Item* GetPrevVisibleItem(Item* item);
  Item* GetFirstVisibleItem();
  Item* GetLastVisibleItem();
  Item* GetnthVisibleItem(int n);
  int GetItemVisibilityIndex(Item* item);
  // The item's row on the page, 0 to PageRows (the partly shown row), or -1.
  int GetItemShowIndex(Item* item);
  // Whole rows in the client height.
  int GetItemShowCount();
  // Counts the shown items and places FirstVisibleItem among them.
  int GetVisibleItemCount();

  // ---- geometry (client coordinates) ----
  // The row height in pixels; at least 1, the page divides by it.
  int GetRowHeight() const { return GetItemHeightValue(); }
  // The item's row on the page and its rectangle; -1 and rect untouched off the page.
  int GetItemRect(Item* item, MRectT<int>& rect);
  // The item in the row at y; null below the last item.
  Item* GetItemAtPos(int y);
  // rowTop: the row's top relative to the client top.
  MRectT<int> GetItemCheckBoxRect(Item* item, int rowTop);
  Item* IsPointCheckBox(MVector2DT<int> const& point);
  Item* IsPointOpener(MVector2DT<int> const& point);
  // Where the item's text column starts.
  int GetTextColumn(Item* item) const;

  // ---- changes ----
  void SetSelectedItem(Item* item, int notify);
  void InvalidateItem(Item* item);
  void ActualiseState();
  // Fills the page from below; true when the top row moved.
  bool NormalizeScroll();
  void EnsureVisible(Item* item);
  void ScrollTo(Item* item);
  void OnScrollBarMove(MOnNotifyParams& params);
  // Opens or closes every ancestor of the item.
  void ExpandToItem(Item* item, char open);
  // Opens or closes every descendant of the item (null: of the root) and its ancestors.
  void ExpandTree(Item* item, char open);
  void ToggleOpenItem(Item* item);
  void ToggleCheck(Item* item);
  bool CheckBoxClick(MVector2DT<int> const& point);
  bool OpenerClick(MVector2DT<int> const& point);
  void SelectPageUp();
  void SelectPageDown();

  Item* Root = nullptr;
  Item* SelectedItem = nullptr;
  Item* FirstVisibleItem = nullptr;
  int PageRows = 1;
  int VisibleItemCount = 1;
  int FirstVisibleIndex = 0;
  int RowsFromFirstVisible = 0;
  int ShowLines = 1;
  int LeftMargin = 2;
  int LevelIndent = 14;
  int LineOffset = 5;
  int LineGap = 2;
  int CrossSize = 9;
  int CheckBoxSize = 0;
  MEvent<MOnItemParams<Item*>> OnItemCheck;
  MEvent<MOnItemParams<Item*>> OnItemOpen;
  bool ShowRoot = true;
  bool OwnsRoot = true;

protected:
  static constexpr bool DropsSubItems = requires { Item::DropsSubItemsOnClose; };

  // Closes the item; when closing drops its sub-items, the selection inside moves to the item
  // (quietly) and a top row inside is reset first, so nothing points into the dropped items.
  void CloseItem(Item* item);
  // RowsFromFirstVisible when FirstVisibleItem lies inside a closed item.
  static constexpr int NotInWalk = -1;

  bool FireNotify(MEvent<MOnNotifyParams>& event) {
    return event.Execute(MEventProcessor::Global, MOnNotifyParams(this));
  }
  void FireItem(MEvent<MOnItemParams<Item*>>& event, Item* item) {
    event.Execute(MEventProcessor::Global, MOnItemParams<Item*>(this, item));
  }
  int ClientHeight() const { return ClientRect.bottom - ClientRect.top + 1; }
  bool IsInsideClient(MVector2DT<int> const& p) const {
    return p.x >= ClientRect.left && p.x <= ClientRect.right && p.y >= ClientRect.top && p.y <= ClientRect.bottom;
  }
  // The previous shown item, never a hidden root: the keys stop at the first top-level item.
  Item* GetPrevShownItem(Item* item);
  static bool IsOpen(Item* item) { return (item->State & MListItemState::Open) != 0; }
  static bool IsBelow(Item* item, Item* ancestor);
  // Whether the item belongs to the hierarchy under Root.
  bool IsInTree(Item* item) const;
  template <class Bits>
  static void SetBits(Bits& state, int clear, int set) {
    state = static_cast<Bits>((state & ~clear) | set);
  }
  // Calls f on the item and on each descendant, pre-order, without one call frame per level;
  // the sub-items are looked at after f has seen their parent.
  template <class F>
  static void ForSubtree(Item* top, F&& f);

private:
  void MoveSelectionBy(bool forward);
  void SelectPage(bool forward);
  bool HandleKeyDown(int key);
};

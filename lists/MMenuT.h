#pragma once

#include <type_traits>

#include "lists/MListBoxT.h"

// MMenuT<MList<Item, 2>>: the popup menu over the list box template. A borderless top-level
// window of its own (no parent control) that sizes itself to show every item, in several columns
// when one column would be taller than the screen's work area; the highlight follows the pointer;
// an item's submenu opens beside it as a further window. A menu is the root of a chain of open
// menus (SubMenu down, ParentMenu up); only the root's ChosenItem and ResultID are meaningful
// after an item was executed.
//
// The result reaches the caller in one of three ways: the answer of DoModal (1 chosen, 2
// cancelled), the window's close event after ShowModal, or a MenuClosed record (value 1 or 2)
// dispatched to the notify control given to ShowMenu, which then hides the menu itself.
//
// An item whose ID is -1 cannot be told from a cancelled menu through ResultID or DoModal's
// answer; ChosenItem and the item's OnExecute still tell it.
template <class ListType>
class MMenuT;

template <class Item>
class MMenuT<MList<Item, 2>> : public MListBoxT<MList<Item, 2>> {
public:
  using Base = MListBoxT<MList<Item, 2>>;

  // owner: the control whose window owns the menu's window (null for none).
  MMenuT(MControl* owner, MString const& id);
  ~MMenuT() override = default;

  // ---- measuring ----
  // A grid of equal cells that fits the work area (see the source for the passes).
  void GetMinimalClientAreaSize(int& width, int& height) override;
  // Takes the measured size as the minimal size and grows the window to it.
  void AdaptSize() override;

  // ---- showing ----
  // Readies a root menu at the mouse position; a style source of null or -1 keeps the style.
  void PrepareForDisplay(MControl* styleSource);
  int DoModal(MControl* parent) override;
  void ShowModal(MControl* parent) override;
  // Shows the menu at the screen point for the notify control and returns at once.
  void ShowMenu(int x, int y, MControl* styleSource, MControl* notify);

  // ---- operation ----
  void ExecuteSelected();
  void ShowSubMenuByIndex(int index);
  // Makes menu the open submenu, placed beside the item at index; null closes the open chain.
  void ShowSubMenu(MMenuT* menu, int index);
  void CloseMenuWindows(MModalValue::Enum value);
  void OnDeactivate(MControl* activated);
  void OnSelectMenuItem(MOnNotifyParams& params);
  // The top of the ParentMenu chain.
  MMenuT* GetRootMenu();

  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  void PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect, MControlState::Set state,
                        int index) override;
  void OnItemClick(MSystemEventParams const& event, int index) override;

  Item* ChosenItem = nullptr;
  int ResultID = -1;
  bool HasSubMenus = false;
  MMenuT* SubMenu = nullptr;
  MMenuT* ParentMenu = nullptr;
  MControl* NotifyControl = nullptr;
  int ArrowSpacing = 12;

private:
  // The item's submenu when it is a menu of this instance (a drop-down row's never is).
  static MMenuT* SubMenuOf(Item const& item) {
    if constexpr (std::is_convertible_v<decltype(item.SubMenu), MMenuT*>)
      return item.SubMenu;
    else
      return nullptr;
  }
  // The width of the arrow column; 0 without submenus.
  int ArrowColumnWidth(MDrawer& drawer);
  void ResetResult();
};

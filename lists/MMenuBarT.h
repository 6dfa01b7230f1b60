#pragma once

#include <vector>

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MObject.h"
#include "gui/MControl.h"
#include "lists/MListBoxItem.h"
#include "richtext/MContent.h"

// A command chosen in a menu bar: the bar as sender, the popup menu it came from (null for a
// command caption) and the chosen item (the bar's own item for a command caption, the popup's
// chosen row otherwise).
struct MOnMenuParams : MOnNotifyParams {
  MOnMenuParams() = default;
  MOnMenuParams(MObject* sender, MControl* menu, MObject* item) : MOnNotifyParams(sender), menu(menu), item(item) {}

  MControl* menu = nullptr;
  MObject* item = nullptr;
};

// MMenuBarT<Menu>: a row of captions at the top of a window, left to right from the client
// area's left edge, each L + content + R wide and overlapping its left neighbour by O pixels (the
// style's menu-bar metrics). A caption either opens its popup menu (a Menu shown below it with
// the bar as notify control) or is a command of its own. The bar owns its items; an item owns its
// popup when OwnsSubMenu is set. While MenuMode is on, selecting a caption opens its popup; the
// popup reports its end through the menu-closed record, and chosen commands are posted through
// OnMenu (and a command caption's OnClick) on the global event processor. GUI thread only;
// changes take the window lock as writer, queries as reader.
template <class Menu>
class MMenuBarT : public MControl {
public:
  // One caption. A popup menu records the items that use it in its property table (the
  // corrector), so that a popup destroyed first leaves its items without a dangling SubMenu.
  class Item : public MObject {
  public:
    // content is shared; subMenu may be null; bit 0 of the two flags counts.
    Item(MContent const& content, Menu* subMenu, char ownsSubMenu, char enabled);
    Item(Item const&) = delete;
    Item& operator=(Item const&) = delete;
    ~Item() override;

    MContent Content;
    Menu* SubMenu = nullptr;
    bool OwnsSubMenu = false;
    bool Enabled = true;
    int Width = 0;
    int Height = 0;
    int DataKind = 1;  // 2: Data is owned
    MListItemData* Data = nullptr;
    MEvent<MOnNotifyParams> OnClick;
  };

  // Lives in a popup menu's property table under CorrectorKey (owned by the table) and clears
  // SubMenu of every item that uses the menu when the menu dies.
  class ItemCorrector : public MObject {
  public:
    explicit ItemCorrector(Item* item) { Items.push_back(item); }
    ~ItemCorrector() override {
      for (Item* item : Items) item->SubMenu = nullptr;
    }
    std::vector<Item*> Items;
  };
  static constexpr int CorrectorKey = 0x4349624D;  // "MbIC" in memory order

  MMenuBarT(MControl* parent, MString const& id);
  ~MMenuBarT() override;

  // The bar takes the item over; nothing is measured or repainted.
  void AddItem(Item* item);
  int GetCount() const { return Items.GetCount(); }
  Item* GetItem(int index) const { return Items[index]; }
  bool IsItem(int index) const { return index >= 0 && index < Items.GetCount(); }

  MRectT<int> GetItemsArea();
  // The index must be an item.
  MRectT<int> GetItemRect(int index);
  MRectT<int> GetItemContentRect(MRectT<int> rect);
  // The first caption whose rectangle holds the point (edges included), else -1.
  int GetItemAtPos(int x, int y);
  // Measures every caption for the given height.
  void ComputeItemSizes(int height);

  void SetSelected(int index);
  // Open the caption's popup below it (only while MenuMode is on), or hide it with every popup
  // opened from it.
  void ShowSubMenu(int index);
  void HideSubMenu(int index);

  void GetMinimalClientAreaSize(int& width, int& height) override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  virtual void PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state);

  MList<Item, MItemType::OwnedPointer> Items;
  int SelectedIndex = -1;
  bool MenuMode = false;
  MEvent<MOnMenuParams> OnMenu;

private:
  // The three menu-bar metrics of the style in use (0 without one).
  struct Metrics {
    int left = 0, right = 0, overlap = 0;
  };
  Metrics GetBarMetrics() const;
  // Whether the selected caption's popup is shown now.
  bool IsPopupOpen();
  void PaintCaption(MDrawer& drawer, int index, bool selected, MControlState::Set state);
};

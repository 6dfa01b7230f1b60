/*
 * Sizes, shows and runs a popup menu window and the chain of submenus opened from it. Showing a
 * menu measures it into a grid, places it and resets the last result. Selecting a row opens or
 * closes submenus through ShowSubMenu; executing one stores the choice in the root and ends in
 * CloseMenuWindows. The SubMenu and ParentMenu links have to stand before a window is shown or
 * activated, because OnDeactivate uses them to tell the chain's own windows from foreign ones.
 */
#pragma once

// Every body of the menu template, for the one source of each instance that instantiates it.
#include <algorithm>
#include <memory>

#include "core/MEventBase.h"
#include "draw/MAlphaMask.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "lists/MListBoxTImpl.h"
#include "lists/MMenuT.h"
#include "widgets/MScrollBar.h"

template <class Item>
MMenuT<MList<Item, 2>>::MMenuT(MControl* owner, MString const& id) : Base(nullptr, id) {
  this->SkipDisabled = true;
  this->MultiSelect = false;
  this->ItemMovable = false;
  this->ComputeColumnCount = false;
  this->MakeWindow(owner, MString(), 0, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
  // With SelectOnMove set below, moving the pointer onto a row is enough to open its submenu.
  this->OnSelect.Add(this, &MMenuT::OnSelectMenuItem);
  this->CreateList();
  this->SelectOnMove = true;
  this->ScrollBar->SetVisible(0);
  MControlFlags& flags = this->Flags;
  flags.AutoDetectMinimalSize = false;
  flags.ResizableX = false;
  flags.ResizableY = false;
  this->ResizeBorder = 0;
  flags.MoveToScreenCenter = false;
  flags.AutoSaveState = false;
  flags.MenuWindow = true;
  flags.CloseOnDeactivation = true;
  this->SetCaptionButtons(MSet<char>(1));  // the close button only
  this->SetControlType(MControlType::Menu);
  this->SetCaptionType(MCaptionType::None);
  this->SetupSizes();
}

// ---- measuring ----

template <class Item>
int MMenuT<MList<Item, 2>>::ArrowColumnWidth(MDrawer& drawer) {
  // HasSubMenus comes from the last measuring. PaintItemContent computes the same sum, and the two
  // must agree or the text loses room to the arrow.
  if (!HasSubMenus) return 0;
  MAlphaMask* arrow = drawer.GetIcon(MStdIcon::Right);
  return ArrowSpacing + (arrow ? arrow->GetWidth() : 0);
}

template <class Item>
void MMenuT<MList<Item, 2>>::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  Base::GetMinimalClientAreaSize(width, height);
  MRectT<int> const screen = this->GetScreenRect(this->Window);
  int const W = screen.right - screen.left + 1, H = screen.bottom - screen.top + 1;
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  int const n = this->GetCount();
  HasSubMenus = false;
  for (int k = 0; k < n; ++k)
    if (SubMenuOf(*(*this->List)[k])) HasSubMenus = true;
  if (!drawer || n == 0) return;

  int extra = ArrowColumnWidth(*drawer);
  if (this->ItemChecks)
    extra += this->GetStyleMetric(MStyleMetrics::ListBoxItemCheckBoxSize) + 2 * this->ItemMargin;
  int const base = this->GetItemHeightValue();
  // The 2 pixels taken off the height here come back in rowHeight.
  int cellWidth = extra + 1, textHeight = base - 2;
  // Narrowest widths on one row; an item wider than the work area wraps every item to it.
  for (int k = 0; k < n; ++k) {
    int const w = (*this->List)[k]->Content.GetWidth(*drawer, textHeight) + extra;
    // One item that is too wide discards the one-row widths; starting again from 1, the next loop
    // takes width and height from the wrapped layout.
    if (w > W) {
      cellWidth = 1;
      textHeight = 1;
      break;
    }
    cellWidth = std::max(cellWidth, w);
  }
  for (int k = 0; k < n; ++k) {
    int used = 0;
    int const h = (*this->List)[k]->Content.GetHeight(*drawer, W - extra, &used);
    cellWidth = std::max(cellWidth, used + extra);
    textHeight = std::max(textHeight, h);
  }
  int const rowHeight = std::max(base, textHeight + 2);
  this->ItemHeight = rowHeight;
  this->PixelItemHeight = true;
  // A row taller than the work area still leaves one row per screen: it is a divisor.
  int const rowsPerScreen = std::max(1, H / rowHeight);
  // Rounds up. For 50 items of 24 pixels on a work area of 1920 by 1000 and a ColumnCount of 1,
  // 1000 / 24 gives 41 rows per screen, (50 + 40) / 41 gives 2 columns and (50 + 1) / 2 gives 25
  // rows. The width caps the columns: cells of 204 pixels allow 1920 / 204 = 9.
  int const columnsNeeded = (n + rowsPerScreen - 1) / rowsPerScreen;
  // Room for the 2 pixels that PaintItemContent leaves free on each side of the content.
  cellWidth += 4;
  int const columns = std::max(1, std::min(std::max(columnsNeeded, this->ColumnCount), W / cellWidth));
  int const rows = (n + columns - 1) / columns;
  this->SetColumnCount(columns);
  width = std::max(width, cellWidth * columns);
  height = std::max(height, rows * rowHeight);
}

template <class Item>
void MMenuT<MList<Item, 2>>::AdaptSize() {
  // The flag stays off so that showing does not measure again; measuring here must store.
  bool const automatic = this->Flags.AutoDetectMinimalSize;
  this->Flags.AutoDetectMinimalSize = true;
  this->DetectMinimalSize();
  this->Flags.AutoDetectMinimalSize = automatic;
}

// ---- showing ----

template <class Item>
void MMenuT<MList<Item, 2>>::ResetResult() {
  // ResultID stays -1 unless ExecuteSelected stores an ID, so DoModal answers Cancel by default.
  // Clearing ParentMenu makes this menu a root again.
  ChosenItem = nullptr;
  ResultID = -1;
  ParentMenu = nullptr;
}

template <class Item>
void MMenuT<MList<Item, 2>>::PrepareForDisplay(MControl* styleSource) {
  if (styleSource != MControl::KeepOwner()) this->SetStyle(styleSource);
  // Comes after SetStyle, since the metrics have to be those of the new style.
  AdaptSize();
  MVector2DT<int> point;
  if (MWindowSystem* system = MGetWindowSystem()) system->GetMouseCursorPos(point);
  this->SetMenuPosition(point);
  ResetResult();
  SubMenu = nullptr;
  // Without a notify control CloseMenuWindows ends the modal state itself.
  NotifyControl = nullptr;
}

template <class Item>
int MMenuT<MList<Item, 2>>::DoModal(MControl* parent) {
  PrepareForDisplay(parent);
  MControl::DoModal(parent);
  return ResultID == -1 ? MModalValue::Cancel : MModalValue::Ok;
}

template <class Item>
void MMenuT<MList<Item, 2>>::ShowModal(MControl* parent) {
  PrepareForDisplay(parent);
  MControl::ShowModal(parent);
}

template <class Item>
void MMenuT<MList<Item, 2>>::ShowMenu(int x, int y, MControl* styleSource, MControl* notify) {
  this->SetStyle(styleSource);
  AdaptSize();
  this->SetMenuPosition(MVector2DT<int>(x, y));
  ResetResult();
  NotifyControl = notify;
  this->Show();
  this->Activate();
  this->Update();
}

// ---- painting and pointer ----

template <class Item>
void MMenuT<MList<Item, 2>>::PaintItemContent(MDrawer& drawer, MContent& content, MRectT<int> rect,
                                              MControlState::Set state, int index) {
  if (HasSubMenus) {
    MAlphaMask* arrow = drawer.GetIcon(MStdIcon::Right);
    int const a = ArrowSpacing + (arrow ? arrow->GetWidth() : 0);
    bool hasSubMenu = false;
    {
      MTreeLock lock(*this, 0);
      hasSubMenu = this->IsItem(index) && SubMenuOf(*(*this->List)[index]);
    }
    if (arrow && hasSubMenu) {
      // With a = 12 + 8 = 20 and rect.right = 199 the arrow gets 180 to 199 and the content then
      // ends at 179. Rows without a submenu give up the same strip, so the contents line up.
      MRectT<int> const column(rect.right + 1 - a, rect.top, rect.right, rect.bottom);
      drawer.AlignedBlt(column, *arrow, MRectT<int>(0, 0, arrow->GetWidth() - 1, arrow->GetHeight() - 1),
                        MSet<unsigned char>(0), drawer.GetColor(MStdColor::Shape), MColorOp::AlphaBlend);
    }
    rect.right -= a;
  }
  rect.left += 2;
  rect.right -= 2;
  content.Paint(drawer, rect, state);
}

template <class Item>
int MMenuT<MList<Item, 2>>::GetCursor(MVector2DT<int> const& position, MCursor**) {
  MTreeLock lock(*this, 0);
  return this->GetItemAtPos(position.x, position.y) >= 0 ? MStdCursor::Link : MStdCursor::No;
}

template <class Item>
void MMenuT<MList<Item, 2>>::OnItemClick(MSystemEventParams const& event, int index) {
  MTreeLock lock(*this, 0);
  Base::OnItemClick(event, index);
  // The release executes, not the press, and it acts on SelectedIndex rather than on index.
  if (event.type == MSystemEventParams::LeftUp) ExecuteSelected();
}

// ---- keyboard and activation ----

template <class Item>
int MMenuT<MList<Item, 2>>::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (event.type == E::KeyDown) {
    switch (event.key) {
      case E::KeyCodeReturn:
      case ' ':
        ExecuteSelected();
        return 1;
      case E::KeyCodeEscape:
        ResultID = -1;
        GetRootMenu()->CloseMenuWindows(MModalValue::Cancel);
        return 1;
      case E::KeyCodeLeft:
        if (ParentMenu) {
          MMenuT* parent = ParentMenu;
          // The parent is activated while the links still stand: a deactivation handled now finds
          // it through ParentMenu and leaves the chain open. Then this menu and its submenus are
          // hidden, each next link being read before it is cut.
          parent->Activate();
          parent->SubMenu = nullptr;
          ParentMenu = nullptr;
          for (MMenuT* menu = this; menu;) {
            MMenuT* next = menu->SubMenu;
            menu->Hide();
            menu->SubMenu = nullptr;
            menu = next;
          }
        } else if (NotifyControl) {
          // A root menu has no level to go back to, so the key goes to the notify control; a menu
          // bar moves to the caption on the left.
          this->ResendEvent(*NotifyControl, event);
        }
        return 1;
      case E::KeyCodeRight: {
        MMenuT* opened = nullptr;
        bool hasSubMenu = false;
        {
          MTreeLock lock(*this, 0);
          hasSubMenu = this->IsItem(this->SelectedIndex) && SubMenuOf(*(*this->List)[this->SelectedIndex]);
        }
        if (hasSubMenu) {
          ShowSubMenuByIndex(this->SelectedIndex);
          opened = SubMenu;
          // ShowSubMenu gives the activation back to this menu, so the submenu has to be activated
          // here to receive the keys. For a disabled row opened is null.
          if (opened) opened->Activate();
        } else if (NotifyControl) {
          this->ResendEvent(*NotifyControl, event);
        }
        return 1;
      }
      default:
        return Base::Event(event);
    }
  }
  if (event.type == E::KeyUp) {
    switch (event.key) {
      case E::KeyCodeReturn:
      case ' ':
      case E::KeyCodeEscape:
      case E::KeyCodeLeft:
      case E::KeyCodeRight:
        return 1;
      default:
        return Base::Event(event);
    }
  }
  // Once ModalResult is set the menu is already closing, and losing the activation must not cancel
  // it as well.
  if (event.type == E::Activation && !event.flag && this->ModalResult == MModalValue::None &&
      this->Flags.CloseOnDeactivation) {
    OnDeactivate(event.otherWindow);
    return 1;
  }
  return Base::Event(event);
}

// ---- submenus, executing, closing ----

template <class Item>
MMenuT<MList<Item, 2>>* MMenuT<MList<Item, 2>>::GetRootMenu() {
  MMenuT* root = this;
  while (root->ParentMenu) root = root->ParentMenu;
  return root;
}

template <class Item>
void MMenuT<MList<Item, 2>>::OnSelectMenuItem(MOnNotifyParams&) {
  MTreeLock lock(*this, 0);
  ShowSubMenuByIndex(this->SelectedIndex);
}

template <class Item>
void MMenuT<MList<Item, 2>>::ShowSubMenuByIndex(int index) {
  MTreeLock lock(*this, 0);
  if (!this->IsItem(index)) return;
  Item* item = (*this->List)[index];
  // A disabled row or one without a submenu passes null, which closes the submenu left open by the
  // previous row.
  ShowSubMenu((item->State & MListItemState::Enabled) ? SubMenuOf(*item) : nullptr, index);
}

template <class Item>
void MMenuT<MList<Item, 2>>::ShowSubMenu(MMenuT* menu, int index) {
  MTreeLock lock(*this, 0);
  // Selecting the same row again leaves its submenu open instead of hiding and showing it anew.
  if (menu == SubMenu) return;
  for (MMenuT* open = SubMenu; open;) {
    MMenuT* next = open->SubMenu;
    open->Hide();
    open->SubMenu = nullptr;
    open = next;
  }
  SubMenu = menu;
  if (!menu) return;
  menu->SetStyle(static_cast<MControl*>(this));
  menu->AdaptSize();
  MRectT<int> const r = this->GetItemRect(index);
  MVector2DT<int> const size = this->GetSizeInUse();
  // Beside the whole window and level with the row: a menu at (300, 200), 180 wide, with r.top 48
  // puts the submenu at (480, 248).
  menu->SetMenuPosition(MVector2DT<int>(this->Position.x + size.x, this->Position.y + r.top));
  menu->ChosenItem = nullptr;
  menu->SubMenu = nullptr;
  menu->ParentMenu = this;
  menu->Show();
  // The keyboard stays with this menu until Event activates the submenu on the Right key.
  this->Activate();
}

template <class Item>
void MMenuT<MList<Item, 2>>::ExecuteSelected() {
  MTreeLock lock(*this, 0);
  int const index = this->SelectedIndex;
  if (!this->IsItem(index)) return;
  Item* item = (*this->List)[index];
  // Tested before the Enabled bit: ShowSubMenuByIndex does its own check and closes an open
  // submenu when the row is disabled.
  if (SubMenuOf(*item)) {
    ShowSubMenuByIndex(index);
    return;
  }
  if (!(item->State & MListItemState::Enabled)) return;
  MMenuT* root = GetRootMenu();
  // The choice goes to the root, whichever level it was made on. Both fields must be set before
  // CloseMenuWindows: a menu bar reads ChosenItem during that call, and DoModal reads ResultID
  // after the modal state ends.
  root->ChosenItem = item;
  item->OnExecute.Execute(MEventProcessor::Global, MOnNotifyParams(item));
  root->ResultID = item->ID;
  root->CloseMenuWindows(MModalValue::Ok);
}

template <class Item>
void MMenuT<MList<Item, 2>>::CloseMenuWindows(MModalValue::Enum value) {
  // Hides the open submenus first; this menu itself is left to the notify control or to EndModal.
  ShowSubMenu(nullptr, 0);
  if (NotifyControl) {
    MSystemEventParams closed;
    closed.type = MSystemEventParams::MenuClosed;
    closed.otherWindow = this;
    closed.value = value;
    NotifyControl->EventDispatcher(closed);
    return;
  }
  this->EndModal(value);
}

template <class Item>
void MMenuT<MList<Item, 2>>::OnDeactivate(MControl* activated) {
  MTreeLock lock(*this, 0);
  MMenuT* root = GetRootMenu();
  // Activation that moves to a submenu or back to an ancestor stays within the chain and closes
  // nothing.
  for (MMenuT* menu = SubMenu; menu; menu = menu->SubMenu)
    if (menu == activated) return;
  for (MMenuT* menu = ParentMenu; menu; menu = menu->ParentMenu)
    if (menu == activated) return;
  if (MControl* notify = root->NotifyControl) {
    if (!root->IsWindowVisible()) return;
    // A press on the notify control itself is its own (a second click on a menu bar's caption
    // closes the popup there); a press anywhere else closes the chain, as for any other popup,
    // instead of leaving it open with its grab.
    if (activated && activated == notify->Window && notify->IsInside(notify->GetCursorPos())) return;
  }
  ResultID = -1;
  root->CloseMenuWindows(MModalValue::Cancel);
}

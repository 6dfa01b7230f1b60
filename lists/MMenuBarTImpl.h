/*
 * Lays out, paints and runs a horizontal row of captions with popup menus. ComputeItemSizes stores
 * the measured width of each caption, and rectangles, hit tests and painting derive from those
 * widths, so measuring has to come first. Event turns mouse, keyboard and menu-closed records into
 * SetSelected calls, which hide the old popup and show the new one while MenuMode is on. Methods
 * call one another while holding the tree lock, so the lock must allow nesting.
 */
#pragma once

// Every body of the menu bar template, for the one source of each instance that instantiates it.
#include <algorithm>
#include <memory>

#include "core/MEventBase.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "lists/MMenuBarT.h"

// ---- items ----

template <class Menu>
MMenuBarT<Menu>::Item::Item(MContent const& content, Menu* subMenu, char ownsSubMenu, char enabled)
    : Content(content), SubMenu(subMenu), OwnsSubMenu(ownsSubMenu & 1), Enabled(enabled & 1) {
  if (!subMenu) return;
  // A menu shared by several captions keeps one corrector naming all of them.
  if (auto* corrector = dynamic_cast<ItemCorrector*>(subMenu->SystemData.GetObject(CorrectorKey))) {
    corrector->Items.push_back(this);
  } else {
    auto* fresh = new ItemCorrector(this);
    if (subMenu->SystemData.TrySetOwned(CorrectorKey, fresh) < 0) delete fresh;
  }
}

template <class Menu>
MMenuBarT<Menu>::Item::~Item() {
  // When two captions share an owned popup, the first destructor deletes it; the corrector then
  // clears the pointer in both, so the second deletes nothing.
  if (SubMenu && OwnsSubMenu) {
    delete SubMenu;  // its corrector clears SubMenu
  } else if (SubMenu) {
    // A menu that outlives the item must not write into it later.
    if (auto* corrector = dynamic_cast<ItemCorrector*>(SubMenu->SystemData.GetObject(CorrectorKey))) {
      std::erase(corrector->Items, this);
      if (corrector->Items.empty()) SubMenu->SystemData.Remove(CorrectorKey);
    }
  }
  SubMenu = nullptr;
  if (DataKind == 2) delete Data;
  DataKind = 0;
  Data = nullptr;
}

// ---- construction ----

template <class Menu>
MMenuBarT<Menu>::MMenuBarT(MControl* parent, MString const& id) : MControl(parent, id) {
  SetControlType(MControlType::MenuBar);
  LayoutRatio.y = 0;
  Flags.HoverRepaint = true;
  Flags.CursorByPlace = true;  // the entries have a cursor, the space beside them none
  SetupSizes();
}

template <class Menu>
MMenuBarT<Menu>::~MMenuBarT() {
  // A popup that outlives the bar must not report to it.
  for (int i = 0; i < Items.GetCount(); ++i) {
    Menu* menu = Items[i]->SubMenu;
    // Owned popups are left out because they die with their items in Items.Clear(). The
    // NotifyControl test spares a popup that now reports to another control.
    if (menu && !Items[i]->OwnsSubMenu && menu->NotifyControl == this) {
      if (menu->IsWindowVisible()) HideSubMenu(i);
      menu->NotifyControl = nullptr;
    }
  }
  Items.Clear();
}

template <class Menu>
void MMenuBarT<Menu>::AddItem(Item* item) {
  MTreeLock lock(*this, 1);
  Items.Add(item);
}

// ---- geometry ----

template <class Menu>
typename MMenuBarT<Menu>::Metrics MMenuBarT<Menu>::GetBarMetrics() const {
  Metrics m;
  if (MStyle* style = GetEffectiveStyle()) {
    m.left = style->GetMetrics(MStyleMetrics::MenuBarLeftSize);
    m.right = style->GetMetrics(MStyleMetrics::MenuBarRightSize);
    m.overlap = style->GetMetrics(MStyleMetrics::MenuBarOverlapSize);
  }
  return m;
}

template <class Menu>
MRectT<int> MMenuBarT<Menu>::GetItemsArea() {
  MTreeLock lock(*this, 0);
  return ClientRect;
}

template <class Menu>
MRectT<int> MMenuBarT<Menu>::GetItemRect(int index) {
  MTreeLock lock(*this, 0);
  MRectT<int> const area = GetItemsArea();
  if (Items.GetCount() == 0) return area;
  Metrics const m = GetBarMetrics();
  int x = area.left;
  // With left and right metrics of 8, an overlap of 4, area.left 0 and widths 30 and 40, caption 0
  // spans 0 to 45. Caption 1 starts at 8 + 8 - 4 + 30 = 42 and ends at 97, sharing pixels 42 to
  // 45.
  for (int i = 0; i < index; ++i) x += m.left + m.right - m.overlap + Items[i]->Width;
  return MRectT<int>(x, area.top, x + m.left + m.right + Items[index]->Width - 1, area.bottom);
}

template <class Menu>
MRectT<int> MMenuBarT<Menu>::GetItemContentRect(MRectT<int> rect) {
  Metrics const m = GetBarMetrics();
  rect.left += m.left;
  rect.right -= m.right;
  return rect;
}

template <class Menu>
int MMenuBarT<Menu>::GetItemAtPos(int x, int y) {
  MTreeLock lock(*this, 0);
  for (int i = 0; i < Items.GetCount(); ++i) {
    MRectT<int> const r = GetItemRect(i);
    // In an overlap the left caption wins: x = 43 in the example of GetItemRect gives 0, even when
    // caption 1 is selected and painted on top.
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return i;
  }
  return -1;
}

template <class Menu>
void MMenuBarT<Menu>::ComputeItemSizes(int height) {
  MTreeLock lock(*this, 1);
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  // Without a measuring drawer the earlier sizes stay as they were, which is 0 for a new item.
  if (!drawer) return;
  for (int i = 0; i < Items.GetCount(); ++i) {
    Item& item = *Items[i];
    item.Content.Change().placement = MAlignment::Center;
    MVector2DT<int> const size = item.Content.GetSize(*drawer);
    item.Width = size.x;
    item.Height = size.y;
    // Plastic content lower than the bar is measured again at the bar's height, and its width does
    // not drop below the first one: 50 by 16 in a bar of 24 becomes 24 high and at least 50 wide.
    if (item.Height < height && item.Content.IsPlastic()) {
      item.Width = std::max(item.Width, item.Content.GetWidth(*drawer, height));
      item.Height = height;
    }
  }
}

template <class Menu>
void MMenuBarT<Menu>::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  int const count = Items.GetCount();
  if (count == 0) {
    width = height = 0;
    return;
  }
  ComputeItemSizes(height);
  Metrics const m = GetBarMetrics();
  // The captions share count - 1 overlaps, so the sum starts at zero or below. The two captions of
  // the GetItemRect example give -4 + 46 + 56 = 98, exactly pixels 0 to 97.
  width = (1 - count) * m.overlap;
  height = 0;
  for (int i = 0; i < count; ++i) {
    width += m.left + m.right + Items[i]->Width;
    height = std::max(height, Items[i]->Height);
  }
}

template <class Menu>
void MMenuBarT<Menu>::InitializeControl() {
  MControl::InitializeControl();
  ComputeItemSizes(ClientRect.bottom - ClientRect.top + 1);
}

// ---- painting ----

template <class Menu>
void MMenuBarT<Menu>::PaintCaption(MDrawer& drawer, int index, bool selected, MControlState::Set state) {
  MStyle* style = GetEffectiveStyle();
  MRectT<int> const area = GetItemsArea();
  int const h = GetSizeInUse().y;
  MRectT<int> const r = GetItemRect(index);
  MClipRect clip(drawer);
  clip.Set(MRectT<int>(std::max(r.left, area.left), 0, std::min(r.right, area.right), h - 1), 1);
  if (clip.Empty) return;
  if (style) style->PaintMenuBarItem(*this, drawer, MRectT<int>(r.left, 0, r.right, h - 1), selected, Items[index]->Enabled);
  PaintItemContent(drawer, index, GetItemContentRect(r), state);
}

template <class Menu>
void MMenuBarT<Menu>::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  int const count = Items.GetCount();
  if (count == 0) return;
  MControlState::Set const state = GetControlState();
  // The selected caption last, over the overlap of its neighbours.
  for (int i = 0; i < count; ++i)
    if (i != SelectedIndex) PaintCaption(drawer, i, false, state);
  if (IsItem(SelectedIndex)) PaintCaption(drawer, SelectedIndex, true, state);
}

template <class Menu>
void MMenuBarT<Menu>::PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state) {
  MContent content;
  {
    MTreeLock lock(*this, 0);
    content = Items[index]->Content;
  }
  // Paints in the given state and gives the drawer its own state back.
  content.Paint(drawer, rect, state);
}

// ---- selection and popups ----

template <class Menu>
void MMenuBarT<Menu>::SetSelected(int index) {
  MTreeLock lock(*this, 1);
  // Selecting the current caption again with MenuMode on skips the hiding and goes straight to
  // ShowSubMenu. With MenuMode off the same index still hides the popup and keeps the highlight.
  // An index of -1 clears the highlight; both popup methods ignore it.
  if (index != SelectedIndex || !MenuMode) {
    HideSubMenu(SelectedIndex);
    if (index != SelectedIndex) {
      SelectedIndex = index;
      Invalidate();
      ExecuteOnChange();
    }
  }
  ShowSubMenu(index);
}

template <class Menu>
void MMenuBarT<Menu>::ShowSubMenu(int index) {
  MTreeLock lock(*this, 1);
  if (!MenuMode || !IsItem(index)) return;
  Item& item = *Items[index];
  if (!item.Enabled || !item.SubMenu) return;
  MRectT<int> const r = GetItemRect(index);
  // The popup needs screen coordinates: with the window at (100, 50), the bar at (0, 20) inside
  // it, r.left 42 and a bar height of 24, it opens at (142, 94).
  int const x = Window->Position.x + TotalPosition.x + r.left;
  int const y = Window->Position.y + TotalPosition.y + GetSizeInUse().y;
  item.SubMenu->ShowMenu(x, y, this, this);
}

template <class Menu>
void MMenuBarT<Menu>::HideSubMenu(int index) {
  MTreeLock lock(*this, 1);
  if (!IsItem(index)) return;
  Item& item = *Items[index];
  if (!item.Enabled || !item.SubMenu) return;
  // Walks from the caption's popup down its open submenus. The cast gives the loop variable the
  // type of the SubMenu links, and child is read before the link is cut, or the deeper menus would
  // stay on screen.
  for (auto* menu = static_cast<decltype(item.SubMenu->SubMenu)>(item.SubMenu); menu;) {
    auto* child = menu->SubMenu;
    if (menu->IsWindowVisible()) menu->Hide();
    menu->SubMenu = nullptr;
    menu = child;
  }
}

template <class Menu>
bool MMenuBarT<Menu>::IsPopupOpen() {
  MTreeLock lock(*this, 0);
  if (!MenuMode || !IsItem(SelectedIndex)) return false;
  Menu* menu = Items[SelectedIndex]->SubMenu;
  return menu && menu->IsWindowVisible();
}

// ---- input ----

template <class Menu>
int MMenuBarT<Menu>::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  switch (event.type) {
    case E::LeftDown:
    case E::MouseMove: {
      MTreeLock lock(*this, 1);
      // The mode flips before SetSelected runs, so that call opens the popup on the first press
      // and hides it on the next.
      if (event.type == E::LeftDown) MenuMode = !MenuMode;
      MRectT<int> const area = GetItemsArea();
      // Only the horizontal position counts: a move below the bar still picks its caption.
      int const index = GetItemAtPos(event.x - TotalPosition.x, (area.top + area.bottom) / 2);
      if (event.type == E::LeftDown && IsItem(index) && !Items[index]->SubMenu) {
        Item* item = Items[index];
        // A disabled command does not run.
        if (item->Enabled) {
          item->OnClick.Execute(MEventProcessor::Global, MOnNotifyParams(item));
          OnMenu.Execute(MEventProcessor::Global, MOnMenuParams(this, nullptr, item));
        }
        // Closes a popup left open by another caption and drops the highlight. The mode is cleared
        // as well, because the press above may have switched it on.
        SetSelected(-1);
        MenuMode = false;
      } else {
        SetSelected(index);
      }
      return 1;
    }
    case E::MouseLeave:
      if (!IsFocused() && !MenuMode) SetSelected(-1);
      return MControl::Event(event);
    case E::KeyDown:
      if (event.key == E::KeyCodeReturn) {
        MTreeLock lock(*this, 1);
        MenuMode = true;
        ShowSubMenu(SelectedIndex);
        return 1;
      }
      if (event.key == E::KeyCodeRight || event.key == E::KeyCodeLeft) {
        MTreeLock lock(*this, 0);
        int const step = event.key == E::KeyCodeRight ? 1 : -1;
        // Clamped without wrapping: with three captions, Right at index 2 gives min(3, 2) = 2. A
        // popup resends arrow keys it has no use for to the bar, so with MenuMode on this step
        // also opens the neighbour's popup.
        SetSelected(std::max(0, std::min(SelectedIndex + step, Items.GetCount() - 1)));
        return 1;
      }
      break;
    case E::KeyUp:
      if (event.key == E::KeyCodeReturn || event.key == E::KeyCodeRight || event.key == E::KeyCodeLeft) return 1;
      break;
    case E::FocusGained:
      break;
    case E::FocusLost:
      // The bar's window gives the activation to the bar's own popup: the bar keeps it open.
      if (!IsPopupOpen()) SetSelected(-1);
      return MControl::Event(event);
    case E::MenuClosed: {
      {
        MTreeLock lock(*this, 1);
        // The popup sends this record instead of hiding itself. MenuMode goes off first, so that
        // SetSelected hides the popup even for an unchanged index and ShowSubMenu does not open it
        // again.
        MenuMode = false;
        if (event.value == MModalValue::Cancel) {
          SetSelected(SelectedIndex);
        } else {
          // otherWindow is the root popup, where ExecuteSelected stores the chosen row even when
          // it was picked in a submenu.
          auto* menu = dynamic_cast<Menu*>(event.otherWindow);
          OnMenu.Execute(MEventProcessor::Global,
                         MOnMenuParams(this, event.otherWindow, menu ? static_cast<MObject*>(menu->ChosenItem) : nullptr));
          SetSelected(-1);
        }
      }
      Activate();
      return 1;
    }
    default:
      return MControl::Event(event);
  }
  // Other keys and the focus gained: a bar with the keyboard always highlights a caption.
  if (SelectedIndex < 0) SetSelected(0);
  return MControl::Event(event);
}

template <class Menu>
int MMenuBarT<Menu>::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  MTreeLock lock(*this, 0);
  int const index = GetItemAtPos(position.x, position.y);
  // Unlike Event, this tests the vertical position too, and a disabled caption falls back to the
  // base cursor.
  if (IsItem(index) && Items[index]->Enabled) return MStdCursor::Link;
  return MControl::GetCursor(position, cursor);
}

// MTabSet: the geometry of the tabs (scrolled or spread over the width), the minimal size,
// painting, and mouse and keyboard input.
#include <algorithm>
#include <memory>

#include "core/MEventBase.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "lists/MTabSet.h"
#include "widgets/MPanel.h"

namespace {

using E = MSystemEventParams;

// All four edges belong to the rectangle: right and bottom are the last pixels inside, not one
// past them.
bool Inside(MRectT<int> const& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// ---- geometry ----

MTabSet::Metrics MTabSet::GetTabMetrics() const {
  // Without a style all three stay 0, and tabs in scrolling mode are then as wide as their content
  // and lie edge to edge.
  Metrics m;
  if (MStyle* style = GetEffectiveStyle()) {
    m.left = style->GetMetrics(MStyleMetrics::TabSetLeftSize);
    m.right = style->GetMetrics(MStyleMetrics::TabSetRightSize);
    m.overlap = style->GetMetrics(MStyleMetrics::TabSetOverlapSize);
  }
  return m;
}

MRectT<int> MTabSet::GetButtonsArea() {
  MTreeLock lock(*this, 0);
  return ClientRect;
}

MRectT<int> MTabSet::GetButtonRect(int index) {
  MTreeLock lock(*this, 0);
  MRectT<int> const area = GetButtonsArea();
  int const n = Buttons.GetCount();
  // An empty row returns here, which keeps the divisions by n and the access to Buttons[index]
  // below valid.
  if (n == 0) return area;
  Metrics const m = GetTabMetrics();
  // What a tab adds to the row besides its content. Borders of 8 and 8 with an overlap of 4 give
  // 12, and the examples below use these numbers.
  int const d = m.left + m.right - m.overlap;
  MRectT<int> r(0, area.top, 0, area.bottom);
  if (!FitAllButtons) {
    // With an area starting at 0, no scrolling and widths 50 and 60, tab 0 covers 0 to 65 and tab
    // 1 starts at 62, so they share the 4 pixels from 62 to 65.
    int left = area.left - ScrollOffset;
    for (int j = 0; j < index; ++j) left += d + Buttons[j]->Width;
    r.left = left;
    r.right = left + m.left + Buttons[index]->Width + m.right - 1;
  } else if (EqualWidths) {
    long long const w = area.right + 1 - area.left;
    // h is the width left for all contents. In an area from 0 to 99 three tabs get 100 - 1 - 16 -
    // 24 = 59, and the tabs cover 0 to 35, 31 to 67 and 63 to 99. Each edge is a fraction of the
    // whole h, so rounding does not add up and the last tab ends at the area's edge.
    long long const h = w - 1 - m.left - m.right - static_cast<long long>(n - 1) * d;
    r.left = area.left + static_cast<int>(index * h / n) + index * d;
    r.right = area.left + static_cast<int>((index + 1) * h / n) + index * d + m.left + m.right;
  } else {
    int const w = area.right + 1 - area.left;
    int spare = w - n;
    for (int j = 0; j < n; ++j) spare -= d + Buttons[j]->Width;
    // The spare pixels are dealt out from the first tab on.
    int left = area.left, remaining = n, share = 0;
    for (int j = 0; j <= index; ++j) {
      // Dividing by the tabs still to be served uses up the remainder: 7 spare pixels over 3 tabs
      // give 2, 2 and 3. If the row is too narrow, spare is negative and the tabs shrink in the
      // same way.
      share = spare / remaining;
      spare -= share;
      --remaining;
      if (j < index) left += share + Buttons[j]->Width;
    }
    r.left = left + index * d;
    r.right = r.left + share + Buttons[index]->Width + m.left + m.right;
  }
  return r;
}

MRectT<int> MTabSet::GetButtonContentRect(MRectT<int> rect) {
  Metrics const m = GetTabMetrics();
  rect.left += m.left;
  rect.right -= m.right;
  return rect;
}

int MTabSet::GetButtonAtPos(int x, int y) {
  MTreeLock lock(*this, 0);
  // Neighbours overlap, so a point can lie in two tabs; the left one wins, even where the selected
  // tab is painted on top.
  for (int i = 0; i < Buttons.GetCount(); ++i)
    if (Inside(GetButtonRect(i), x, y)) return i;
  return -1;
}

void MTabSet::EnsureVisible(int index) {
  MTreeLock lock(*this, 1);
  int const n = Buttons.GetCount();
  // A single tab has no neighbour to scroll to, so the row goes back to its start.
  if (n < 2) {
    ScrollOffset = 0;
    return;
  }
  if (FitAllButtons || index < 0 || index >= n) return;
  MRectT<int> const area = GetButtonsArea();
  int const old = ScrollOffset;
  MRectT<int> const last = GetButtonRect(n - 1);
  // A row that ends left of the area's right edge is pulled back first.
  if (last.right < area.right) ScrollOffset += last.right - area.right;
  // Read only now, because the line above may have moved the row.
  MRectT<int> const r = GetButtonRect(index);
  if (r.left < area.left || r.right > area.right) {
    // A tab cut off on the left, or at least as wide as the area, is aligned by its left edge,
    // otherwise by its right. In an area from 0 to 199 a tab from 180 to 239 adds 40 to the offset
    // and then covers 140 to 199.
    if (r.right - r.left >= area.right - area.left || r.left < area.left)
      ScrollOffset += r.left - area.left;
    else
      ScrollOffset += r.right - area.right;
  }
  // Pulling back a row shorter than the area makes the offset negative: an end at 150 against 199
  // gives -49, which becomes 0.
  ScrollOffset = std::max(0, ScrollOffset);
  if (ScrollOffset != old) {
    Invalidate();
    // The arrows and the tab containers depend on the offset and have to follow it.
    ActualiseSubControls();
  }
}

void MTabSet::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  int const n = Buttons.GetCount();
  if (n == 0) {
    width = height = 0;
    return;
  }
  // Creates missing enable switches first, so that their containers count in the sizes below.
  ActualiseSubControls();
  Metrics const m = GetTabMetrics();
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  // height is both input and output: the caller's value is the least height returned for a row
  // with tabs, and the height at which plastic content is measured.
  int const given = height;
  int tallest = given, sum = 0, widest = 0;
  for (int i = 0; i < n; ++i) {
    Button& button = *Buttons[i];
    // The stored width is used only if there is no drawer to measure with.
    int cw = button.Width, ch = 0;
    if (drawer) {
      MVector2DT<int> const size = button.Content.GetSize(*drawer);
      cw = size.x;
      ch = size.y;
      if (ch < tallest && button.Content.IsPlastic()) {
        cw = std::min(cw, button.Content.GetWidth(*drawer, given));
        ch = given;
      }
    }
    if (button.TabContainer) {
      int w = 0, h = 0;
      button.TabContainer->GetMinimalClientAreaSize(w, h);
      cw += w;
      ch = std::max(ch, h);
    }
    tallest = std::max(tallest, ch);
    sum += cw;
    widest = std::max(widest, cw);
  }
  height = tallest;
  // With borders of 8 and 8, an overlap of 4 and a widest content of 60, three equal tabs need 76
  // * 3 - 2 * 4 = 220.
  if (!FitAllButtons)
    width = widest + m.left + m.right;  // only the widest tab must fit
  else if (EqualWidths)
    width = (m.left + m.right + widest) * n - (n - 1) * m.overlap;
  else
    width = (m.left + m.right) * n + sum - (n - 1) * m.overlap;
}

int MTabSet::DetectResizability() { return FitAllButtons ? 0 : 3; }

// ---- painting ----

void MTabSet::PaintTab(MDrawer& drawer, int index, bool selected, MControlState::Set state) {
  MRectT<int> const area = GetButtonsArea();
  int const h = GetSizeInUse().y;
  MRectT<int> r = GetButtonRect(index);
  // The look spans the control's full height, while left and right still come from the layout.
  r.top = 0;
  r.bottom = h - 1;
  MClipRect clip(drawer);
  // Cuts partly scrolled tabs at the ends of the area; a tab wholly outside leaves an empty clip
  // and is skipped.
  clip.Set(MRectT<int>(std::max(r.left, area.left), 0, std::min(r.right, area.right), h - 1), 1);
  if (clip.Empty) return;
  // Paint has removed Highlighted from the shared state, so only the tab under the mouse gets it.
  if (index == HotTab) state |= MControlState::Highlighted;
  if (ControlType == MControlType::TabSet) {
    if (MStyle* style = GetEffectiveStyle()) style->PaintTabSetButton(*this, drawer, r, selected);
    PaintItemContent(drawer, index, GetButtonContentRect(r), state);
    return;
  }
  // Without the tab set's own look the selected tab is a full-colour block, its content inverted.
  if (!selected) {
    PaintItemContent(drawer, index, GetButtonContentRect(r), state);
    return;
  }
  MColor full = GetColor(MStdColor::Shape);
  full.alpha = 255;
  drawer.FillRectangle(r, full, MColorOp::AlphaBlend);
  // Inverted belongs to the whole control, so it is changed for this one content only and then
  // restored.
  bool const saved = Inverted;
  Inverted = true;
  PaintItemContent(drawer, index, GetButtonContentRect(r), state);
  Inverted = saved;
}

void MTabSet::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  int const n = Buttons.GetCount();
  if (n == 0) return;
  MControlState::Set const state = GetControlState() & ~MControlState::Highlighted;
  if (ControlType != MControlType::TabSet) {
    MColor shade = GetColor(MStdColor::Shape);
    // Reduces the shade to roughly an eighth of its alpha: 255 gives (7650 + 30) >> 8 = 30.
    shade.alpha = static_cast<unsigned char>((shade.alpha * 30 + 30) >> 8);
    drawer.FillRectangle(drawer.GetClipRect(), shade, MColorOp::AlphaBlend);
  }
  int const selected = GetSelected();
  // The selected tab last, on top of the overlap of its neighbours.
  for (int i = 0; i < n; ++i)
    if (i != selected) PaintTab(drawer, i, false, state);
  if (selected >= 0 && selected < n) PaintTab(drawer, selected, true, state);
}

void MTabSet::PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state) {
  MContent content;
  {
    MTreeLock lock(*this, 0);
    content = Buttons[index]->Content;
  }
  // Paints in the given state and gives the drawer its own state back.
  content.Paint(drawer, rect, state);
}

// ---- input ----

void MTabSet::SetHotTab(int index) {
  MTreeLock lock(*this, 1);
  // Mouse moves within one tab end here and cause no repaint.
  if (index == HotTab) return;
  HotTab = index;
  Invalidate();
}

int MTabSet::Event(MSystemEventParams const& event) {
  // Event positions are turned into control coordinates, which the geometry methods expect.
  int const x = event.x - TotalPosition.x, y = event.y - TotalPosition.y;
  switch (event.type) {
    case E::LeftDown: {
      int index = -1;
      {
        MTreeLock lock(*this, 0);
        // The area is tested as well, because a scrolled tab's rectangle can reach beyond it.
        if (Inside(GetButtonsArea(), x, y)) index = GetButtonAtPos(x, y);
      }
      if (index >= 0) {
        Button* button = Buttons[index];
        // Ctrl toggles the popup of a tab with a page; a tab without one is selected as by a plain
        // click.
        if (!(event.buttons & E::ControlKey) || !button->Page)
          SetSelected(MTypeStorage<int, int>(index), 1);
        else if (button->PopupWindow)
          CloseTabPopup(index);
        else
          ShowTabPopup(index);
      }
      // Looked up again, since selecting may have scrolled another tab under the mouse.
      SetHotTab(GetButtonAtPos(x, y));
      return 1;
    }
    case E::RightDown:
      return 1;
    case E::RightUp:
      // In scrolling mode tabs may be out of sight, so the menu lists them all. A click beside the
      // tabs passes -1, which ShowTabPopup ignores.
      if (FitAllButtons)
        ShowTabPopup(GetButtonAtPos(x, y));
      else
        ContextMenu();
      return 1;
    case E::MouseMove:
      SetHotTab(GetButtonAtPos(x, y));
      return 1;
    case E::KeyDown:
      // Both arrow keys count as handled even at the ends of the row, where the selection stays,
      // and so do their releases below.
      if (event.key == E::KeyCodeLeft || event.key == E::KeyCodeRight) {
        int const selected = GetSelected();
        if (event.key == E::KeyCodeLeft && selected > 0) SetSelected(MTypeStorage<int, int>(selected - 1), 1);
        if (event.key == E::KeyCodeRight && selected < Buttons.GetCount() - 1)
          SetSelected(MTypeStorage<int, int>(selected + 1), 1);
        return 1;
      }
      break;
    case E::KeyUp:
      if (event.key == E::KeyCodeLeft || event.key == E::KeyCodeRight) return 1;
      break;
    default:
      break;
  }
  return MControl::Event(event);
}

int MTabSet::PreEvent(MControl* target, MSystemEventParams const& event) {
  if (event.type == E::KeyDown || event.type == E::KeyUp) {
    MControl* page = nullptr;
    {
      MTreeLock lock(*this, 0);
      int const selected = GetSelected();
      if (selected >= 0 && selected < Buttons.GetCount()) page = Buttons[selected]->Page;
    }
    if (page) {
      // The selected page's shortcuts come before the normal handling. Key-down executes a match,
      // while key-up only asks whether there is one, so the shortcut runs once and its release is
      // consumed too.
      MOnKeyboardShortcutParams const p = MKeyboardShortcutRecord(page, event, 0);
      if (event.type == E::KeyDown ? page->OnKeyboardShortcut.Execute(MEventProcessor::Global, p)
                                   : page->OnKeyboardShortcut.Matches(p))
        return 1;
    }
  }
  return MControl::PreEvent(target, event);
}

int MTabSet::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  if (GetButtonAtPos(position.x, position.y) >= 0) return MStdCursor::Link;
  return MControl::GetCursor(position, cursor);
}

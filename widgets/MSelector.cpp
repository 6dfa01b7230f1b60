/*
 * Lays captions out in equal cells, paints a highlight on the selected one and turns clicks and
 * the left and right keys into selection changes. User choices go through SetSelected, which
 * clamps the index, passes it to the bound value, repaints and then notifies. In the other
 * direction, Actualise reads the index back from the value without notifying. Painting and hit
 * testing share GetItemRect, so what is drawn and what is clickable agree.
 */
#include "widgets/MSelector.h"

#include <algorithm>

#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "gui/MValue.h"
#include "io/MXmlItem.h"
#include "widgets/MApplyStorage.h"

namespace {

using E = MSystemEventParams;

// Equals factor * (alpha + 1) / 256, so full alpha yields the factor itself: 255 with 180 gives
// 180, and 127 with 180 gives 90.
unsigned char Scaled(unsigned char alpha, int factor) {
  return static_cast<unsigned char>((alpha * factor + factor) >> 8);
}

// The far colour of the selection's gradient: darker for a light colour, lighter for a dark one,
// keeping the hue.
MColor GradientEnd(MColor c) {
  // Scaling all channels by h / m keeps their ratios. (200, 100, 50) has m = 200 and h = 160 and
  // becomes (160, 80, 40); (60, 30, 0) has h = 100 and becomes (100, 50, 0). Black has no ratios
  // and would divide by zero, so it becomes a plain grey.
  int const m = std::max({c.red, c.green, c.blue});
  if (m == 0) {
    c.red = c.green = c.blue = 40;
    return c;
  }
  int const h = m >= 128 ? std::max(m - 40, 0) : std::min(m + 40, 255);
  c.red = static_cast<unsigned char>(c.red * h / m);
  c.green = static_cast<unsigned char>(c.green * h / m);
  c.blue = static_cast<unsigned char>(c.blue * h / m);
  return c;
}

}  // namespace

MSelector::MSelector(MControl* parent, MString const& id, MValue* value, char valueOwned)
    : MControlValue(parent, id, value, valueOwned, nullptr, 0) {
  SetControlType(MControlType::Switcher);
  Flags.HoverRepaint = true;
  SetupSizes();
  if (value) AddItemsFromValue(*value);
}

MSelector::~MSelector() { Items.Clear(); }

// Appends to whatever items are there, so a caller that replaces a value clears them first, as
// SetValue does. The selection is assigned directly, without the clamping and notification of
// SetSelected.
void MSelector::AddItemsFromValue(MValue& value) {
  MTreeLock lock(*this, 1);
  int const n = value.GetAvailableValueCount();
  for (int i = 0; i < n; ++i) AddItem(value.GetAvailableValueContent(i));
  Selection = value.GetAvailableValue();
}

void MSelector::AddItem(MContent const& content) {
  MTreeLock lock(*this, 1);
  auto* item = new Item(content);
  item->Content.Change().placement = MAlignment::Center;
  Items.Add(item);
}

void MSelector::ClearItems() {
  MTreeLock lock(*this, 1);
  Items.Clear();
  Selection = 0;
}

void MSelector::SetValue(MValue* value, char owned) {
  MTreeLock lock(*this, 1);
  Items.Clear();
  MControlValue::SetValue(value, owned);
  if (value) AddItemsFromValue(*value);
  Initialize();
}

int MSelector::ValueIndex() { return Value ? Value->GetAvailableValue() : 0; }

void MSelector::SetSelected(MTypeStorage<int, int> const& selection, char notify) {
  MTreeLock lock(*this, 1);
  // Nothing below runs when the stored selection did not change, so choosing the selected item
  // again fires no event.
  if (!MApplyStorage(Selection, selection)) return;
  int const n = Items.GetCount();
  // With 5 items a request for 9 becomes 4, and with none the index becomes 0. The value is set
  // after this, so it receives the clamped index.
  if (!NoClamping) Selection = std::clamp(Selection.Get(), 0, std::max(n - 1, 0));
  if (Value) Value->SetAvailableValue(Selection.Get());
  Invalidate();
  if (notify) ExecuteOnChange();
}

MRectT<int> MSelector::GetItemRect(int index) {
  int const n = Items.GetCount();
  if (index < 0 || index >= n) return MRectT<int>(0, 0, -1, -1);
  int const w = ClientRect.right - ClientRect.left + 1;
  int const h = ClientRect.bottom - ClientRect.top + 1;
  // f is the number of cells per row; outside column mode all items share one row. Rows are
  // rounded up: 5 items in 2 columns need (5 + 1) / 2 = 3 rows, and item 3 lies in column 1, row
  // 1.
  int const f = ColumnMode ? std::max(ColumnCount, 1) : n;
  int const rows = (n + f - 1) / f;
  int const column = index % f;
  int const row = index / f;
  // A cell ends one pixel before the point where the next one starts, by the same formula, so
  // rounding leaves no gaps. A width of 100 in 3 columns gives 0-32, 33-65 and 66-99.
  return MRectT<int>(ClientRect.left + column * w / f, ClientRect.top + row * h / rows,
                     ClientRect.left + (column + 1) * w / f - 1, ClientRect.top + (row + 1) * h / rows - 1);
}

int MSelector::GetItemAtPos(int x, int y) {
  for (int i = 0; i < Items.GetCount(); ++i) {
    MRectT<int> const r = GetItemRect(i);
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return i;
  }
  return -1;
}

void MSelector::GetMinimalClientAreaSize(int& width, int& height) {
  int const n = Items.GetCount();
  int cellW = 0, cellH = 0;
  if (n > 0) {
    std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
    // Every cell gets the size of the largest caption plus 2 pixels each way. Without a drawer
    // nothing is measured and only those 2 pixels count.
    for (int i = 0; i < n && drawer; ++i) {
      MVector2DT<int> const size = Items[i]->Content.GetSize(*drawer);
      cellW = std::max(cellW, size.x);
      cellH = std::max(cellH, size.y);
    }
  }
  cellW += 2;
  cellH += 2;
  if (ColumnMode) {
    int const f = std::max(ColumnCount, 1);
    width = cellW * f;
    height = cellH * ((n + f - 1) / f);
  } else {
    width = n * cellW;
    height = cellH;
  }
}

void MSelector::Actualise() {
  MControlValue::Actualise();
  if (Value) SetSelected(MTypeStorage<int, int>(ValueIndex()), 0);
}

void MSelector::InitializeControl() {
  // The selection is read from the value on both sides of the base step, so a change made to the
  // value during that step is picked up too.
  Actualise();
  MControl::InitializeControl();
  Actualise();
}

void MSelector::Paint(MDrawer& drawer) {
  MColor const shape = drawer.GetColor(MStdColor::Shape);
  if (IsFocused() || BackgroundAlways) {
    MColor back = shape;
    back.alpha = Scaled(shape.alpha, 15);
    drawer.FillRectangle(ClientRect, back, MColorOp::AlphaBlend);
  }
  int const selected = Selection.Get();
  bool const saved = Inverted;
  for (int i = 0; i < Items.GetCount(); ++i) {
    MRectT<int> const r = GetItemRect(i);
    if (GradientHighlight) {
      if (i == selected) {
        MColor c1 = shape;
        c1.alpha = Scaled(shape.alpha, 180);
        drawer.FillRectangleGradientDouble(r, c1, GradientEnd(c1), MOrientation::Vertical, MColorOp::AlphaBlend);
        // Inverted is raised just for the selected caption and put back after each item; otherwise
        // the captions that follow would be painted with it as well.
        Inverted = true;
      }
    } else if (i == selected || i == HotItem) {
      MColor c = shape;
      c.alpha = static_cast<unsigned char>((i == selected ? 90 : 30) * (shape.alpha + 1) >> 8);
      drawer.FillRectangle(r, c, MColorOp::AlphaBlend);
    }
    Items[i]->Content.Paint(drawer, r, drawer.GetControlState());
    Inverted = saved;
  }
}

void MSelector::SetHotItem(int index) {
  // Mouse moves inside one cell arrive here with the same index and must not each cause a repaint.
  if (index == HotItem) return;
  HotItem = index;
  Invalidate();
}

int MSelector::Event(MSystemEventParams const& event) {
  int const x = event.x - TotalPosition.x;
  int const y = event.y - TotalPosition.y;
  switch (event.type) {
    case E::LeftDown: {
      bool const inside = x >= ClientRect.left && x <= ClientRect.right && y >= ClientRect.top && y <= ClientRect.bottom;
      int const hit = GetItemAtPos(x, y);
      if (inside && hit >= 0) SetSelected(MTypeStorage<int, int>(hit), 1);
      // The item is looked up afresh, because handlers of the change event may have altered the
      // items.
      SetHotItem(GetItemAtPos(x, y));
      return 1;
    }
    case E::MouseMove:
      SetHotItem(GetItemAtPos(x, y));
      return 1;
    case E::MouseLeave:
      SetHotItem(-1);
      return 1;
    case E::KeyDown:
      if (event.key == E::KeyCodeRight) {
        // At either end of the list the key is still consumed, but the selection neither wraps nor
        // notifies.
        if (Selection.Get() < Items.GetCount() - 1) SetSelected(MTypeStorage<int, int>(Selection.Get() + 1), 1);
        return 1;
      }
      if (event.key == E::KeyCodeLeft) {
        if (Selection.Get() > 0) SetSelected(MTypeStorage<int, int>(Selection.Get() - 1), 1);
        return 1;
      }
      break;
    case E::KeyUp:
      if (event.key == E::KeyCodeRight || event.key == E::KeyCodeLeft) return 1;
      break;
    default:
      break;
  }
  return MControl::Event(event);
}

int MSelector::GetCursor(MVector2DT<int> const&, MCursor**) { return MStdCursor::Link; }

bool MSelector::SaveState(MXmlItem& item) {
  MControl::SaveState(item);
  MTreeLock lock(*this, 0);
  item.SetAttribute(MString("selected"), Selection.Get());
  return true;
}

void MSelector::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  if (item.HasAttribute(MString("selected"))) {
    // GetAttribute takes no name and reads what HasAttribute just found, so the text is taken
    // before the base class gets the item and may look up other attributes.
    long long const selected = MLocale::StringToInteger(item.GetAttribute(), 10);
    MControl::LoadState(item);
    int const n = Items.GetCount();
    // The clamp works on the wide integer before narrowing: with 4 items a stored 5000000000
    // becomes 3 instead of an arbitrary int.
    SetSelected(MTypeStorage<int, int>(static_cast<int>(std::clamp<long long>(selected, 0, std::max(n - 1, 0)))), 0);
  } else {
    MControlValue::LoadState(item);
  }
}

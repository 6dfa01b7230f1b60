#pragma once

// List box tests: a style with settable metrics that records (and paints, plainly) the item parts,
// items of fixed measured heights, and a window on the headless system holding one list box.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "draw/MDrawer.h"
#include "gui/MSystemEventParams.h"
#include "lists/MListBox.h"
#include "lists/MStringListBox.h"
#include "lists/RegisterLists.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTestText.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MScrollBar.h"
#include "widgets/MStatic.h"
#include "widgets/RegisterWidgets.h"

namespace listtest {

using E = MSystemEventParams;

// The fixture font for every font; design units are pixels; metrics from a map (4 otherwise; no
// layout space, contents without borders).
// Item backgrounds fill their row (selected rows blue, the current row framed); check boxes are
// framed squares, filled when checked. Every item part is logged.
class ListStyle : public rttest::FontStyle {
public:
  ListStyle() {
    scale = 1;
    metrics[MStyleMetrics::DefLayoutSpace] = 0;
    metrics[MStyleMetrics::XBorderInMContent] = 0;
    metrics[MStyleMetrics::YBorderInMContent] = 0;
  }
  int GetMetrics(MStyleMetrics::Enum metric) override {
    auto it = metrics.find(metric);
    return it != metrics.end() ? it->second : 4;
  }
  MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set state) override {
    return (state & MControlState::Enabled) ? MColor(20, 20, 20, 255) : MColor(150, 150, 150, 255);
  }
  void PaintControlItem(MControl&, MDrawer& drawer, MRectT<int> const& rect, MListItemState::Set state,
                        char current) override {
    items.push_back({rect, state, current});
    MColor const fill = (state & MListItemState::Selected) ? MColor(120, 160, 230, 255) : MColor(250, 250, 250, 255);
    drawer.FillRectangle(rect, fill, MColorOp::Copy);
    if (current) drawer.Rectangle(rect, MColor(40, 60, 120, 255), MColorOp::Copy);
  }
  void PaintControlCheck(MControl&, MDrawer& drawer, MListItemState::Set state, MRectT<int> const& rect) override {
    checks.push_back({rect, state, 0});
    drawer.FillRectangle(rect, MColor(255, 255, 255, 255), MColorOp::Copy);
    drawer.Rectangle(rect, MColor(60, 60, 60, 255), MColorOp::Copy);
    if (state & MListItemState::CheckMask) {
      MRectT<int> inner(rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3);
      drawer.FillRectangle(inner, MColor(30, 130, 50, 255), MColorOp::Copy);
    }
  }

  struct Part {
    MRectT<int> rect;
    MListItemState::Set state;
    char current;
  };
  std::map<int, int> metrics;
  std::vector<Part> items;
  std::vector<Part> checks;
};

// Measures as a fixed height whatever the width (and paints nothing).
class FixedHeight : public MContentCustomObject {
public:
  explicit FixedHeight(int height) : height_(height) {}
  MContentCustomObject* Duplicate() const override { return new FixedHeight(height_); }
  void Paint(MContent&, MDrawer&, MRectT<int> const&) override {}
  void GetSize(MContent&, MDrawer&, int& width, int& height) override {
    width = 10;
    height = height_;
  }
  bool IsPlastic(MContent&) override { return false; }
  int GetWidth(MContent&, MDrawer&, int) override { return 10; }
  int GetHeight(MContent&, MDrawer&, int, int*) override { return height_; }
  int GetMinimalWidth(MContent&, MDrawer&) override { return 10; }
  int GetMinimalHeight(MContent&, MDrawer&) override { return height_; }

private:
  int height_;
};

inline MListBoxItem* TextItem(MString const& text) {
  auto* item = new MListBoxItem;
  item->Content.Change().Set(text);
  return item;
}

// An item "h<n>" measuring height pixels.
inline MListBoxItem* TallItem(int index, int height) {
  auto* item = new MListBoxItem;
  MContentData& data = item->Content.Change();
  data.text = MString::Printf("h%d", index);
  data.kinds = MContentData::KindCustom | MContentData::KindCustomOwned;
  data.customObject = new FixedHeight(height);
  data.SetBorderSize(MVector2DT<int>(0, 0));
  return item;
}

// Scripts a message box expected next with that text (a plain text), and its closing.
inline void ScriptMessageBox(MWindowSystemHeadless& system, std::string const& text) {
  system.ScriptCall([&system, text] {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(box->InfoStatic->GetContent().GetText()), text);
  });
  system.ScriptClick(MString(), MString("Button0"));
}

class Counter : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++calls; }
  void OnCheck(MOnItemParams<MListBoxItem*>& params) { checked.push_back(params.item); }
  int calls = 0;
  std::vector<MListBoxItem*> checked;
};

// A laid-out window of 400 x 300 on the headless system, at windowAt on the screen (set it before
// SetUp), with the widgets and lists registered.
template <class Style>
class WindowFixture : public guitest::HeadlessFixture<Style> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    guitest::OpenHeadlessWindow(this->system, window, MVector2DT<int>(400, 300), windowAt);
  }

  MVector2DT<int> windowAt{0, 0};
  MControl window{nullptr, MString("w")};
};

// The list box under test sits at (10, 10).
class ListFixture : public WindowFixture<ListStyle> {
protected:
  // A list box of `count` text items "item <i>" in rows of `rowHeight` pixels (0: variable
  // heights), laid out at the given size. The scroll bar is 16 pixels wide unless hidden.
  MListBox& MakeList(int count, int rowHeight, int width, int height, bool scrollBar = true) {
    auto* list = new MListBox(&window, MString("list"));
    list->ItemHeight = rowHeight;
    list->PixelItemHeight = true;
    list->ScrollBar->Size = MVector2DT<int>(16, height);
    list->ScrollBar->MinimalSize = list->ScrollBar->Size;
    if (!scrollBar) list->ScrollBar->Flags.Visible = false;
    for (int i = 0; i < count; ++i) list->AddItem(TextItem(MString::Printf("item %d", i)));
    Place(*list, width, height);
    list->OnSelect.Add(&counter, &Counter::OnNotify);
    list->OnItemCheck.Add(&counter, &Counter::OnCheck);
    return *list;
  }
  // Lays the list out at (10, 10) with the given outer size.
  void Place(MListBox& list, int width, int height) {
    list.Position = list.TotalPosition = MVector2DT<int>(10, 10);
    list.Size = MVector2DT<int>(width, height);
    list.ScrollBar->Size.y = height;
    list.InitializeAllControls();
  }
  // Events queued by the list so far, drained.
  int Selects() {
    guitest::PumpEvents();
    int const n = counter.calls;
    counter.calls = 0;
    return n;
  }
  static int Key(MListBox& list, int key, unsigned char modifiers = 0, E::Type type = E::KeyDown) {
    MSystemEventParams e;
    e.type = type;
    e.key = key;
    e.buttons = modifiers;
    return list.Event(e);
  }
  // A left press and release at a point in the list's local coordinates.
  static void Click(MListBox& list, int x, int y, unsigned char modifiers = 0) {
    MSystemEventParams e;
    e.x = x + list.TotalPosition.x;
    e.y = y + list.TotalPosition.y;
    e.type = E::LeftDown;
    e.buttons = static_cast<unsigned char>(E::LeftButton | modifiers);
    list.Event(e);
    e.type = E::LeftUp;
    e.buttons = modifiers;
    list.Event(e);
  }
  // Clicks the middle of a visible row's content (right of any check box).
  static void ClickItem(MListBox& list, int index, unsigned char modifiers = 0) {
    MRectT<int> const r = list.GetItemRect(index);
    Click(list, r.right - 3, (r.top + r.bottom) / 2, modifiers);
  }
  static std::vector<int> SelectedBits(MListBox& list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetItem(i)->State & MListItemState::Selected) out.push_back(i);
    return out;
  }

  Counter counter;
};

// A window 300 x 200 at (10, 20) on the headless system, whose work area of 1000 x 700 takes
// the popups its controls open, and a listener of change events.
class PopupWindowTest : public guitest::HeadlessFixture<ListStyle> {
protected:
  class Listener : public MEventTarget {
  public:
    void OnChange(MOnNotifyParams&) { ++changes; }
    int changes = 0;
  };

  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    system.SetWorkArea(MRectT<int>(0, 0, 999, 699));
    window.Size = MVector2DT<int>(300, 200);
    system.CreateWindowControl(window, window.ID, 0, {10, 20}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
  }

  MControl window{nullptr, MString("w")};
};

}  // namespace listtest

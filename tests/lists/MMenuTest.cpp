// Popup menus: measuring, rows, XML menus and the interaction of a menu chain on the headless
// window system.
#include <gtest/gtest.h>

#include <memory>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "gui/MRenderer.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "richtext/MSTML.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

namespace {

using listtest::E;

// A content whose narrowest one-row width is `width`; laid out narrower it wraps into lines of
// `line` pixels. Records the last width it was laid out in.
class Block : public MContentCustomObject {
public:
  Block(int width, int line, int* laidOut = nullptr) : width_(width), line_(line), laidOut_(laidOut) {}
  MContentCustomObject* Duplicate() const override { return new Block(width_, line_, laidOut_); }
  void Paint(MContent&, MDrawer&, MRectT<int> const&) override {}
  void GetSize(MContent&, MDrawer&, int& width, int& height) override {
    width = width_;
    height = line_;
  }
  bool IsPlastic(MContent&) override { return false; }
  int GetWidth(MContent&, MDrawer&, int) override { return width_; }
  int GetHeight(MContent&, MDrawer&, int width, int* used) override {
    if (laidOut_) *laidOut_ = width;
    int const w = std::max(1, width);
    if (used) *used = std::min(width_, w);
    return line_ * ((width_ + w - 1) / w);
  }
  int GetMinimalWidth(MContent&, MDrawer&) override { return width_; }
  int GetMinimalHeight(MContent&, MDrawer&) override { return line_; }

private:
  int width_, line_;
  int* laidOut_;
};

MMenuItem* BlockItem(int id, int width, int line, int* laidOut = nullptr) {
  auto* item = new MMenuItem(MString(), static_cast<MStdIcon::Enum>(-1), id);
  MContentData& data = item->Content.Change();
  data.SetDefaults();
  data.kinds = MContentData::KindCustom | MContentData::KindCustomOwned;
  data.customObject = new Block(width, line, laidOut);
  return item;
}

MMenuItem* TextItem(char const* text, int id) { return new MMenuItem(MString(text), static_cast<MStdIcon::Enum>(-1), id); }

class MenuFixture : public guitest::HeadlessFixture<listtest::ListStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    system.SetWorkArea(MRectT<int>(0, 0, 999, 699));
  }
  // A menu whose rows are 20 pixels before measuring.
  static std::unique_ptr<MMenu> MakeMenu(char const* id = "menu") {
    auto menu = std::make_unique<MMenu>(nullptr, MString(id));
    menu->ItemHeight = 20;
    menu->PixelItemHeight = true;
    return menu;
  }
  static MVector2DT<int> Measure(MMenu& menu) {
    int w = 0, h = 0;
    menu.GetMinimalClientAreaSize(w, h);
    return MVector2DT<int>(w, h);
  }
};

// ---- measuring ----

TEST_F(MenuFixture, GridFitsTheWorkArea) {
  struct Case {
    int items, rowPixels, presetColumns, columns, rows;
  } const cases[] = {
      {20, 18, 1, 1, 20},  // 20 rows of 20 fit 700
      {50, 18, 1, 2, 25},  // 35 rows per screen: two columns
      {50, 18, 3, 3, 17},  // the caller's column count is a lower bound
      {1, 18, 1, 1, 2},    // still two rows high
      {3, 900, 1, 3, 1},   // a row taller than the work area: one row per screen, not a division by 0
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items of " << c.rowPixels);
    auto menu = MakeMenu();
    menu->SetColumnCount(c.presetColumns);
    for (int i = 0; i < c.items; ++i) menu->AddItem(BlockItem(i, 30, c.rowPixels));
    MVector2DT<int> const size = Measure(*menu);
    int const rowHeight = std::max(20, c.rowPixels + 2);
    EXPECT_EQ(menu->ItemHeight, rowHeight);
    EXPECT_EQ(menu->ColumnCount, c.columns);
    EXPECT_EQ(size.y, c.rows * rowHeight);
    EXPECT_EQ(size.x, (30 + 4) * c.columns);
  }
}

TEST_F(MenuFixture, TooWideItemWrapsEveryRowToTheWorkArea) {
  auto menu = MakeMenu();
  menu->ItemChecks = true;
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 10;
  int laidOut = 0;
  menu->AddItem(BlockItem(0, 40, 16));
  menu->AddItem(BlockItem(1, 2500, 16, &laidOut));  // 3 lines at the work-area width
  menu->GetItem(1)->SubMenu = MakeMenu("sub").release();
  menu->GetItem(1)->OwnsSubMenu = true;
  MVector2DT<int> const size = Measure(*menu);
  int const extra = menu->ArrowSpacing + 10 + 2 * menu->ItemMargin;
  EXPECT_EQ(laidOut, 1000 - extra);
  EXPECT_EQ(menu->ItemHeight, 3 * 16 + 2);
  EXPECT_EQ(size.x, 1000 + 4);  // the whole width is used, then the cell margin
  EXPECT_EQ(menu->ColumnCount, 1);
}

TEST_F(MenuFixture, SecondMeasurementKeepsColumnsAndRowHeight) {
  auto menu = MakeMenu();
  for (int i = 0; i < 50; ++i) menu->AddItem(BlockItem(i, 30, 28));
  Measure(*menu);
  ASSERT_EQ(menu->ColumnCount, 3);  // 23 rows of 30 per screen
  while (menu->GetCount() > 4) menu->DeleteItem(menu->GetCount() - 1);
  menu->GetItem(0)->Content.Change().customObject = new Block(30, 10);
  MVector2DT<int> const size = Measure(*menu);
  EXPECT_EQ(menu->ColumnCount, 3);
  EXPECT_EQ(menu->ItemHeight, 30);
  EXPECT_EQ(size.y, 2 * 30);
}

// ---- rows ----

TEST_F(MenuFixture, RowPaintsItsIconOnlyWhenItHasOne) {
  MAlphaMask save;
  save.Create(MVector2DT<int>(16, 16));
  mdtest::RecordingDrawer drawer;
  drawer.icons[MStdIcon::Save] = &save;
  drawer.defaultFont = &style.font;
  drawer.metrics[MStyleMetrics::MaxStdIconSizeX] = 24;
  // The icon's own mask, told from the text's by its size.
  auto iconMasks = [&](int icon) {
    MMenuItem item(MString("x"), static_cast<MStdIcon::Enum>(icon), 5);
    EXPECT_EQ(item.State, 0x24);
    EXPECT_EQ(item.ID, 5);
    drawer.calls.clear();
    item.Content.Paint(drawer, MRectT<int>(0, 0, 199, 29), MControlState::Enabled);
    int masks = 0;
    for (auto const& call : drawer.calls)
      masks += call.name == "AlphaMask" && call.rect.right - call.rect.left == 15 && call.rect.bottom - call.rect.top == 15;
    return masks;
  };
  EXPECT_EQ(iconMasks(MStdIcon::Save), 1);
  for (int icon : {-1, 145, -7}) EXPECT_EQ(iconMasks(icon), 0) << icon;
}

TEST_F(MenuFixture, BitmapRowShowsItsBitmapAsImageZero) {
  MBitmap bitmap(MVector2DT<int>(12, 12));
  MMenuItem item(MString("pic"), bitmap, 3);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.metrics[MStyleMetrics::MaxStdIconSizeX] = 24;
  ASSERT_NE(item.Content.Data().document, nullptr);
  EXPECT_EQ(item.Content.Data().document->GetImage(0, drawer), &bitmap);
  item.Content.Paint(drawer, MRectT<int>(0, 0, 199, 29), MControlState::Enabled);
  bool blitted = false;
  // Whole, inside the icon cell (30 wide with its padding).
  for (auto const& call : drawer.calls)
    blitted |= call.name == "StretchBlt" && call.rect.right - call.rect.left == 11 && call.rect.left >= 0 &&
               call.rect.right < 30;
  EXPECT_TRUE(blitted);
}

TEST_F(MenuFixture, TextIsMarkup) {
  auto menu = MakeMenu();
  MMenuItem plain(MString("word"), static_cast<MStdIcon::Enum>(-1), 0);
  MMenuItem bold(MString("<b>word</b>"), static_cast<MStdIcon::Enum>(-1), 0);
  auto drawer = MRenderer::DrawerForMeasuring(*menu);
  EXPECT_EQ(bold.Content.GetWidth(*drawer, 100), plain.Content.GetWidth(*drawer, 100));
}

// Counts the menus alive.
class CountedMenu : public MMenu {
public:
  explicit CountedMenu(int& alive) : MMenu(nullptr, MString()), alive_(alive) { ++alive_; }
  ~CountedMenu() override { --alive_; }

private:
  int& alive_;
};

TEST_F(MenuFixture, RowDeletesOnlyAnOwnedSubMenu) {
  int alive = 0;
  auto* owned = new CountedMenu(alive);
  auto* deeper = new CountedMenu(alive);
  auto* row = TextItem("deep", 1);
  row->SubMenu = deeper;
  row->OwnsSubMenu = true;
  owned->AddItem(row);
  CountedMenu shared(alive);
  {
    auto menu = MakeMenu();
    menu->AddItem(TextItem("a", 1));
    menu->GetItem(0)->SubMenu = owned;
    menu->GetItem(0)->OwnsSubMenu = true;
    menu->AddItem(TextItem("b", 2));
    menu->GetItem(1)->SubMenu = &shared;
    EXPECT_EQ(alive, 3);
  }
  EXPECT_EQ(alive, 1);
}

TEST_F(MenuFixture, SeparatorNeedsARowBefore) {
  auto menu = MakeMenu();
  menu->AddSeparator();
  EXPECT_EQ(menu->GetCount(), 0);
  menu->AddItem(TextItem("a", 4));
  menu->AddSeparator();
  ASSERT_EQ(menu->GetCount(), 2);
  MMenuItem* line = menu->GetItem(1);
  EXPECT_EQ(line->ID, 0);
  EXPECT_EQ(line->State, MListItemState::HasCheckBox);
  EXPECT_EQ(line->SubMenu, nullptr);
}

TEST_F(MenuFixture, XmlItemsBecomeRowsAndNestedItemsOwnedSubMenus) {
  MXmlItem root;
  root.SetName("menu");
  auto add = [](MXmlItem& parent, char const* text, char const* id) {
    auto* item = new MXmlItem(parent, "item");
    item->SetAttribute("text", MString(text));
    if (id) item->SetAttribute("id", MString(id));
    return item;
  };
  add(root, "Open", "7")->SetAttribute("icon", MString("save"));
  MXmlItem* recent = add(root, "Recent", nullptr);
  add(*recent, "one", "11");
  MXmlItem* more = add(*recent, "more", "12");
  add(*more, "deep", "13");
  MMenu menu(nullptr, MString("m"));
  menu.LoadDefinition(root);
  ASSERT_EQ(menu.GetCount(), 2);
  EXPECT_EQ(menu.GetItem(0)->ID, 7);
  EXPECT_EQ(menu.GetItem(0)->SubMenu, nullptr);
  MMenuItem* row = menu.GetItem(1);
  EXPECT_EQ(row->ID, 0);
  ASSERT_NE(row->SubMenu, nullptr);
  EXPECT_TRUE(row->OwnsSubMenu);
  ASSERT_EQ(row->SubMenu->GetCount(), 2);
  EXPECT_EQ(row->SubMenu->GetItem(0)->ID, 11);
  MMenuItem* nested = row->SubMenu->GetItem(1);
  ASSERT_NE(nested->SubMenu, nullptr);
  EXPECT_EQ(nested->SubMenu->GetItem(0)->ID, 13);
  EXPECT_TRUE(nested->SubMenu->GetItem(0)->State & MListItemState::Enabled);
}

}  // namespace

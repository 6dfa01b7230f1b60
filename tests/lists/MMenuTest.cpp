// Popup menus: measuring, rows, XML menus and the interaction of a menu chain on the headless
// window system.
#include <gtest/gtest.h>

#include <memory>

#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "gui/MRenderer.h"
#include <cstdlib>
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MXmlItem.h"
#include "lists/MComboEditMenu.h"
#include "lists/MMenu.h"
#include "lists/MWindowMenu.h"
#include "widgets/MButton.h"
#include "richtext/MSTML.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

namespace {

using listtest::E;

// A content whose narrowest one-row width is `width`; laid out narrower it wraps into lines of
// `line` pixels. Records the last width it was laid out in.
class Block : public MContentCustomObject {
public:
  // The caller keeps `laidOut` alive for as long as any copy of this content may be measured,
  // because GetHeight writes through it. Null turns the recording off.
  Block(int width, int line, int* laidOut = nullptr) : width_(width), line_(line), laidOut_(laidOut) {}
  // The copy shares the `laidOut` pointer, so a measurement made on a duplicate still reaches the
  // test's variable.
  MContentCustomObject* Duplicate() const override { return new Block(width_, line_, laidOut_); }
  void Paint(MContent&, MDrawer&, MRectT<int> const&) override {}
  void GetSize(MContent&, MDrawer&, int& width, int& height) override {
    width = width_;
    height = line_;
  }
  bool IsPlastic(MContent&) override { return false; }
  int GetWidth(MContent&, MDrawer&, int) override { return width_; }
  // The line count is the width divided by the offered width, rounded up: 2500 in 1000 gives 3499
  // / 1000 = 3 lines, and 30 in 30 gives one. The lower limit of 1 keeps a zero or negative width
  // from dividing by zero, while the recorded value is the width as it was passed in.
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

// Builds a row whose size is known to the pixel, independent of any font. The text content made by
// the constructor is reset and replaced by a Block.
MMenuItem* BlockItem(int id, int width, int line, int* laidOut = nullptr) {
  auto* item = new MMenuItem(MString(), -1, id);
  MContentData& data = item->Content.Change();
  data.SetDefaults();
  // The kinds are assigned, not added, so the custom object is the row's whole content. The owned
  // bit goes with handing over the new Block, which nothing in these tests deletes.
  data.kinds = MContentData::KindCustom | MContentData::KindCustomOwned;
  data.customObject = new Block(width, line, laidOut);
  return item;
}

// The -1 stands for no icon. The row goes to a menu through AddItem and is freed with it, so tests
// keep only borrowed pointers to rows.
MMenuItem* TextItem(char const* text, int id) { return new MMenuItem(MString(text), -1, id); }

class MenuFixture : public guitest::HeadlessFixture<listtest::ListStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    // Rectangles are inclusive, so this work area is 1000 x 700 pixels. The expected columns, row
    // counts and wrapping widths below are worked out from these two numbers.
    system.SetWorkArea(MRectT<int>(0, 0, 999, 699));
  }
  // A menu whose rows are 20 pixels before measuring.
  static std::unique_ptr<MMenu> MakeMenu(char const* id = "menu") {
    auto menu = std::make_unique<MMenu>(nullptr, MString(id));
    menu->ItemHeight = 20;
    menu->PixelItemHeight = true;
    return menu;
  }
  // Asking for the size is not a pure query: it also settles the menu's ItemHeight and
  // ColumnCount, which the tests read afterwards. Call it after the rows and the preset column
  // count are in place.
  static MVector2DT<int> Measure(MMenu& menu) {
    int w = 0, h = 0;
    menu.GetMinimalClientAreaSize(w, h);
    return MVector2DT<int>(w, h);
  }
};

// ---- measuring ----

TEST_F(MenuFixture, GridFitsTheWorkArea) {
  // `rowPixels` is the height of the content alone; the row adds 2 pixels to it. `presetColumns`
  // is what the caller sets before measuring, `columns` and `rows` what the measurement must
  // arrive at.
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
    // A row never gets lower than the 20 it started with: 18 + 2 = 20, while 900 + 2 = 902. With
    // rows of 20, 700 / 20 = 35 fit on a screen, so 50 items need 2 columns of 25, or 17 rows when
    // 3 columns were asked for.
    int const rowHeight = std::max(20, c.rowPixels + 2);
    EXPECT_EQ(menu->ItemHeight, rowHeight);
    EXPECT_EQ(menu->ColumnCount, c.columns);
    EXPECT_EQ(size.y, c.rows * rowHeight);
    // Each column is the content's 30 pixels plus a cell margin of 4, so the widths are 34, 68 and
    // 102 for one, two and three columns.
    EXPECT_EQ(size.x, (30 + 4) * c.columns);
  }
}

TEST_F(MenuFixture, TooWideItemWrapsEveryRowToTheWorkArea) {
  auto menu = MakeMenu();
  menu->ItemChecks = true;
  // The check box size comes from the style and takes part in the width left for the content, so
  // it has to be set before measuring.
  style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 10;
  int laidOut = 0;
  menu->AddItem(BlockItem(0, 40, 16));
  menu->AddItem(BlockItem(1, 2500, 16, &laidOut));  // 3 lines at the work-area width
  // `release` hands the submenu to the row, and the flag on the next line makes the row delete it.
  // Without the flag it would leak.
  menu->GetItem(1)->SubMenu = MakeMenu("sub").release();
  menu->GetItem(1)->OwnsSubMenu = true;
  MVector2DT<int> const size = Measure(*menu);
  // These pixels of a row go to the arrow, the check box and the two margins, and the content is
  // laid out in what remains of the 1000. The three lines expected below hold for a remaining
  // width of 834 to 1249.
  int const extra = menu->ArrowSpacing + 10 + 2 * menu->ItemMargin;
  EXPECT_EQ(laidOut, 1000 - extra);
  // The wrapped row sets the height for the whole menu, 3 * 16 + 2 = 50, although the first row
  // needs only 18.
  EXPECT_EQ(menu->ItemHeight, 3 * 16 + 2);
  EXPECT_EQ(size.x, 1000 + 4);  // the whole width is used, then the cell margin
  EXPECT_EQ(menu->ColumnCount, 1);
}

TEST_F(MenuFixture, SecondMeasurementKeepsColumnsAndRowHeight) {
  auto menu = MakeMenu();
  for (int i = 0; i < 50; ++i) menu->AddItem(BlockItem(i, 30, 28));
  Measure(*menu);
  // The starting point for the rest: 28 + 2 = 30 pixels per row, 700 / 30 = 23 rows per screen,
  // and 50 items over 23 give three columns. Without it the later checks would prove nothing.
  ASSERT_EQ(menu->ColumnCount, 3);  // 23 rows of 30 per screen
  while (menu->GetCount() > 3) menu->DeleteItem(menu->GetCount() - 1);
  // The new row alone would need only 12 pixels, less than the 30 already set. Four items in the
  // three columns kept from before take two rows, hence the height of 60.
  menu->AddItem(BlockItem(99, 30, 10));
  MVector2DT<int> const size = Measure(*menu);
  EXPECT_EQ(menu->ColumnCount, 3);
  EXPECT_EQ(menu->ItemHeight, 30);
  EXPECT_EQ(size.y, 2 * 30);
}

// ---- rows ----

TEST_F(MenuFixture, RowPaintsItsIconOnlyWhenItHasOne) {
  // The drawer stores a pointer to this mask, so the mask is declared first and outlives it. Its
  // 16 x 16 pixels appear as a difference of 15 between the inclusive edges.
  MAlphaMask save;
  save.Create(MVector2DT<int>(16, 16));
  mdtest::RecordingDrawer drawer;
  drawer.icons[MStdIcon::Save] = &save;
  drawer.defaultFont = &style.font;
  drawer.metrics[MStyleMetrics::MaxStdIconSizeX] = 24;
  // The icon's own mask, told from the text's by its size.
  auto iconMasks = [&](int icon) {
    MMenuItem item(MString("x"), icon, 5);
    EXPECT_EQ(item.State, 0x24);
    EXPECT_EQ(item.ID, 5);
    // One drawer serves all the icon numbers, so the calls of the previous row have to go before
    // this one is counted.
    drawer.calls.clear();
    item.Content.Paint(drawer, MRectT<int>(0, 0, 199, 29), MControlState::Enabled);
    int masks = 0;
    for (auto const& call : drawer.calls)
      masks += call.name == "AlphaMask" && call.rect.right - call.rect.left == 15 && call.rect.bottom - call.rect.top == 15;
    return masks;
  };
  EXPECT_EQ(iconMasks(MStdIcon::Save), 1);
  // An icon number with no mask behind it, negative or large, must paint just like -1: the text
  // appears and no icon mask is drawn.
  for (int icon : {-1, 145, -7}) EXPECT_EQ(iconMasks(icon), 0) << icon;
}

TEST_F(MenuFixture, BitmapRowShowsItsBitmapAsImageZero) {
  // The row refers to this very bitmap and not to a copy, as the address check below shows. The
  // caller therefore has to keep it alive longer than the row, which the order of declaration does
  // here.
  MBitmap bitmap(MVector2DT<int>(12, 12));
  MMenuItem item(MString("pic"), bitmap, 3);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.metrics[MStyleMetrics::MaxStdIconSizeX] = 24;
  ASSERT_NE(item.Content.Data().document, nullptr);
  EXPECT_EQ(item.Content.Data().document->GetImage(0, drawer), &bitmap);
  item.Content.Paint(drawer, MRectT<int>(0, 0, 199, 29), MControlState::Enabled);
  // The result gathers over all the calls, so one matching blit is enough. A width of 12 shows as
  // 11 between inclusive edges, and the bounds keep the picture within columns 0 to 29.
  bool blitted = false;
  // Whole, inside the icon cell (30 wide with its padding).
  for (auto const& call : drawer.calls)
    blitted |= call.name == "StretchBlt" && call.rect.right - call.rect.left == 11 && call.rect.left >= 0 &&
               call.rect.right < 30;
  EXPECT_TRUE(blitted);
}

TEST_F(MenuFixture, TextIsMarkup) {
  auto menu = MakeMenu();
  MMenuItem plain(MString("word"), -1, 0);
  MMenuItem bold(MString("<b>word</b>"), -1, 0);
  // The menu has no rows; it only supplies the control for which a measuring drawer is made. Equal
  // widths mean that the tags were taken as mark-up, since drawn as text they would make the
  // second row wider.
  auto drawer = MRenderer::DrawerForMeasuring(*menu);
  EXPECT_EQ(bold.Content.GetWidth(*drawer, 100), plain.Content.GetWidth(*drawer, 100));
}

// Counts the menus alive.
class CountedMenu : public MMenu {
public:
  // The counter is held by reference and must outlive the menus that use it.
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
  // This menu lives on the stack, so a row that deleted it would free memory that is not its own.
  // Its row below leaves OwnsSubMenu at its default.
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
  // Leaving the scope destroys the outer menu, whose first row deletes `owned`, whose row in turn
  // deletes `deeper`. The count falls from 3 to 1, and the one left is `shared`.
  EXPECT_EQ(alive, 1);
}

TEST_F(MenuFixture, SeparatorNeedsARowBefore) {
  auto menu = MakeMenu();
  // On an empty menu the call adds no row at all, so a menu cannot begin with a line.
  menu->AddSeparator();
  EXPECT_EQ(menu->GetCount(), 0);
  menu->AddItem(TextItem("a", 4));
  menu->AddSeparator();
  ASSERT_EQ(menu->GetCount(), 2);
  MMenuItem* line = menu->GetItem(1);
  EXPECT_EQ(line->ID, 0);
  // The state is exactly this one bit, so a separator lacks Enabled, and the pointer passes over
  // it as it does over a disabled row. Its ID of 0 does not identify it, since ordinary rows may
  // have that ID too.
  EXPECT_EQ(line->State, MListItemState::HasCheckBox);
  EXPECT_EQ(line->SubMenu, nullptr);
}

TEST_F(MenuFixture, XmlItemsBecomeRowsAndNestedItemsOwnedSubMenus) {
  MXmlItem root;
  root.SetName("menu");
  // The new element is attached to `parent` and is not deleted here. A null `id` leaves the
  // attribute out, which differs from giving an empty one and results in a row with ID 0.
  auto add = [](MXmlItem& parent, char const* text, char const* id) {
    auto* item = new MXmlItem(parent, "item");
    item->SetAttribute("text", MString(text));
    if (id) item->SetAttribute("id", MString(id));
    return item;
  };
  add(root, "Open", "7")->SetAttribute("icon", MString("save"));
  MXmlItem* recent = add(root, "Recent", nullptr);
  add(*recent, "one", "11");
  // This item has an id and a child of its own, so the nesting goes three levels deep and loading
  // has to recurse.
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
  // The submenus are created by the loading, so the rows must own them; no one else holds a
  // pointer with which to free them.
  EXPECT_TRUE(row->OwnsSubMenu);
  ASSERT_EQ(row->SubMenu->GetCount(), 2);
  EXPECT_EQ(row->SubMenu->GetItem(0)->ID, 11);
  MMenuItem* nested = row->SubMenu->GetItem(1);
  ASSERT_NE(nested->SubMenu, nullptr);
  EXPECT_EQ(nested->SubMenu->GetItem(0)->ID, 13);
  EXPECT_TRUE(nested->SubMenu->GetItem(0)->State & MListItemState::Enabled);
}

// ---- interaction ----

// Records the menu-closed records it receives.
class NotifyTarget : public MControl {
public:
  NotifyTarget() : MControl(nullptr, MString("bar")) {}
  // Returning 1 reports the record as handled. `value` carries the modal result and `otherWindow`
  // the menu that closed; all other events take the normal path through MControl.
  int Event(MSystemEventParams const& event) override {
    if (event.type != E::MenuClosed) return MControl::Event(event);
    closed.push_back(event.value);
    menus.push_back(event.otherWindow);
    return 1;
  }
  std::vector<int> closed;
  std::vector<MControl*> menus;
};

class Executed : public MEventTarget {
public:
  // The sender is the row that was executed. The notification is queued, so the list fills only
  // when the events are pumped.
  void OnExecute(MOnNotifyParams& params) { senders.push_back(params.sender); }
  std::vector<MObject*> senders;
};

// root: "sub" (opens sub1: "subsub" opening sub2: "leaf" 9), "a" 1, disabled "b" 2, a separator,
// "c" 3. The pointer rests at (100, 100).
class ChainFixture : public MenuFixture {
protected:
  // The base set-up comes first because it registers the controls and sets the work area. Rows are
  // then tied together from the leaf up to the root.
  void SetUp() override {
    MenuFixture::SetUp();
    system.SetPointer(MVector2DT<int>(100, 100));
    root = MakeMenu("root");
    sub1 = new MMenu(nullptr, MString("sub1"));
    sub2 = new MMenu(nullptr, MString("sub2"));
    sub2->AddItem(TextItem("leaf", 9));
    sub1->AddItem(TextItem("subsub", 8));
    sub1->GetItem(0)->SubMenu = sub2;
    sub1->GetItem(0)->OwnsSubMenu = true;
    root->AddItem(TextItem("sub", 0));
    root->GetItem(0)->SubMenu = sub1;
    root->GetItem(0)->OwnsSubMenu = true;
    root->AddItem(TextItem("a", 1));
    root->AddItem(TextItem("b", 2));
    // Only this bit is cleared, which leaves the row in the menu with its ID and its other state.
    // That is what separates it from the separator below.
    root->GetItem(2)->State &= ~MListItemState::Enabled;
    root->AddSeparator();
    root->AddItem(TextItem("c", 3));
    root->GetItem(1)->OnExecute.Add(&executed, &Executed::OnExecute);
  }
  void Key(MControl& menu, int key) { system.PressKey(menu, key, 0); }
  // Opens the whole chain from the root, the keyboard ending in sub2's parent sub1.
  void OpenChain() {
    // Right opens the submenu of the selected row and also moves the keyboard into it, so a row
    // has to be selected before each press. After both presses sub2 is the active window.
    root->SetSelected(0, 0);
    Key(*root, E::KeyCodeRight);
    sub1->SetSelected(0, 0);
    Key(*sub1, E::KeyCodeRight);
  }
  static bool Shown(MControl& menu) { return menu.IsWindowVisible(); }
  void MoveTo(MMenu& menu, int index) {
    // The middle of the row's rectangle is used, so the result does not depend on how the edges
    // between rows are decided. The coordinates are those of the menu itself.
    MRectT<int> const r = menu.GetItemRect(index);
    MSystemEventParams move;
    move.type = E::MouseMove;
    move.x = (r.left + r.right) / 2;
    move.y = (r.top + r.bottom) / 2;
    system.SendInput(menu, move);
  }

  // Owns the whole chain: destroying it deletes sub1 through its first row, and that deletes sub2.
  // The two plain pointers below are borrowed and must not be deleted.
  std::unique_ptr<MMenu> root;
  MMenu* sub1 = nullptr;
  MMenu* sub2 = nullptr;
  Executed executed;
};

TEST_F(ChainFixture, EscapeInTheThirdLevelClosesTheChainWithCancel) {
  bool allShown = false;
  MControl* active = nullptr;
  // DoModal returns only once the menu has ended, so the keys are queued beforehand and run inside
  // its loop. The state of the open chain is copied into locals because the menus are hidden again
  // by the time it can be checked.
  system.ScriptCall([&] {
    OpenChain();
    allShown = Shown(*root) && Shown(*sub1) && Shown(*sub2);
    active = system.GetActiveWindow();
    Key(*sub2, E::KeyCodeEscape);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Cancel);
  EXPECT_TRUE(allShown);
  EXPECT_EQ(active, sub2);
  EXPECT_EQ(root->ResultID, -1);
  EXPECT_EQ(root->ChosenItem, nullptr);
  EXPECT_FALSE(Shown(*root) || Shown(*sub1) || Shown(*sub2));
  // This is the menu's link to the submenu now open, not the row's pointer of the same name. The
  // row keeps its submenu for the next showing.
  EXPECT_EQ(root->SubMenu, nullptr);
}

TEST_F(ChainFixture, LeftClosesOnlyTheInnermostSubMenu) {
  system.ScriptCall([&] {
    root->SetSelected(0, 0);
    Key(*root, E::KeyCodeRight);
    ASSERT_EQ(system.GetActiveWindow(), sub1);
    Key(*sub1, E::KeyCodeLeft);
    EXPECT_FALSE(Shown(*sub1));
    EXPECT_TRUE(Shown(*root));
    EXPECT_EQ(system.GetActiveWindow(), root.get());
    // Closing has to undo the link in both directions, or the root would go on treating sub1 as
    // open.
    EXPECT_EQ(root->SubMenu, nullptr);
    EXPECT_EQ(sub1->ParentMenu, nullptr);
    // Left leaves the root running, so something must still end it or DoModal below would not
    // return.
    Key(*root, E::KeyCodeEscape);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Cancel);
}

TEST_F(ChainFixture, ReturnOpensASubMenuAndKeepsTheKeyboardRightMovesIn) {
  system.ScriptCall([&] {
    root->SetSelected(0, 0);
    Key(*root, E::KeyCodeReturn);
    EXPECT_TRUE(Shown(*sub1));
    EXPECT_EQ(sub1->ParentMenu, root.get());
    // Return opens the submenu without giving it the keyboard, unlike Right on a closed one. The
    // Right that follows finds it open and only moves in.
    EXPECT_EQ(system.GetActiveWindow(), root.get());
    Key(*root, E::KeyCodeRight);
    EXPECT_EQ(system.GetActiveWindow(), sub1);
    Key(*sub1, E::KeyCodeReturn);  // opens sub2; nothing is executed
    EXPECT_TRUE(Shown(*sub2));
    sub2->SetSelected(0, 0);
    Key(*sub2, E::KeyCodeReturn);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Ok);
  EXPECT_EQ(root->ResultID, 9);
  // The choice is made two levels down but is reported by the root, the menu the caller ran. The
  // pointer stays valid after closing because the rows still own their submenus.
  EXPECT_EQ(root->ChosenItem, sub2->GetItem(0));
  EXPECT_FALSE(Shown(*sub1) || Shown(*sub2));
}

TEST_F(ChainFixture, ActivationOutsideTheChainCancelsInsideItDoesNot) {
  MControl other(nullptr, MString("other"));
  // The control is made into a real window by hand, and the flag tells it that it has one. It
  // belongs to no menu, which makes it count as outside the chain.
  system.CreateWindowControl(other, other.ID, 0, {0, 0}, {50, 50}, 0);
  other.Flags.HasSystemWindow = true;
  system.ScriptCall([&] {
    OpenChain();
    root->Activate();  // the parent from a submenu
    EXPECT_TRUE(Shown(*sub1) && Shown(*sub2));
    sub1->Activate();
    EXPECT_TRUE(Shown(*root) && Shown(*sub2));
    // No key follows: this activation alone must end the modal loop and take the submenus with it.
    system.Activate(other);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Cancel);
  EXPECT_EQ(root->ResultID, -1);
  EXPECT_FALSE(Shown(*sub1) || Shown(*sub2));
}

TEST_F(ChainFixture, NotifyControlLearnsTheResultAndDecidesOnDeactivation) {
  NotifyTarget bar;
  system.CreateWindowControl(bar, bar.ID, 0, {0, 0}, {50, 50}, 0);
  bar.Flags.HasSystemWindow = true;
  // With a notify control no modal loop runs. The call returns with the menu open, and the endings
  // arrive at `bar` as events instead of as a return value.
  root->ShowMenu(300, 200, nullptr, &bar);
  EXPECT_TRUE(Shown(*root));
  EXPECT_EQ(root->Position, MVector2DT<int>(300, 200));
  // Losing the activation to a press on the notify control does not close it: that press is the
  // notify control's.
  bar.VisibleRect = MRectT<int>(0, 0, 49, 49);
  // The pointer decides whose press it was. It starts at (100, 100), outside the 50 x 50 rectangle
  // of `bar`, so it has to move inside before the activation changes.
  system.SetPointer(MVector2DT<int>(10, 10));
  system.Activate(bar);
  EXPECT_TRUE(bar.closed.empty());
  root->SetSelected(1, 0);
  // The menu stays open after the choice, so the same showing can end a second time and sends two
  // records, Ok and then Cancel.
  Key(*root, E::KeyCodeReturn);
  Key(*root, E::KeyCodeEscape);
  EXPECT_EQ(bar.closed, (std::vector<int>{MModalValue::Ok, MModalValue::Cancel}));
  EXPECT_EQ(bar.menus, (std::vector<MControl*>{root.get(), root.get()}));
  EXPECT_TRUE(Shown(*root));  // the notify control hides it
  EXPECT_EQ(root->ResultID, -1);
  // Escape puts ResultID back to -1 but leaves the earlier choice in ChosenItem. A receiver must
  // therefore go by the reported value and not by this pointer.
  EXPECT_EQ(root->ChosenItem, root->GetItem(1));
  guitest::PumpEvents();
  EXPECT_EQ(executed.senders, (std::vector<MObject*>{root->GetItem(1)}));
}

TEST_F(ChainFixture, EachShowingResetsTheResult) {
  system.ScriptCall([&] {
    // The move selects the row before the button goes down, as with a real mouse. The choice
    // itself is made by the release.
    MoveTo(*root, 1);
    MSystemEventParams click;
    MRectT<int> const r = root->GetItemRect(1);
    click.x = (r.left + r.right) / 2;
    click.y = (r.top + r.bottom) / 2;
    click.type = E::LeftDown;
    click.buttons = E::LeftButton;
    system.SendInput(*root, click);
    EXPECT_TRUE(Shown(*root));  // a press only selects
    click.type = E::LeftUp;
    click.buttons = 0;
    system.SendInput(*root, click);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Ok);
  EXPECT_EQ(root->ResultID, 1);
  EXPECT_EQ(root->ChosenItem, root->GetItem(1));
  // Both locals start with values other than the expected -1 and null, so the checks fail if the
  // script did not run.
  int shownResult = 0;
  MMenuItem* shownChoice = root->GetItem(0);
  system.ScriptCall([&] {
    // Read before Escape, which shows that the previous choice was dropped by the new showing and
    // not by the cancelling.
    shownResult = root->ResultID;
    shownChoice = root->ChosenItem;
    Key(*root, E::KeyCodeEscape);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Cancel);
  EXPECT_EQ(shownResult, -1);
  EXPECT_EQ(shownChoice, nullptr);
  EXPECT_EQ(root->ChosenItem, nullptr);
}

TEST_F(ChainFixture, PointerSkipsSeparatorsAndDisabledRows) {
  system.ScriptCall([&] {
    MoveTo(*root, 1);
    // A row that cannot be selected leaves the selection where it was, so 1 survives the two moves
    // that follow until row 4 takes over.
    EXPECT_EQ(root->SelectedIndex, 1);
    MoveTo(*root, 2);  // disabled
    EXPECT_EQ(root->SelectedIndex, 1);
    MoveTo(*root, 3);  // separator
    EXPECT_EQ(root->SelectedIndex, 1);
    MoveTo(*root, 4);
    EXPECT_EQ(root->SelectedIndex, 4);
    // The keyboard may reach a disabled row, which then does not execute.
    root->SetSelected(2, 0);
    Key(*root, E::KeyCodeReturn);
    EXPECT_TRUE(Shown(*root));
    Key(*root, E::KeyCodeEscape);
  });
  EXPECT_EQ(root->DoModal(nullptr), MModalValue::Cancel);
}

}  // namespace

// ---- window menu ----

namespace {

// A window menu holding a 100 x 50 gap and a button that ends it with a value of its own, 12.
class WindowMenuFixture : public MenuFixture {
protected:
  // The button starts at y 60, below the 50 pixels of the gap, so the two do not overlap and the
  // menu's size follows from both.
  void SetUp() override {
    MenuFixture::SetUp();
    new MSpacer(&menu, MString("gap"), MVector2DT<int>(100, 50));
    auto* button = new MButton(&menu, MString("twelve"), MContent(MString("12")));
    button->ModalValue = static_cast<MModalValue::Enum>(12);
    button->Position = MVector2DT<int>(0, 60);
  }
  MWindowMenu menu{MString("values")};
};

TEST_F(WindowMenuFixture, OpensInsideTheWorkAreaAtTheCorner) {
  system.SetPointer(MVector2DT<int>(995, 695));
  MVector2DT<int> corner;
  system.ScriptCall([&] {
    // The position is read while the menu is open. Position plus size is the first pixel past the
    // menu, so (1000, 700) means that it ends exactly at the last pixel of the work area, pushed
    // back from the pointer at (995, 695).
    corner = MVector2DT<int>(menu.Position.x + menu.GetSizeInUse().x, menu.Position.y + menu.GetSizeInUse().y);
    menu.EndModal(MModalValue::Cancel);
  });
  menu.ExecuteModal(nullptr);
  EXPECT_EQ(corner, MVector2DT<int>(1000, 700));
}

TEST_F(WindowMenuFixture, EndedByItsButtonOrByAnotherWindow) {
  system.SetPointer(MVector2DT<int>(10, 10));
  // The click is queued by the IDs of window and button, since ExecuteModal does not return before
  // the menu has ended.
  system.ScriptClick(MString("values"), MString("twelve"));
  EXPECT_EQ(menu.ExecuteModal(nullptr), 12);

  MControl other(nullptr, MString("other"));
  system.CreateWindowControl(other, other.ID, 0, {0, 0}, {50, 50}, 0);
  other.Flags.HasSystemWindow = true;
  // The same menu object runs a second time, and the 12 from the first run must not carry over
  // into this result.
  system.ScriptCall([&] { system.Activate(other); });
  EXPECT_EQ(menu.ExecuteModal(nullptr), MModalValue::Cancel);
}

}  // namespace

// ---- the combo edit's drop-down ----

namespace {

class Closed : public MEventTarget {
public:
  void OnClose(MOnNotifyParams&) { ++count; }
  int count = 0;
};

class ComboMenuFixture : public MenuFixture {
protected:
  // Replaces the rows: the old ones are cleared before the new ones are added. An empty list
  // therefore leaves an empty menu.
  void Fill(std::initializer_list<char const*> texts) {
    menu.List->Clear(false, true);
    for (char const* text : texts) menu.AddItem(new MComboEditMenuItem(MString(text)));
  }
  MComboEditMenu menu{nullptr, MString()};
};

TEST_F(ComboMenuFixture, RowsArePlainTextsWithIdZero) {
  MComboEditMenuItem row{MString("<b>x</b>")};
  EXPECT_EQ(row.ID, 0);
  EXPECT_EQ(row.State, 0x24);
  EXPECT_EQ(Text(row.Text), "<b>x</b>");
  EXPECT_EQ(Text(row.Content.GetText()), "<b>x</b>");  // not mark-up
  // No document is built for the text, in contrast to MMenuItem, which reads the same string as
  // mark-up. A combo value may thus contain angle brackets.
  EXPECT_EQ(row.Content.Data().document, nullptr);
}

TEST_F(ComboMenuFixture, ChoosingReportsTheRowCancellingMinusOne) {
  Fill({"alpha", "beta", "gamma"});
  Closed closed;
  menu.OnClose.Add(&closed, &Closed::OnClose);
  // ShowModal returns with the menu still open, so the keys are pressed afterwards and need no
  // script. OnClose is queued and is counted only after the pumping.
  menu.ShowModal(nullptr);
  ASSERT_EQ(menu.GetCount(), 3);
  menu.SetSelected(1, 0);
  system.PressKey(menu, E::KeyCodeReturn, 0);
  guitest::PumpEvents();
  EXPECT_EQ(closed.count, 1);
  // Combo rows all have the ID 0, so this value says only that something was chosen. Which row it
  // was has to be read from ChosenItem, and -1 marks a cancelled menu.
  EXPECT_EQ(menu.ResultID, 0);
  ASSERT_NE(menu.ChosenItem, nullptr);
  EXPECT_EQ(Text(menu.ChosenItem->Text), "beta");

  menu.ShowModal(nullptr);
  system.PressKey(menu, E::KeyCodeEscape, 0);
  guitest::PumpEvents();
  EXPECT_EQ(closed.count, 2);
  EXPECT_EQ(menu.ResultID, -1);
  EXPECT_EQ(menu.ChosenItem, nullptr);
}

TEST_F(ComboMenuFixture, RefillingDeletesTheRowsAnEmptyMenuRefuses) {
  Fill({"a", "b"});
  Fill({"c"});
  ASSERT_EQ(menu.GetCount(), 1);
  EXPECT_EQ(Text(menu.GetItem(0)->Text), "c");
  Fill({});
  EXPECT_EQ(menu.GetCount(), 0);
  EXPECT_EQ(menu.GetCursor(MVector2DT<int>(5, 5), nullptr), MStdCursor::No);
  menu.ShowModal(nullptr);
  // With no row to choose Return has no effect, while Escape must still be able to close the menu.
  system.PressKey(menu, E::KeyCodeReturn, 0);
  EXPECT_TRUE(menu.IsWindowVisible());
  system.PressKey(menu, E::KeyCodeEscape, 0);
  EXPECT_FALSE(menu.IsWindowVisible());
}

}  // namespace

// ---- painting ----

namespace {

// The list style with a filled 8 x 8 "right" arrow.
class ArrowStyle : public listtest::ListStyle {
public:
  ArrowStyle() {
    arrow.Create(MVector2DT<int>(8, 8));
    arrow.Fill(255);
  }
  // The returned mask stays the style's own. Icons other than the arrow are null, so dark pixels
  // at the right of a row can come only from the arrow.
  MAlphaMask* GetIcon(MStdIcon::Enum icon, MControl*, MControlState::Set) override {
    return icon == MStdIcon::Right ? &arrow : nullptr;
  }
  MAlphaMask arrow;
};

class PaintedMenuTest : public guitest::HeadlessFixture<ArrowStyle> {};

// An open menu painted by the software drawer of its window; the picture is written for a person
// to look at (MENU_SCREENSHOT names the file).
TEST_F(PaintedMenuTest, OpenMenuShowsHighlightArrowAndDisabledRow) {
  // This fixture does not derive from MenuFixture, because it needs the other style, and so it
  // repeats that set-up here.
  RegisterWidgets();
  RegisterLists();
  system.SetWorkArea(MRectT<int>(0, 0, 999, 699));
  MMenu menu(nullptr, MString("menu"));  // painted by the software renderer its window gets
  menu.AddItem(new MMenuItem(MString("Open"), -1, 1));
  menu.AddItem(new MMenuItem(MString("Recent"), -1, 2));
  auto* recent = new MMenu(nullptr, MString("recent"));
  recent->AddItem(new MMenuItem(MString("one"), -1, 3));
  menu.GetItem(1)->SubMenu = recent;
  menu.GetItem(1)->OwnsSubMenu = true;
  menu.AddSeparator();
  menu.AddItem(new MMenuItem(MString("<b>Save</b> as"), -1, 4));
  menu.GetItem(3)->State &= ~MListItemState::Enabled;
  menu.AddItem(new MMenuItem(MString("Quit"), -1, 5));
  menu.ShowMenu(20, 20, nullptr, &menu);  // its own notify control: nothing ends a loop
  menu.SetSelected(0, 0);
  // Painting is deferred: the menu is marked, the marks are carried out and the window is updated
  // before its bitmap is read. Reading earlier could show the picture from before the selection.
  menu.Invalidate();
  menu.PerformInvalidate();
  system.Update(menu);
  MBitmap& pixels = MWindowSystemHeadless::GetRecord(menu)->Bitmap;
  auto at = [&](int x, int y) { return pixels.GetRow(y)[x]; };
  MRectT<int> const open = menu.GetItemRect(0), sub = menu.GetItemRect(1), quit = menu.GetItemRect(4);
  // Two pixels in from the right edge at half height lies clear of the text and the arrow, so the
  // plain row background is compared.
  EXPECT_EQ(at(open.right - 2, (open.top + open.bottom) / 2), MColor(120, 160, 230, 255)) << "highlight";
  EXPECT_EQ(at(quit.right - 2, (quit.top + quit.bottom) / 2), MColor(250, 250, 250, 255)) << "plain row";
  // The arrow sits in the column at the right, only on the row with a submenu.
  int const arrowX = sub.right - (menu.ArrowSpacing + 8) / 2;
  // The point is the middle of the arrow column. The mask is filled completely, so the arrow is
  // dark there, while the same column in the last row shows the light background.
  EXPECT_LT(at(arrowX, (sub.top + sub.bottom) / 2).red, 40) << "arrow";
  EXPECT_GT(at(arrowX, (quit.top + quit.bottom) / 2).red, 200) << "no arrow";
  if (char const* path = std::getenv("MENU_SCREENSHOT")) pixels.SavePNG(MString(path));
  menu.Hide();
}

}  // namespace

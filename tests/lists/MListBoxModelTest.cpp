/*
 * Checks what a list box holds rather than how it draws: its rows and who owns them, lookup by id,
 * the state bits of a row, and the way these travel to and from XML. Two XML paths are covered.
 * SaveState and LoadState carry the user's checks and selection between lists, matching rows by
 * id, while LoadDefinition builds rows and switches from attributes. Rows from MakeList have the
 * ids "item 0", "item 1" and so on, which the expected strings rely on.
 */
#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MTranslator.h"
#include "io/MXmlItem.h"
#include "tests/lists/ListTestSupport.h"

namespace {

using namespace listtest;

// Counts the layouts a list box runs.
class CountingListBox : public MListBox {
public:
  using MListBox::MListBox;
  // Counts first and then runs the real layout, so the list box behaves as usual while a test
  // compares the counter before and after a call.
  void Actualise() override {
    ++actualised;
    MListBox::Actualise();
  }
  int actualised = 0;
};

// Tells its owner when it is deleted.
class Tracked : public MListItemData {
public:
  // Keeps a reference, so the counter must outlive the object; the tests declare it before the
  // items that hold this data.
  explicit Tracked(int& deleted) : deleted_(deleted) {}
  ~Tracked() override { ++deleted_; }

private:
  int& deleted_;
};

// Turns the saved "item" elements into one string per row, in document order, such as "item 3
// check=1 selected=1". An attribute that was not written leaves no trace in the string, so a
// comparison also proves what was left out.
std::vector<std::string> ItemElements(MXmlItem& state) {
  std::vector<std::string> out;
  MXmlItem::Iterator it;
  it.Reset(state, MString("item"));
  while (MXmlItem* e = it.GetNext()) {
    std::string line = Text(e->GetAttribute(MString("id"), MString()));
    // GetAttribute without a name reads the attribute that HasAttribute has just found, so the two
    // calls must stay together in this order.
    if (e->HasAttribute("check")) line += " check=" + Text(e->GetAttribute());
    if (e->HasAttribute("selected")) line += " selected=" + Text(e->GetAttribute());
    out.push_back(line);
  }
  return out;
}

class ListBoxModelTest : public ListFixture {};

// The List object does not exist before there are rows, so the queries here must cope with a null
// List and answer "none" (-1 or false) instead of reading it.
TEST_F(ListBoxModelTest, AFreshListBoxHasNoList) {
  MListBox list(&window, MString("fresh"));
  EXPECT_EQ(list.List, nullptr);
  EXPECT_FALSE(list.IsItem(0));
  EXPECT_EQ(list.GetFirstSelected(), -1);
  EXPECT_EQ(list.GetItemByID(MString("a")), -1);
  EXPECT_EQ(list.GetItemAtPos(0, 0), -1);
  // Edges are inclusive, so right and bottom at -1 with left and top at 0 make a rectangle of zero
  // width and height.
  EXPECT_EQ(list.GetItemRect(0), MRectT<int>(0, 0, -1, -1));
  EXPECT_TRUE(list.OwnsItems);
  EXPECT_FALSE(list.MultiSelect || list.SelectOnMove || list.ItemMovable || list.SkipDisabled ||
               list.ComputeColumnCount || list.PixelItemHeight || list.ItemChecks);
  EXPECT_EQ(list.ItemHeight, 4) << "the style's default row height";
  // With MultiSelect on, saving also has to look at the selection of rows, here without a List.
  // The result is compared with what the base class alone writes: the list box must add nothing.
  list.MultiSelect = true;
  MXmlItem saved, plain;
  EXPECT_EQ(list.SaveState(saved), list.MControl::SaveState(plain));
  EXPECT_EQ(saved.GetAttributes().GetCount(), plain.GetAttributes().GetCount());
  EXPECT_FALSE(saved.HasAttribute("selected"));
  EXPECT_TRUE(ItemElements(saved).empty());
  list.Actualise();
  EXPECT_FALSE(list.ScrollBar->IsEnabled());
  EXPECT_EQ(list.ScrollBar->PageSize, 1);
}

TEST_F(ListBoxModelTest, ItemsAreAddedAndDeleted) {
  auto* list = new CountingListBox(&window, MString("l"));
  MListBoxItem* first = TextItem(MString("a"));
  list->AddItem(first);
  EXPECT_EQ(list->GetItem(0), first);
  list->AddItem(TextItem(MString("b")));
  // Taken after both rows are in, so that layouts run by AddItem do not count below.
  int const layouts = list->actualised;
  // An item that was never added, then the indexes just below and just past the two rows (-1 and
  // 2): the deletions that must change nothing.
  MListBoxItem foreign;
  list->DeleteItem(&foreign);
  list->DeleteItem(-1);
  list->DeleteItem(2);
  EXPECT_EQ(list->actualised, layouts) << "nothing to delete, no layout";
  EXPECT_EQ(list->GetCount(), 2);
  list->DeleteItem(first);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->actualised, layouts + 1);
  EXPECT_EQ(list->List->GetCapacity(), 1) << "the storage shrinks";
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
  // Clear frees the storage but keeps the List object, which is still read here.
  EXPECT_EQ(list->List->GetItems(), nullptr);
}

TEST_F(ListBoxModelTest, NewItemsAndOwnedData) {
  MListBoxItem item;
  // Written as a number so that a changed default shows up. The two low bits, which hold the
  // check, are 0 in 0x24, so a new item is unchecked.
  EXPECT_EQ(item.State, 0x24);
  EXPECT_EQ(item.Content.Data().placement, MAlignment::Left);
  EXPECT_EQ(item.Content.Data().textAlignment.GetValue(), 0x18);
  int deleted = 0;
  {
    auto* list = new MListBox(&window, MString("l"));
    MListBoxItem* owning = TextItem(MString("a"));
    owning->Data = new Tracked(deleted);
    // This kind makes the item delete its Data. The borrowing item below keeps the default kind,
    // which leaves Data alone.
    owning->DataKind = 2;
    MListBoxItem* borrowing = TextItem(MString("b"));
    Tracked borrowed(deleted);
    borrowing->Data = &borrowed;
    list->AddItem(owning);
    list->AddItem(borrowing);
    delete list;
    // Must be read inside the block: borrowed lives on the stack and raises the counter to 2 when
    // the block ends.
    EXPECT_EQ(deleted, 1) << "only owned data goes with its item";
  }
  // Without OwnsItems the items outlive the list box.
  auto* list = new MListBox(&window, MString("l"));
  MListBoxItem* kept = TextItem(MString("kept"));
  list->AddItem(kept);
  // Fetched before the list box goes, since the rows can only be reached through it afterwards.
  // With OwnsItems off this object survives too, and the test has to empty and delete it itself.
  MListBox::ItemList* items = list->List;
  list->OwnsItems = false;
  delete list;
  EXPECT_EQ(Text(kept->GetID()), "kept");
  items->Clear(false, true);
  delete items;
}

TEST_F(ListBoxModelTest, IdsIgnoreCaseAndEmptyIdsMatchNothing) {
  MListBox& list = MakeList(0, 20, 106, 95);
  for (char const* id : {"Alpha", "", "ALPHA", "Alph"}) list.AddItem(TextItem(MString(id)));
  // Rows 0 and 2 both match when case is ignored; the first one wins.
  EXPECT_EQ(list.GetItemByID(MString("alpha")), 0);
  EXPECT_EQ(list.GetItemByID(MString("alp")), -1) << "the whole id";
  // Row 1 has an empty id, yet searching for an empty id does not find it.
  EXPECT_EQ(list.GetItemByID(MString()), -1);
  list.ItemChecks = true;
  // Four rows are checked but only three are saved below: a row without an id could not be found
  // again on loading.
  for (int i = 0; i < 4; ++i) list.SetItemCheck(i, 1, 0);
  list.SetSelected(1, 0);
  MXmlItem state;
  list.SaveState(state);
  EXPECT_EQ(ItemElements(state), (std::vector<std::string>{"Alpha check=1", "ALPHA check=1", "Alph check=1"}));
  EXPECT_FALSE(state.HasAttribute("selected")) << "the selected row has no id";
}

TEST_F(ListBoxModelTest, SavedStateRoundTrips) {
  struct Case {
    bool multi, checks;
    std::vector<std::string> items;
  };
  // Rows 1 and 3 checked, rows 2 and 3 selected, cursor on 3.
  Case const cases[] = {
      {false, true, {"item 1 check=1", "item 3 check=1"}},
      {true, false, {"item 2 selected=1", "item 3 selected=1"}},
      {true, true, {"item 1 check=1", "item 2 selected=1", "item 3 check=1 selected=1"}},
      {false, false, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multi << c.checks);
    MListBox& list = MakeList(5, 20, 106, 95);
    list.MultiSelect = c.multi;
    list.ItemChecks = c.checks;
    list.SetItemCheck(1, 1, 0);
    list.SetItemCheck(3, 1, 0);
    // Puts the cursor on row 3. The calls with three arguments after it set the selected bits of
    // rows 2 and 3, which count only with MultiSelect.
    list.SetSelected(3, 0);
    list.SetSelected(2, 1, 0);
    list.SetSelected(3, 1, 0);
    MXmlItem state;
    EXPECT_TRUE(list.SaveState(state));
    // The cursor is saved by id on the list's own element in all four cases, even when no row has
    // anything to save.
    EXPECT_EQ(Text(state.GetAttribute(MString("selected"), MString())), "item 3");
    EXPECT_EQ(ItemElements(state), c.items);

    MListBox& other = MakeList(5, 20, 106, 95);
    other.MultiSelect = c.multi;
    other.ItemChecks = c.checks;
    // A check that the saved state does not contain. Row 4 must read 0 after loading, so old
    // checks cannot survive beside the loaded ones.
    other.SetItemCheck(4, 2, 0);
    other.LoadState(state);
    Selects();
    EXPECT_EQ(other.SelectedIndex, 3);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(other.GetItem(i)->State & MListItemState::CheckMask, c.checks && (i == 1 || i == 3) ? 1 : 0) << i;
      EXPECT_EQ(bool(other.GetItem(i)->State & MListItemState::Selected), c.multi && (i == 2 || i == 3)) << i;
    }
    delete &list;
    delete &other;
  }
}

TEST_F(ListBoxModelTest, StateFilesAreUserInput) {
  MListBox& list = MakeList(4, 20, 106, 95);
  list.ItemChecks = true;
  list.MultiSelect = true;
  // Row 2 loses its check box, so the check that the state asks for below must not reach it.
  list.GetItem(2)->State &= ~MListItemState::HasCheckBox;
  list.SetSelected(1, 0);
  MXmlItem state;
  state.SetAttribute("selected", MString("gone"));
  for (char const* id : {"missing", "item 2", "item 3"}) {
    auto* e = new MXmlItem(state, MString("item"));
    e->SetAttribute("id", MString(id));
    // 7 is binary 111; only the low two bits fit the check, which gives 3 for row 3.
    e->SetAttribute("check", MString("7"));
  }
  list.LoadState(state);
  EXPECT_EQ(list.SelectedIndex, 1) << "a row that is gone leaves the cursor";
  EXPECT_EQ(list.GetItem(2)->State & MListItemState::CheckMask, 0) << "no check box, no check";
  EXPECT_EQ(list.GetItem(3)->State & MListItemState::CheckMask, 3) << "checks keep two bits";
  EXPECT_TRUE(SelectedBits(list).empty()) << "reset, and no row asked to be selected";
}

TEST_F(ListBoxModelTest, DefinitionBuildsTheRowsAndSwitches) {
  MXmlItem root;
  auto* def = new MXmlItem(root, MString("listbox"));
  def->SetAttribute("id", MString("fromxml"));
  def->SetAttribute("multiselect", MString("1"));
  def->SetAttribute("itemmovable", MString("1"));
  def->SetAttribute("itemheight", MString("0"));
  def->SetAttribute("minvisiblerows", MString("5"));
  def->SetAttribute("columncount", MString("0"));
  def->SetAttribute("columnwidth", MString("-3"));
  // Rows count from 0, so this means "three". The attribute comes before any row is added to the
  // element, but it can only take effect once the rows are built.
  def->SetAttribute("selected", MString("2"));
  def->SetAttribute("checkboxes", MString("1"));
  for (char const* text : {"one", "two", "three"}) {
    auto* row = new MXmlItem(*def, MString("item"));
    row->SetAttribute("text", MString(text));
  }
  // Returns the first matching element, so this check and the disabling below both go to row
  // "one".
  def->GetExistingSubItem(MString("item"))->SetAttribute("check", MString("1"));
  def->GetExistingSubItem(MString("item"))->SetAttribute("enabled", MString("0"));
  window.LoadDefinitionSubcontrols(root, 0);
  Selects();
  ASSERT_EQ(window.Children.GetCount(), 1);
  auto* list = dynamic_cast<MListBox*>(window.Children[0]);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->MultiSelect && list->ItemMovable && list->ItemChecks && list->OwnsItems);
  EXPECT_TRUE(list->IsVariableHeight()) << "an item height of 0 measures the rows";
  EXPECT_EQ(list->MinVisibleRows, 5);
  EXPECT_EQ(list->ColumnCount, 1) << "kept at least 1";
  EXPECT_EQ(list->ColumnWidth, 1);
  ASSERT_EQ(list->GetCount(), 3);
  // The elements have no id attribute; the text serves as the id.
  EXPECT_EQ(Text(list->GetItem(1)->GetID()), "two");
  EXPECT_EQ(list->GetItem(0)->State, MListItemState::HasCheckBox | 1);
  EXPECT_EQ(list->SelectedIndex, 2);

  MXmlItem bad;
  bad.SetAttribute("alignment", MString("nowhere"));
  MListBoxItem item;
  EXPECT_THROW(item.LoadDefinition(bad), MException);
}

// Item switches are bytes: a number counts by its low byte ("check" by its low two bits).
TEST_F(ListBoxModelTest, DefinitionSwitchesReadOnlyTheirLowBits) {
  struct Case {
    char const* name;
    char const* value;
    MListItemState::Set state;
  };
  using S = MListItemState;
  // Low bytes: 256 and 512 give 0 and switch off, 257 gives 1 and -1 gives 255, which switch on.
  // For "check" the low two bits of 7 are 3 and those of 6 are 2.
  for (Case c : {Case{"check", "7", S::Enabled | S::HasCheckBox | 3}, Case{"check", "6", S::Enabled | S::HasCheckBox | 2},
                 Case{"enabled", "256", S::HasCheckBox}, Case{"enabled", "257", S::Enabled | S::HasCheckBox},
                 Case{"hascheckbox", "512", S::Enabled}, Case{"hascheckbox", "0", S::Enabled},
                 Case{"selected", "256", S::Enabled | S::HasCheckBox},
                 Case{"selected", "-1", S::Enabled | S::HasCheckBox | S::Selected}}) {
    MXmlItem row;
    row.SetAttribute(c.name, MString(c.value));
    MListBoxItem item;
    item.LoadDefinition(row);
    EXPECT_EQ(item.State, c.state) << c.name << "=" << c.value;
  }
}

// The list's own attributes: "selected" past the rows is ignored; "checkboxes" is "itemchecks"
// by another name.
TEST_F(ListBoxModelTest, DefinitionSelectedPastTheRowsAndCheckBoxes) {
  struct Case {
    char const* name;
    char const* value;
    bool checks;
  };
  for (Case c : {Case{"checkboxes", "1", true}, Case{"itemchecks", "1", true}, Case{"checkboxes", "0", false},
                 Case{"itemchecks", "0", false}, Case{"checkboxes", "256", false}}) {
    MXmlItem def;
    def.SetAttribute(c.name, MString(c.value));
    def.SetAttribute("selected", MString("2"));
    for (int i = 0; i < 2; ++i) new MXmlItem(def, MString("item"));
    MListBox list(&window, MString("l"));
    list.LoadDefinition(def);
    EXPECT_EQ(list.ItemChecks, c.checks) << c.name << "=" << c.value;
    MXmlItem plain;
    for (int i = 0; i < 2; ++i) new MXmlItem(plain, MString("item"));
    // A second list from the same two rows but without "selected" supplies the expected index, so
    // the test does not fix which row a loaded list starts on.
    MListBox reference(&window, MString("r"));
    reference.LoadDefinition(plain);
    EXPECT_EQ(list.SelectedIndex, reference.SelectedIndex) << "as if there were no \"selected\"";
    EXPECT_EQ(list.GetCount(), 2);
  }
}

TEST_F(ListBoxModelTest, HelpLines) {
  struct Case {
    bool multi, movable;
    char const* name;
    int lines;
  };
  // Five lines are the base; ItemMovable adds one and MultiSelect adds two, so both together give
  // 8.
  for (Case c : {Case{false, false, "Listbox", 5}, Case{false, true, "Listbox", 6},
                 Case{true, false, "Multi-selection listbox", 7}, Case{true, true, "Multi-selection listbox", 8}}) {
    MListBox list(&window, MString("h"));
    list.MultiSelect = c.multi;
    list.ItemMovable = c.movable;
    EXPECT_TRUE(list.HasHelpInfo());
    MXmlItem help;
    list.GetHelpInfo(help);
    EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), c.name);
    std::vector<std::string> lines;
    MXmlItem::Iterator it;
    it.Reset(help, MString("controlitem"));
    while (MXmlItem* e = it.GetNext()) lines.push_back(Text(e->GetValue()));
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    // The line for movable items stands before this one and shifts it from 4 to 5. The two lines
    // for multi-selection come after it and do not move it.
    EXPECT_EQ(lines[c.movable ? 5 : 4],
              "<control>Home</control> key selects the first item, <control>End</control> "
              "selects the last one.");
  }
}

}  // namespace

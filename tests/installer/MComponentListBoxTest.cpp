// The component list: rows whose mark-up is parsed once, measured beside their check boxes,
// toggled by their check rectangles, and a saved state that keeps no row.
#include <gtest/gtest.h>

#include <memory>

#include "installer/MComponentListBoxItem.h"
#include "io/MXmlItem.h"
#include "richtext/MSTMLParagraph.h"
#include "tests/installer/PayloadTestSupport.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

using listtest::E;

// Shared by all CountingRow objects, so it totals the parses of the whole list; SetUp zeroes it to
// keep one test's count out of the next.
int parses = 0;

// Counts how often the row's mark-up is parsed.
class CountingRow : public MComponentListBoxItem {
public:
  using MComponentListBoxItem::MComponentListBoxItem;
  MSTML* GetMSTML(MControl* list, char selected) const override {
    ++parses;
    return MComponentListBoxItem::GetMSTML(list, selected);
  }
};

// Collects the rows in the order their check events arrive; the tests pump events before they read
// it.
class CheckListener : public MEventTarget {
public:
  void OnCheck(MOnItemParams<MComponentListBoxItem*>& params) { checked.push_back(params.item); }
  std::vector<MComponentListBoxItem*> checked;
};

class ComponentListTest : public listtest::WindowFixture<listtest::ListStyle> {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    parses = 0;
    style.metrics[MStyleMetrics::ListBoxItemCheckBoxSize] = 13;
    list = new MComponentListBox(&window, MString("componentpanel"));
    list->CreateList();
    list->ItemChecks = true;
    // With a height of 0 each row is measured from its own content, which the measuring test
    // depends on.
    list->SetItemHeight(0);
    list->OnItemCheck.Add(&listener, &CheckListener::OnCheck);
  }
  // A row for a new "files" element with the text.
  MComponentListBoxItem* Row(std::string const& name, std::string const& text) {
    auto* element = new MXmlItem(definition, MString("files"));
    element->SetValue(Utf8(text));
    auto* row = new CountingRow(element, Utf8(name));
    list->List->Add(row);
    return row;
  }
  // Lays the list out at (10, 10) with a client area `width` pixels wide.
  void Place(int width, int height = 200) {
    list->Position = list->TotalPosition = MVector2DT<int>(10, 10);
    list->Size = MVector2DT<int>(width, height);
    list->InitializeAllControls();
    // The first layout shows how much of Size the frame takes; that difference is added and the
    // list laid out again. If a width of 300 left a client area of 296, Size.x would grow to 304.
    // The + 1 is there because the right edge is inclusive.
    list->Size.x += width - (list->ClientRect.right - list->ClientRect.left + 1);
    list->InitializeAllControls();
    ASSERT_EQ(list->ClientRect.right - list->ClientRect.left + 1, width);
  }
  // Takes a point relative to the list and adds the list's position, so x = 150 is sent as 160.
  // The press and the release both go straight to the list, the release with no button held.
  void Click(int x, int y) {
    MSystemEventParams e;
    e.x = x + list->TotalPosition.x;
    e.y = y + list->TotalPosition.y;
    e.type = E::LeftDown;
    e.buttons = E::LeftButton;
    list->Event(e);
    e.type = E::LeftUp;
    e.buttons = 0;
    list->Event(e);
  }
  int Checked(int index) const { return list->GetItem(index)->State & MListItemState::CheckMask; }
  // (text, font) of every word of the row's content.
  static std::vector<std::pair<std::string, int>> Words(MContent const& content) {
    std::vector<std::pair<std::string, int>> words;
    MSTML* document = content.Data().document;
    // Without a document the loop ends at once and the result is empty; children that are not
    // paragraphs are skipped.
    for (int i = 0; document && i < document->children.GetCount(); ++i)
      if (auto* p = dynamic_cast<MSTMLParagraph*>(document->children[i]))
        for (int w = 0; w < p->words.GetCount(); ++w)
          if (!p->words[w]->text.IsEmpty()) {
            std::string text = Text(p->words[w]->text);
            // Blanks around a word are cut so that expectations need not follow the spacing. A
            // word of blanks only becomes an empty entry: the first erase clears it, and npos + 1
            // wraps to 0 in the second.
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            words.push_back({text, p->words[w]->font});
          }
    return words;
  }
  // Builds the content a row is expected to make from its name and description, so that heights
  // can be computed independently of the row.
  static MContent Markup(std::string const& name, std::string const& text) {
    MContent content;
    content.Change().SetSTML(Utf8("<b>" + name + "</b><justify>" + text));
    return content;
  }

  MXmlItem definition;
  MComponentListBox* list = nullptr;
  CheckListener listener;
};

}  // namespace

TEST_F(ComponentListTest, ARowIsItsNameInBoldAndItsDescriptionObeyed) {
  MComponentListBoxItem* row = Row("Drums", "a <i>x</i> b");
  EXPECT_EQ(row->State, 0x24);
  EXPECT_EQ(row->elements.GetCount(), 1);
  EXPECT_EQ(Text(row->description), "a <i>x</i> b");
  auto const words = Words(row->GetContent(list, row->State));
  // The tags must turn into fonts and not show up as text; -1 is what a word without a font of its
  // own carries.
  std::vector<std::pair<std::string, int>> const expected = {
      {"Drums", MStdFont::Bold}, {"a", -1}, {"x", MStdFont::Italic}, {"b", -1}};
  EXPECT_EQ(words, expected);
}

TEST_F(ComponentListTest, MarkupIsParsedOnceWhateverIsDoneWithTheRow) {
  Row("One", "first");
  Row("Two", "second");
  Place(300);
  mdtest::RecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.clip = MRectT<int>(0, 0, 399, 299);
  // Each round paints, measures and selects row 1, then row 0, so every use that might parse again
  // happens three times and row 0 ends up selected.
  for (int i = 0; i < 3; ++i) {
    list->Paint(drawer);
    list->GetItemHeightOfItem(0);
    Click(150, list->GetItemRect(1).top + 2);
    Click(150, list->GetItemRect(0).top + 2);
  }
  EXPECT_EQ(list->SelectedIndex, 0);
  // Three paints of two rows make 6 items. Without this check, a list that painted nothing could
  // still pass the parse count below.
  EXPECT_GE(style.items.size(), 6u);  // the rows were painted
  // Selected now, the row still shows the content of its first request.
  MComponentListBoxItem& first = *list->GetItem(0);
  // Addresses are compared, so an equal but newly built content would fail.
  EXPECT_EQ(&first.GetContent(list, first.State | MListItemState::Selected).Data(),
            &first.GetContent(list, first.State).Data());
  EXPECT_EQ(parses, 2);
}

TEST_F(ComponentListTest, ARowIsMeasuredBesideItsCheckBox) {
  // 300 pixels less the check box (13) and twice the check margin (4): 279. A description that
  // wraps differently at 279 and at 287 or 300 pixels tells the widths apart.
  std::string text;
  // Lengthens the second word one letter at a time until the heights at 279 and 287 pixels differ;
  // 287 is 300 less the check box alone, so a forgotten margin shows. If no length up to 199 does
  // it, the text stays empty and the assertion below stops the test.
  for (int n = 1; n < 200 && text.empty(); ++n) {
    std::string const candidate = "w " + std::string(static_cast<std::size_t>(n), 'x');
    MContent content = Markup("N", candidate);
    if (MListBoxItem::CalculateItemHeight(list, 279, content) != MListBoxItem::CalculateItemHeight(list, 287, content))
      text = candidate;
  }
  ASSERT_FALSE(text.empty());
  Row("N", text);
  Place(300);
  MContent content = Markup("N", text);
  EXPECT_EQ(list->GetItemHeightOfItem(0), MListBoxItem::CalculateItemHeight(list, 279, content));
  EXPECT_NE(list->GetItemHeightOfItem(0), MListBoxItem::CalculateItemHeight(list, 300, content));
}

TEST_F(ComponentListTest, TheCheckRectangleTogglesAndTheRestSelects) {
  Row("One", "first");
  Row("Two", "second");
  Place(300);
  MRectT<int> const check = list->GetItemCheckRect(1);
  Click((check.left + check.right) / 2, (check.top + check.bottom) / 2);
  // The mark changes during the click itself, while the listener hears of it only once the events
  // are pumped.
  EXPECT_EQ(Checked(1), 1);
  guitest::PumpEvents();
  EXPECT_EQ(listener.checked, std::vector<MComponentListBoxItem*>{list->GetItem(1)});
  EXPECT_EQ(list->SelectedIndex, 0);

  MRectT<int> const row = list->GetItemRect(1);
  // Three pixels inside the right edge is well away from the check box, so this click must move
  // the selection and leave the mark alone.
  Click(row.right - 3, (row.top + row.bottom) / 2);
  EXPECT_EQ(list->SelectedIndex, 1);
  EXPECT_EQ(Checked(1), 1);
  guitest::PumpEvents();
  // Still the one event from the first click: selecting a row sends no check event.
  EXPECT_EQ(listener.checked.size(), 1u);
}

TEST_F(ComponentListTest, ASavedStateKeepsNoRow) {
  Row("One", "first");
  Row("Two", "second");
  Place(300);
  // One row is checked and the other selected, so that there is something a saved state could
  // wrongly keep.
  list->SetItemCheck(0, 1, 0);
  list->GetItem(1)->State |= MListItemState::Selected;
  list->SetSelected(1, 0);
  MXmlItem state;
  list->SaveState(state);
  EXPECT_EQ(state.GetExistingSubItem(MString("item")), nullptr);
  EXPECT_FALSE(state.HasAttribute(MString("selected")));
  list->LoadState(state);
  // Both rows are back at the value a new row starts with, so loading a state without rows resets
  // the check and the selection.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(list->GetItem(i)->State, 0x24) << i;
}

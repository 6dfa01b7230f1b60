/*
 * Checks that a list of plain text rows uses the text itself as a row's identity, and that a long
 * row is painted as a single clipped line. One helper builds the list with 20 pixel rows and a
 * fixed size, on which the pixel positions depend. Selection and check marks are written to an XML
 * element, then loaded back or inspected there. Painting goes to a recording drawer that also
 * keeps the clip of each text call.
 */
#include <gtest/gtest.h>

#include "io/MXmlItem.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MRecordingDrawer.h"

namespace {

using namespace listtest;

MStringListBoxItem* Row(char const* text) {
  auto* item = new MStringListBoxItem;
  item->State = MListItemState::Enabled | MListItemState::HasCheckBox;
  item->Text = MString(text);
  return item;
}

// Remembers the clip in force at each text.
class ClipRecordingDrawer : public mdtest::RecordingDrawer {
public:
  void AlignedTextOutCore(MFont& font, MRectT<int> r, MString const& s, MSet<char> a, MColor c, int op) override {
    // The base records the text of the same call, so `clips` and `texts` run in step and share
    // their indexes.
    RecordingDrawer::AlignedTextOutCore(font, r, s, a, c, op);
    clips.push_back(clip);
  }
  std::vector<MRectT<int>> clips;
};

class StringListBoxTest : public ListFixture {
protected:
  MStringListBox& Strings(std::initializer_list<char const*> texts) {
    auto* list = new MStringListBox(&window, MString("strings"));
    list->ItemHeight = 20;
    list->PixelItemHeight = true;
    list->ScrollBar->Size = list->ScrollBar->MinimalSize = MVector2DT<int>(16, 95);
    for (char const* text : texts) list->AddItem(Row(text));
    list->Position = list->TotalPosition = MVector2DT<int>(10, 10);
    list->Size = MVector2DT<int>(106, 95);
    list->InitializeAllControls();
    return *list;
  }
};

TEST_F(StringListBoxTest, IdsAreTheTextsIgnoringCase) {
  MStringListBox& list = Strings({"zero", "Style", "STYLE", ""});
  EXPECT_EQ(list.GetItemByID(MString("style")), 1);
  EXPECT_EQ(list.GetItemByID(MString("STYLE")), 1);
  EXPECT_EQ(list.GetItemByID(MString()), -1);
  list.SetSelected(2, 0);
  MXmlItem state;
  list.SaveState(state);
  EXPECT_EQ(Text(state.GetAttribute(MString("selected"), MString())), "STYLE");
  // Moves the selection away first, so the load has something to change. Row 2 was saved, but its
  // text also matches row 1 when case is ignored, and the search stops there.
  list.SetSelected(0, 0);
  list.LoadState(state);
  EXPECT_EQ(list.SelectedIndex, 1) << "the first of the two";
}

TEST_F(StringListBoxTest, CheckedRowsAreSavedByText) {
  MStringListBox& list = Strings({"a", "b", "c", ""});
  list.ItemChecks = true;
  list.SetItemCheck(1, 1, 0);
  list.SetItemCheck(2, 1, 0);
  list.SetItemCheck(3, 1, 0);
  MXmlItem state;
  EXPECT_TRUE(list.SaveState(state));
  std::vector<std::string> ids;
  MXmlItem::Iterator it;
  it.Reset(state, MString("item"));
  while (MXmlItem* e = it.GetNext()) {
    ids.push_back(Text(e->GetAttribute(MString("id"), MString())));
    EXPECT_EQ(Text(e->GetAttribute(MString("check"), MString())), "1");
    EXPECT_FALSE(e->HasAttribute("selected"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c"}));
}

TEST_F(StringListBoxTest, ALongRowIsOneLineClippedToItsRow) {
  MStringListBox& list = Strings({"short", "a row text much longer than the ninety pixels of the column"});
  ClipRecordingDrawer drawer;
  drawer.defaultFont = &style.font;
  drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
  list.Paint(drawer);
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(drawer.texts[1].second.GetValue(), 0x18) << "single line";
  // The second row covers y 20 to 39. Across, 106 less the 16 of the scroll bar leaves columns 0
  // to 89, and an inset of 2 on both sides gives 2 to 87.
  EXPECT_EQ(drawer.clips[1], MRectT<int>(2, 20, 87, 39)) << "the row less the content insets";
  EXPECT_EQ(drawer.calls[drawer.calls.size() - 1].rect.top, 20) << "placed at the top of its row";
  MContent shown = list.GetItem(0)->GetContent(&list, 0);
  EXPECT_EQ(shown.Data().placement, 5) << "the content's own left,top";
}

}  // namespace

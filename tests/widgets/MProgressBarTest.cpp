/*
 * Checks a progress bar's ratio arithmetic, painted percentage, repaint area, loading from XML and
 * use from a second thread, with a recording drawer and a headless window system in place of a
 * screen. The fixture prepares one window by hand and puts bars of a fixed size at a fixed offset
 * in it. Tests change a bar through its setters and read the effect back as the recorded text or
 * as the window's dirty rectangle. That dirty state belongs to the window and outlasts a single
 * change, so it has to be cleared between measurements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/MSynchronizationObject.h"
#include "gui/MRenderer.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/support/MTestText.h"
#include "widgets/MProgressBar.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

using Rect = MRectT<int>;

class ProgressBarTest : public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterXmlKeywords();
    window.ControlType = MControlType::Window;
    window.Size = MVector2DT<int>(300, 100);
    // Control rectangles include their last pixel, so a size of 300 by 100 ends at 299 and 99.
    window.VisibleRect = Rect(0, 0, 299, 99);
    system.CreateWindowControl(window, window.ID, 0, {0, 0}, window.Size, 0);
    window.Flags.HasSystemWindow = true;
    window.Flags.WindowInitialized = true;  // so changes mark the window dirty
  }
  // A bar 101 pixels wide and 20 high at (10, 30), so ratio r ends at x = trunc(100 r).
  MProgressBar& Bar(double minimum = 0, double maximum = 100) {
    // The bar gets the window as its parent and the tests never delete it, so one test may call
    // this repeatedly and collect several bars in the same window.
    auto* bar = new MProgressBar(&window, MString("p"), minimum, maximum);
    bar->TotalPosition = bar->Position = MVector2DT<int>(10, 30);
    bar->Size = MVector2DT<int>(101, 20);
    bar->VisibleRect = bar->ControlRect = bar->ClientRect = Rect(0, 0, 100, 19);
    return *bar;
  }
  // Resets the flag and the rectangle together, so that the next Dirty() reports only what was
  // marked after this call. A right edge left of the left edge stands for an empty rectangle.
  void ClearDirty() {
    MControlPaintPeer::DirtyPending(window) = 0;
    MControlPaintPeer::DirtyRect(window) = Rect(0, 0, -1, -1);
  }
  // The dirty rectangle in the bar's coordinates, or empty when nothing was marked.
  Rect Dirty() {
    if (!MControlPaintPeer::DirtyPending(window)) return Rect(0, 0, -1, -1);
    Rect const r = MControlPaintPeer::DirtyRect(window);
    // Subtracts the bar's offset of (10, 30), and one more on the right and bottom to turn
    // exclusive edges into inclusive ones: a whole bar is kept as (10, 30, 111, 50) and comes back
    // as (0, 0, 100, 19).
    return Rect(r.left - 10, r.top - 30, r.right - 11, r.bottom - 31);  // the window keeps it exclusive
  }
  // Paints into a recorder and returns the single text drawn. With any other number of texts it
  // returns a note such as "(0 texts)", which matches no expected percentage and shows the count
  // in the failure message.
  std::string PaintedText(MProgressBar& bar) {
    mdtest::RecordingDrawer drawer;
    drawer.defaultFont = &style.font;
    drawer.colors[MStdColor::Text] = MColor(0, 0, 0, 255);
    bar.Paint(drawer);
    if (drawer.texts.size() != 1) return "(" + std::to_string(drawer.texts.size()) + " texts)";
    // The mask limits the comparison to the bits of interest, so other format flags may change
    // without failing the test.
    EXPECT_EQ(drawer.texts[0].second.GetValue() & 0x1b, 0x19) << "centred both ways, single line";
    return Text(drawer.texts[0].first);
  }
  MControl window{nullptr, MString("w")};
};

TEST_F(ProgressBarTest, PercentageText) {
  struct Row {
    double minimum, maximum, value;
    char const* text;
  };
  // Halves round up: 125 of 1000 is 12.5% and shows 13%, while 124 shows 12%. An empty range
  // counts as complete whatever the value, values outside the range are not clamped, and a
  // reversed range works because both differences change sign: (25 - 100) / (0 - 100) is 75%. NaN
  // shows as 0%.
  Row const rows[] = {
      {0, 1000, 125, "13%"}, {0, 1000, 124, "12%"}, {5, 5, 0, "100%"},
      {5, 5, 7, "100%"},     {0, 100, -20, "-20%"}, {0, 100, 150, "150%"},
      {100, 0, 25, "75%"},   {0, 100, 0, "0%"},     {0, 100, std::numeric_limits<double>::quiet_NaN(), "0%"},
  };
  for (Row const& row : rows) {
    MProgressBar& bar = Bar(row.minimum, row.maximum);
    bar.SetValue(row.value);
    EXPECT_EQ(PaintedText(bar), row.text) << row.minimum << ".." << row.maximum << " at " << row.value;
  }
  MProgressBar& empty = Bar(3, 3);
  EXPECT_EQ(empty.GetRatio(), 1);
  EXPECT_EQ(empty.GetRatio(-50), 1);
  // With an argument, GetRatio rates that value instead of the stored one: 1 / 8 is 0.125.
  EXPECT_DOUBLE_EQ(Bar(0, 8).GetRatio(1), 0.125);
}

TEST_F(ProgressBarTest, RepaintsOnlyWhatChanged) {
  MProgressBar& bar = Bar(0, 1000);
  bar.SetValue(200);
  // Discards the marks left by creating the bar and moving it to 200, which would otherwise hide
  // whether the repeated value marks anything.
  ClearDirty();
  bar.SetValue(200);
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window)) << "the same value repaints nothing";

  // 20.0% to 20.4%: the text stays, the strip between the bar ends (x 20) repaints.
  bar.SetValue(204);
  // Both ratios, 0.200 and 0.204, truncate to x 20, and the strip includes both ends, so it is one
  // pixel wide rather than empty.
  EXPECT_EQ(Dirty(), Rect(20, 0, 20, 19));
  ClearDirty();
  // Back down keeps the strip ordered left to right.
  bar.SetValue(201);
  EXPECT_EQ(Dirty(), Rect(20, 0, 20, 19));
  ClearDirty();
  // 20.1% to 24.4% changes the text, so the whole bar repaints.
  bar.SetValue(244);
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19));
  ClearDirty();
  // 24.4% to 24.9% rounds to 25%: whole bar.
  bar.SetValue(249);
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19));
  ClearDirty();
  // Within 25%: 24.9% to 25.3% moves the end from x 24 to x 25.
  bar.SetValue(253);
  EXPECT_EQ(Dirty(), Rect(24, 0, 25, 19));
  ClearDirty();

  // A value whose ratio is not finite repaints everything, and so does leaving it.
  bar.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19));
  ClearDirty();
  bar.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19)) << "a NaN is never equal";
  ClearDirty();
  // The old NaN gives no bar end from which a strip could start, so the whole bar is expected
  // although the text stays 0%.
  bar.SetValue(0);
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19));
  ClearDirty();

  // IncValue returns the new value, 0 + 1. Both ends, at ratios 0 and 0.001, truncate to x 0,
  // which leaves the single column checked next.
  EXPECT_EQ(bar.IncValue(1), 1);
  EXPECT_EQ(Dirty(), Rect(0, 0, 0, 19)) << "0.1% stays 0%";
  ClearDirty();
  bar.SetAll(0, 10, 1);
  EXPECT_EQ(Dirty(), Rect(0, 0, 100, 19)) << "SetAll repaints the whole bar";
  EXPECT_DOUBLE_EQ(bar.GetRatio(), 0.1);
}

TEST_F(ProgressBarTest, DefinitionAndHelp) {
  MXmlItem item;
  // The two element names differ in case and both must produce a bar. This one has no attributes,
  // so it shows the defaults: value 0 in a range of 0 to 100.
  new MXmlItem(item, MString("progressbar"));
  auto* full = new MXmlItem(item, MString("ProgressBar"));
  full->SetAttribute("min", MString("-2.5"));
  full->SetAttribute("max", MString("7.5"));
  full->SetAttribute("value", MString("20"));
  window.LoadDefinitionSubcontrols(item, 0);
  ASSERT_EQ(window.Children.GetCount(), 2);
  auto* plain = dynamic_cast<MProgressBar*>(window.Children[0]);
  auto* set = dynamic_cast<MProgressBar*>(window.Children[1]);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(plain->GetValue(), 0);
  EXPECT_EQ(plain->GetRatio(100), 1);
  EXPECT_EQ(plain->GetRatio(50), 0.5);
  EXPECT_EQ(set->GetValue(), 20) << "stored unclamped";
  // (20 + 2.5) / (7.5 + 2.5) is 2.25; the value beyond the maximum is kept and not cut to a ratio
  // of 1.
  EXPECT_DOUBLE_EQ(set->GetRatio(), 2.25);

  EXPECT_EQ(plain->ControlType, MControlType::ProgressBar);
  EXPECT_EQ(plain->LayoutRatio.y, 0);
  EXPECT_FALSE(plain->Flags.TabStop);
  EXPECT_TRUE(plain->Flags.PartOfParent) << "passive";
  EXPECT_TRUE(plain->HasHelpInfo());
  EXPECT_NE(plain->DetectResizability(), 0);
  MXmlItem help;
  plain->GetHelpInfo(help);
  EXPECT_EQ(Text(help.GetAttribute(MString("controlname"), MString())), "Progress-bar");
  EXPECT_EQ(Text(help.GetAttribute(MString("control"), MString())),
            "Progressbar shows state during a time consuming operation. The operation shall finish when the "
            "percentage reaches 100%.");
}

// A worker drives the bar while the GUI thread ticks and paints.
TEST_F(ProgressBarTest, ThreadsWorkerSetsWhileGuiPaints) {
  window.WindowLock = new MERWLock;  // owned by the window
  window.Renderer = new MRenderer_MBitmap(0, 1);
  window.Renderer->Initialize(windows);
  MProgressBar& bar = Bar(0, 1000);
  windows.AddWindow(window);
  // The calls race with ticking and painting, so only the end state is checked: the last value set
  // is 399, and by the time the helper returns no repaint may be left pending.
  guitest::TickAndPaintWhile(windows, system, window, [&] {
    for (int i = 0; i < 400; ++i) {
      bar.SetValue(i);
      // Replaces the range as well as the value, at i = 0, 100, 200 and 300, so that painting also
      // meets a range that changes under it.
      if (i % 100 == 0) bar.SetAll(0, 1000 + i, i);
    }
  });
  EXPECT_EQ(bar.GetValue(), 399);
  EXPECT_FALSE(MControlPaintPeer::DirtyPending(window));
  // Undoes AddWindow while the window still exists, since the window is a member that goes away
  // with the fixture.
  windows.RemoveWindow(window);
}

}  // namespace

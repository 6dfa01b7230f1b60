/*
 * Checks envelope presets from the record up to the window that lists them. A graph writes its
 * points into an XML record, and another graph reads them back or a picture is made from them.
 * Pictures are tested twice over: as calls noted by a recording drawer, and as pixels of the
 * finished 48 by 48 bitmap. The range used for drawing and loading comes from the envelope in use,
 * so several tests put misleading range keys into the record. The fixture must enter its sandbox
 * before a preset file is written or a manager is started.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MEventBase.h"
#include "draw/MBitmap.h"
#include "editors/MEnvelopeGraphPresetManager.h"
#include "gui/MWindowsModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "lists/MXmlKeywords.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "tests/editors/EnvelopeGraphTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MPresetSandbox.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/RegisterWidgets.h"

namespace {

using presettest::Parse;

// Being the first base of the fixture, it is built before the sandbox and the headless machine and
// destroyed after them. As a plain field of the fixture, the module would be built last and die
// first.
struct EnvelopePresetModule {
  MWindowsModule module_;
};

// Envelope presets in a temporary HOME, under the module "synth", with a host control whose
// style draws one pixel per unit and an opaque blue.
class EnvelopePresetTest : public EnvelopePresetModule,
                           public SandboxFolderTest,
                           public guitest::HeadlessMachine<graphtest::GraphStyle> {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    EnterPresetSandbox(module_);
    windows.Module = &module_;
  }
  // The pointers are cleared while module_ is still alive; it goes only later, with the fixture's
  // first base.
  void TearDown() override {
    windows.Module = nullptr;
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  // The new item is handed over to e.points and not deleted here. Only position and type are set,
  // so tests that need curvature, smoothing or flags write them through e.points afterwards.
  static void AddPoint(MEnvelope& e, double x, double y, MEnvelopeItemType::Enum type = MEnvelopeItemType::Mode2) {
    auto* p = new MEnvelopeItem();
    p->x = x;
    p->y = y;
    p->Type = type;
    e.points.Add(p);
  }
  // The picture a record gives, with the graph's envelope as the live one.
  MBitmap* Picture(MXmlItem& record, MContent& content) {
    // The bitmap belongs to content, so the returned pointer is good only as long as the caller
    // keeps content alive and unchanged. It is null if no picture was made, which is why callers
    // assert it first.
    EXPECT_TRUE(graph.GetPresetContent(record, content, &host));
    return content.Data().ownedPicture.get();
  }

  MControl host{nullptr, MString("host")};
  MEnvelopeGraph graph;
};

TEST_F(EnvelopePresetTest, SavingAndLoadingRestoreThePointsAndIgnoreTheRangeKeys) {
  MEnvelope& e = *graph.Envelope;
  // Widens the range downwards, so that the first point's y of -0.5 lies inside it.
  e.MinY = -1;
  AddPoint(e, 0.125, -0.5, MEnvelopeItemType::Free1);
  e.points[0]->cx = 0.25;
  e.points[0]->c = -0.75;
  e.points[0]->flags = MEnvelopeItem::FixedX;
  e.points[0]->SmoothX1 = 0.3;
  e.points[0]->SmoothX2 = 0.6;
  AddPoint(e, 0.7, 0.9, MEnvelopeItemType::Sines);
  e.points[1]->SmoothX1 = e.points[1]->SmoothX2 = 0.2;
  e.points[1]->flags |= MEnvelopeItem::Locked;
  MXmlItem record;
  record.SetName(MString("preset"));
  EXPECT_TRUE(graph.SavePreset(record, 3, nullptr, 0));
  EXPECT_EQ(Text(record.GetAttribute(MString("minx"), MString())), "0");
  EXPECT_EQ(Text(record.GetAttribute(MString("miny"), MString())), "-1");
  EXPECT_EQ(Text(record.GetAttribute(MString("maxy"), MString())), "1");
  EXPECT_FALSE(record.HasAttribute(MString("name"))) << "nothing is asked";

  // If loading read these keys, the other envelope would end up with MinY -100 and MaxX 7. The
  // checks below expect its own -1 and 1.
  record.SetAttribute(MString("miny"), MString("-100"));
  record.SetAttribute(MString("maxx"), MString("7"));
  MEnvelopeGraph other;
  other.Envelope->MinY = -1;
  // Each recorder appends its number when called, so {1, 2} shows one OnChange followed by one
  // OnAfterChange, with no repeats.
  std::vector<int> order;
  envgraphtest::OrderRecorder first(order, 1), second(order, 2);
  other.OnChange.Add(&first, &envgraphtest::OrderRecorder::OnNotify);
  other.OnAfterChange.Add(&second, &envgraphtest::OrderRecorder::OnNotify);
  EXPECT_TRUE(other.LoadPreset(record, nullptr));
  envgraphtest::ExpectSameEnvelope(*other.Envelope, e);
  EXPECT_EQ(other.Envelope->MaxX, 1);
  EXPECT_EQ(other.Envelope->MinY, -1);
  guitest::PumpEvents();
  EXPECT_EQ(order, (std::vector<int>{1, 2})) << "a load announces the change";
}

TEST_F(EnvelopePresetTest, AnEmptyPresetIsATransparentPictureWithAFaintFrame) {
  MXmlItem record;
  Parse(record, "<preset/>");
  MContent content;
  MBitmap* picture = Picture(record, content);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->GetWidth(), 48);
  ASSERT_EQ(picture->GetHeight(), 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      bool const edge = x == 0 || y == 0 || x == 47 || y == 47;
      EXPECT_EQ(picture->GetRow(y)[x], MColor(0, 0, 255, edge ? 32 : 0)) << x << "," << y;
      // Stops at the first wrong pixel, as a wrong picture could otherwise report up to 48 * 48 =
      // 2304 failures.
      if (HasFailure()) return;
    }
  }
}

TEST_F(EnvelopePresetTest, ARecordIsDrawnInTheLiveEnvelopesRange) {
  graph.Envelope->MinY = 0;
  // In 0..4 the points' y of 2 lies exactly in the middle. In the record's own 0..1 it would be
  // far outside the picture.
  graph.Envelope->MaxY = 4;
  // Its own range keys are not read: the picture's envelope does not carry a range.
  MXmlItem record;
  Parse(record, "<preset MinY=\"0\" MaxY=\"1\"><Point x=\"0\" y=\"2\"/><Point x=\"1\" y=\"2\"/></preset>");
  envgraphtest::EnvelopeDrawer d;
  d.sizeWidth = d.sizeHeight = 48;
  MEnvelope shown;
  // Stands in for the graph's range, since the drawing takes the range from the envelope it is
  // given. Store then reads the record's points into it.
  shown.MaxY = 4;
  MXmlStore store(0, record);
  shown.Store(store);
  MEnvelopePresetBase::GetGraphImage(shown, d, MColorOp::Overlay);
  std::vector<mdtest::RecordingDrawer::Call> const vertices = d.Named("LineToF");
  // One vertex for each column inside the one-pixel frame: 48 - 2 = 46, starting at column 1.
  ASSERT_EQ(vertices.size(), 46u);
  for (auto const& v : vertices) EXPECT_EQ(v.rect.top, 23) << "half of 46 rows";
  EXPECT_EQ(vertices[0].rect.left, 1);
  EXPECT_EQ(vertices[0].op, MColorOp::Overlay);

  MContent content;
  MBitmap* picture = Picture(record, content);
  ASSERT_NE(picture, nullptr);
  // A coloured pixel in row 23 or 24 counts 1 and one elsewhere counts 100, so a single stray
  // pixel breaks the upper limit. Two full rows give at most 2 * 46 = 92. The frame is left out of
  // the loops because it has alpha of its own.
  int drawn = 0;
  for (int y = 1; y < 47; ++y)
    for (int x = 1; x < 47; ++x) drawn += picture->GetRow(y)[x].alpha != 0 ? (y == 23 || y == 24 ? 1 : 100) : 0;
  EXPECT_GT(drawn, 20) << "the line lies across the middle";
  EXPECT_LT(drawn, 100) << "and nowhere else";
}

TEST_F(EnvelopePresetTest, NothingIsDrawnIntoATinyDrawerOrForARangeWithoutExtent) {
  MEnvelope e;
  AddPoint(e, 0, 0.5);
  AddPoint(e, 1, 0.5);
  envgraphtest::EnvelopeDrawer tiny;
  // A one-pixel frame on both sides leaves 2 - 2 = 0 pixels for the curve.
  tiny.sizeWidth = tiny.sizeHeight = 2;
  MEnvelopePresetBase::GetGraphImage(e, tiny, MColorOp::Overlay);
  EXPECT_TRUE(tiny.calls.empty());

  e.MaxY = e.MinY;
  envgraphtest::EnvelopeDrawer flat;
  flat.sizeWidth = flat.sizeHeight = 48;
  MEnvelopePresetBase::GetGraphImage(e, flat, MColorOp::Overlay);
  EXPECT_TRUE(flat.calls.empty());

  // The same case for x, now through the graph. The picture still has to exist; with larger y
  // drawn higher, a line in the range 0..1 would run through pixel 20, 20.
  graph.Envelope->MaxX = graph.Envelope->MinX = 0.5;
  MXmlItem record;
  Parse(record, "<preset><Point x=\"0\" y=\"1\"/><Point x=\"1\" y=\"0\"/></preset>");
  MContent content;
  MBitmap* picture = Picture(record, content);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetRow(20)[20].alpha, 0) << "only the frame";
}

TEST_F(EnvelopePresetTest, ThePresetsWindowListsPictures) {
  // Written before the manager starts, so that it finds both presets. The second has no points and
  // must still get a picture.
  WriteFile(std::string(UserData) + "/synth/menvelopepresets.xml",
            "<menvelopepresets><preset name=\"ramp\"><Point x=\"0\" y=\"0\"/><Point x=\"1\" y=\"1\"/></preset>"
            "<preset name=\"flat\"/></menvelopepresets>");
  MEnvelopeGraphPresetManager manager;
  manager.Initialize(graph, &host);
  EXPECT_EQ(Text(manager.ManagerName), "menvelope");
  auto& window = *manager.SelectPreset(&host);
  ASSERT_EQ(window.List->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    MBitmap* picture = window.List->GetItem(i)->Content.Data().ownedPicture.get();
    ASSERT_NE(picture, nullptr) << i;
    EXPECT_EQ(picture->GetWidth(), 48);
  }
  // An import into the root pays for a row with its picture.
  EXPECT_EQ(window.RowMemory(), MPresetManagerBase::ImportRowMemory + 48 * 48 * 4);
  MOnNotifyParams params(window.List);
  // The handler is called directly, without a real click, so the selection it works on has to be
  // set by hand. Row 0 is "ramp", whose second point has y 1.
  window.List->SelectedIndex = 0;
  window.OnListBoxDoubleClick(params);
  ASSERT_EQ(graph.Envelope->points.GetCount(), 2) << "a chosen preset loads into the graph";
  EXPECT_EQ(graph.Envelope->points[1]->y, 1);
}

}  // namespace

/*
 * Tests the envelope editor both as a modal window and as an embedded control, each joining a
 * graph and two percent axes to an envelope held by the caller. Order matters in these tests:
 * range and points are set before the editor is built, because the axis bounds and the state that
 * Cancel returns to are taken at construction, and clicks are scripted before the modal run that
 * consumes them. Notification counts are read after the event queue has been pumped.
 */
#include "editors/MEnvelopeEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editors/MGraphEditor.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "tests/editors/EnvelopeGraphTestSupport.h"
#include "tests/editors/GraphTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

std::vector<std::string> EnvelopeEditorCaptions(MAxisRendererList& axis) {
  std::vector<std::string> out;
  axis.WithLabels([&](auto& labels) {
    for (int i = 0; i < labels.GetCount(); ++i) out.push_back(Text(labels[i]->Caption.GetText()));
  });
  return out;
}

class EnvelopeEditorNotes : public MEventTarget {
public:
  void OnNotify(MOnNotifyParams&) { ++count; }
  int count = 0;
};

class EnvelopeEditorTest : public graphtest::EditorTest {
protected:
  // Puts the points on y = x * x: (0, 0), (0.5, 0.25) and (1, 1). Edit uses indexes 1 and 2, so it
  // has to run after this.
  static void Fill(MEnvelope& envelope) {
    for (double x : {0.0, 0.5, 1.0}) {
      auto* p = new MEnvelopeItem();
      p->x = x;
      p->y = x * x;
      envelope.points.Add(p);
    }
    envelope.SnapToGridX = 1;
    envelope.OverrideUnitsY = 4;
  }
  // Changes points, range, snapping and unit overrides as an edit session would.
  static void Edit(MEnvelope& envelope) {
    envelope.points[1]->y = 0.9;
    envelope.points.Delete(2);
    envelope.MaxY = 2;
    envelope.SnapToGridX = 0;
    envelope.SnapToGridY = 1;
    envelope.OverrideUnitsY = 0;
    envelope.DrawingMode = 1;
  }
};

TEST_F(EnvelopeEditorTest, PercentAxesRoundTheConstructionRangeHalvesUp) {
  struct Case {
    double minX, maxX;
    std::string first, last;
  } const cases[] = {{0.005, 0.994, "1%", "81%"}, {-0.005, 1.0, "0%", "100%"}, {-0.255, 0.5, "-25%", "35%"}};
  // The first label is the rounded minimum: 0.5% becomes 1%, -0.5% becomes 0% and -25.5% becomes
  // -25%. The last captions fit steps of 20, as 1 + 4 * 20 = 81 and -25 + 3 * 20 = 35, and so stay
  // below the rounded maxima of 99% and 50%.
  for (Case const& c : cases) {
    MEnvelope envelope;
    envelope.MinX = c.minX;
    envelope.MaxX = c.maxX;
    envelope.MinY = c.minX;
    envelope.MaxY = c.maxX;
    MEnvelopeEditor editor(MString("env"), MString("Envelope"), envelope);
    for (MAxisRendererPercents* axis : {&editor.AxisX, &editor.AxisY}) {
      auto const captions = EnvelopeEditorCaptions(*axis);
      ASSERT_FALSE(captions.empty()) << c.minX;
      EXPECT_EQ(captions.front(), c.first) << c.minX;
      EXPECT_EQ(captions.back(), c.last) << c.minX;
    }
    EXPECT_EQ(editor.GraphEditor->AxisX, &editor.AxisX);
    EXPECT_EQ(editor.GraphEditor->AxisY, &editor.AxisY);
  }
}

TEST_F(EnvelopeEditorTest, CancelRestoresTheConstructionStateAndOkKeepsTheEdits) {
  for (char const* button : {"cancelbutton", "okbutton"}) {
    SCOPED_TRACE(button);
    MEnvelope envelope;
    Fill(envelope);
    // The comparison below only means something if this copy has points of its own, since Edit
    // changes a point in place and deletes another.
    MEnvelope const original = envelope;
    MEnvelopeEditor editor(MString("env"), MString("Envelope"), envelope);
    EnvelopeEditorNotes notes;
    editor.OnChange.Add(&notes, &EnvelopeEditorNotes::OnNotify);
    Edit(envelope);
    MEnvelope const edited = envelope;
    // Queued before DoModal, which does not return until the window has been closed.
    system.ScriptClick(MString("env"), MString(button));
    editor.DoModal(nullptr);
    guitest::PumpEvents();
    bool const cancelled = std::string(button) == "cancelbutton";
    envgraphtest::ExpectSameEnvelope(envelope, cancelled ? original : edited);
    EXPECT_EQ(envelope.MaxY, cancelled ? 1.0 : 2.0);
    // Cancel changes the envelope back, and that is announced once. Edit writes to the envelope
    // directly, so after OK there is nothing that the editor has to announce.
    EXPECT_EQ(notes.count, cancelled ? 1 : 0);
  }
}

TEST_F(EnvelopeEditorTest, GraphChangesReachTheOwner) {
  MEnvelope envelope;
  Fill(envelope);
  MEnvelopeEditor editor(MString("env"), MString("Envelope"), envelope);
  MEnvelopeEditorControl control(&window, MString("control"), &envelope, 0);
  EnvelopeEditorNotes windowNotes, controlNotes;
  editor.OnChange.Add(&windowNotes, &EnvelopeEditorNotes::OnNotify);
  control.OnChange.Add(&controlNotes, &EnvelopeEditorNotes::OnNotify);
  editor.EnvelopeGraph.FireChange();
  control.EnvelopeGraph.FireChange();
  // Several rounds, so that a change passed on twice would show up as a count of 2.
  for (int i = 0; i < 4; ++i) guitest::PumpEvents();
  EXPECT_EQ(windowNotes.count, 1);
  EXPECT_EQ(controlNotes.count, 1);
}

TEST_F(EnvelopeEditorTest, TheControlWithoutAnEnvelopeIsDisabledAndKeepsItsOwnAxes) {
  MEnvelopeEditorControl control(&window, MString("control"), nullptr, 0);
  EXPECT_FALSE(control.Flags.Enabled);
  ASSERT_NE(control.EnvelopeGraph.Envelope, nullptr);
  EXPECT_TRUE(control.EnvelopeGraph.Has(MEnvelopeGraph::OwnsEnvelope));
  EXPECT_EQ(control.GraphEditor->AxisX, nullptr);
  EXPECT_EQ(control.GraphEditor->AxisY, nullptr);
  EXPECT_EQ(EnvelopeEditorCaptions(control.AxisX).front(), "0%");

  MEnvelope envelope;
  // Axes rebuilt from this envelope would start at 25%, which tells them apart from the 0% kept
  // from construction.
  envelope.MinX = 0.25;
  control.SetEnvelope(&envelope);
  EXPECT_TRUE(control.Flags.Enabled);
  EXPECT_EQ(control.EnvelopeGraph.Envelope, &envelope);
  EXPECT_EQ(EnvelopeEditorCaptions(control.AxisX).front(), "0%") << "the axes keep their construction bounds";
  // This also detaches the local envelope, which is destroyed before the control because it was
  // declared later.
  control.SetEnvelope(nullptr);
  EXPECT_FALSE(control.Flags.Enabled);
  EXPECT_NE(control.EnvelopeGraph.Envelope, &envelope);
}

TEST_F(EnvelopeEditorTest, TheControlsSizeIsTheGraphEditorsMinimalClientArea) {
  MEnvelope envelope;
  MEnvelopeEditorControl control(&window, MString("control"), &envelope, 220);
  EXPECT_TRUE(control.Flags.Enabled);
  EXPECT_EQ(control.GraphEditor->AxisX, &control.AxisX);
  // One pixel per unit: the client area, inside the zoomers' bands, is at least 220 x 220.
  EXPECT_EQ(control.GraphEditor->MinimalClientSize, MVector2DT<int>(220, 220));
  control.GraphEditor->DetectMinimalSize();
  EXPECT_GE(control.GraphEditor->MinimalSize.x, 220);
  EXPECT_GE(control.GraphEditor->MinimalSize.y, 220);
  // A size of 0 asks for no minimum, in contrast to the 220 above.
  MEnvelopeEditorControl free(&window, MString("free"), &envelope, 0);
  EXPECT_EQ(free.GraphEditor->MinimalClientSize, MVector2DT<int>(0, 0));
  EXPECT_EQ(control.GraphEditor->ControlType, MControlType::NoBackground);
}

}  // namespace

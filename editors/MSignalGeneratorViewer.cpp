/*
 * Draws one period of the generator's waveform and turns mouse input into phase changes. Paint
 * resamples the period into Curve, one point per pixel column, while holding the generator's lock,
 * and draws only after releasing it. Event routes each gesture through SetPhase, which clamps,
 * stores, repaints and notifies. Dragging links the mouse messages with the cursor choice.
 */
#include "editors/MSignalGeneratorViewer.h"

#include <algorithm>

#include "core/MLock.h"
#include "draw/MDrawer.h"
#include "editors/MEditorUnits.h"
#include "generators/MSignalGenerator.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"

MSignalGeneratorViewer::MSignalGeneratorViewer(MControl* parent, MString const& id, MSignalGenerator* generator)
    : MControl(parent, id), Generator(generator) {
  Flags.TabStop = false;
  SetControlType(MControlType::NoBackground);
  SetupSizes();
}

MSignalGeneratorViewer::~MSignalGeneratorViewer() = default;

void MSignalGeneratorViewer::GetMinimalClientAreaSize(int& width, int& height) {
  width = 1;
  height = MEditorStandardY(*this, 92);
}

int MSignalGeneratorViewer::DetectResizability() { return 3; }

void MSignalGeneratorViewer::Paint(MDrawer& drawer) {
  MRectT<int> const& r = ClientRect;
  if (!Generator || r.IsEmpty()) return;
  MColor const c = drawer.GetColor(MStdColor::Shape);
  // Scales the alpha only. An opaque colour with weight 80 gives (256 * 80) >> 8 = 80.
  auto shaded = [&c](int weight) {
    MColor s = c;
    s.alpha = static_cast<unsigned char>(((c.alpha + 1) * weight) >> 8);
    return s;
  };
  int const mid = (r.top + r.bottom) / 2;
  drawer.Line(MVector2DT<int>(r.left + 5, mid), MVector2DT<int>(r.right - 5, mid),
              MDrawer::LineParams{shaded(80), MColorOp::AlphaBlend, 1});
  // Leaves 5 pixels free on both sides: with left 0 and right 99, w is 90 and the columns run from
  // 5 to 94.
  int const w = r.right - r.left - 9;
  int const h = r.bottom - r.top - 9;
  if (w <= 0 || h < 2) return;
  int const half = h / 2;
  if (Curve.GetCount() != w) {
    Curve.SetCount(w);
    Curve.AllocateExact();
  }
  {
    MLocker locker(Generator->Synchronizer);
    float const* period = Generator->Period;
    for (int i = 0; i < w; ++i) {
      double const pos = i * (1.0 / w) * MSignalGenerator::PeriodSize;
      // Linear interpolation between samples k and k + 1. In a wide view k + 1 can reach
      // PeriodSize, so Period must hold one sample beyond the period.
      int const k = static_cast<int>(pos) % MSignalGenerator::PeriodSize;
      float const f = static_cast<float>(pos - static_cast<int>(pos));
      float const s = (1 - f) * period[k] + f * period[k + 1];
      // Maps -1..1 upwards from the lower margin: with half = 50, s = -1 lands 0 pixels above it,
      // s = 0 lands 50 and s = 1 lands 100.
      Curve[i] = MVector2DT<double>(r.left + 5 + i, (r.bottom - 5) - (s * half + half));
    }
  }
  MVector2DT<int> const origin(0, 0);
  drawer.PaintHorizontalGraph(Curve, mid, shaded(100), MColorOp::AlphaBlend, origin);
  drawer.PaintHorizontalPolyLine(Curve, MDrawer::LineParams{shaded(200), MColorOp::AlphaBlend, 3}, origin);
}

// Dereferences Phase without a check; Event, which calls it, has already returned when Phase is
// null.
void MSignalGeneratorViewer::SetPhase(double phase) {
  *Phase = std::clamp(phase, -1.0, 1.0);
  Invalidate();
  ExecuteOnChange();
  OnPhase.Execute(MEventProcessor::Global, MOnNotifyParams(this));
}

int MSignalGeneratorViewer::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (!Generator || !Phase) return MControl::Event(event);
  MTreeLock lock(*this, 1);
  MVector2DT<int> const at(event.x - TotalPosition.x, event.y - TotalPosition.y);
  switch (event.type) {
    case E::LeftDown:
      Dragging = true;
      DragStart = at;
      return 1;
    case E::LeftUp:
      Dragging = false;
      return 1;
    case E::LeftDoubleClick:
      SetPhase(0);
      return 1;
    case E::MouseMove: {
      if (!Dragging) break;
      // Dragging 50 pixels in a view 200 pixels wide adds 0.25.
      SetPhase(*Phase + static_cast<double>(at.x - DragStart.x) / (ClientRect.right - ClientRect.left + 1));
      // Where the pointer cannot be moved, the position reported back is where it is.
      if (at != DragStart) DragStart = SetCursorPos(DragStart);
      return 1;
    }
    case E::Wheel: {
      int const d = event.wheel;
      // Whole notches count as they are, so 240 gives 2 steps; a smaller movement such as 40 still
      // gives one step in its direction, and 0 gives none.
      int const step = (d >= 120 || d <= -120) ? d / 120 : (d > 0) - (d < 0);
      SetPhase(*Phase + step * 0.01);
      return 1;
    }
    default:
      break;
  }
  return MControl::Event(event);
}

int MSignalGeneratorViewer::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  if (Dragging) return MStdCursor::Hollow;
  if (Phase) return MStdCursor::ArrowLR;
  return MControl::GetCursor(position, cursor);
}

#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MPolygonT.h"
#include "core/MVector2DT.h"
#include "gui/MControl.h"

class MSignalGenerator;

// One period of a signal generator's rendered waveform, read under the generator's lock. With a
// phase bound, a horizontal drag shifts the phase by the dragged part of the width (the pointer is
// put back to the drag start after every step where the window system can do that, so the drag
// never runs out of screen), the wheel steps it by 0.01 and a double click resets it; each change
// fires the change event and then OnPhase, both queued.
//
// Threads: GUI thread.
class MSignalGeneratorViewer : public MControl {
public:
  MSignalGeneratorViewer(MControl* parent, MString const& id, MSignalGenerator* generator);
  ~MSignalGeneratorViewer() override;

  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void Paint(MDrawer& drawer) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;

  bool IsDragging() const { return Dragging; }

  MSignalGenerator* Generator = nullptr;  // borrowed; null: nothing drawn, no input taken
  MVector2DT<int> DragStart;              // relative to the viewer
  MPolygonT<MVector2DT<double>> Curve;    // kept between paints
  MEvent<MOnNotifyParams> OnPhase;
  double* Phase = nullptr;  // borrowed, -1..1; null: the view only shows

private:
  void SetPhase(double phase);

  bool Dragging = false;
};

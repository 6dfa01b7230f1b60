// The stage of the piano, vector and colour editor tests: a headless window (720 x 420 unless
// the test sets windowSize before SetUp), one
// pixel per unit, opaque standard colours and the fixture font, with the editors' keywords
// registered.
#pragma once

#include <cstdint>

#include "core/MEventBase.h"
#include "gui/MSystemEventParams.h"
#include "tests/editors/GraphTestSupport.h"

namespace edtest {

// Counts the change events of one control.
struct ChangeCounter : MEventTarget {
  void OnNotify(MOnNotifyParams&) { ++count; }
  int count = 0;
};

// Runs queued events, and those they queue, until none is left.
inline void PumpAll() {
  for (int i = 0; i < 100 && MEventProcessor::Global.GetQueueCount() > 0; ++i) guitest::PumpEvents();
}

class ControlTest : public guitest::HeadlessFixture<graphtest::GraphStyle> {
protected:
  void SetUp() override {
    RegisterWidgets();
    RegisterLists();
    RegisterEditors();
    guitest::OpenHeadlessWindow(system, window, windowSize);
  }
  // Makes the control the window's client and lays the window out.
  void Fill(MControl& control) {
    window.SetClientLayout(&control);
    window.Initialize();
  }
  // Places the control at `at` with the size and lays it out.
  static void Lay(MControl& control, MVector2DT<int> size, MVector2DT<int> at = MVector2DT<int>(0, 0)) {
    control.Position = at;
    control.Size = size;
    control.InitializeClientRect();
    control.ActualiseTotalPosition();
    control.InitializeAllControls();
  }
  static MSystemEventParams Input(std::uint32_t type, int x, int y, std::uint8_t buttons = 0, int wheel = 0) {
    MSystemEventParams e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    e.wheel = wheel;
    return e;
  }

  // Forgets the window's pending repaint; Repainted answers whether one was asked for since.
  void ForgetRepaints() {
    MControlPaintPeer::DirtyPending(window) = 0;
    MControlPaintPeer::DirtyRect(window) = MRectT<int>(0, 0, -1, -1);
  }
  bool Repainted() { return MControlPaintPeer::DirtyPending(window) != 0; }

  MVector2DT<int> windowSize{720, 420};
  MControl window{nullptr, MString("w")};
};

}  // namespace edtest

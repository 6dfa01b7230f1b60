/*
 * Turns one reported mouse event into records for a window's dispatcher. Each record takes its own
 * hold and passes the gate; leaving sends no record from here but calls LetMouseLeave. Only a
 * press can produce two records, and only it goes on to run queued events.
 */
#include "gui/MMouseInput.h"

#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MInputGate.h"
#include "gui/MSystemEventParams.h"

namespace {

int DispatchOneMouseRecord(MControl& window, std::uint32_t type, MMouseInput const& input) {
  // The gate and the dispatcher nest in one reader's hold of the tree.
  MTreeLock hold(window, 0);
  if (!MGateMouseInput(window, type)) return 1;
  // Checked after the gate, so a zero step that the gate takes still answers 1.
  if (type == MSystemEventParams::Wheel && input.wheel == 0) return 0;
  MSystemEventParams record;
  record.type = type;
  record.x = input.x;
  record.y = input.y;
  record.buttons = input.buttons;
  record.wheel = input.wheel;
  return window.EventDispatcher(record);
}

void LeaveWindow(MControl& window) {
  MTreeLock hold(window, 1);
  MControlFlags const& flags = window.Flags;
  // A capture or held button means a drag may continue outside, so tracking stays.
  if (window.CapturedControl || flags.ResizingOrMoving || flags.LeftHeld || flags.RightHeld || flags.MiddleHeld) return;
  if (window.MouseControl || flags.MouseInside) window.LetMouseLeave();
}

}  // namespace

int MDispatchMouseInput(MControl& window, MMouseInput const& input) {
  using E = MSystemEventParams;
  auto const button = static_cast<std::uint32_t>(input.button);
  switch (input.kind) {
    case MMouseInput::Move:
      return DispatchOneMouseRecord(window, E::MouseMove, input);
    case MMouseInput::Wheel:
      return DispatchOneMouseRecord(window, E::Wheel, input);
    case MMouseInput::Release:
      // Relies on the record types lying in button order; `button` must be 0 to 2.
      return DispatchOneMouseRecord(window, E::LeftUp + button, input);
    case MMouseInput::Leave:
      LeaveWindow(window);
      return 0;
    case MMouseInput::Press:
      break;
  }
  int result = input.doubleClick ? DispatchOneMouseRecord(window, E::LeftDoubleClick + button, input) : 0;
  // A double click the gate took counts as handled, so no press follows.
  if (!result) result = DispatchOneMouseRecord(window, E::LeftDown + button, input);
  // The clicks a left press queued run before the press is over (the window may be gone after).
  if (button == 0) MEventProcessor::Global.ExecuteEvents();
  return result;
}

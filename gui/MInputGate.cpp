#include "gui/MInputGate.h"

#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"

namespace {

void ExecuteGlobalEvents() { MEventProcessor::Global.ExecuteEvents(); }

}  // namespace

MTickFunction MFrameworkTickFunction = ExecuteGlobalEvents;

void MRunFrameworkTick() {
  if (MFrameworkTickFunction) MFrameworkTickFunction();
}

bool MGateMouseInput(MControl& window, std::uint32_t type, MWindowSystem& system) {
  MControl* child = window.GetTopLevelModalChild();
  if (!child || MSystemEventParams::IsRelease(type)) return true;
  if (type == MSystemEventParams::MouseMove) return false;
  if (child->Flags.CloseOnDeactivation) {
    if (child->Flags.HasSystemWindow) system.EndModal(*child, MModalValue::Cancel);
    child = window.GetTopLevelModalChild();
    if (!child) return false;
  }
  if (child->Flags.HasSystemWindow) system.Activate(*child);
  return false;
}

bool MGateKeyInput(MControl& window) { return window.GetModalChild() == nullptr; }

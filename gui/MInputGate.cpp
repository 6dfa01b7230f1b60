#include "gui/MInputGate.h"

#include "core/MEventBase.h"
#include "gui/MControl.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindows.h"

namespace {

void ExecuteGlobalEvents() { MEventProcessor::Global.ExecuteEvents(); }

}  // namespace

MTickFunction MFrameworkTickFunction = ExecuteGlobalEvents;

void MRunFrameworkTick() {
  if (MFrameworkTickFunction) MFrameworkTickFunction();
}

bool MGateMouseInput(MControl& window, std::uint32_t type) {
  // Under the record's hold (MDispatchMouseInput's): asked for every move.
  MControl* child = window.GetTopLevelModalChildInTree();
  // The window whose events alone are flushed is blocked by nothing, itself included.
  if (!child || child->Window == &window || MSystemEventParams::IsRelease(type)) return true;
  if (type == MSystemEventParams::MouseMove) return false;
  if (child->Flags.CloseOnDeactivation) {
    child->EndModal(MModalValue::Cancel);
    child = window.GetTopLevelModalChild();
    if (!child) return false;
  }
  child->Activate();
  return false;
}

bool MGateKeyInput(MControl& window) {
  if (MWindowsInstance && MWindowsInstance->ExclusiveWindow)
    return MWindowsInstance->ExclusiveWindow->Window == &window;
  return window.GetModalChild() == nullptr;
}

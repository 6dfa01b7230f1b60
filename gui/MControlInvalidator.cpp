/*
 * Carries rectangles marked on one thread to a control's Invalidate on another, through Pending,
 * which Process empties under Lock at each tick. A later SetControl changes the target without
 * registering again.
 */
#include "gui/MControlInvalidator.h"

#include "core/MGuard.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"

MControlInvalidator::MControlInvalidator(MControl* control) {
  MGuarded("MControlInvalidator::MControlInvalidator", [&] { SetControl(control); });
}

MControlInvalidator::~MControlInvalidator() {
  MGuarded("MControlInvalidator::~MControlInvalidator", [&] {
    if (Registered && MWindowsInstance) MWindowsInstance->DeleteControlInvalidator(*this);
  });
}

void MControlInvalidator::SetControl(MControl* control) {
  MGuarded("MControlInvalidator::SetControl", [&] {
    if (control && !Registered) {
      Registered = 1;
      if (MWindowsInstance) MWindowsInstance->AddControlInvalidator(*this);
    }
    Control = control;
  });
}

void MControlInvalidator::Process() {
  MGuarded("MControlInvalidator::Process", [&] {
    if (!Control) return;
    MRectT<int> copy;
    {
      // Copying and emptying share one hold, so a rectangle added meanwhile waits for the next
      // tick instead of being lost.
      MLocker lock(Lock);
      copy = Pending;
      Pending = MRectT<int>(0, 0, -1, -1);
    }
    if (copy.right >= copy.left && copy.bottom >= copy.top) Control->Invalidate(copy);
  });
}

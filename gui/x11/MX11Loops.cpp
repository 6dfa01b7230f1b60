// MWindowSystemX11: the modal and application loops, nested on the GUI thread.
#include "gui/x11/MWindowSystemX11.h"

#include "gui/MControl.h"
#include "gui/MModalTimer.h"

// The application loop: a loop without a window of its own, ended by EndMWindows.
void MWindowSystemX11::DoMWindows() {
  Loop loop{nullptr, false};
  RunLoop(loop);
}

void MWindowSystemX11::EndMWindows() {
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if (!(*it)->window) {
      (*it)->ended = true;
      return;
    }
  }
}

void MWindowSystemX11::DoModal(MControl& control) {
  Loop loop{&control, false};
  MModalTimer timer;
  RunLoop(loop);
}

void MWindowSystemX11::EndModal(MControl& control, MModalValue::Enum value) {
  if (control.ModalResult != 0) return;  // (Xlib defines None)
  control.ModalResult = value;
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
    if ((*it)->window == &control) {
      (*it)->ended = true;
      return;
    }
  }
}

void MWindowSystemX11::RunLoop(Loop& loop) {
  loops_.push_back(&loop);
  try {
    RunUntil(loop.ended);
  } catch (...) {
    loops_.pop_back();
    throw;
  }
  loops_.pop_back();
}

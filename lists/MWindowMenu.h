#pragma once

#include "gui/MControl.h"

// A popup window that behaves like a menu but holds arbitrary controls (labels, edits, buttons):
// its creator fills it, then runs it at the mouse position until one of those controls ends it
// (EndModal with a value of its choosing), it loses activation or it is closed (both cancel).
class MWindowMenu : public MWindow {
public:
  explicit MWindowMenu(MString const& id);

  // Sizes the window to its controls, places it at the mouse (kept inside the work area) and
  // runs it modally; answers the modal value it was ended with, unchanged.
  int ExecuteModal(MControl* parent);
};

/*
 * Sets up a window without a caption that acts as a menu, and runs it modally at the mouse cursor.
 */
#include "lists/MWindowMenu.h"

#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"

MWindowMenu::MWindowMenu(MString const& id) : MWindow(nullptr, id, MString(), 1) {
  Flags.MoveToScreenCenter = false;
  Flags.AutoSaveState = false;
  Flags.MenuWindow = true;
  Flags.CloseOnDeactivation = true;
  SetCaptionButtons(MSet<char>(1));  // the close button only
  SetControlType(MControlType::Menu);
  SetCaptionType(MCaptionType::None);
  SetupSizes();
}

int MWindowMenu::ExecuteModal(MControl* parent) {
  // The size comes first, because keeping the window inside the work area depends on it.
  DetectMinimalSize();
  MVector2DT<int> point;
  if (MWindowSystem* system = MGetWindowSystem()) system->GetMouseCursorPos(point);
  SetMenuPosition(point);
  return DoModal(parent);
}

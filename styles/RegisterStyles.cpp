/*
 * Fills an empty default-style slot with a factory for MTexturedStyle; only the first call looks
 * at the slot.
 */
#include "styles/RegisterStyles.h"

#include "gui/MWindows.h"
#include "styles/MTexturedStyle.h"

void RegisterStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!MWindows::DefaultStyleFactory) MWindows::DefaultStyleFactory = []() -> MStyle* { return new MTexturedStyle(); };
}

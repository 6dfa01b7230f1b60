/*
 * Gives back ends an empty default-cursor operation that they may override.
 */
#include "gui/MWindowSystem.h"

void MWindowSystem::SetDefaultMouseCursor(MControl&) {}

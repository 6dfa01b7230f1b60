/*
 * Holds the one shared hook table; both pointers start null.
 */
#include "widgets/MPopupMenuHook.h"

MPopupMenuHooks MPopupMenuFunctions;

#pragma once

#include <cstdint>

class MControl;

// What every back end does with platform input for a window above which a modal window is open,
// before the input reaches the window's dispatcher.
//
// Mouse input (MGateMouseInput): button releases always pass, so a press that began before the
// modal window opened is still finished. Moves are swallowed. Any other mouse input ends the
// blocking modal window with cancel when it closes on deactivation, looks again, and activates
// the blocking window that remains. Returns true when the record may be dispatched; false when it
// was consumed here (the platform is told it was handled). The caller holds the window's tree (a
// reader's hold, as MDispatchMouseInput does).
bool MGateMouseInput(MControl& window, std::uint32_t type);

// Key input passes only while no modal dependent window of the window is open.
//
// While the window manager's exclusive window is set (a flush of one window's events), it blocks
// every other window as a modal window would, and input to its own window passes.
bool MGateKeyInput(MControl& window);

// The framework's tick, run by every modal loop's 25 ms timer: executes the queued events of the
// global event processor, or what the installed function does instead.
using MTickFunction = void (*)();
extern MTickFunction MFrameworkTickFunction;
void MRunFrameworkTick();

#pragma once

#include <cstdint>

class MControl;

// One mouse event as a window system reports it, before it becomes input records: a press or
// release of a button, a move, a wheel step, or the pointer leaving the window. The back end
// decides what its platform's event is (which button a press with a modifier counts as, whether a
// press is the second of a series); the records and their order come from MDispatchMouseInput
// alone.
struct MMouseInput {
  enum Kind : std::uint8_t { Press, Release, Move, Wheel, Leave };
  Kind kind = Move;
  int button = 0;             // Press, Release: 0 left, 1 right, 2 middle (the records' order)
  bool doubleClick = false;   // Press: the second press of a series
  std::uint8_t buttons = 0;   // the buttons held after the event and the modifiers, as the records carry them
  std::int32_t x = 0, y = 0;  // the pointer in window coordinates
  std::int32_t wheel = 0;     // Wheel: the vertical delta times 120
};

// The one road of mouse input into a window's control tree, for every back end. Each record is
// dispatched inside one reader's hold of the tree, through the mouse gate (input the gate takes
// answers handled). A double click sends its double-click record and, when no control takes it,
// the press record after it. A wheel step without a delta sends nothing and is not handled. After
// a left press the events it queued run (MEventProcessor::Global), outside the hold: a click's
// handlers may close the window. Answers non-zero when handled.
//
// Leave is for a platform that sends no moves once the pointer has left the window: the controls
// under the pointer are left (their leave records, their hover look goes), the window too, and the
// next move inside enters again. A held button or a move or resize of the window keeps the
// tracking still, as its moves do; a modal window above does not (the pointer has gone either
// way). Answers 0.
int MDispatchMouseInput(MControl& window, MMouseInput const& input);

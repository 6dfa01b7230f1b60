#pragma once

#include "core/MEvent.h"

class MControl;
struct MSystemEventParams;

// A queued key press offered to the keyboard shortcuts of a control. The modifier byte has its
// three mouse-button bits cleared; data 1 and 2 are those of the handler being called.
struct MOnKeyboardShortcutParams : MEventParams {
  MControl* control = nullptr;
  int key = 0;
  unsigned char modifiers = 0;
  int x = 0;
  int y = 0;
  unsigned char phase = 0;  // 1 before the key is routed to the focused control, 0 afterwards
  int data1 = 0;
  int data2 = 0;
};

// The record of a key event offered to the shortcuts of `control` in the given phase.
MOnKeyboardShortcutParams MKeyboardShortcutRecord(MControl* control, MSystemEventParams const& event,
                                                  unsigned char phase);

// What a shortcut handler answers: its key, its modifiers (exactly, with subset 0; at least these,
// with subset 1), its phase, and two numbers handed to it in the record.
struct MKeyboardShortcut {
  int key = 0;
  unsigned char mask = 0;
  unsigned char subset = 0;
  unsigned char phase = 0;
  int data1 = 0;
  int data2 = 0;
};

// The keyboard-shortcut event of a control: handlers are added with their MKeyboardShortcut
// (Add(target, member, shortcut)). Execute queues one copy of a press when a handler answers it;
// the queued press is then delivered to every handler that answers it, each seeing its own data.
// Deleting handlers, the event or its owner while a delivery runs is safe (the generic walk).
// Any thread may execute; handlers run on the thread that drains the processor.
class MOnKeyboardShortcut : public MEvent<MOnKeyboardShortcutParams, MKeyboardShortcut> {
public:
  // Clears the mouse-button bits and queues the press when a handler answers it.
  bool Execute(MEventProcessor& processor, MOnKeyboardShortcutParams params);
  // Whether a handler answers the press (nothing is queued): how a key release is swallowed.
  bool Matches(MOnKeyboardShortcutParams params) const;

  static bool HandlerMatches(MKeyboardShortcut const& shortcut, MOnKeyboardShortcutParams const& params);

protected:
  bool MatchesHandler(Handler const& handler, MOnKeyboardShortcutParams const& params) const override;
  void PrepareHandlerCall(Handler const& handler, MOnKeyboardShortcutParams& params) override;
};

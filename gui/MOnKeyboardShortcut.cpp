/*
 * Decides which shortcut handlers answer a key press and fills in what each one receives. Execute
 * and Matches both strip the mouse-button bits from their own copy of the record, then the
 * matching goes through MatchesHandler to HandlerMatches; PrepareHandlerCall adds the handler's
 * own numbers.
 */
#include "gui/MOnKeyboardShortcut.h"

#include "gui/MSystemEventParams.h"

bool MOnKeyboardShortcut::HandlerMatches(MKeyboardShortcut const& shortcut, MOnKeyboardShortcutParams const& params) {
  if (shortcut.phase != params.phase || shortcut.key != params.key) return false;
  // Held mouse buttons never take part in a match.
  unsigned char const m = params.modifiers & ~0x07;
  // With mask 0x10 (Control) and Control+Shift held (0x50), subset 0 fails because 0x10 differs
  // from 0x50, while subset 1 passes because 0x50 & 0x10 is 0x10.
  return shortcut.subset == 0 ? shortcut.mask == m : shortcut.mask == (m & shortcut.mask);
}

bool MOnKeyboardShortcut::Execute(MEventProcessor& processor, MOnKeyboardShortcutParams params) {
  params.modifiers &= ~0x07;
  params.data1 = params.data2 = 0;
  return MEvent::Execute(processor, params);
}

bool MOnKeyboardShortcut::Matches(MOnKeyboardShortcutParams params) const {
  params.modifiers &= ~0x07;
  return HasMatchingHandler(params);
}

bool MOnKeyboardShortcut::MatchesHandler(Handler const& handler, MOnKeyboardShortcutParams const& params) const {
  return HandlerMatches(handler.additionals, params);
}

void MOnKeyboardShortcut::PrepareHandlerCall(Handler const& handler, MOnKeyboardShortcutParams& params) {
  params.data1 = handler.additionals.data1;
  params.data2 = handler.additionals.data2;
}

MOnKeyboardShortcutParams MKeyboardShortcutRecord(MControl* control, MSystemEventParams const& event,
                                                  unsigned char phase) {
  MOnKeyboardShortcutParams p;
  p.control = control;
  p.key = event.key;
  // Mouse-button bits may still be set here; Execute and Matches clear them.
  p.modifiers = event.buttons;
  p.x = event.x;
  p.y = event.y;
  p.phase = phase;
  return p;
}

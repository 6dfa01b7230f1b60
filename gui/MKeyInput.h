#pragma once

#include <cstdint>

class MControl;

// One key as a window system reports it, before it becomes input records. A key either types a
// character (with Shift applied, Control and Alt left out: Ctrl+A reports 'a') or has a key code
// of its own (the named keys, the keypad: MSystemEventParams::KeyCode and the full table of the
// back ends). Space, Tab and Return may come either way.
struct MKeyStroke {
  bool press = true;            // false: the release
  int key = 0;                  // the key's own code, 0 when `character` names the key
  int character = 0;            // the character the key types (up to U+10FFFF), 0 for none
  std::uint8_t buttons = 0;     // held buttons and modifiers, as the records carry them
  std::int32_t x = 0, y = 0;    // the pointer in window coordinates
};

// The key code of a key that types `character`: letters as upper-case codes, any other character
// as itself.
int MKeyCodeOfCharacter(int character);

// The one road of a key into a window's control tree, for every back end. Inside one reader's
// hold of the tree, through the key gate: a press of a key that types text (a character from the
// space up, without Control or Alt, which make a command of it) first sends its character record
// (a character beyond U+FFFF as its two surrogates, one record each); when no control takes it,
// or for any other key, the key record follows. A release sends the key record alone. Answers
// non-zero when handled; a digit counts as handled whether or not a control used it, so it never
// reaches the host's own key handling. A key without a code or a character sends nothing and is
// not handled.
int MDispatchKeyStroke(MControl& window, MKeyStroke const& stroke);

#include "gui/MKeyInput.h"

#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MInputGate.h"
#include "gui/MSystemEventParams.h"

int MKeyCodeOfCharacter(int character) { return character >= 'a' && character <= 'z' ? character - 32 : character; }

int MDispatchKeyStroke(MControl& window, MKeyStroke const& stroke) {
  using E = MSystemEventParams;
  int const code = stroke.key ? stroke.key : MKeyCodeOfCharacter(stroke.character);
  if (code <= 0) return 0;
  // The gate and the one or two records of a key nest in one reader's hold of the tree.
  MTreeLock hold(window, 0);
  if (!MGateKeyInput(window)) return 0;
  E record;
  record.x = stroke.x;
  record.y = stroke.y;
  record.buttons = stroke.buttons;
  // Tab, Return and the other control characters are keys only: their text would reach an edit,
  // which takes every character, and the key would never come.
  bool const command = (stroke.buttons & (E::ControlKey | E::OptionKey)) != 0;
  if (stroke.press && stroke.character >= 32 && stroke.character != 127 && !command) {
    record.type = E::Character;
    if (stroke.character > 0xFFFF) {
      // Beyond the 16 bits of a record: the text takes the character as its surrogate pair.
      int const offset = stroke.character - 0x10000;
      record.character = static_cast<std::uint16_t>(0xD800 + (offset >> 10));
      if (int const handled = window.EventDispatcher(record)) {
        record.character = static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF));
        window.EventDispatcher(record);
        return handled;
      }
    } else {
      record.character = static_cast<std::uint16_t>(stroke.character);
      if (int const handled = window.EventDispatcher(record)) return handled;
    }
    record.character = 0;
  }
  record.type = stroke.press ? E::KeyDown : E::KeyUp;
  record.key = code;
  int const handled = window.EventDispatcher(record);
  if (handled) return handled;
  return code >= '0' && code <= '9' ? 1 : 0;
}

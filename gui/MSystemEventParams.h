#pragma once

#include <cstdint>

class MControl;

// One input event for a window's control tree: from the platform layer (mouse, keys, characters,
// activation) or from the control core itself (focus, enter and leave, collapse, hiding).
// Positions are in the coordinates of the window that receives the record.
struct MSystemEventParams {
  enum Type : std::uint32_t {
    LeftDown = 0,
    RightDown = 1,
    MiddleDown = 2,
    LeftUp = 3,
    RightUp = 4,
    MiddleUp = 5,
    LeftDoubleClick = 6,
    RightDoubleClick = 7,
    MiddleDoubleClick = 8,
    MouseMove = 9,
    Wheel = 10,
    MouseEnter = 11,
    MouseLeave = 12,
    KeyDown = 13,
    KeyUp = 14,
    Character = 15,
    FocusGained = 16,
    FocusLost = 17,
    Activation = 18,
    CollapseChanged = 19,
    Hidden = 20,
    MenuClosed = 21,  // to a menu's notify control: the menu in otherWindow, the modal value in value
  };

  // Bits of the buttons byte.
  enum Buttons : std::uint8_t {
    LeftButton = 0x01,
    MiddleButton = 0x02,
    RightButton = 0x04,
    ControlKey = 0x10,
    OptionKey = 0x20,
    ShiftKey = 0x40,
  };

  // Key codes the control core reads (F1 to F12 are 300 to 311; letters are upper-case codes).
  enum KeyCode : int {
    KeyCodeTab = 9,
    KeyCodeReturn = 13,
    KeyCodeEscape = 27,
    KeyCodeLeft = 28,
    KeyCodeRight = 29,
    KeyCodeUp = 30,
    KeyCodeDown = 31,
    KeyCodeSpace = 32,
    KeyCodeH = 72,
    KeyCodeF1 = 300,
  };

  std::uint32_t type = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t buttons = 0;
  std::int32_t key = 0;
  std::uint16_t character = 0;      // type 15: the typed UTF-16 code unit
  std::int32_t wheel = 0;           // type 10: the vertical delta times 120
  std::uint8_t flag = 0;            // type 18: 1 became active, 0 became inactive
  MControl* otherWindow = nullptr;  // type 18: the other window of the change, if known
  std::int32_t value = 0;           // type 21: the modal value the menu closed with

  static bool IsRelease(std::uint32_t type) { return type >= LeftUp && type <= MiddleUp; }
};

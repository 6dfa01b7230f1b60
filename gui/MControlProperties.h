#pragma once

#include "core/MError.h"

// Small typed values a control carries for its users under integer keys (an on-screen key keeps
// its character or key code under key 0). Sixteen slots, probed from the first: a free slot has
// the key -1, and a key set again takes its slot over. Not locked: the control's owner writes
// them while building and its handlers read them on the GUI thread.
class MControlProperties {
public:
  static constexpr int SlotCount = 16;
  static constexpr int FreeKey = -1;
  enum Type : int { None = 0, Integer = 1 };

  // Throws when all slots hold other keys.
  void SetInt(int key, int value) {
    Slot* free = nullptr;
    for (Slot& slot : slots_) {
      if (slot.key == key) {
        slot.type = Integer;
        slot.value = value;
        return;
      }
      if (!free && slot.key == FreeKey) free = &slot;
    }
    if (!free) MThrow(0, "No free property slot for the key {0}.", key);
    *free = Slot{key, Integer, value};
  }
  // False, leaving `value`, when the key holds no integer.
  bool GetInt(int key, int& value) const {
    for (Slot const& slot : slots_) {
      if (slot.key != key) continue;
      if (slot.type != Integer) return false;
      value = slot.value;
      return true;
    }
    return false;
  }

private:
  struct Slot {
    int key = FreeKey;
    int type = None;
    int value = 0;
  };
  Slot slots_[SlotCount];
};

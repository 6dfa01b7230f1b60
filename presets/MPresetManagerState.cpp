/*
 * Resets, saves and restores the current preset's identity, rebuilding a missing name from the ID.
 */
#include "presets/MPresetManagerState.h"

#include "presets/MXmlStore.h"

void MPresetManagerState::Clear() {
  CurrentPresetName = MString();
  CurrentPresetID = MString();
}

void MPresetManagerState::Store(MXmlStore& store) {
  store.Store(MString("CurrentPresetID"), CurrentPresetID, MString());
  if (store.saving) return;
  MString const nameKey("CurrentPresetName");
  if (store.item->HasAttribute(nameKey)) {
    store.Store(nameKey, CurrentPresetName, MString());
    return;
  }
  // For "Bass~Deep" tilde is 4, and the 9 - 4 - 1 = 4 characters from 5 on give "Deep".
  int const tilde = CurrentPresetID.SearchFromEnd(MChar('~'), CurrentPresetID.GetLength());
  CurrentPresetName = CurrentPresetID.GetSubString(tilde + 1, CurrentPresetID.GetLength() - tilde - 1);
}

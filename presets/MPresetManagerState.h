#pragma once

#include "core/MString.h"

class MXmlStore;

// What a preset manager remembers of the current preset: the name its presets button shows and
// the preset ID (MPresetManagerBase::GetPresetID) that finds it again. Empty texts: none.
class MPresetManagerState {
public:
  void Clear();
  // Persists the ID as "CurrentPresetID"; the name is not written. Loading takes the name from
  // "CurrentPresetName" when there is one, else from the ID's last part.
  void Store(MXmlStore& store);

  MString CurrentPresetName;
  MString CurrentPresetID;
};

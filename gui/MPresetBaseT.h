#pragma once

class MContent;
class MControl;
class MXmlItem;

// Base through which editable objects take part in preset management. It adds no data to B, so
// deriving from it keeps B's layout. B is MEmptyClass for objects that are not controls and
// MEventTarget for MControl.
//
// The preset manager calls an object's SavePreset, LoadPreset and GetPresetContent by name; the
// two common ones below are what objects with named presets use. They build dialogs and
// contents, so they are defined in the presets layer (presets/MPresetBase.cpp) for MEmptyClass
// and MEventTarget; nothing below it calls them.
template <class B>
class MPresetBaseT : public B {
public:
  using B::B;

  // Asks for the name of a new preset (proposing "Preset " and index + 1) and its information,
  // again while the name comes back empty, and writes "name" and "info" into the element. False
  // when the user cancels (the element is left as it was); silent asks nothing, writes nothing
  // and answers true.
  static bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);
  // The preset's name as a one-line text, "Unnamed preset" for an empty one; false (content
  // untouched) when the preset has no "name".
  static bool GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent);
};

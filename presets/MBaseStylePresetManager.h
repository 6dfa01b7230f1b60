#pragma once

#include "presets/MPresetManagerT.h"

class MBaseStyle;

// What a style's colour-scheme preset holds: the four configured main colours ("MainColor0" to
// "MainColor3", RRGGBBAA) and "InvertColors". A preset is shown as four colour swatches side by
// side. The owner sets Style before the manager is used. GUI thread.
class MBaseStylePresetManagerBase : public MPresetManagerBase {
public:
  static constexpr bool PresetPictures = true;
  // A colour scheme is chosen from the file or the window, never pasted.
  static constexpr bool PresetClipboard = false;

  // The style's configured colours and invert flag into the preset; true.
  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);
  // Colours absent from the preset keep the configured ones; an absent "InvertColors" turns
  // inversion off. Each colour becomes both the working and the configured one. True.
  bool LoadPreset(MXmlItem& preset, MControl* parent);
  // Four swatches of SwatchWidth x SwatchHeight design units in the style's scale; an absent
  // colour is opaque black. True.
  bool GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent);

  MBaseStyle* Style = nullptr;
  int SwatchWidth = 24;
  int SwatchHeight = 24;
};

extern template class MPresetManagerT<MBaseStylePresetManagerBase>;

// The colour-scheme presets of one style: the file "StyleSettings_" + style name +
// "presets.xml" in the user data folder, "StyleSettingspresets.xml" before a style is named.
class MBaseStylePresetManager : public MPresetManagerT<MBaseStylePresetManagerBase>,
                                public MBaseStylePresetManagerBase {
public:
  using Presets = MPresetManagerT<MBaseStylePresetManagerBase>;

  MBaseStylePresetManager();

  // Names the manager after the style. A name that could leave the user data folder (one with
  // "/", "\" or NUL) is not used: the manager keeps the name "StyleSettings".
  void SetStyleName(MString const& style);

  // The template's name and file (the policy part has its own, unused, ones).
  MString const& GetName() const { return Presets::ManagerName; }
  MString GetPresetFileName() const { return Presets::GetPresetFileName(); }
};

// Merges colour scheme number `scheme` of the style named `styleName` into root, the style's
// definition: the preset's attributes are set on it and its children copied. Throws an MException
// when the style has no such scheme; does nothing without an application module (no user data
// folder to read from).
void MLoadStyleColorScheme(MBaseStyle& style, MString const& styleName, int scheme, MXmlItem& root);

#pragma once

#include "gui/MControl.h"
#include "io/MXmlItem.h"
#include "presets/MBaseStylePresetManager.h"

class MBaseStyle;

// The modal window that configures a style live: every change goes straight into the style and
// the windows using it; Cancel re-applies the configuration the style had when the window opened.
// It owns the style's colour-scheme presets and adds no controls of its own (a derived window
// does). Nothing here writes a file. GUI thread.
class MBaseStyleConfiguration : public MControl {
public:
  MBaseStyleConfiguration(MControl* parent, MBaseStyle& style);
  ~MBaseStyleConfiguration() override;

  // The style's current main colours and invert flag into its definition, then re-applied.
  void OnColorChange(MOnNotifyParams& params);
  // The saved configuration re-applied; ends the modal loop with cancel.
  void OnCancel(MOnNotifyParams& params);

  MBaseStyle& ConfiguredStyle;
  // Set by everything that re-applied the style (also Cancel); ShowConfiguration answers it.
  char Changed = 0;
  MBaseStylePresetManager PresetManager;
  MXmlItem SavedConfiguration;

protected:
  // The style's Initialize with its window manager, Changed set, and the manager's windows of
  // the style re-initialised.
  void ReapplyStyle();
  MWindows* StyleWindows() const;
};

// Runs the base window modally (keeping its owner) and answers its Changed flag.
bool MShowBaseStyleConfiguration(MBaseStyle& style, MControl* parent);

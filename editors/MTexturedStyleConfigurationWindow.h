#pragma once

#include "presets/MBaseStyleConfigurationWindow.h"
#include "widgets/MValueList.h"
#include "lists/MStringListBox.h"

class MSelector;
class MTexturedStyle;

// The textured style's configuration window: the available styles, the width and height sizes
// ("resizex", "resizey", tied by the "Link" switch), the four main colour buttons with the colour
// schemes and the "InvertColors" switch in the "colors" panel, "ok" and "cancel". Every change is
// applied to the style at once (see MBaseStyleConfiguration). GUI thread.
class MTexturedStyleConfiguration : public MBaseStyleConfiguration {
public:
  // The window is made without an owner; `parent` only matters to the DoModal of the caller.
  MTexturedStyleConfiguration(MControl* parent, MTexturedStyle& style);
  ~MTexturedStyleConfiguration() override;

  void OnStyleChange(MOnNotifyParams& params);
  // With Link on, the other axis takes the changed one's size first.
  void OnStyleResizeChange(MOnNotifyParams& params);
  // The style's configuration with the chosen style and sizes applied live; `setDefaultColors`
  // (a change of style) makes the style take its colour scheme.
  void UpdateStyle(char setDefaultColors);
  // The colour schemes of the style selected in the list.
  void UpdateSelectedStyle();

  MStringListBox* Styles = nullptr;
  MValueTextList WidthScale;
  MValueTextList HeightScale;
  char Linked = 1;
  MSelector* WidthSelector = nullptr;   // "resizex"
  MSelector* HeightSelector = nullptr;  // "resizey"

private:
  void OnPresetApplied(MOnNotifyParams& params);
  // The selected item of the styles list, -1 when it has none.
  int SelectedStyle() const;
};

// Runs the window modally over `parent` and answers whether the style changed.
bool MShowTexturedStyleConfiguration(MTexturedStyle& style, MControl* parent);

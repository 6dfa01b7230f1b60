#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "io/MXmlItem.h"
#include "presets/MBaseStylePresetManager.h"
#include "widgets/MStatic.h"
#include "widgets/MValueList.h"
#include "widgets/MValueUnits.h"
#include "widgets/MWizardWindow.h"

class MControlValue;
class MSelector;

// A rich-text page of the style wizard.
class MStaticInfoPanel : public MStatic {
public:
  using MStatic::MStatic;
  ~MStaticInfoPanel() override;
};

// The "User interface configuration wizard": five pages (Introduction, Style, Size, Editor mode,
// Tips) that choose the default style, its colour scheme, the interface size and the editor mode,
// each choice applied at once to the default style and every window using it (the editor mode
// only sets MWindows::EditorMode). The wizard writes no file: the window manager saves the
// settings when it is finished (ok); Escape or closing leaves the applied choices in effect for
// the running program. GUI thread.
class MStyleWizard : public MWizardWindow {
public:
  explicit MStyleWizard(MString id);
  ~MStyleWizard() override;

  void OnChangeStyle(MOnNotifyParams& params);
  void OnChangeSize(MOnNotifyParams& params);
  void OnChangeEditorMode(MOnNotifyParams& params);
  void OnChangeEditorModeControl(MOnNotifyParams& params);
  void AddEditorModeControl(MControlValue* control);
  // The previews of the selected style's colour schemes (at most 8), the selection kept where it
  // fits; "Default color scheme" alone when the style has none.
  void UpdateColorSchemeList();
  // The settings applied to the wizard's style; every window of the default style re-initialised.
  void UpdateStyle();

  static constexpr int MaxStyles = 8;

  // "StyleConfiguration" as the window manager saves it, edited by the pages.
  MXmlItem Settings;
  MStringList StyleNames;
  MSelector* StyleSelector = nullptr;
  MSelector* ColorSchemeSelector = nullptr;
  MBaseStylePresetManager PresetManager;
  MBaseStylePresetManager::Presets::Lister Lister;
  int SizeIndex = 2;
  MValueTextList SizeValue;
  MSelector* SizeSelector = nullptr;
  MSelector* EditorModeSelector = nullptr;
  MValuePercents Percents;
  MValueVolume Volume;
  MValuePan Panorama;
  MValueFrequency Frequency;
  MList<MControlValue, MItemType::BorrowedPointer> EditorModeControls;

private:
  MStyle* ConfiguredStyle() const;
  MStaticInfoPanel* AddInfoPanel(MControl& page, char const* id, char const* markup);
  void AddDemonstration(MControl& page, MXmlItem& definition);
};

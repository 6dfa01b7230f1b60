/*
 * Keeps a style and the windows using it in step while its colours are edited. The constructor
 * takes a snapshot before anything can change, and OnCancel loads it back. In between,
 * OnColorChange writes the style's colour fields into its definition, and ReapplyStyle passes the
 * result on.
 */
#include "presets/MBaseStyleConfigurationWindow.h"

#include "core/MTranslator.h"
#include "gui/MWindows.h"
#include "io/MResourceLibrary.h"
#include "styles/MBaseStyle.h"
#include "styles/MStyleNumbers.h"

MBaseStyleConfiguration::MBaseStyleConfiguration(MControl* parent, MBaseStyle& style)
    : MControl(nullptr, MString("MBaseStyleConfiguration")), ConfiguredStyle(style) {
  MakeWindow(parent, MTranslated("Style configuration"), 1, MVector2DT<int>(0, 0),
             MVector2DT<int>(1, 1), 0);
  Flags.AutoSaveState = true;
  Flags.SaveSubControlState = false;
  style.SaveConfiguration(SavedConfiguration);
  PresetManager.Style = &style;
  PresetManager.OnChange.Add(this, &MBaseStyleConfiguration::OnColorChange);
}

MBaseStyleConfiguration::~MBaseStyleConfiguration() = default;

// The style's own manager comes first, then the global one. Either may be missing, so callers test
// the result for null.
MWindows* MBaseStyleConfiguration::StyleWindows() const {
  return ConfiguredStyle.windows ? ConfiguredStyle.windows : MWindowsInstance;
}

// Initialize has to come before UpdateStyle, or the windows would be refreshed from a style still
// in its old state. Changed is set even without a window manager.
void MBaseStyleConfiguration::ReapplyStyle() {
  MWindows* windows = StyleWindows();
  if (windows) ConfiguredStyle.Initialize(*windows);
  Changed = 1;
  if (windows) windows->UpdateStyle(&ConfiguredStyle);
}

void MBaseStyleConfiguration::OnColorChange(MOnNotifyParams&) {
  // The configured colours: the working ones are brightness-inverted while inversion is on.
  for (int i = 0; i < 4; ++i) {
    ConfiguredStyle.GetResources().header.SetAttribute(MStyleNumbers::MainColorKey(i),
                                                       ConfiguredStyle.originalMainColors[i].GetString());
  }
  ConfiguredStyle.GetResources().header.SetAttribute(MString("InvertColors"),
                                                     static_cast<int>(ConfiguredStyle.inverted));
  ReapplyStyle();
  Invalidate();
}

void MBaseStyleConfiguration::OnCancel(MOnNotifyParams&) {
  // The windows are prepared before the style they use is overwritten by the snapshot.
  if (MWindows* windows = StyleWindows()) windows->PrepareChangeStyle(nullptr);
  ConfiguredStyle.LoadConfiguration(SavedConfiguration);
  ReapplyStyle();
  EndModal(MModalValue::Cancel);
}

bool MShowBaseStyleConfiguration(MBaseStyle& style, MControl* parent) {
  MBaseStyleConfiguration window(parent, style);
  window.DoModal(MControl::KeepOwner());
  // A cancelled run also answers true, since restoring the snapshot goes through ReapplyStyle.
  return window.Changed != 0;
}

/*
 * Moves a style's colour scheme between the live style, preset elements and a preview bitmap, and
 * picks the preset file by style name. Loading changes only the style's fields; applying them to
 * windows is left to whoever listens for the change.
 */
#include "presets/MBaseStylePresetManager.h"

#include "draw/MBitmap.h"
#include "io/MModuleInstance.h"
#include "presets/MPresetManagerTImpl.h"
#include "richtext/MContent.h"
#include "styles/MBaseStyle.h"
#include "styles/MStyleNumbers.h"

bool MBaseStylePresetManagerBase::SavePreset(MXmlItem& preset, int, MControl*, char) {
  // Saving the working colours instead would store inverted values whenever inversion is on, and
  // they would be inverted again after loading.
  for (int i = 0; i < 4; ++i) preset.SetAttribute(MStyleNumbers::MainColorKey(i), Style->originalMainColors[i].GetString());
  preset.SetAttribute(MString("InvertColors"), static_cast<int>(Style->inverted));
  return true;
}

bool MBaseStylePresetManagerBase::LoadPreset(MXmlItem& preset, MControl*) {
  for (int i = 0; i < 4; ++i) {
    // The configured colour is passed as the fallback text, so a missing key parses back to the
    // colour already set.
    MColor const color =
        MColor::ParseString(preset.GetAttribute(MStyleNumbers::MainColorKey(i), Style->originalMainColors[i].GetString()));
    Style->mainColors[i] = color;
    Style->originalMainColors[i] = color;
  }
  Style->inverted = MStyleNumbers::ReadFlag(preset, "InvertColors", 0);
  return true;
}

bool MBaseStylePresetManagerBase::GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
  int const w = Style ? Style->ConvertStandardX(SwatchWidth) : SwatchWidth;
  int const h = Style ? Style->ConvertStandardY(SwatchHeight) : SwatchHeight;
  auto* bitmap = new MBitmap(MVector2DT<int>(4 * w, h));
  // The right and bottom edges are inclusive. With w = 24, swatch 1 fills x 24 to 47 and the
  // bitmap is 96 wide, so neighbours neither overlap nor leave a gap.
  for (int i = 0; i < 4; ++i) {
    MColor const color = MColor::ParseString(preset.GetAttribute(MStyleNumbers::MainColorKey(i), MString()));
    bitmap->FillRectangleFast(MRectT<int>(i * w, 0, (i + 1) * w - 1, h - 1), color);
  }
  content.Change().SetOwnedBitmap(bitmap);
  return true;
}

MBaseStylePresetManager::MBaseStylePresetManager() {
  Presets::Initialize(*this, MString("StyleSettings"), nullptr);
}

// "Dark" gives the manager name "StyleSettings_Dark", while "Dark/Blue" falls back to
// "StyleSettings".
void MBaseStylePresetManager::SetStyleName(MString const& style) {
  // The name becomes part of a file name: a separator or NUL would lead elsewhere.
  bool plain = true;
  for (int i = 0; i < style.GetLength() && plain; ++i) {
    int const c = static_cast<int>(style[i]);
    plain = c != '/' && c != '\\' && c != 0;
  }
  MString name("StyleSettings");
  if (plain) name << MString("_") << style;
  Presets::Initialize(*this, name, nullptr);
}

void MLoadStyleColorScheme(MBaseStyle& style, MString const& styleName, int scheme, MXmlItem& root) {
  if (!MApplicationInstance) return;
  MBaseStylePresetManager manager;
  manager.Style = &style;
  // The name selects the preset file, so it must be set before the lister is initialised from the
  // manager.
  manager.SetStyleName(styleName);
  MBaseStylePresetManager::Presets::Lister lister;
  lister.Initialize(manager);
  // A compressed preset is merged as the plain element it holds.
  MXmlItem preset;
  MPresetManagerBase::LoadPresetXML(lister.GetItem(scheme), preset);
  root += preset;
}

template class MPresetManagerT<MBaseStylePresetManagerBase>;

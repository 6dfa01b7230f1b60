/*
 * Gives presets a name and an info text through a dialog, and shows them in lists by that name.
 */
#include "core/MEmptyClass.h"
#include "core/MTranslator.h"
#include "gui/MControl.h"
#include "gui/MPresetBaseT.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MEditTextDialog.h"

template <class B>
bool MPresetBaseT<B>::SavePreset(MXmlItem& preset, int index, MControl* parent, char silent) {
  // A silent save succeeds without asking, and leaves the preset's name and info as they are.
  if (silent) return true;
  MString name = MTranslated("Preset ");
  // The suggested name counts from one: index 0 gives "Preset 1".
  name << MString::Printf("%d", index + 1);
  MString const infoKey("info");
  MString info = preset.GetAttribute(infoKey, MString());
  MContent const prompt(MTranslated("Enter name of the new preset"), MContent::SingleLine);
  do {
    // An empty name brings the dialog back. Cancelling returns before either attribute is written,
    // so the preset stays unchanged.
    if (!MShowEditTextAndInfo(prompt, name, MString("Information"), info, 1, parent)) return false;
  } while (name.IsEmpty());
  preset.SetAttribute(MString("name"), name);
  preset.SetAttribute(infoKey, info);
  return true;
}

template <class B>
bool MPresetBaseT<B>::GetPresetContent(MXmlItem& preset, MContent& content, MControl*) {
  MString const nameKey("name");
  if (!preset.HasAttribute(nameKey)) return false;
  // Without a key, GetAttribute returns the attribute that HasAttribute has just found, so no
  // other look-up may come between them.
  MString const name = preset.GetAttribute();
  content = MContent(name.IsEmpty() ? MString("Unnamed preset") : name, MContent::SingleLine);
  return true;
}

template class MPresetBaseT<MEmptyClass>;
template bool MPresetBaseT<MEventTarget>::SavePreset(MXmlItem&, int, MControl*, char);
template bool MPresetBaseT<MEventTarget>::GetPresetContent(MXmlItem&, MContent&, MControl*);

// The parts of MPresetManagerBase that the manager template uses of controls, caption buttons and
// the clipboard.
#include "core/MTranslator.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MLayouts.h"
#include "io/MClipboard.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "richtext/MContent.h"
#include "richtext/MControlContent.h"

namespace {

// Builds the content of preset caption buttons, passes a preset element through the clipboard and
// steps from one preset to its neighbour. Apart from LoadNeighbourPreset, which reads the preset
// file afresh on each call, the methods work only on the objects handed to them. Copying and
// pasting share the one flavor below, so both sides must keep using the same text.
char const* const PresetClipboardFlavor = "MPresetManager";

}  // namespace

// Null when the sender is not an MControl, so callers have to test the result.
MControl* MPresetManagerBase::SenderControl(MOnNotifyParams& params) { return dynamic_cast<MControl*>(params.sender); }

void MPresetManagerBase::AddPresetCaptionButton(MControl* control, MCaptionButton& button, char const* id,
                                                char const* help) {
  button.Name = MString(id);
  button.HelpText = MTranslated(help);
  control->AddUserCaptionButton(&button);
}

void MPresetManagerBase::SetIconContent(MCaptionButton& button, MStdIcon::Enum icon) {
  button.SetContent(MContent(icon, 0));
}

void MPresetManagerBase::SetTextAndIconContent(MCaptionButton& button, char const* text, MStdIcon::Enum icon) {
  button.SetContent(MContent(MTranslated(text), icon, MSide::Right));
}

void MPresetManagerBase::ShowPresetName(MCaptionButton& button, MString const& name, char translate) {
  MString const presets("Presets");
  MContent const content = name.IsEmpty()
                               ? MContent(translate ? MTranslated(presets) : presets, MStdIcon::Presets, MSide::Right)
                               : MContent(name, MContent::SingleLine);
  button.SetContent(content);
  // Without a control, only the button's stored content changes.
  if (MControl* shown = button.Control) {
    if (auto* withContent = dynamic_cast<MControlContent*>(shown)) withContent->SetContent(content);
    // A preset's name is shown as typed.
    shown->Flags.UpperCaseText = false;
    shown->Initialize();
  }
}

void MPresetManagerBase::InitializeControl(MControl* control) {
  if (control) control->Initialize();
}

// The delete needs the full MControl type, which the header only forward-declares; null is
// harmless.
void MPresetManagerBase::DeleteWindow(MControl* window) { delete window; }

void MPresetManagerBase::PutOnClipboard(MXmlItem& element) { MClipboard::Set(MString(PresetClipboardFlavor), element); }

void MPresetManagerBase::GetFromClipboard(MXmlItem& element) { MClipboard::Get(MString(PresetClipboardFlavor), element); }

MXmlItem* MPresetManagerBase::LoadNeighbourPreset(MXmlItem& root, MPointerList<MXmlItem>& list,
                                                  MString const& currentID, int step) const {
  if (LoadPresetFile(GetPresetFilePath(), root) != MPresetFileState::Loaded) return nullptr;
  // The list points into root, so the returned preset lives only as long as the caller's root.
  GetPresetList(root, list, 1);
  int const count = list.GetCount();
  if (count == 0) return nullptr;
  int j = GetPresetIndexByID(root, list, currentID) + step;
  // C++ keeps the sign in %, so a negative index is first raised by a multiple of count. With 5
  // presets, -1 from the first gives 499 % 5 = 4, the last; an unknown ID gives -2, then 498 % 5 =
  // 3.
  if (j < 0) j += 100 * count;
  if (j < 0) j = 0;
  return list[j % count];
}

/*
 * Draws or mixes presets out of the object's preset file, runs the quick menu and saves a new
 * preset. SelectRandomPreset and RandomizeObject read the file into a local root, let the base
 * class draw or mix, hand the result to the object, then update State before they refresh the
 * button and raise their event. ShowRootMenu turns the chosen row's number into a loaded preset, a
 * new one or an answer for its caller.
 */
#pragma once

// Included by presets/MPresetManagerTImpl.h.

template <class X>
bool MPresetManagerT<X>::SelectRandomPreset(MControl* control) {
  MXmlItem root;
  root.SetName(GetPresetRootName());
  // Holds pointers into root's tree, as preset does, so root has to outlive both.
  MPointerList<MXmlItem> list;
  MXmlItem* preset = LoadRandomPreset(root, list);
  if (!preset) return false;
  LoadPreset(*preset, control);
  State->CurrentPresetID = GetPresetID(*preset, list);
  State->CurrentPresetName = preset->GetAttribute(MString("name"), MString());
  UpdatePresetName();
  OnRandomPreset.ExecuteImmediately(MOnNotifyParams(this));
  return true;
}

template <class X>
int MPresetManagerT<X>::RandomizeObject() {
  MXmlItem root;
  root.SetName(GetPresetRootName());
  if (LoadPresetFile(GetPresetFilePath(), root) != MPresetFileState::Loaded) return 0;
  MXmlItem mix;
  RandomMix const outcome = MixRandomPresets(root, mix);
  if (outcome.loaded) {
    try {
      // LoadIntoObject instead of LoadPreset, which would raise the change event here, before the
      // post-processing; ExecuteOnChange below raises it once for the finished settings.
      LoadIntoObject(mix, ParentControl);
    } catch (MException const&) {
      // The mix of valid presets may still be one the object refuses; the run goes on.
    }
  }
  State->CurrentPresetID = MString();
  State->CurrentPresetName = MString();
  UpdatePresetName();
  if constexpr (requires { Object->RandomizeUsingPresets(); }) {
    bool allowed = outcome.allowPostProcessing != 0;
    // 512 passes the plain test, but 512 & 0xFF is 0 and forbids; 257 leaves 1 and allows.
    if constexpr (MPresetPostProcessingLowByteObject<X>) allowed = (outcome.allowPostProcessing & 0xFF) != 0;
    if (allowed) Object->RandomizeUsingPresets();
  }
  OnRandomize.ExecuteImmediately(MOnNotifyParams(this));
  ExecuteOnChange();
  return outcome.result;
}

template <class X>
char MPresetManagerT<X>::ShowRootMenu(MControl* control, char withEdit, MString entryHelp, MString closeHelp) {
  Lister lister;
  lister.Initialize(*this);
  MList<MContent, MItemType::OwnedPointer> captions;
  lister.GetContents(control, captions, 100);
  int const command = RunRootMenu(control, captions, withEdit, entryHelp, closeHelp);
  if (command < 0) return 0;
  if (command < 100000) {
    LoadPreset(lister.GetItem(command), control);
    return 0;
  }
  if (command == 100000) {
    AddPreset();
    return 0;
  }
  if (command == 100001) return 1;
  // Where char is signed this is -1, so a caller has to compare with the same cast or, like
  // OnSelectPresetSimple, test for nonzero only.
  if (command == 100002) return static_cast<char>(255);
  return 0;
}

template <class X>
void MPresetManagerT<X>::AddPreset() {
  MXmlItem root;
  root.SetName(GetPresetRootName());
  MString const path = GetPresetFilePath();
  MPresetFileState::Enum state = LoadPresetFile(path, root);
  // Said before the user names a preset that could not be saved.
  if (state == MPresetFileState::OutOfMemory) MThrowOutOfMemory();
  auto* preset = new MXmlItem(root, MString("preset"));
  if (!Object->SavePreset(*preset, 0, nullptr, 0)) return;
  Compress(root);
  SavePresetFile(path, root, state);
}

template <class X>
void MPresetManagerT<X>::OnSelectPreset(MOnNotifyParams& params) {
  MControl* control = SenderControl(params);
  if (IsControlKeyHeld(control))
    SelectRandomPreset(control);
  else
    OpenPresetWindow(control);
}

template <class X>
void MPresetManagerT<X>::OnSelectPresetSimple(MOnNotifyParams& params) {
  MControl* control = SenderControl(params);
  if (ShowRootMenu(control, 0, MTranslated("Shows a preset editor providing additional features."),
                   MTranslated("Closes this menu.")))
    OpenPresetWindow(control);
}

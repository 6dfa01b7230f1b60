/*
 * Ties one object to its preset file, caption buttons, clipboard and preset window. Clicks arrive
 * at the handlers, which start the operation, passing on the sender's control where it needs one.
 * A stored preset goes through LoadPreset, which expands it if compressed, gives it to
 * LoadIntoObject and ends in ExecuteOnChange. State carries the current preset's ID and name from
 * one operation to the next; stepping and random selection set both, then call UpdatePresetName.
 * Initialize has to run first, because the other operations use Object without a null check.
 */
#pragma once
// Every body of MPresetManagerT<X>: included only by the one source that instantiates an instance
// (`template class MPresetManagerT<X>;`), and by tests and benchmarks whose objects live in them.
#include <new>
#include <type_traits>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MMemory.h"
#include "core/MTranslator.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetWindow.h"
#include "presets/MXmlStore.h"
#include "richtext/MContent.h"

template <class X>
void MPresetManagerT<X>::Initialize(X& object, MString const& name, MControl* parent) {
  static_assert(MPresetObject<X>, "a preset-managed object supplies SavePreset, GetPresetContent and LoadPreset or Store");
  Object = &object;
  ParentControl = parent;
  // Object and parent are already replaced at this point, so calling again with "eq" after "EQ"
  // rebinds the manager but keeps the current preset.
  if (MLocale::CompareStringsNoCS(name, ManagerName) == 0) return;
  ManagerName = name;
  State->Clear();
}

template <class X>
typename MPresetManagerT<X>::MPresetManagerCaptionButton* MPresetManagerT<X>::CreateCaptionButton(MControl* control,
                                                                                                   int width,
                                                                                                   char simple) {
  auto* presets = new MPresetManagerCaptionButton(*this);
  ShowPresetName(*presets, width != 0 ? State->CurrentPresetName : MString(), 0);
  presets->OnItem.Add(this, simple ? &MPresetManagerT::OnSelectPresetSimple : &MPresetManagerT::OnSelectPreset);
  AddPresetCaptionButton(control, *presets, "PresetsButton",
                         "<name><img icon=presets /> Presets button</name> displays a window where you can load and "
                         "manage available presets. Hold <control>Ctrl</control> to load a random preset instead.");
  PresetsButton = presets;
  presets->Flags &= static_cast<unsigned short>(~MCaptionButton::UpperCase);
  // Without this, UpdatePresetName would write to a deleted button once the control has destroyed
  // it.
  presets->OnDestroy.Add(this, &MPresetManagerT::OnPresetButtonDestroy);
  if (width > 0) {
    // CreateCaptionButtons passes its showName flag as the width, which is how 1 comes to mean the
    // standard 160; a width of 200 is taken as it is.
    presets->MinimalClientSize.x = width == 1 ? 160 : width;
    presets->Flags &= static_cast<unsigned short>(~MCaptionButton::AutomaticSize);
  }
  AddIconButton(control, "PresetPrevious", MStdIcon::LeftTriangle, &MPresetManagerT::OnLoadPreviousPreset,
                "<name><img icon=lefttriangle> Left arrow button</name> loads previous preset.");
  AddIconButton(control, "PresetNext", MStdIcon::RightTriangle, &MPresetManagerT::OnLoadNextPreset,
                "<name><img icon=righttriangle> Right arrow button</name> loads next preset.");
  AddIconButton(control, "PresetRandom", MStdIcon::Randomize, &MPresetManagerT::OnSelectRandomPreset,
                "<name><img icon=randomize> Randomize button</name> loads a random preset.")
      .Flags |= MCaptionButton::Separated;
  return presets;
}

template <class X>
MCaptionButton* MPresetManagerT<X>::AddRandomButton(MControl* control, char connect) {
  auto* random = new MCaptionButton();
  SetTextAndIconContent(*random, "Random", MStdIcon::Randomize);
  // Without connect the click has no handler yet; the caller can add its own through the returned
  // pointer.
  if (connect) random->OnItem.Add(this, &MPresetManagerT::OnRandomizeHandler);
  AddPresetCaptionButton(control, *random, "Random",
                         "<name><img icon=randomize> Random button</name> generates random settings using existing "
                         "presets.");
  random->Flags |= MCaptionButton::Separated;
  return random;
}

template <class X>
void MPresetManagerT<X>::AddCopyPasteButtons(MControl* control) {
  AddIconButton(control, "Copy", MStdIcon::ClipboardCopy, &MPresetManagerT::OnClipboardCopy,
                "<name><img icon=clipboardcopy> button</name> copies the settings into the system clipboard.");
  AddIconButton(control, "Paste", MStdIcon::ClipboardPaste, &MPresetManagerT::OnClipboardPaste,
                "<name><img icon=clipboardpaste> button</name> loads the settings from the system clipboard.")
      .Flags |= MCaptionButton::Separated;
}

template <class X>
bool MPresetManagerT<X>::LoadNextPreset(MControl* control, int step) {
  MXmlItem root;
  MString rootName = ManagerName;
  rootName << "presets";
  root.SetName(rootName);
  MPointerList<MXmlItem> list;
  MXmlItem* preset = LoadNeighbourPreset(root, list, State->CurrentPresetID, step);
  if (!preset) return false;
  // The result is not looked at: a preset that X refuses still becomes current, so the next step
  // starts from it instead of meeting it again.
  LoadPreset(*preset, control);
  State->CurrentPresetID = GetPresetID(*preset, list);
  State->CurrentPresetName = preset->GetAttribute(MString("name"), MString());
  UpdatePresetName();
  return true;
}

template <class X>
bool MPresetManagerT<X>::LoadPreset(MXmlItem& preset, MControl* control) {
  // Declared outside the branch because source may point to it until the load is done.
  MXmlItem expanded;
  MXmlItem* source = &preset;
  if (preset.HasAttribute(MString("compressed"))) {
    Expand(preset, expanded);
    CopySharedAttributes(preset, expanded);
    source = &expanded;
  }
  // Guards the load hook alone. An error from Expand above or from a change handler below reaches
  // the caller and is not mistaken for a preset that X refused.
  try {
    LoadIntoObject(*source, control);
  } catch (MException const&) {
    return false;
  }
  ExecuteOnChange();
  return true;
}

template <class X>
void MPresetManagerT<X>::UpdatePresetName() {
  if (PresetsButton) ShowPresetName(*PresetsButton, State->CurrentPresetName, 1);
}

template <class X>
void MPresetManagerT<X>::ExecuteOnChange() {
  // Listeners run before the parent control is initialised again, so whatever they change in X is
  // already in place when the control is refreshed.
  OnChange.ExecuteImmediately(MOnNotifyParams(SenderOf(Object)));
  InitializeControl(ParentControl);
}

template <class X>
bool MPresetManagerT<X>::CopyToClipboard() {
  return MGuarded("MPresetManagerT::ClipboardCopy", [&] {
    MXmlItem element;
    element.SetName(ManagerName);
    // The last argument asks for silence, so no naming dialog appears; AddPreset passes 0 there to
    // get one.
    Object->SavePreset(element, 0, nullptr, 1);
    PutOnClipboard(element);
  });
}

template <class X>
bool MPresetManagerT<X>::PasteFromClipboard() {
  return MGuarded("MPresetManagerT::ClipboardPaste", [&] {
    MXmlItem element;
    GetFromClipboard(element);
    // Called directly and not through LoadPreset, so an exception from X leaves the lambda for
    // MGuarded and ExecuteOnChange is skipped. State is not touched: the current preset stays the
    // same after a paste.
    LoadIntoObject(element, nullptr);
    ExecuteOnChange();
  });
}

template <class X>
typename MPresetManagerT<X>::PresetWindow* MPresetManagerT<X>::SelectPreset(MControl* control) {
  try {
    // Built before the old window is deleted: if the constructor throws, Window still points to a
    // living window or to null.
    auto* window = new PresetWindow(*this, control);
    DeleteWindow(Window);
    Window = window;
    try {
      window->ShowModal(control);
    } catch (...) {
      // Memory may run out while the window is shown; one that could not be shown is not kept.
      Window = nullptr;
      // Window is cleared before this, otherwise the destructor or the next SelectPreset would
      // delete the same window twice.
      DeleteWindow(window);
      // Still inside the outer try, so a bad_alloc from showing the window is converted below like
      // one from building it, while other exceptions pass through unchanged.
      throw;
    }
    return window;
  } catch (std::bad_alloc const&) {
    // What the window took is given back by now; the caller tells it as any other failure.
    MThrowOutOfMemory();
  }
}

template <class X>
void MPresetManagerT<X>::OpenPresetWindow(MControl* control) {
  try {
    // Only MException is caught here, which is why SelectPreset does not let a bare bad_alloc out.
    SelectPreset(control);
  } catch (MException const& error) {
    MPresetWindowBase::ShowOpeningError(error, control);
  }
}

template <class X>
void MPresetManagerT<X>::OnSelectRandomPreset(MOnNotifyParams& params) {
  // A false result is dropped: with a missing file or no presets the click changes nothing and
  // shows no message.
  SelectRandomPreset(SenderControl(params));
}

template <class X>
void MPresetManagerT<X>::OnRandomizeHandler(MOnNotifyParams&) {
  RandomizeObject();
}

template <class X>
void MPresetManagerT<X>::OnLoadPreviousPreset(MOnNotifyParams& params) {
  LoadNextPreset(SenderControl(params), -1);
}

template <class X>
void MPresetManagerT<X>::OnLoadNextPreset(MOnNotifyParams& params) {
  LoadNextPreset(SenderControl(params), 1);
}

template <class X>
void MPresetManagerT<X>::OnClipboardCopy(MOnNotifyParams&) {
  CopyToClipboard();
}

template <class X>
void MPresetManagerT<X>::OnClipboardPaste(MOnNotifyParams&) {
  PasteFromClipboard();
}

template <class X>
void MPresetManagerT<X>::OnPresetButtonDestroy(MOnNotifyParams& params) {
  // After a second CreateCaptionButton the pointer means the newer button, and the end of the
  // older one must not clear it.
  if (params.sender == PresetsButton) PresetsButton = nullptr;
}

template <class X>
MCaptionButton& MPresetManagerT<X>::AddIconButton(MControl* control, char const* id, MStdIcon::Enum icon,
                                                  Handler click, char const* help) {
  auto* button = new MCaptionButton();
  SetIconContent(*button, icon);
  button->OnItem.Add(this, click);
  AddPresetCaptionButton(control, *button, id, help);
  return *button;
}

template <class X>
void MPresetManagerT<X>::LoadIntoObject(MXmlItem& element, MControl* control) {
  if constexpr (requires { Object->LoadPreset(element, control); }) {
    Object->LoadPreset(element, control);
  } else {
    // The store lives for this one call, so X's Store must not keep a reference to it.
    MXmlStore store(0, element);
    Object->Store(store);
  }
}

template <class X>
MObject* MPresetManagerT<X>::SenderOf(X* object) {
  // Decided at compile time, since returning object would not compile for an X that is no MObject.
  // OnChange listeners of such an X get a null sender and cannot identify it that way.
  if constexpr (std::is_convertible_v<X*, MObject*>)
    return object;
  else
    return nullptr;
}

#include "presets/MPresetManagerLister.h"
#include "presets/MPresetManagerRandom.h"
#include "presets/MPresetWindowT.h"

#pragma once

#include <type_traits>

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "gui/MCaptionButton.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetManagerState.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetWindow.h"
#include "presets/MXmlStore.h"

// Objects whose managers have the randomizer's "Random" button say so with a constant
// PresetRandomizer; those that also take the whole group of caption buttons at once add
// PresetButtonGroup.
template <class X>
concept MPresetRandomizerObject = requires { requires X::PresetRandomizer; };
// Objects without clipboard transfer say so with a constant PresetClipboard = false.
template <class X>
concept MPresetClipboardObject = !requires { requires !X::PresetClipboard; };
template <class X>
concept MPresetButtonGroupObject = MPresetRandomizerObject<X> && requires { requires X::PresetButtonGroup; };

// Presets for one editable object X: caption buttons that step through the object's preset file
// and show the current preset's name, loading presets into X, copying X to and from the clipboard,
// and the change event that tells the owner X changed. X supplies SavePreset (element, index,
// parent, silent) and either LoadPreset (element, parent) or Store (MXmlStore&), which then loads
// presets (MPresetBaseT gives the common hooks).
//
// The owner keeps the manager as a member, calls Initialize once it knows its object, control and
// preset name, and creates the caption buttons with its control. Object and controls are
// borrowed; the caption buttons belong to their control, and the manager forgets the presets
// button when the control deletes it. GUI thread.
template <class X>
class MPresetManagerT : public MPresetManagerBase {
public:
  // The presets button: tells its manager when it goes.
  class MPresetManagerCaptionButton : public MCaptionButton {
  public:
    explicit MPresetManagerCaptionButton(MPresetManagerT& manager) : Manager(manager) {}
    // Runs the destroy event with the button as the sender.
    ~MPresetManagerCaptionButton() override { OnDestroy.ExecuteImmediately(MOnNotifyParams(this)); }

    MPresetManagerT& Manager;
    MEvent<MOnNotifyParams> OnDestroy;
  };

  // A folder of the preset window's tree.
  using PresetTree = MPresetTree;
  class PresetWindow;

  MPresetManagerT() = default;
  MPresetManagerT(MPresetManagerT const&) = delete;
  MPresetManagerT& operator=(MPresetManagerT const&) = delete;
  ~MPresetManagerT() override { DeleteWindow(Window); }

  // A name that differs from the current one (ignoring case) names the manager anew and forgets
  // the current preset.
  void Initialize(X& object, MString const& name, MControl* parent) {
    Object = &object;
    ParentControl = parent;
    if (MLocale::CompareStringsNoCS(name, ManagerName) == 0) return;
    ManagerName = name;
    State->Clear();
  }

  // "PresetsButton", "PresetPrevious", "PresetNext" and "PresetRandom" in the control's caption.
  // A width above 0 fixes the presets button's width (1 stands for 160) and lets it show the
  // current preset's name; simple makes it open the quick menu instead of the window.
  MPresetManagerCaptionButton* CreateCaptionButton(MControl* control, int width, char simple) {
    auto* presets = new MPresetManagerCaptionButton(*this);
    ShowPresetName(*presets, width != 0 ? State->CurrentPresetName : MString(), 0);
    presets->OnItem.Add(this, simple ? &MPresetManagerT::OnSelectPresetSimple : &MPresetManagerT::OnSelectPreset);
    AddPresetCaptionButton(control, *presets, "PresetsButton",
                           "<name><img icon=presets /> Presets button</name> displays a window where you can load and "
                           "manage available presets. Hold <control>Ctrl</control> to load a random preset instead.");
    PresetsButton = presets;
    presets->Flags &= static_cast<unsigned short>(~MCaptionButton::UpperCase);
    presets->OnDestroy.Add(this, &MPresetManagerT::OnPresetButtonDestroy);
    if (width > 0) {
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

  // "Random"; with connect its click randomizes X.
  MCaptionButton* CreateCaptionButtonRandom(MControl* control, char connect)
    requires MPresetRandomizerObject<X>
  {
    auto* random = new MCaptionButton();
    SetTextAndIconContent(*random, "Random", MStdIcon::Randomize);
    if (connect) random->OnItem.Add(this, &MPresetManagerT::OnRandomizeHandler);
    AddPresetCaptionButton(control, *random, "Random",
                           "<name><img icon=randomize> Random button</name> generates random settings using existing "
                           "presets.");
    random->Flags |= MCaptionButton::Separated;
    return random;
  }

  void CreateCaptionButtonsCopyPaste(MControl* control)
    requires MPresetClipboardObject<X>
  {
    AddIconButton(control, "Copy", MStdIcon::ClipboardCopy, &MPresetManagerT::OnClipboardCopy,
                  "<name><img icon=clipboardcopy> button</name> copies the settings into the system clipboard.");
    AddIconButton(control, "Paste", MStdIcon::ClipboardPaste, &MPresetManagerT::OnClipboardPaste,
                  "<name><img icon=clipboardpaste> button</name> loads the settings from the system clipboard.")
        .Flags |= MCaptionButton::Separated;
  }

  void CreateCaptionButtons(MControl* control, char showName)
    requires MPresetButtonGroupObject<X>
  {
    CreateCaptionButtonRandom(control, 1);
    CreateCaptionButton(control, showName, 0);
    CreateCaptionButtonsCopyPaste(control);
  }

  // Loads the preset step (+1 or -1) away from the current one and makes it current. False when
  // the file is missing or unreadable or holds no presets. A damaged compressed preset throws.
  bool LoadNextPreset(MControl* control, int step) {
    MXmlItem root;
    MString rootName = ManagerName;
    rootName << "presets";
    root.SetName(rootName);
    MPointerList<MXmlItem> list;
    MXmlItem* preset = LoadNeighbourPreset(root, list, State->CurrentPresetID, step);
    if (!preset) return false;
    LoadPreset(*preset, control);
    State->CurrentPresetID = GetPresetID(*preset, list);
    State->CurrentPresetName = preset->GetAttribute(MString("name"), MString());
    UpdatePresetName();
    return true;
  }

  // Loads a preset element (expanded first when compressed) into X and runs ExecuteOnChange.
  // False, with no change event, when X's hook throws; a damaged compressed preset throws.
  bool LoadPreset(MXmlItem& preset, MControl* control) {
    MXmlItem expanded;
    MXmlItem* source = &preset;
    if (preset.HasAttribute(MString("compressed"))) {
      Expand(preset, expanded);
      CopySharedAttributes(preset, expanded);
      source = &expanded;
    }
    try {
      LoadIntoObject(*source, control);
    } catch (MException const&) {
      return false;
    }
    ExecuteOnChange();
    return true;
  }

  // Shows the current preset's name on the presets button, or "Presets" without one.
  void UpdatePresetName() {
    if (PresetsButton) ShowPresetName(*PresetsButton, State->CurrentPresetName, 1);
  }

  // The change event at once with X as the sender, then the parent control initialised again.
  void ExecuteOnChange() {
    OnChange.ExecuteImmediately(MOnNotifyParams(SenderOf(Object)));
    InitializeControl(ParentControl);
  }

  // X's settings (no name, no dialog) onto the clipboard under "MPresetManager".
  bool ClipboardCopy()
    requires MPresetClipboardObject<X>
  {
    return MGuarded("MPresetManagerT::ClipboardCopy", [&] {
      MXmlItem element;
      element.SetName(ManagerName);
      Object->SavePreset(element, 0, nullptr, 1);
      PutOnClipboard(element);
    });
  }

  // Loads whatever the clipboard's "MPresetManager" element holds into X.
  bool ClipboardPaste()
    requires MPresetClipboardObject<X>
  {
    return MGuarded("MPresetManagerT::ClipboardPaste", [&] {
      MXmlItem element;
      GetFromClipboard(element);
      LoadIntoObject(element, nullptr);
      ExecuteOnChange();
    });
  }

  // Opens a new preset window over the control, shown without blocking; the one opened before
  // goes once the new one exists. Construction errors reach the caller, with no window left.
  PresetWindow* SelectPreset(MControl* control) {
    auto* window = new PresetWindow(*this, control);
    DeleteWindow(Window);
    Window = window;
    window->ShowModal(control);
    return window;
  }
  // SelectPreset for the presets button: a window that cannot be built says why over the control.
  void OpenPresetWindow(MControl* control) {
    try {
      SelectPreset(control);
    } catch (MException const& error) {
      MPresetWindowBase::ShowOpeningError(error, control);
    }
  }

  // ---- random presets, the randomizer, the quick menu and new presets ----
  // (MPresetManagerRandom.h and MPresetManagerLister.h)
  // The preset file's top-level presets with the object's captions for them.
  class Lister;
  // Loads a preset drawn from the whole file (the randomizer's folders left out) and makes it
  // current. False when the file is missing or unreadable or holds no presets.
  bool SelectRandomPreset(MControl* control);
  // Mixes presets that the file's randomizer folders describe into new settings for X, which then
  // belong to no stored preset. Returns the number of presets the mix was drawn from, squared for
  // the "Randomizer Multi" folder; 0 when the file cannot be read.
  int Randomize()
    requires MPresetRandomizerObject<X>;
  // The quick menu of the first 100 top-level presets: a chosen preset loads, "Add" adds one.
  // Returns 1 for "Presets" and 255 for "Edit" (asking the caller to open the preset window), else
  // 0.
  char ShowRootMenu(MControl* control, char withEdit, MString entryHelp, MString closeHelp);
  // Saves X, named through the dialog, as the last top-level preset; nothing is written on a
  // cancel.
  void AddPreset();

  // Handlers; each passes the control that sent the record on.
  void OnSelectPreset(MOnNotifyParams& params);
  void OnSelectPresetSimple(MOnNotifyParams& params);
  void OnSelectRandomPreset(MOnNotifyParams& params) { SelectRandomPreset(SenderControl(params)); }
  void OnRandomizeHandler(MOnNotifyParams&)
    requires MPresetRandomizerObject<X>
  {
    Randomize();
  }
  void OnLoadPreviousPreset(MOnNotifyParams& params) { LoadNextPreset(SenderControl(params), -1); }
  void OnLoadNextPreset(MOnNotifyParams& params) { LoadNextPreset(SenderControl(params), 1); }
  void OnClipboardCopy(MOnNotifyParams&)
    requires MPresetClipboardObject<X>
  {
    ClipboardCopy();
  }
  void OnClipboardPaste(MOnNotifyParams&)
    requires MPresetClipboardObject<X>
  {
    ClipboardPaste();
  }
  void OnPresetButtonDestroy(MOnNotifyParams& params) {
    if (params.sender == PresetsButton) PresetsButton = nullptr;
  }

  X* Object = nullptr;
  MControl* ParentControl = nullptr;
  MString ExchangeAddress;
  int ExchangeInterval = 7;  // days between exchange runs at least
  MPresetManagerCaptionButton* PresetsButton = nullptr;
  MEvent<MOnNotifyParams> OnChange;        // sender: X, after every load into X
  MEvent<MOnNotifyParams> OnRandomize;     // sender: the manager
  MEvent<MOnNotifyParams> OnRandomPreset;  // sender: the manager
  MPresetManagerState OwnState;
  MPresetManagerState* State = &OwnState;  // the state every operation reads and writes
  MControl* Window = nullptr;              // owned: the open preset window

private:
  using Handler = void (MPresetManagerT::*)(MOnNotifyParams&);

  MCaptionButton& AddIconButton(MControl* control, char const* id, MStdIcon::Enum icon, Handler click,
                                char const* help) {
    auto* button = new MCaptionButton();
    SetIconContent(*button, icon);
    button->OnItem.Add(this, click);
    AddPresetCaptionButton(control, *button, id, help);
    return *button;
  }

  // X's load hook: its own LoadPreset, else its Store with a loading store.
  void LoadIntoObject(MXmlItem& element, MControl* control) {
    if constexpr (requires { Object->LoadPreset(element, control); }) {
      Object->LoadPreset(element, control);
    } else {
      MXmlStore store(0, element);
      Object->Store(store);
    }
  }

  static MObject* SenderOf(X* object) {
    if constexpr (std::is_convertible_v<X*, MObject*>)
      return object;
    else
      return nullptr;
  }
};

#include "presets/MPresetManagerLister.h"
#include "presets/MPresetManagerRandom.h"
#include "presets/MPresetWindowT.h"

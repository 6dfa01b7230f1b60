#pragma once

#include <concepts>

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "gui/MCaptionButton.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetManagerState.h"

class MPresetTree;
class MXmlStore;

// A preset-managed object X supplies, by name:
//   bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent)
//   bool LoadPreset(MXmlItem& preset, MControl* parent), or void Store(MXmlStore&), which then
//     loads presets
//   bool GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent), static or not
//     (MPresetBaseT gives the SavePreset and GetPresetContent of named presets)
//   void RandomizeUsingPresets(), optional: runs after a randomizer's mix
// and opts in to the manager's settings with static constexpr bool constants:
//   PresetRandomizer             the "Random" caption button and Randomize
//   PresetButtonGroup            with PresetRandomizer: CreateCaptionButtons makes the whole group
//   PresetClipboard = false      no clipboard transfer (without it: Copy and Paste)
//   PresetPictures               presets shown as pictures drawn from their data, not by name
//   PresetPostProcessingLowByte  the randomizer reads "AllowPostProcessing" by its low 8 bits only,
//                                so that "256" forbids; otherwise any value but 0 allows
template <class X>
concept MPresetObject = requires(X& object, MXmlItem& preset, MContent& content, MControl* parent, MXmlStore& store) {
  { object.SavePreset(preset, 0, parent, char{}) } -> std::convertible_to<bool>;
  { object.GetPresetContent(preset, content, parent) } -> std::convertible_to<bool>;
  requires requires { object.LoadPreset(preset, parent); } || requires { object.Store(store); };
};
template <class X>
concept MPresetRandomizerObject = requires { requires X::PresetRandomizer; };
template <class X>
concept MPresetButtonGroupObject = MPresetRandomizerObject<X> && requires { requires X::PresetButtonGroup; };
template <class X>
concept MPresetClipboardObject = !requires { requires !X::PresetClipboard; };
template <class X>
concept MPresetPictureObject = requires { requires X::PresetPictures; };
template <class X>
concept MPresetPostProcessingLowByteObject = requires { requires X::PresetPostProcessingLowByte; };

// Presets for one editable object X (MPresetObject above): caption buttons that step through the
// object's preset file and show the current preset's name, loading presets into X, copying X to
// and from the clipboard, and the change event that tells the owner X changed.
//
// The owner keeps the manager as a member, calls Initialize once it knows its object, control and
// preset name, and creates the caption buttons with its control. Object and controls are
// borrowed; the caption buttons belong to their control, and the manager forgets the presets
// button when the control deletes it. GUI thread.
//
// An instance: X's header declares `extern template class MPresetManagerT<X>;` and one source
// includes presets/MPresetManagerTImpl.h and instantiates it (gui/README.md, "A preset instance").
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
  // The preset window (presets/MPresetWindowT.h).
  class PresetWindow;
  // The preset file's top-level presets with the object's captions for them
  // (presets/MPresetManagerLister.h).
  class Lister;

  MPresetManagerT() = default;
  MPresetManagerT(MPresetManagerT const&) = delete;
  MPresetManagerT& operator=(MPresetManagerT const&) = delete;
  ~MPresetManagerT() override { DeleteWindow(Window); }

  // A name that differs from the current one (ignoring case) names the manager anew and forgets
  // the current preset.
  void Initialize(X& object, MString const& name, MControl* parent);

  // "PresetsButton", "PresetPrevious", "PresetNext" and "PresetRandom" in the control's caption.
  // A width above 0 fixes the presets button's width (1 stands for 160) and lets it show the
  // current preset's name; simple makes it open the quick menu instead of the window.
  MPresetManagerCaptionButton* CreateCaptionButton(MControl* control, int width, char simple);
  // "Random"; with connect its click randomizes X.
  MCaptionButton* CreateCaptionButtonRandom(MControl* control, char connect)
    requires MPresetRandomizerObject<X>
  {
    return AddRandomButton(control, connect);
  }
  void CreateCaptionButtonsCopyPaste(MControl* control)
    requires MPresetClipboardObject<X>
  {
    AddCopyPasteButtons(control);
  }
  void CreateCaptionButtons(MControl* control, char showName)
    requires MPresetButtonGroupObject<X>
  {
    AddRandomButton(control, 1);
    CreateCaptionButton(control, showName, 0);
    AddCopyPasteButtons(control);
  }

  // Loads the preset step (+1 or -1) away from the current one and makes it current. False when
  // the file is missing or unreadable or holds no presets. A damaged compressed preset throws.
  bool LoadNextPreset(MControl* control, int step);
  // Loads a preset element (expanded first when compressed) into X and runs ExecuteOnChange.
  // False, with no change event, when X's hook throws; a damaged compressed preset throws.
  bool LoadPreset(MXmlItem& preset, MControl* control);
  // Shows the current preset's name on the presets button, or "Presets" without one.
  void UpdatePresetName();
  // The change event at once with X as the sender, then the parent control initialised again.
  void ExecuteOnChange();

  // X's settings (no name, no dialog) onto the clipboard under "MPresetManager".
  bool ClipboardCopy()
    requires MPresetClipboardObject<X>
  {
    return CopyToClipboard();
  }
  // Loads whatever the clipboard's "MPresetManager" element holds into X.
  bool ClipboardPaste()
    requires MPresetClipboardObject<X>
  {
    return PasteFromClipboard();
  }

  // Opens a new preset window over the control, shown without blocking; the one opened before
  // goes once the new one exists. Construction errors reach the caller, with no window left; a
  // lack of memory as "Out of memory.".
  PresetWindow* SelectPreset(MControl* control);
  // SelectPreset for the presets button: a window that cannot be built says why over the control.
  void OpenPresetWindow(MControl* control);

  // ---- random presets, the randomizer, the quick menu and new presets ----
  // (presets/MPresetManagerRandom.h)
  // Loads a preset drawn from the whole file (the randomizer's folders left out) and makes it
  // current. False when the file is missing or unreadable or holds no presets.
  bool SelectRandomPreset(MControl* control);
  // Mixes presets that the file's randomizer folders describe into new settings for X, which then
  // belong to no stored preset. Returns the number of presets the mix was drawn from, squared for
  // the "Randomizer Multi" folder; 0 when the file cannot be read.
  int Randomize()
    requires MPresetRandomizerObject<X>
  {
    return RandomizeObject();
  }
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
  void OnSelectRandomPreset(MOnNotifyParams& params);
  void OnLoadPreviousPreset(MOnNotifyParams& params);
  void OnLoadNextPreset(MOnNotifyParams& params);
  void OnPresetButtonDestroy(MOnNotifyParams& params);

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

  // The opt-in operations' work. The constrained members above only call these, so that an
  // instance is whole without them (some compilers instantiate constrained members anyway).
  MCaptionButton* AddRandomButton(MControl* control, char connect);
  void AddCopyPasteButtons(MControl* control);
  bool CopyToClipboard();
  bool PasteFromClipboard();
  int RandomizeObject();
  void OnRandomizeHandler(MOnNotifyParams& params);
  void OnClipboardCopy(MOnNotifyParams& params);
  void OnClipboardPaste(MOnNotifyParams& params);

  MCaptionButton& AddIconButton(MControl* control, char const* id, MStdIcon::Enum icon, Handler click,
                                char const* help);
  // X's load hook: its own LoadPreset, else its Store with a loading store.
  void LoadIntoObject(MXmlItem& element, MControl* control);
  static MObject* SenderOf(X* object);
};

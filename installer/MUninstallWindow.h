#pragma once

#include <cstdint>
#include <functional>

#include "core/MString.h"
#include "gui/MControl.h"
#include "installer/MSetupProcessing.h"
#include "io/MXmlItem.h"

class MButton;
class MCheckBox;
class MMultiLineEdit;
class MProgressBar;
class MStatic;
struct MOnClickParams;

// The uninstaller: an installed copy of the installer started again. It loads "setup.state" from
// the current folder, asks why the product goes, posts the answers as a note to the maker, removes
// the installation (files, shortcuts, registry entry, state file, installer copy, folder) and
// reports the result; or it hands over to the update manager when the state offers updates. Its
// engine replaces the installer log when the window is built. Elevated for a user, what the state
// names is removed with that user's rights below their home, and elsewhere only inside the folder
// the registry of installations records for the product. The children belong to the control
// tree. GUI thread only.
class MUninstallWindow : public MWindow {
public:
  // The reasons offered, as rich-text mark-up; the note carries them untranslated.
  static constexpr int OptionCount = 7;
  static char const* const Options[OptionCount];

  // A state that cannot be loaded shows "Sorry. The software definition file has not been
  // found." and leaves a window without controls whose run ends at once (RunModal). A state
  // without "name" or "mainpath" throws the lookup's exception.
  explicit MUninstallWindow(MControl* parent);
  ~MUninstallWindow() override;

  // Click handlers of the Uninstall and Update buttons.
  void OnUninstall(MOnClickParams& params);
  void OnUpdate(MOnClickParams& params);
  // The removal of the installed product; throws where a step that is not guarded fails.
  void PerformUninstallation();
  // Removes the links and link folders the item's "shortcut" and "shortcutdirectory" children
  // describe below folder (desktop links on the desktop).
  void DeleteShortcuts(MString folder, MXmlItem& item);

  // The window manager's close is Cancel until Uninstall is pressed, and ignored while the
  // removal runs, so that it is never cut off half way.
  bool CanClose() override;

  // The modal run with no owner; without one when the state could not be loaded (ok).
  int RunModal();

  MStatic* info = nullptr;
  MProgressBar* progress = nullptr;
  MMultiLineEdit* details = nullptr;
  MButton* uninstallButton = nullptr;
  MButton* updateButton = nullptr;
  MButton* cancelButton = nullptr;
  MCheckBox* options[OptionCount] = {};
  std::uint8_t adminRights = 0;
  MSetupProcessing processing;
  MString mainPath;
  MString softwareName;
  MXmlItem state;

private:
  void Build();
  // The reasons ticked and the comment, as the note's text; empty when there is nothing to say.
  MString ComposeNote() const;
  void SendNote(MString const& text);
  void SetStatus(char const* text);
  // Shows the status line and the bar, which wait hidden until removal starts.
  void ShowProgressRows();
  // Elevated for a user: the product's folder when the registry of installations, as root wrote
  // it, records it for the key and it is the folder the uninstaller runs in; else empty.
  MString TrustedFolder(MString key) const;
  // Runs a removal: with the invoking user's rights below their home; elsewhere only inside the
  // trusted folder (else an MException). Not elevated, as it is.
  void Remove(MString const& path, std::function<void()> const& remove) const;
  // Elevated, how a removal at the path is made: with the invoking user's rights (below their
  // home), as it is (inside the trusted folder, or not elevated), or not at all.
  enum class Verdict { AsUser, AsItIs, Refused };
  Verdict VerdictOn(MString const& path) const;

  MString trustedFolder_;
  // The folder whose verdict was found last, and that verdict (never Refused).
  mutable MString verdictFolder_;
  mutable Verdict folderVerdict_ = Verdict::Refused;

  bool loaded_ = false;
  bool removing_ = false;
};

// The note's check key: the year times the maker's constant, as 32-bit signed arithmetic gives it
// (wrapping), in decimal.
MString MUninstallNoteKey(int year);

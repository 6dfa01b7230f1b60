#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/MString.h"
#include "gui/MControl.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupProcessing.h"
#include "io/MFileSystem.h"
#include "io/MXmlItem.h"

class MButton;
struct MSystemEventParams;
class MFileLock;
class MCheckBox;
class MMultiLineEdit;
class MProgressBar;
class MSetupTransaction;
class MStatic;
struct MEventParams;
struct MOnClickParams;

// The uninstaller: an installed copy of the installer started again. It loads "setup.state" from
// the current folder, asks why the product goes, posts the answers as a note to the maker, removes
// the installation (files, shortcuts, registry entry, state file, installer copy, folder) and
// reports the result; or it hands over to the update manager when the state offers updates. The
// note goes on a thread of its own while the removal runs, so that a note server that does not
// answer holds neither the window nor the removal; once the result is told, a note still under
// way gets what is left of NoteWaitMs from its start and is then cancelled. Its
// engine replaces the installer log when the window is built. Run by root (elevated for a user, or
// on its own for the one user besides root who could have written the state), what the state
// names is removed with that user's rights below their home and wherever the state is the user's
// word, and elsewhere only inside the product's folder when the state there is root's alone. The children belong to the control
// tree. GUI thread only.
class MUninstallWindow : public MWindow {
public:
  // The reasons offered, as rich-text mark-up; the note carries them untranslated.
  static constexpr int OptionCount = 7;
  static char const* const Options[OptionCount];

  // A state that cannot be loaded shows "Sorry. The software definition file has not been
  // found." (one larger than a record can be, unread, says so instead) and leaves a window
  // without controls whose run ends at once (RunModal). A state without "name" or "mainpath"
  // throws the lookup's exception.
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

  // The window manager's close is Cancel until Uninstall is pressed. While the removal runs and
  // its result is shown it is held, so that the removal is never cut off half way, and the run
  // then ends without waiting for the note; after that it ends the wait for the note at once.
  bool CanClose() override;
  // Escape is Cancel: it presses the button while the button is enabled.
  int PostEvent(MSystemEventParams const& event) override;

  // How long a note may take from its start before the uninstaller, done otherwise, gives it up:
  // a note server that answers at all takes a small form in well under a second.
  static constexpr int NoteWaitMs = 5000;

  // A name or path as the closing box shows it, so that the user can find it: UTF-8 as it reads;
  // a byte that is no part of UTF-8, and a control character of C0 or DEL (its own byte), as
  // \xHH, a C1 control or a format character (Unicode's Cf: U+200B, U+202E, U+FEFF, ...) as
  // \uHHHH or, past U+FFFF, \UHHHHHHHH, and a backslash doubled, so that every form reads one way.
  static MString ShownName(std::string const& bytes);
  static MString ShownName(MString const& text);

  // The last steps of a removal that leaves nothing the installation put there, in their order;
  // the registry entry goes after the folders instead where the product's folder goes with them.
  // From the journal on, a run stopped among them is finished by the next one that takes the
  // installation's lock (the uninstaller or the installer).
  enum class LastStep { Journal, Record, RegistryEntry, Copy, Lock, Folders, Count };

  // The modal run with no owner; without one when the state could not be loaded (ok).
  int RunModal();
  // The start-up's road: the lock of the installed product in the current folder first (a second
  // uninstaller or update manager there is told so and ends before anything is touched), then the
  // window in its modal run. False when the run failed: the state could not be read, the removal
  // failed or left installed items, or the update manager it handed over to failed.
  static bool Perform();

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
  // Starts the note on its own thread.
  void SendNote(MString const& text);
  // After the result: the run ends once the note is done, its time is up or a close asks for it.
  void EndAfterNote();
  void EndRun();
  void SetStatus(char const* text);
  // Shows the status line and the bar, which wait hidden until removal starts.
  void ShowProgressRows();
  // The stages of PerformUninstallation: the record's files through the engine; the shortcuts;
  // the record, the installer copy and the folders once nothing the installation put there is
  // left (false, completed_ false, while something is); the registry entry.
  void RemoveInstalledFiles();
  void RemoveShortcuts();
  bool RemoveWhatIsLeft();
  void RemoveRegistryEntry();
  // The stages of RemoveWhatIsLeft (installer/MUninstallLastSteps.cpp): whether nothing the
  // installation put there is left (shared: the product keeps its state in the shared data
  // folder), which sets completed_ and kept_; the record, whose failure throws and closes the
  // journal; then the registry entry, the installer copy, the lock file and the folders.
  bool JudgeWhatIsLeft(bool shared);
  void RemoveRecord(MString const& stateFile, MSetupTransaction* journal);
  void TakeStepsAfterRecord(MString const& copy, bool shared, MSetupTransaction* journal);
  // Run by root: the product's folder when its record there is root's alone (see MRecordTrust;
  // held open when a folder of someone else's lies above it) and it is the folder the uninstaller
  // runs in; else empty, and refusal_ says why.
  MString TrustedFolder();
  // Why removals outside the trusted folder are refused, in the user's terms (a clause), and the
  // next step that works.
  MString RefusalCause() const;
  MString RefusalNextStep() const;
  // Inside root's own installation in a folder someone else may change above it: the removal of
  // the normalized path made through the held folder, every step opened without following a link
  // (the folder itself only while its name still names the held folder). Throws as the removal by
  // path would.
  void RemoveHeld(std::string const& path) const;
  // Notes the folder of a path the record lists as one of the installation's (a removal is tried
  // there, or was by a run stopped before); the folder.
  MString NoteTried(MString const& path) const;
  // The journal of the last steps, marked (see MSetupTransaction::MarkDecided), or null where it
  // cannot be written; written, and closed, with the rights the record is removed with.
  std::unique_ptr<MSetupTransaction> JournalLastSteps(MString const& stateFile, MString const& copy, bool shared) const;
  void WithRecordRights(std::function<void()> const& action) const;
  // Whether the last steps may be journaled: the record is the one beside this uninstaller, its
  // removal is allowed, and the installation's folder is not one held open (reached by its path).
  bool MayFinishByPath(MString const& stateFile) const;
  static void AtLastStep(LastStep step);
  // Runs a removal as allowed (below) and notes where it was tried and whether it failed.
  void Remove(MString const& path, std::function<void()> const& remove) const;
  // With the invoking user's rights below their home; elsewhere only inside the trusted folder
  // (else an MException). Not elevated, as it is. folder holds the path.
  void RemoveAsAllowed(MString const& path, MString const& folder, std::function<void()> const& remove) const;
  // Elevated, how a removal at the path is made: with the invoking user's rights (below their
  // home), as it is (inside the trusted folder, or not elevated), or not at all.
  enum class Verdict { AsUser, AsItIs, Refused };
  Verdict VerdictOn(MString const& path) const;

  // Up to the first few names of a list of leftovers, and how many there are.
  struct LeftoverNames {
    static constexpr int Shown = 5;
    MStringList first;
    long long count = 0;
    void Add(MString const& name);
    // The names as the box lists them, and how many more there are.
    void AppendTo(MString& text) const;
  };
  // What keeps the product's folder after a removal, named relative to it: the items the
  // uninstallation does not remove (the user's own, an empty folder of the user's too) and, by
  // the rights their removal was tried with, the installed items it could not remove.
  struct Leftovers {
    LeftoverNames foreign;
    // Installed items in a folder made read-only (its owner may not write to it).
    LeftoverNames readOnly;
    // Installed items the system lets no one change (locked: immutable or append-only, or in a
    // folder that is), whatever the rights.
    LeftoverNames locked;
    // By the rights a removal acted with.
    struct NotRemoved {
      MString user;  // empty where the removal was refused
      bool root = false;
      LeftoverNames names;
    };
    std::vector<NotRemoved> notRemoved;
    // While they are found: by the verdict on their removal.
    LeftoverNames byVerdict[3];
  };
  Leftovers FindLeftovers() const;
  // Adds what is left in the folder (a normalized path), named after relative; false when the
  // folder is empty or cannot be read.
  bool FindLeftoversIn(std::string const& folder, MString const& relative, bool top, Leftovers& found) const;
  void AddNotRemoved(MString const& path, MString const& name, Leftovers& found) const;
  // The closing box of a removal after which the product's folder still stands, and its part on
  // the installed items not removed with one user's rights or refused.
  MString NotRemovedText() const;
  void AppendNotRemoved(Leftovers::NotRemoved const& by, MString& text) const;
  // Removes the folders inside the product's folder that lead to what was removed, once empty:
  // the installation made them on the way to its own folders.
  void RemoveEmptiedFolders();
  // Whether removals were tried in the folder or below it (the installation's folders).
  bool LeadsToTriedRemovals(std::string const& folder) const;
  // From the record: the folders the installation made, and the places it installed into with
  // the folders above them that were there before (never removed). Both empty for a record that
  // does not list its folders.
  void FindKeptFolders();
  // Removes the folders the installation made, where they are empty by now.
  void RemoveMadeFolders();
  // Removes those of the normalized folders that are empty, deepest first, as allowed; where that
  // is refused, as they are when rootsRecord says root's own record made them.
  void RemoveWhereEmpty(std::set<std::string> const& folders, bool rootsRecord);
  // The closing box of a completed removal that kept the user's items.
  MString KeptText() const;

  // The run's lock, when the window runs under one: its file goes before the product's folder.
  MFileLock* runLock_ = nullptr;
  MString trustedFolder_;
  std::set<std::string> keptFolders_;
  std::set<std::string> madeFolders_;
  // The record is root's alone (its folder is the trusted one, and only root may change it and
  // the folders above it).
  bool rootsRecord_ = false;
  // The removal completed (nothing the installation put there is left), and the user's items it
  // kept in the product's folder.
  bool completed_ = false;
  LeftoverNames kept_;
  // Whose word the record is: the user's is acted on with the user's rights alone.
  MRecordTrust::Word recordWord_ = MRecordTrust::Word::Others;
  // Whom the run acts for on the record: the user it is elevated for, or root's own run with the
  // record's writers; not judged, a user's own run.
  MRecordTrust::Acting acting_;
  // The record as the window read it (device and inode), and the installation's folder held open
  // where it is root's own below a folder of someone else's (see MRecordTrust::HoldRootsOwn).
  struct stat stateStatus_ {};
  bool stateRead_ = false;
  MFileSystem::Descriptor heldFolder_;
  // A removal through the held folder takes a folder with everything inside it (the installer
  // copy); else only an empty one.
  mutable bool removeTree_ = false;
  // Why there is no trusted folder: the uninstaller runs elsewhere than the record's folder
  // (folder: where it runs), or others than root could have written the record (folder: the
  // record; linked: it has a second name elsewhere).
  struct Refusal {
    enum Cause { Unknown, Moved, RecordOpen, RecordLinked } cause = Unknown;
    MString folder;
  } refusal_;
  // Normalized paths whose removal failed in this run, and the folders removals were tried in.
  mutable std::set<std::string> notRemoved_;
  mutable std::set<std::string> triedFolders_;
  mutable MString lastTriedFolder_;
  // The folder whose verdict was found last, and that verdict (never Refused).
  mutable MString verdictFolder_;
  mutable Verdict folderVerdict_ = Verdict::Refused;

  // The status line after a removal that left the product's folder standing, or that failed.
  static constexpr char const* NotCompleted = "Uninstallation has not been completed.";

  bool loaded_ = false;
  // The removal, or the update manager the run handed over to, failed.
  bool failed_ = false;
  bool removing_ = false;
  // A close came while the removal ran or its result was shown.
  bool closeAsked_ = false;
  // The result has been told; the run waits for the note.
  bool finishing_ = false;
  bool ended_ = false;

  class NoteSending;
  // Last: it goes first, cancelling the note.
  std::unique_ptr<NoteSending> note_;
};

// The note's check key: the year times the maker's constant, as 32-bit signed arithmetic gives it
// (wrapping), in decimal.
MString MUninstallNoteKey(int year);

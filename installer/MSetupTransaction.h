#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/MString.h"
#include "io/MFileStream.h"

class MVolumeSync;
class MXmlItem;

// Why a file fails where an item that is no run's stands at a name a run keeps for its own beside
// it ({0}, see MSetupTransaction::IsSideName): the item stays as it is.
inline constexpr char const* MSideNameTakenText =
    "An item that is not the installation's own stands at \"{0}\", a name the installation keeps for its own "
    "use; it is left as it is.";
// What a commit that failed for a folder moved away while the run wrote in it ({0}, its path)
// leaves there, where the undo cannot reach it, and where that folder is now ({1}) when known.
inline constexpr char const* MLeftInMovedFolderText =
    "The files the installation wrote for it are left in the folder that stood at \"{0}\", wherever it was moved.";
inline constexpr char const* MLeftInMovedFolderAtText =
    "The files the installation wrote for it are left in the folder that stood at \"{0}\", now at \"{1}\".";

// One run of the processing engine as a whole: either everything it writes takes effect or none
// of it. A file written over an existing one goes to a temporary name in the same folder (see
// TempName) and is renamed over the old file only at Commit, after the disk has the data of all
// of them; files and folders made where nothing stood, and removals, are listed too. Every step is
// written to a journal beside the record before it is taken, so that a run killed half way is
// finished (it had reached Commit) or undone (it had not) by the next run that takes the
// installation's lock (Recover). A transaction without a journal keeps its list in memory only.
//
// Destroyed without Commit, the transaction is given up (GiveUp). One thread at a time.
class MSetupTransaction {
public:
  // Starts a transaction whose journal is journalPath ("setup.state.journal" beside the record);
  // what an earlier run left there is recovered first, and the folders it made that hold the
  // journal are this run's, listed in the journal it hands over (see Recover). A journal that cannot be made for want of
  // rights leaves the list in memory (a run that may not write there writes nothing there
  // either); any other failure throws the file's error, and an earlier journal the memory cannot
  // judge throws "Out of memory." and stays, as does one of more entries than a run writes (see
  // Recover), which throws the word that says so, and one the recovery left (it could not finish
  // or undo it): a run never writes over it. Empty: no journal. definition: the run's, see
  // Recover.
  explicit MSetupTransaction(MString const& journalPath = MString(),
                             std::function<void(MString const&)> log = {}, MXmlItem const* definition = nullptr);
  ~MSetupTransaction();
  MSetupTransaction(MSetupTransaction const&) = delete;
  MSetupTransaction& operator=(MSetupTransaction const&) = delete;

  // Each before the step it names is taken: a folder about to be made, a file about to be created
  // where nothing stands, a folder tree copied where nothing stood, an object to remove at Commit.
  void AddFolder(MString const& path);
  // Folders made already, outermost first, in one step of the journal; one listed already is not
  // listed again.
  void AddFolders(std::vector<MString> const& paths);
  // The folders of the path that are not there yet, outermost first: about to be made.
  // True when the path's own folder is among them.
  bool AddMissingFolders(MString const& path);
  void AddNew(MString const& path);
  void AddTree(MString const& path);
  void AddRemoval(MString const& path);
  // A file about to be written over the one at path: its data go to TempName's entry in the same
  // folder, which Commit renames over it.
  void AddStaged(MString const& path);
  // The same for an entry (path, normalized as the system receives it) of an open folder, the
  // folder's identity written with the first entry in it.
  void AddNewIn(int folder, std::string const& path);
  void AddStagedIn(int folder, std::string const& path);
  // After the file of the last of those is made (file: its descriptor): its identity, where its
  // folder lets others than the run's user and root write, so that a name changed there since
  // never leads the undo to another object.
  void AddMadeFile(int file);
  // bytes more of data written to the files made in the folder of the last entry: the disk may
  // start writing them before the commit asks it to.
  void AddWritten(std::size_t bytes);
  // The files about to be made in an open folder (entry names as the system receives them), in
  // one step of the journal with the folder's identity, before any of them is made: fresh says
  // the run has just made the folder, so nothing stands there; else one listing of the folder
  // tells which stand (staged) and which are new. Each goes to listed with 'N' or 'S'. Nothing is
  // listed in a folder others than the run's user and root may write: there each file is listed
  // as it is made, with its identity.
  void ListFilesIn(int folder, std::string const& folderPath, std::vector<std::string> const& names, bool fresh,
                   std::unordered_map<std::string, char>& listed);
  // The identity of what the run made at path (a tree's top folder, a file), for the undo to
  // compare before it removes it: without it, only what lies in folders nobody else may write is
  // taken back.
  void AddMade(MString const& path);
  // The identity a folder had when the run judged it (device, inode): the commit writes in the
  // folder at that path only while it is still that one.
  void AddFolderIdentity(MString const& folder, dev_t device, ino_t inode);
  // A change of what stands already that is no file's data, taken once the run has committed
  // (by the next run, should this one be killed after its mark), so that a failed or stopped run
  // leaves it as it was: the times of the object at path set to now (a link's own), the mode of
  // the file at path set to 0755 (its MException goes to the log).
  void AddTouch(MString const& path);
  void AddModeFix(MString const& path);
  // The record saved (as the engine's readers read it) under path's temporary name, staged.
  void StageRecord(MXmlItem const& record, MString const& path);
  // The entry of the registry of installations that names folder under key (no whitespace in it),
  // written once the commit stands, after every other step: a run killed past its mark leaves it
  // to the next run, which writes it as it finishes the commit. A key the journal cannot hold
  // (empty, holding a space or longer than a path) throws.
  void AddRegistryEntry(MString const& key, MString const& folder);

  // Each file about to be replaced keeps its data under BackupName (its identity in the journal
  // before the backup is made; an item already at that name is no run's and fails the file), the
  // disk gets what the run wrote (one sync per volume), the journal its mark, then every staged
  // file takes its place, the backups and the removals go, the volumes renamed on are synced; the
  // journal goes. A file that cannot be replaced throws, naming it and why, after the files renamed
  // before it got their old data back: the commit is given up, its mark cut first (GiveUp tells
  // whether the run is whole); a mark that cannot be cut leaves the commit standing instead. A kill at any point is finished or undone by Recover. Past the mark
  // nothing undoes: anything else thrown there leaves the commit standing (IsCommitted) and its
  // journal for the next run to finish, and a backup that cannot be removed is named in the log and
  // keeps the journal until the next run removes it. A registry entry that cannot be written
  // (AddRegistryEntry) keeps the journal too, for the next run to write it, and throws its cause:
  // the commit stands.
  void Commit();
  // Gives up a run before its commit mark: undoes what was listed, newest first (temporary files,
  // new files and trees, then the folders made, only while empty). True when nothing listed is
  // left. The journal goes (see HandBackFolders). A commit given up already answers as its undo did. Past the mark there
  // is nothing to give up: false, the journal left to the next run.
  bool GiveUp();
  // For a run that lets go of the folders it made itself (a fresh installation): given up whole,
  // its journal stays where folders it made hold it, listing just those (see Recover), for the
  // caller to remove after the lock file and before the folders, so that no kill leaves them
  // named by nothing.
  void HandBackFolders() { handBack_ = true; }
  bool IsCommitted() const { return committed_; }
  // The first backup (by name) a commit that stands could not remove; empty when none was left.
  // The next run that takes the lock removes it.
  MString const& LeftBackup() const { return leftBackup_; }
  // A run that takes its last steps itself (an uninstallation): once they are listed (AddRemoval
  // in the order they are taken; AddFolders for the folders that hold the journal, which the
  // next run takes as its own; AddFolderIdentity for the folders they lie in), the mark goes to
  // the disk and the journal stays, so that the next run that takes the lock finishes them should
  // this one be stopped. Nothing listed is undone. Close removes the journal once they are taken.
  void MarkDecided();
  void Close();

  // Finishes or undoes the run a journal at journalPath records, when one is there and it is this
  // process's own (a regular file of this user's, one link, that nobody else may write), or, for
  // root, a user's whose record beside it is that user's word (no record: whose folder only root
  // and that user may write); that one is acted on with that user's rights alone. A journal anyone
  // else could have planted decides nothing. Never throws; what it did or why it left the journal
  // goes to log. Returns the folders an undone run made that hold the journal, outermost first:
  // the lock beside it keeps them, so the caller takes them for its own run. Undoing, it removes
  // only what it can show the run made (see AddMade) and names in log what it leaves. The journal
  // is judged before it is read and read no further than its first line that is no journal's; a
  // want of memory leaves it, says "Out of memory." and sets shortOfMemory (when given).
  // A journal of more entries than a run of this installation writes (a few per object its record
  // names, or the definition of the caller's run, when given: an installation stopped before its
  // record stood leaves none; and standing, the objects a caller without a definition found that
  // the stopped run may have made) is refused as soon as its count passes them, before an entry is
  // kept: it stays, and the word that says so goes to log and to refused (when given).
  // With handedOver, a run undone whole that leaves such folders leaves its journal too, replaced
  // at once by one that lists just them (a journal that does so already stays untouched, nothing
  // undone or told): *handedOver says so, and the caller's transaction adopts it, so that no kill
  // between the two finds the folders named by no journal.
  static std::vector<MString> Recover(MString const& journalPath, std::function<void(MString const&)> const& log = {},
                                      bool* shortOfMemory = nullptr, MString* refused = nullptr,
                                      MXmlItem const* definition = nullptr, std::size_t standing = 0,
                                      bool* handedOver = nullptr);
  // The journal beside a record.
  static MString JournalPath(MString const& recordPath);
  // Removes the journal at journalPath, reached without following a planted link; nothing when
  // there is none.
  static void RemoveJournalAt(MString const& journalPath);
  // The entry name a staged file is written under in its folder (deterministic, so that a
  // journal names it through its target).
  static MString TempName(MString const& name);
  // The entry name under which a file a commit replaces keeps its old data until the commit
  // stands (deterministic for the same reason).
  static MString BackupName(MString const& name);
  // Whether an entry name is one of those two (for any name).
  static bool IsSideName(std::string const& name);

  struct Entry {
    // The kind's letter (see MSetupEntryKinds)
    char kind;
    std::string path;  // normalized, as the system receives it
    dev_t device = 0;  // 'I' only
    ino_t inode = 0;
    std::string key = std::string();  // 'E' only: the registry's key, as the system receives it
  };

private:
  static std::vector<MString> RecoverJournal(MString const& journalPath, std::function<void(MString const&)> const& log,
                                             MString* refused, MXmlItem const* definition, std::size_t standing,
                                             bool* handedOver);
  void Append(char kind, MString const& path);
  void AppendNormalized(char kind, std::string path);
  // One write of the journal for all of them.
  void AppendEntries(std::vector<Entry> entries);
  // Holds an entry whose journal line, if the run has a journal, is written: in entries_, and a
  // folder in folders_ too.
  void Keep(Entry entry);
  void WriteJournal(std::string const& text);
  void AddIn(char kind, int folder, std::string path);
  void RemoveJournal();
  // The journal of a run given up whole goes, or is handed back (HandBackFolders).
  void EndJournalGivenUp();
  // Gives up a commit whose mark the journal may hold from markAt on: the mark is cut before
  // anything is undone (see CutMarkAndUndo). A mark written whole that cannot be cut leaves the
  // commit standing (IsCommitted) for the next run to finish.
  bool GiveUpCommit(off_t markAt, bool markWhole);
  // The commit's mark in the journal and on the disk; where it begins. A mark that cannot be had
  // gives the commit up and throws.
  off_t WriteMark();
  // The commit's stages after its mark written at markAt (see Commit).
  void FinishCommit(off_t markAt);

  MString journalPath_;
  std::function<void(MString const&)> log_;
  MFileStream journal_;
  // The journal's folder, normalized; empty without a journal.
  std::string journalFolder_;
  std::string journalFile_;
  std::vector<Entry> entries_;
  // The folders entries_ lists, so that one is never listed twice without a walk of every entry.
  std::unordered_set<std::string> folders_;
  // The folder the last entry made in an open folder lies in: whether others may write it, and
  // the name the last of those files is made under.
  std::string identifiedFolder_;
  bool folderShared_ = false;
  std::string lastMade_;
  // The volumes written on, synced at the commit.
  std::unique_ptr<MVolumeSync> volumes_;
  bool committed_ = false;
  bool finished_ = false;
  bool handBack_ = false;
  MString leftBackup_;
  // A commit that failed and was undone: whether nothing it listed stayed.
  bool whole_ = true;
};

#pragma once

// What the transaction's files share (installer/MSetupTransaction*.cpp): the journal's paths and
// side names, the folder walk, the proof an undo asks, and the state of a commit's stage and of an
// undo. Included by those files alone.

#include "installer/MSetupTransaction.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MTestSeam.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupEntryKinds.h"
#include "installer/MSetupJournal.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MVolumeSync.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MInstallationNames.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MRootOwnership.h"
#include "io/MUserRights.h"
#include "io/MWriteFailure.h"
#include "io/MXmlItem.h"

namespace Kinds = MSetupEntryKinds;

namespace MSetupTransactionInternal {

using Entry = MSetupTransaction::Entry;
using MFileSystem::Descriptor;
using Kinds::Stage;
using Kinds::SyncedBeforeMark;

// An errno the test seam gives a step of a commit ('L' a backup link, 'R' a rename, 'M' the mark's
// sync, 'C' the cut of a mark given up, 'U' an entry the undo takes, 'O' a backup's removal), else 0.
int SeamError(char what, int index);

std::string Normalized(MString const& path);
std::string TempEntry(std::string const& name);
std::string BackupEntry(std::string const& name);
// The folder of a normalized path, opened without following a planted link, and its last step.
Descriptor OpenParentOf(std::string const& path, std::string& name);
bool IsThere(int folder, std::string const& name, bool* isFolder = nullptr);
// Removes a file, a link or an empty folder at the entry; false when it stays.
bool RemoveEntry(int folder, std::string const& name);
// The folder a normalized path lies in.
std::string FolderOf(std::string const& path);
// Root and the user whose file rights this thread has: who may have written what the run made.
MRootOwnership::Writers RunUserWriters();
// The path of the staged file that takes the place of the one at a normalized path.
std::string StagedPath(std::string const& path);
// The path of an entry in a normalized folder.
std::string SidePath(std::string const& folder, std::string const& name);
bool SameObject(struct stat const& st, Entry const& identity);
void Say(std::function<void(MString const&)> const& log, char const* text, std::string const& path);

// The identity each folder had when the run first wrote in it, from its journal; a path whose
// entries disagree gets none that matches (a folder swapped between two of the run's writes).
class FolderIdentities {
public:
  explicit FolderIdentities(std::vector<Entry> const& entries) {
    for (Entry const& entry : entries) {
      if (!Kinds::Of(entry.kind)->identity) continue;
      auto const [at, added] = known_.emplace(entry.path, Identity{entry.device, entry.inode, true});
      if (!added && (at->second.device != entry.device || at->second.inode != entry.inode)) at->second.agreed = false;
    }
  }

  // Whether the object st is the one the run recorded at path (a backup it made).
  bool Recorded(std::string const& path, struct stat const& st) const {
    auto const at = known_.find(path);
    return at != known_.end() && at->second.agreed && st.st_dev == at->second.device && st.st_ino == at->second.inode;
  }
  // Whether the folder opened for path is the one the run wrote in (or one it recorded nothing of).
  bool Has(std::string const& path) const { return known_.count(path) != 0; }
  bool Holds(std::string const& path, int folder) const {
    auto const at = known_.find(path);
    if (at == known_.end()) return true;
    struct stat st;
    return at->second.agreed && fstat(folder, &st) == 0 && st.st_dev == at->second.device &&
           st.st_ino == at->second.inode;
  }

private:
  struct Identity {
    dev_t device;
    ino_t inode;
    bool agreed;
  };
  std::map<std::string, Identity> known_;
};

// Opens the folders of entries in a row once: the folder of path, and its last step. Given the
// identities, a folder that is not the one the run wrote in (swapped for another since) is not
// entered: ESTALE.
class FolderWalk {
public:
  explicit FolderWalk(FolderIdentities const* identities = nullptr) : identities_(identities) {}

  bool Enter(std::string const& path, std::string& name) {
    std::string const parent = FolderOf(path);
    if (folder_.Get() < 0 || parent != openFolder_) {
      // A folder that could not be opened is not walked to again for each of its entries.
      auto const failed = failed_.find(parent);
      if (failed != failed_.end()) {
        folder_ = Descriptor();
        openFolder_ = parent;
        errno = failed->second;
        return false;
      }
      Descriptor opened = OpenParentOf(path, name);
      int error = errno;
      if (opened.Get() >= 0 && identities_ && !identities_->Holds(parent, opened.Get())) {
        opened = Descriptor();
        error = ESTALE;
      }
      folder_ = std::move(opened);
      openFolder_ = parent;
      ++opened_;
      if (folder_.Get() < 0) failed_.emplace(parent, error);
      errno = error;
    } else {
      name = path.substr(path.find_last_of('/') + 1);
    }
    return folder_.Get() >= 0;
  }
  int Get() const { return folder_.Get(); }
  // Counts the folders opened: a change tells that Get is another folder.
  unsigned Opened() const { return opened_; }

private:
  unsigned opened_ = 0;
  std::unordered_map<std::string, int> failed_;  // folder, errno
  FolderIdentities const* identities_;
  std::string openFolder_;
  Descriptor folder_;
};

// Whether an undo may take what stands at a path the journal names: only what the run can be
// shown to have made. That is an object whose identity the journal recorded and that has it
// still, or, without one, an object in a folder nobody but the run's user and root could have
// changed since: a folder only they may write that is itself the one recorded, or that lies below
// folders only they may write (or sticky ones of theirs). Anything else may have been put at the
// name by someone else (a folder renamed into its place) and stays.
class Proof {
public:
  explicit Proof(std::vector<Entry> const& entries) : writers_(RunUserWriters()) {
    for (Entry const& entry : entries)
      if (Kinds::Of(entry.kind)->identity) identities_[entry.path] = &entry;
  }

  enum class Verdict { Gone, Proven, Unproven };

  // What stands at name in the open folder (at folderPath), in st.
  Verdict Judge(int folder, std::string const& folderPath, std::string const& name, struct stat& st) {
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Verdict::Gone;
    std::string const path = folderPath == "/" ? "/" + name : folderPath + "/" + name;
    auto const recorded = identities_.find(path);
    if (recorded != identities_.end()) return SameObject(st, *recorded->second) ? Verdict::Proven : Verdict::Unproven;
    struct stat folderStat;
    if (fstat(folder, &folderStat) != 0 ||
        !MRootOwnership::IsWrittenOnlyBy(folderStat, {}, MRootOwnership::Kind::Folder, MRootOwnership::Above::Nothing,
                                         writers_))
      return Verdict::Unproven;
    auto const folderRecorded = identities_.find(folderPath);
    if (folderRecorded != identities_.end())
      return SameObject(folderStat, *folderRecorded->second) ? Verdict::Proven : Verdict::Unproven;
    // The folder open is the one at its path, and nobody else could have put another there.
    struct stat atPath;
    if (lstat(folderPath.c_str(), &atPath) != 0 || atPath.st_dev != folderStat.st_dev ||
        atPath.st_ino != folderStat.st_ino)
      return Verdict::Unproven;
    return IsSafeAbove(folderPath) ? Verdict::Proven : Verdict::Unproven;
  }

private:
  // Whether nobody but the writers could have changed the folders above path.
  bool IsSafeAbove(std::string const& path) {
    if (path == "/") return true;
    std::string const parent = FolderOf(path);
    auto const known = safe_.find(parent);
    if (known != safe_.end()) return known->second;
    struct stat st;
    bool safe = lstat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && writers_.Has(st.st_uid) &&
                (MRootOwnership::IsWrittenOnlyBy(st, writers_) || (st.st_mode & S_ISVTX) != 0);
    if (safe) {
      auto const recorded = identities_.find(parent);
      safe = recorded != identities_.end() && MRootOwnership::IsWrittenOnlyBy(st, writers_)
                 ? SameObject(st, *recorded->second)
                 : IsSafeAbove(parent);
    }
    safe_[parent] = safe;
    return safe;
  }

  MRootOwnership::Writers writers_;
  std::map<std::string, Entry const*> identities_;
  std::map<std::string, bool> safe_;
};

// The first step of a commit that failed: the file the user knows and the system's reason.
struct Failure {
  std::string path;
  int error = 0;
  // An item of someone else's at a name the run keeps for its own beside the file.
  std::string standing;
};

// See MSetupTransactionUndo.cpp.
bool RestoreBackup(int folder, std::string const& parent, std::string const& name, FolderIdentities const& recorded,
                   std::function<void(MString const&)> const& log);
// Undoes the entries newest first, each as its kind does; false when something listed stays. What
// the run cannot be shown to have made stays and is named in the log. The folders made that hold
// the journal's folder stay out of it (kept, when given, gets those still there).
bool Undo(std::vector<Entry> const& entries, std::function<void(MString const&)> const& log,
          std::string const& journalFolder = std::string(), std::vector<std::string>* kept = nullptr);
// The folders made that hold the journal's folder and still stand, newest first.
void KeptFolders(std::vector<Entry> const& entries, std::string const& journalFolder, std::vector<std::string>& kept);
// The journal replaced whole by one that lists just the kept folders (see MSetupTransactionUndo.cpp).
bool ShrinkToFolders(int folder, std::string const& path, std::string const& name, mode_t mode,
              std::vector<std::string> const& kept);
// Gives up a commit whose mark may stand in the journal: the mark cut, then the undo (see
// MSetupTransactionUndo.cpp). markKept, when given, learns that the mark could not be cut.
bool CutMarkAndUndo(int journal, off_t markAt, std::string const& journalPath, std::vector<Entry> const& entries,
                    std::function<void(MString const&)> const& log, std::vector<std::string>* kept = nullptr,
                    bool* markKept = nullptr);
// Takes the commit's stages after its mark (see MSetupTransactionCommit.cpp).
bool Finish(std::vector<Entry> const& entries, Failure& failed, std::function<void(MString const&)> const& log,
            int* unsynced = nullptr, std::string* firstKept = nullptr, MString* unregistered = nullptr,
            std::string const& journalFolder = std::string());
// What the log says of a commit whose renames the disk did not take (error), before the journal.
std::string UnsyncedText(int error);
// The sync of a volume the run writes on, on the thread that starts the disk early.
int SyncVolume(int descriptor);
// A journal's write that fails, told as the record's.
[[noreturn]] void ThrowJournalWriteError(MString const& journalPath);

}  // namespace MSetupTransactionInternal

// The kinds' state below names the shared parts unqualified; this header is the transaction's
// files' alone, each built on its own (installer/CMakeLists.txt).
using namespace MSetupTransactionInternal;

// One stage of a commit over a journal's entries: the identities recorded, the folder open, and
// what the stage's steps leave for the commit (where it stopped, the entries it adds, the backups
// it leaves, the volumes it renamed on).
struct MSetupEntryKinds::Committing {
  explicit Committing(FolderIdentities const& recorded, std::function<void(MString const&)> said = {})
      : identities(recorded), folder(&recorded), log(std::move(said)) {}
  // Stops the stage at the entry's path.
  bool Fail(std::string const& path, int error, std::string standing = std::string()) {
    failed = {path, error, std::move(standing)};
    return false;
  }

  FolderIdentities const& identities;
  FolderWalk folder;
  std::function<void(MString const&)> log;
  Failure failed;
  std::vector<Entry> added;
  std::vector<std::string> left;
  // The run's backups that could not be removed, and why: the journal stays for the next run.
  std::vector<std::pair<std::string, int>> kept;
  // The volumes it renamed on, synced once the commit stands, and the folder walk's opening
  // entered there last.
  MVolumeSync volumes;
  unsigned volumesSeen = 0;
  // Why the registry's entry could not be written (the first failure): the journal stays for the
  // next run to write it.
  MString unregistered;
  // A stopped run's journal is finished by whoever takes the lock next: its folder, the one folder
  // its entry may register (empty for the run's own commit).
  std::string journalFolder;
  int index = 0;  // of the stage's step among those a test seam stops
};

// The undo of a journal's entries: what proves an object the run's, the folder open, and whether
// nothing listed is left. The folders made that hold the journal's folder stay out of it: the
// journal and the run's lock lie there, and go first.
class MSetupEntryKinds::Undoing {
public:
  enum class Shape { Any, File, Folder };
  using Take = bool (*)(int folder, std::string const& name, struct stat const& st);

  Undoing(std::vector<Entry> const& entries, std::function<void(MString const&)> const& log,
          std::string const& journalFolder)
      : proof_(entries), recorded_(entries), log_(log), journalFolder_(journalFolder) {}

  bool Whole() const { return whole_; }
  bool HoldsJournal(std::string const& path) const { return MIsAtOrBelow(journalFolder_, path); }
  // The folder of path entered, name its last step.
  bool Enter(std::string const& path, std::string& name) {
    if (folder_.Enter(path, name)) return true;
    // A folder that was never made holds nothing of it; one a link or a file took the place of
    // may, out of reach.
    if (errno == ELOOP || errno == ENOTDIR) whole_ = false;
    return false;
  }
  // The old data of the file at name in the folder entered, from its backup (see RestoreBackup).
  void RestoreBackup(std::string const& parent, std::string const& name) {
    whole_ &= MSetupTransactionInternal::RestoreBackup(folder_.Get(), parent, name, recorded_, log_);
  }
  // What stands at name in the folder entered (at parent), taken where it has the shape the kind
  // makes (a folder where a file was made, or the other way round, is no object of the run's) and
  // is proven the run's; else what the run cannot be shown to have made is named and stays.
  void TakeBack(std::string const& parent, std::string const& name, Shape shape, Take take) {
    struct stat st;
    Proof::Verdict const verdict = proof_.Judge(folder_.Get(), parent, name, st);
    if (verdict == Proof::Verdict::Gone) return;
    bool const isFolder = S_ISDIR(st.st_mode);
    if ((shape == Shape::File && isFolder) || (shape == Shape::Folder && !isFolder)) return;
    if (verdict == Proof::Verdict::Unproven) {
      Say(log_, "Left, as nothing shows that the stopped run made it: ", SidePath(parent, name));
      whole_ = false;
      return;
    }
    whole_ &= take(folder_.Get(), name, st);
  }

private:
  Proof proof_;
  FolderIdentities const recorded_;
  FolderWalk folder_;
  std::function<void(MString const&)> const& log_;
  std::string const& journalFolder_;
  bool whole_ = true;
};

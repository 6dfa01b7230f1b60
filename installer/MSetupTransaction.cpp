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

namespace {

// Before each step of a commit: 'L' a backup link, 'R' a rename, 'M' the mark's sync, 'C' the cut
// of a mark given up, 'U' an entry the undo takes, 'O' a backup's removal, with its number among
// them.
struct CommitStepSeam : MTestSeam<CommitStepSeam, int (*)(char, int)> {};

// An errno the test seam gives the step, else 0.
int SeamError(char what, int index) {
  auto const step = CommitStepSeam::Get();
  return step ? step(what, index) : 0;
}

using Entry = MSetupTransaction::Entry;
using MFileSystem::Descriptor;

constexpr char const* TooManyEntriesText = "Journal holds more entries than a run of this installation writes: ";
// A journal of more is no journal this program wrote.
constexpr off_t MaxJournalSize = 512ll << 20;
// The entries a run of an installation may write: a few per object its record or its definition
// names (an identity of its folder, of what it made, of its backup, its own line), and room for the
// folders it makes above them, the installer copy and an installation without a record yet. A journal of more is
// no journal this program wrote, and is refused before it costs more memory.
constexpr std::size_t BaseEntries = std::size_t(1) << 16;
constexpr std::size_t EntriesPerObject = 8;
constexpr std::size_t MaxEntries = std::size_t(1) << 24;

std::string Normalized(MString const& path) {
  std::string normalized;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized) || normalized == "/")
    MThrow(0, "Invalid file name \"{0}\".", path);
  return normalized;
}

std::string TempEntry(std::string const& name) {
  MString const temp = MSetupTransaction::TempName(MFileSystem::FromSystemPath(name.c_str()));
  std::string out;
  MFileSystem::ToSystemPath(temp, out);
  return out;
}

std::string BackupEntry(std::string const& name) {
  MString const backup = MSetupTransaction::BackupName(MFileSystem::FromSystemPath(name.c_str()));
  std::string out;
  MFileSystem::ToSystemPath(backup, out);
  return out;
}

// ".<name><suffix>", or, where that would pass the longest name a folder takes, a digest of the
// name with the digest's suffix.
MString SideName(MString const& name, char const* suffix, char const* digestSuffix) {
  std::string bytes;
  MFileSystem::ToSystemPath(name, bytes);
  MString side(".");
  if (bytes.size() + 1 + std::strlen(suffix) <= 255) {
    side << name << suffix;
    return side;
  }
  unsigned long long hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char digits[48];
  std::snprintf(digits, sizeof digits, "msetup-%016llx%s", hash, digestSuffix);
  side << digits;
  return side;
}

// The folder of a normalized path, opened without following a planted link, and its last step.
Descriptor OpenParentOf(std::string const& path, std::string& name) {
  return Descriptor(MFileSystem::OpenParent(path, name));
}

bool IsThere(int folder, std::string const& name, bool* isFolder = nullptr) {
  struct stat st;
  if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (isFolder) *isFolder = S_ISDIR(st.st_mode);
  return true;
}

// Removes a file, a link or an empty folder at the entry; false when it stays.
bool RemoveEntry(int folder, std::string const& name) {
  bool isFolder = false;
  if (!IsThere(folder, name, &isFolder)) return true;
  return unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

// The folder a normalized path lies in.
std::string FolderOf(std::string const& path) {
  std::size_t const slash = path.find_last_of('/');
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The user whose file rights this thread has (a root process may have taken a user's).
uid_t FileUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

// Root and the user whose file rights this thread has: who may have written what the run made.
MRootOwnership::Writers RunUserWriters() {
  MRootOwnership::Writers writers;
  writers.user = FileUser();
  return writers;
}

// The path of the staged file that takes the place of the one at a normalized path.
std::string StagedPath(std::string const& path) {
  std::string const parent = FolderOf(path);
  return (parent == "/" ? "/" : parent + "/") + TempEntry(path.substr(path.find_last_of('/') + 1));
}

// The path of an entry in a normalized folder.
std::string SidePath(std::string const& folder, std::string const& name) {
  return (folder == "/" ? "/" : folder + "/") + name;
}

bool SameObject(struct stat const& st, Entry const& identity) {
  return st.st_dev == identity.device && st.st_ino == identity.inode;
}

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

void Say(std::function<void(MString const&)> const& log, char const* text, std::string const& path) {
  if (!log) return;
  MString line(text);
  line << MFileSystem::FromSystemPath(path.c_str());
  log(line);
}

// The backup the commit made of the file at name (in the open folder at parent), while it is the
// file the journal recorded: the same file as the name's while it was not replaced yet, which
// goes, else the old data, which take their place again. An item at the backup's name that is no
// backup of the run's is named in the log and stays. False when the old data are not back.
bool RestoreBackup(int folder, std::string const& parent, std::string const& name, FolderIdentities const& recorded,
                   std::function<void(MString const&)> const& log) {
  std::string const backup = BackupEntry(name);
  struct stat old, now;
  if (fstatat(folder, backup.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) return true;
  std::string const backupPath = SidePath(parent, backup);
  if (!recorded.Recorded(backupPath, old)) {
    Say(log, "Left, as nothing shows that the stopped run made it: ", backupPath);
    // Someone's item at the name of a backup the run recorded: the old data may be lost.
    return !recorded.Has(backupPath);
  }
  bool const replaced = fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != old.st_ino ||
                        now.st_dev != old.st_dev;
  return replaced ? renameat(folder, backup.c_str(), folder, name.c_str()) == 0
                  : unlinkat(folder, backup.c_str(), 0) == 0;
}

// The first step of a commit that failed: the file the user knows and the system's reason.
struct Failure {
  std::string path;
  int error = 0;
  // An item of someone else's at a name the run keeps for its own beside the file.
  std::string standing;
};

// The volumes a commit renamed on, one folder of each opened for reading, to sync once it is done.
class RenamedVolumes {
public:
  void Add(FolderWalk const& folder) {
    if (folder.Opened() == seen_) return;
    seen_ = folder.Opened();
    struct stat st;
    if (fstat(folder.Get(), &st) != 0 || volumes_.count(st.st_dev)) return;
    Descriptor readable(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.Get() >= 0) volumes_.emplace(st.st_dev, std::move(readable));
  }
  // The volumes another share of the stage renamed on.
  void Take(RenamedVolumes& other) {
    for (auto& [device, folder] : other.volumes_) volumes_.emplace(device, std::move(folder));
  }
  // False, with the errno, when a volume did not take what the commit did.
  bool Sync(int& error) {
    for (auto& [device, folder] : volumes_) {
      if (syncfs(folder.Get()) != 0) {
        error = errno;
        return false;
      }
    }
    return true;
  }

private:
  unsigned seen_ = 0;
  std::map<dev_t, Descriptor> volumes_;
};

}  // namespace

using Kinds::Stage;
using Kinds::Written;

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
  RenamedVolumes volumes;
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
    whole_ &= ::RestoreBackup(folder_.Get(), parent, name, recorded_, log_);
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

namespace {

using Shape = Kinds::Undoing::Shape;

bool RemoveMade(int folder, std::string const& name, struct stat const& st) {
  return unlinkat(folder, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT;
}

// What a folder proven the run's holds goes with it, a link inside removed, never followed.
bool RemoveTree(int folder, std::string const& name, struct stat const& st) {
  return MFileSystem::RemoveTreeAt(folder, name, &st);
}

// Only while empty: what someone else put there since keeps it.
bool RemoveMadeFolder(int folder, std::string const& name, struct stat const&) {
  return unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// The undo of each kind that made something.
template <Shape shape, Kinds::Undoing::Take take>
void UndoMade(Entry const& entry, Kinds::Undoing& undo) {
  std::string name;
  if (undo.Enter(entry.path, name)) undo.TakeBack(FolderOf(entry.path), name, shape, take);
}

void UndoFolder(Entry const& entry, Kinds::Undoing& undo) {
  if (!undo.HoldsJournal(entry.path)) UndoMade<Shape::Folder, &RemoveMadeFolder>(entry, undo);
}

// The old data back from the backup, and the staged file away.
void UndoStaged(Entry const& entry, Kinds::Undoing& undo) {
  std::string name;
  if (!undo.Enter(entry.path, name)) return;
  std::string const parent = FolderOf(entry.path);
  undo.RestoreBackup(parent, name);
  undo.TakeBack(parent, TempEntry(name), Shape::Any, &RemoveMade);
}

// Each file a staged one replaces keeps its data under its backup name until the commit stands,
// the backup's identity in the journal (added, written by the caller) before it is made; a staged
// file with nothing to replace is added as a new file, so that an undo takes it away again. A
// folder that cannot be reached, a file that cannot keep a backup (a folder or a mount point in its
// place, a file the system will not change) or an item at the backup's name (no run's: the
// recovery took what a stopped run left) fails the commit before its mark.
bool PlanBackup(Entry const& entry, Kinds::Committing& commit) {
  std::string name;
  FolderWalk& folder = commit.folder;
  if (!folder.Enter(entry.path, name)) return commit.Fail(entry.path, errno);
  // Never written (the user let the file go): nothing takes its place.
  if (!IsThere(folder.Get(), TempEntry(name))) return true;
  struct stat st;
  if (fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    commit.added.push_back({Kinds::New, entry.path});
    return true;
  }
  std::string const backup = BackupEntry(name);
  if (S_ISDIR(st.st_mode)) return commit.Fail(entry.path, EISDIR);
  if (IsThere(folder.Get(), backup)) return commit.Fail(entry.path, EEXIST, SidePath(FolderOf(entry.path), backup));
  commit.added.push_back({Kinds::Identity, SidePath(FolderOf(entry.path), backup), st.st_dev, st.st_ino});
  return true;
}

bool LinkBackup(Entry const& entry, Kinds::Committing& commit) {
  std::string name = entry.path.substr(entry.path.find_last_of('/') + 1);
  std::string const backup = BackupEntry(name);
  if (!commit.identities.Has(SidePath(FolderOf(entry.path), backup))) return true;
  FolderWalk& folder = commit.folder;
  int error = SeamError('L', commit.index++);
  if (!error && !folder.Enter(entry.path, name)) error = errno;
  if (!error && linkat(folder.Get(), name.c_str(), folder.Get(), backup.c_str(), 0) != 0) {
    error = errno;
    // Refused for a folder put in the file's place since: told as such.
    bool isFolder = false;
    if (IsThere(folder.Get(), name, &isFolder) && isFolder) error = EISDIR;
  }
  return !error || commit.Fail(entry.path, error);
}

bool RenameStaged(Entry const& entry, Kinds::Committing& commit) {
  std::string name;
  FolderWalk& folder = commit.folder;
  int error = SeamError('R', commit.index++);
  if (!error && !folder.Enter(entry.path, name)) error = errno;
  if (error) return commit.Fail(entry.path, error);
  commit.volumes.Add(folder);
  std::string const temp = TempEntry(name);
  if (renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) == 0) return true;
  error = errno;
  // Gone already: this entry was finished before the run was stopped.
  return (error == ENOENT && !IsThere(folder.Get(), temp)) || commit.Fail(entry.path, error);
}

// The backup of a file that took its place goes while it is the file the journal recorded; left
// names the others.
bool RemoveBackup(Entry const& entry, Kinds::Committing& commit) {
  std::string name;
  if (!commit.folder.Enter(entry.path, name)) return true;
  std::string const backup = BackupEntry(name);
  struct stat st;
  if (fstatat(commit.folder.Get(), backup.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
  std::string const path = SidePath(FolderOf(entry.path), backup);
  if (!commit.identities.Recorded(path, st)) {
    commit.left.push_back(path);
    return true;
  }
  int error = SeamError('O', commit.index++);
  if (!error && unlinkat(commit.folder.Get(), backup.c_str(), 0) != 0 && errno != ENOENT) error = errno;
  if (error) commit.kept.emplace_back(path, error);
  return true;
}

bool Remove(Entry const& entry, Kinds::Committing& commit) {
  std::string name;
  if (commit.folder.Enter(entry.path, name)) RemoveEntry(commit.folder.Get(), name);
  return true;
}

// The changes of what stood already; each may be taken again after a kill.
bool Touch(Entry const& entry, Kinds::Committing& commit) {
  std::string name;
  if (commit.folder.Enter(entry.path, name)) utimensat(commit.folder.Get(), name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  return true;
}

bool FixMode(Entry const& entry, Kinds::Committing& commit) {
  try {
    MFile::SetFileAttributes(MFileSystem::FromSystemPath(entry.path.c_str()), 0755);
  } catch (MException& e) {
    // The run stands: a step on what it left only goes to the log.
    if (commit.log) commit.log(e.message);
  }
  return true;
}

constexpr Kinds::Kind KindRows[] = {
    {Kinds::Folder, false, Written::Folder, &UndoFolder, {}},
    {Kinds::New, false, Written::Data, &UndoMade<Shape::File, &RemoveMade>, {}},
    {Kinds::Tree, false, Written::Folder, &UndoMade<Shape::Any, &RemoveTree>, {}},
    {Kinds::Staged,
     false,
     Written::Data,
     &UndoStaged,
     {{Stage::PlanBackups, &PlanBackup},
      {Stage::LinkBackups, &LinkBackup},
      {Stage::Renames, &RenameStaged},
      {Stage::RemoveBackups, &RemoveBackup}}},
    {Kinds::Removal, false, Written::Nothing, nullptr, {{Stage::Removals, &Remove}}},
    {Kinds::Touch, false, Written::Folder, nullptr, {{Stage::Changes, &Touch}}},
    {Kinds::ModeFix, false, Written::Folder, nullptr, {{Stage::Changes, &FixMode}}},
    {Kinds::Identity, true, Written::Folder, nullptr, {}},
};

}  // namespace

Kinds::Kind const* MSetupEntryKinds::Of(char letter) {
  for (Kind const& kind : KindRows)
    if (kind.letter == letter) return &kind;
  return nullptr;
}

namespace {

// The step of an entry's kind at a stage of the commit, or null.
Kinds::CommitStep StepOf(Entry const& entry, Stage stage) {
  for (auto const& step : Kinds::Of(entry.kind)->steps)
    if (step.stage == stage) return step.act;
  return nullptr;
}

// The stage's step of each entry, in the journal's order; false when one stopped it.
bool RunStage(Stage stage, std::vector<Entry> const& entries, Kinds::Committing& commit) {
  for (Entry const& entry : entries) {
    Kinds::CommitStep const act = StepOf(entry, stage);
    if (act && !act(entry, commit)) return false;
  }
  return true;
}

// The threads a stage bound by the processor shares its list among: one a processor the run may
// use, a few at most.
std::size_t ProcessorShares() {
  constexpr std::size_t MaxShares = 4;
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
  return std::clamp<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&usable)), 1, MaxShares);
}

// The stage's step of each entry as RunStage takes them, a long list shared among up to
// maxShares threads, a run of entries each: an entry's steps touch only its own names, so the
// runs go on side by side. Threads start with this one's file rights. A run that stops stops the
// others at their next entry; of the stops met, the first in the journal's order is the one told,
// and what the runs add and leave comes in that order. The list's last step is taken alone, once
// all others stand, as the walk in order takes it (the installation's record is staged last).
bool RunShared(Stage stage, std::vector<Entry> const& entries, std::size_t maxShares, Kinds::Committing& commit) {
  constexpr std::size_t MinShare = 64;
  std::vector<std::pair<Entry const*, Kinds::CommitStep>> steps;
  for (Entry const& entry : entries)
    if (Kinds::CommitStep const act = StepOf(entry, stage)) steps.emplace_back(&entry, act);
  std::size_t const shares = std::clamp<std::size_t>(steps.size() / MinShare, 1, maxShares);
  if (shares == 1) return RunStage(stage, entries, commit);
  std::pair<Entry const*, Kinds::CommitStep> const last = steps.back();
  steps.pop_back();
  std::vector<std::unique_ptr<Kinds::Committing>> runs;
  for (std::size_t share = 0; share < shares; ++share)
    runs.push_back(std::make_unique<Kinds::Committing>(commit.identities, commit.log));
  std::atomic<bool> stopped{false};
  auto const take = [&steps, &runs, &stopped](std::size_t share, std::size_t from, std::size_t to) {
    Kinds::Committing& run = *runs[share];
    for (std::size_t at = from; at < to && !stopped.load(std::memory_order_relaxed); ++at) {
      if (!steps[at].second(*steps[at].first, run)) {
        stopped = true;
        return;
      }
    }
  };
  std::vector<std::thread> threads;
  std::size_t from = 0;
  std::size_t share = 0;
  for (; share + 1 < shares; ++share) {
    std::size_t const to = steps.size() * (share + 1) / shares;
    try {
      threads.emplace_back(take, share, from, to);
    } catch (std::system_error&) {
      // No thread to be had: this one takes the rest.
      break;
    }
    from = to;
  }
  take(share, from, steps.size());
  for (std::thread& thread : threads) thread.join();
  bool failed = false;
  for (auto& run : runs) {
    commit.added.insert(commit.added.end(), std::make_move_iterator(run->added.begin()),
                        std::make_move_iterator(run->added.end()));
    commit.left.insert(commit.left.end(), run->left.begin(), run->left.end());
    commit.kept.insert(commit.kept.end(), run->kept.begin(), run->kept.end());
    commit.volumes.Take(run->volumes);
    if (!failed && !run->failed.path.empty()) {
      commit.failed = std::move(run->failed);
      failed = true;
    }
  }
  return !failed && last.second(*last.first, commit);
}

// A stage of the commit before its mark on the entries as they are; failed tells where it stopped,
// added gets the entries it adds.
void RunStage(Stage stage, std::vector<Entry> const& entries, Failure& failed, std::vector<Entry>* added = nullptr) {
  FolderIdentities const identities(entries);
  Kinds::Committing commit(identities);
  if (!RunShared(stage, entries, ProcessorShares(), commit)) failed = std::move(commit.failed);
  if (added) *added = std::move(commit.added);
}

// The folders made that hold the journal's folder and still stand, newest first: the run's lock
// lies there, so the run that finished the journal takes them as its own.
void KeptFolders(std::vector<Entry> const& entries, std::string const& journalFolder, std::vector<std::string>& kept) {
  for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
    struct stat st;
    if (at->kind == Kinds::Folder && MIsAtOrBelow(journalFolder, at->path) && lstat(at->path.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
      kept.push_back(at->path);
  }
}

// Undoes the entries newest first, each as its kind does; false when something listed stays. What
// the run cannot be shown to have made stays and is named in the log. The folders made that hold
// the journal's folder stay out of it (kept, when given, gets those still there).
bool Undo(std::vector<Entry> const& entries, std::function<void(MString const&)> const& log,
          std::string const& journalFolder = std::string(), std::vector<std::string>* kept = nullptr) {
  Kinds::Undoing undo(entries, log, journalFolder);
  // The undo never takes those folders, so what stands of them now is what stands after it.
  if (kept) KeptFolders(entries, journalFolder, *kept);
  int step = 0;
  for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
    Kinds::UndoStep const take = Kinds::Of(at->kind)->undo;
    if (!take) continue;
    SeamError('U', step++);
    take(*at, undo);
  }
  return undo.Whole();
}

// What the log says of a commit whose renames the disk did not take (error), before the journal.
std::string UnsyncedText(int error) {
  return std::string("The disk reported \"") + std::strerror(error) + "\" for the commit; the journal stays: ";
}

// Gives up a commit whose mark may stand in the journal (open for writing, the mark at markAt): the
// mark is cut on the disk first and only then is the run undone, so that a kill during the undo
// leaves a journal the next run undoes as well. A journal that cannot be cut would have the next
// run finish what this one undid in part: then nothing is undone, the journal stays for the next
// run to finish, and the log says so. True when the run is whole again.
bool AbandonCommit(int journal, off_t markAt, std::string const& journalPath, std::vector<Entry> const& entries,
                   std::function<void(MString const&)> const& log, std::vector<std::string>* kept = nullptr) {
  int const error = SeamError('C', 0);
  if (error || journal < 0 || ftruncate(journal, markAt) != 0 || fsync(journal) != 0) {
    Say(log, "The journal keeps its commit mark, so nothing is undone and the next run finishes the commit: ",
        journalPath);
    return false;
  }
  return Undo(entries, log, FolderOf(journalPath), kept);
}

// Takes the commit's stages after its mark: every staged file in its place, then the backups
// dropped, the removals and the changes of what stood taken, and the volumes it renamed on synced,
// as the mark was before the renames, so that the journal goes only once the disk has the commit
// (unsynced gets the errno when it did not). Stops at the first rename that fails (failed tells
// it), leaving the rest to the undo: nothing after it is taken. Returns false when a backup of the
// run's could not be removed (named in the log): the journal stays until the next run removes it.
bool Finish(std::vector<Entry> const& entries, Failure& failed, std::function<void(MString const&)> const& log,
            int* unsynced = nullptr) {
  FolderIdentities const identities(entries);
  Kinds::Committing commit(identities, log);
  if (!RunShared(Stage::Renames, entries, ProcessorShares(), commit)) {
    failed = std::move(commit.failed);
    return true;
  }
  // A removal waits on the disk (a volume that discards what is freed at once): more of them go
  // on at a time than there are processors.
  constexpr std::size_t BackupRemovalShares = 32;
  commit.index = 0;
  RunShared(Stage::RemoveBackups, entries, BackupRemovalShares, commit);
  for (std::string const& path : commit.left)
    Say(log, "Left, as nothing shows that the stopped run made it: ", path);
  for (auto const& [path, why] : commit.kept)
    Say(log, (std::string("Could not remove the old data (") + std::strerror(why) + "); the journal stays for the next run: ").c_str(),
        path);
  RunStage(Stage::Removals, entries, commit);
  RunStage(Stage::Changes, entries, commit);
  int error = SeamError('S', 0);
  if (!error) commit.volumes.Sync(error);
  if (unsynced) *unsynced = error;
  return commit.kept.empty();
}

// The sync of a volume the run writes on, on the thread that starts the disk early ('B' of the
// test seam).
int SyncVolume(int descriptor) {
  if (int const error = SeamError('B', 0)) {
    errno = error;
    return -1;
  }
  return syncfs(descriptor);
}

// A sync the disk refused on the volume holding folder, told as the disk reported it.
[[noreturn]] void ThrowDiskError(std::string const& folder, int error) {
  MWriteFailure::Note(error);
  MThrow(256, "Could not write to the disk that holds \"{0}\": {1}.", MFileSystem::FromSystemPath(folder.c_str()),
         MString(std::strerror(error)));
}

// The disk holds what the run wrote: one sync per volume it wrote to. A folder of a written file
// that cannot be reached any more fails the commit.
void SyncWritten(std::vector<Entry> const& entries, MVolumeSync& volumes, Failure& failed) {
  FolderIdentities const identities(entries);
  std::set<dev_t> synced;
  // Each folder is looked at once, however the entries interleave.
  std::unordered_set<std::string> seen;
  for (Entry const& entry : entries) {
    Written const written = Kinds::Of(entry.kind)->written;
    if (written == Written::Nothing || !seen.insert(FolderOf(entry.path)).second) continue;
    std::string name;
    Descriptor folder = OpenParentOf(entry.path, name);
    struct stat st;
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0) {
      // A folder made and gone, a tree's parent: nothing of the run's lies there to sync.
      if (written != Written::Data) continue;
      failed = {entry.path, errno, {}};
      return;
    }
    // A folder swapped for another since the run wrote in it: what the run wrote is not there.
    if (written == Written::Data && !identities.Holds(FolderOf(entry.path), folder.Get())) {
      failed = {entry.path, ESTALE, {}};
      return;
    }
    if (!synced.insert(st.st_dev).second) continue;
    int error = SeamError('W', static_cast<int>(synced.size()) - 1);
    if (!error) error = volumes.Sync(st.st_dev);
    if (error < 0) {
      // The walk's descriptors only name folders; syncing needs one opened for reading.
      Descriptor readable(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      error = readable.Get() < 0 || syncfs(readable.Get()) != 0 ? errno : 0;
    }
    if (error) ThrowDiskError(FolderOf(entry.path), error);
  }
}

// Whether a step of a normalized path is a link now.
bool HasLink(std::string const& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    struct stat st;
    if (lstat(path.substr(0, end).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    if (end == std::string::npos) return false;
  }
}

// Where the folder the run wrote in (path, its identity recorded) stands now, when the path still
// leads to it through a link; empty when that is not known.
std::string WhereMoved(std::string const& folder, FolderIdentities const& identities) {
  Descriptor opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.Get() < 0 || !identities.Has(folder) || !identities.Holds(folder, opened.Get())) return std::string();
  char where[4096];
  std::string const link = "/proc/self/fd/" + std::to_string(opened.Get());
  ssize_t const n = readlink(link.c_str(), where, sizeof where);
  return n > 0 && static_cast<std::size_t>(n) < sizeof where ? std::string(where, static_cast<std::size_t>(n))
                                                             : std::string();
}

// Why a file could not be replaced, for the user.
char const* Cause(int error) {
  switch (error) {
    case EROFS:
      return "It is on a disk that may only be read.";
    case EPERM:
      return "The system does not let it be changed (it may be locked).";
    case EACCES:
      return "There are no rights to change it.";
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      return "A folder stands in its place.";
    case EBUSY:
    case EXDEV:
      return "Another disk is mounted in its place.";
    case ELOOP:
    case ENOTDIR:
      return "Its folder was replaced by a link or a file while the installation ran.";
    case ESTALE:
      return "Its folder was replaced by another folder while the installation ran.";
    case ENOENT:
      return "It or its folder was removed while the installation ran.";
    default:
      return std::strerror(error);
  }
}

[[noreturn]] void ThrowNotReplaced(Failure const& failed, std::vector<Entry> const& entries) {
  MString text =
      MTranslated("File \"{0}\" could not be created. Make sure there is no write-protected file already existing.");
  text = MStringFormatter(text).arg(MFileSystem::FromSystemPath(failed.path.c_str())).GetString();
  std::string const folder = FolderOf(failed.path);
  bool const moved = failed.error == ESTALE || failed.error == ELOOP || failed.error == ENOTDIR;
  // A link followed to another folder is told as a link.
  int const error = failed.error == ESTALE && HasLink(folder) ? ELOOP : failed.error;
  if (failed.standing.empty())
    text << " " << MTranslated(Cause(error));
  else
    text << " "
         << MStringFormatter(MTranslated(MSideNameTakenText))
                .arg(MFileSystem::FromSystemPath(failed.standing.c_str()))
                .GetString();
  // What the run wrote in the folder that was moved away stays there, out of the undo's reach.
  if (moved) {
    std::string const where = WhereMoved(folder, FolderIdentities(entries));
    MString const shown = MFileSystem::FromSystemPath(folder.c_str());
    if (where.empty())
      text << " " << MStringFormatter(MTranslated(MLeftInMovedFolderText)).arg(shown).GetString();
    else
      text << " "
           << MStringFormatter(MTranslated(MLeftInMovedFolderAtText))
                  .arg(shown)
                  .arg(MFileSystem::FromSystemPath(where.c_str()))
                  .GetString();
  }
  MThrowText(text, 257);
}

// The journal at path opened, when it is one its owner alone could have written (the one
// ownership rule: a regular file of one link that neither its group nor others may write) and of
// a size a run can write, judged before a byte of it is read; else an invalid descriptor with
// the reason (none: there is no journal).
Descriptor OpenJournal(std::string const& path, uid_t& owner, char const*& reason) {
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  reason = nullptr;
  if (folder.Get() < 0) return Descriptor();
  Descriptor file(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno != ENOENT) reason = "Journal cannot be read: ";
    return Descriptor();
  }
  struct stat st {};
  MRootOwnership::Writers owners;
  if (fstat(file.Get(), &st) != 0) {
    reason = "Journal cannot be read: ";
    return Descriptor();
  }
  owners.user = st.st_uid;
  if (!MRootOwnership::IsWrittenOnlyBy(st, {}, MRootOwnership::Kind::File, MRootOwnership::Above::Nothing, owners)) {
    reason = "Journal is not this user's own: ";
    return Descriptor();
  }
  if (st.st_size > MaxJournalSize) {
    reason = "Journal is larger than a run writes: ";
    return Descriptor();
  }
  owner = st.st_uid;
  return file;
}

// The elements of a definition, each at most one object its run writes; counted no further than
// the allowance can use.
std::size_t ObjectsOf(MXmlItem const* definition) {
  std::size_t count = 0;
  std::vector<MXmlItem const*> open;
  if (definition) open.push_back(definition);
  while (!open.empty() && count < MaxEntries / EntriesPerObject) {
    MXmlItem const* const item = open.back();
    open.pop_back();
    ++count;
    for (int i = 0; i < item->GetSubItemCount(); ++i) open.push_back(item->GetSubItemAt(i));
  }
  return count;
}

// How many entries the run of the journal at path may have written: see BaseEntries. The objects
// are counted by the record beside it (one of its owner's, or root's, that nobody else may write),
// each of its elements at most one object (an element's opening: a '<' before neither '/', '?'
// nor '!'), and by the definition of the run at hand (when known), whose objects an installation
// stopped before its record stood was writing, or else by the objects a caller found standing
// where such a run wrote.
std::size_t EntryAllowance(std::string const& path, uid_t owner, MXmlItem const* definition, std::size_t standing) {
  std::size_t const objects = ObjectsOf(definition) + std::min(standing, MaxEntries / EntriesPerObject);
  std::size_t allowance = std::min(BaseEntries + EntriesPerObject * objects, MaxEntries);
  std::string const end = ".journal";
  if (path.size() <= end.size() || path.compare(path.size() - end.size(), end.size(), end) != 0) return allowance;
  std::string name;
  Descriptor folder = OpenParentOf(path.substr(0, path.size() - end.size()), name);
  if (folder.Get() < 0) return allowance;
  Descriptor record(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  MRootOwnership::Writers writers;
  writers.user = owner;
  if (record.Get() < 0 || fstat(record.Get(), &st) != 0 ||
      !MRootOwnership::IsWrittenOnlyBy(st, {}, MRootOwnership::Kind::File, MRootOwnership::Above::Nothing, writers))
    return allowance;
  std::vector<char> block(64 << 10);
  bool afterOpen = false;  // the last byte read was a '<'
  while (allowance < MaxEntries) {
    ssize_t const n = read(record.Get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::size_t elements = 0;
    for (char const c : std::string_view(block.data(), static_cast<std::size_t>(n))) {
      if (afterOpen && c != '/' && c != '?' && c != '!') ++elements;
      afterOpen = c == '<';
    }
    allowance += EntriesPerObject * elements;
  }
  return std::min(allowance, MaxEntries);
}

// The journal read at path opened again for writing, for the cut of its mark: the same file, or an
// invalid descriptor.
Descriptor OpenForCut(std::string const& path, int read) {
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  if (folder.Get() < 0) return Descriptor();
  Descriptor file(openat(folder.Get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened, was;
  if (file.Get() < 0 || fstat(file.Get(), &opened) != 0 || fstat(read, &was) != 0 || opened.st_dev != was.st_dev ||
      opened.st_ino != was.st_ino)
    return Descriptor();
  return file;
}

// Finishes the run of a journal judged and read (open as file) when it reached its mark, else
// undoes it; false when something it names is left. keptFolders: see Undo.
bool TakeJournal(std::string const& path, int file, MSetupJournal::Reader const& reader,
                 std::function<void(MString const&)> const& log, std::vector<std::string>& keptFolders) {
  if (!reader.committed) {
    Say(log, "Undoing the run of journal ", path);
    return Undo(reader.entries, log, FolderOf(path), &keptFolders);
  }
  Say(log, "Finishing the run of journal ", path);
  Failure failed;
  int unsynced = 0;
  bool whole = Finish(reader.entries, failed, log, &unsynced);
  if (unsynced) {
    Say(log, UnsyncedText(unsynced).c_str(), path);
    whole = false;
  }
  // A file that cannot take its place: what went before it is put back instead.
  if (!failed.path.empty()) {
    Say(log, "Undoing the run of journal ", path);
    Descriptor const writable = OpenForCut(path, file);
    return AbandonCommit(writable.Get(), reader.markAt, path, reader.entries, log, &keptFolders);
  }
  KeptFolders(reader.entries, FolderOf(path), keptFolders);
  return whole;
}

// The entries of an open journal, read from its start in blocks and judged line by line; false
// when it is no journal (read no further than its first line that is none).
bool ReadEntries(int file, MSetupJournal::Reader& reader) {
  std::vector<char> block(64 << 10);
  for (off_t at = 0;;) {
    ssize_t const n = pread(file, block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
    if (!reader.Feed(block.data(), static_cast<std::size_t>(n))) return false;
  }
  return reader.End();
}

// The record in the folder judged for writers, where its one other name is its backup beside it
// (a commit stopped while that stood): that name is not counted, and backup gets the record's
// identity, which the journal must show to be the backup the run made.
MRecordTrust::Word JudgeRecordBesideBackup(std::string const& folder, MRootOwnership::Writers writers,
                                           struct stat& backup) {
  MRecordTrust::Word const word = MRecordTrust::JudgeRecord(folder, writers);
  if (word != MRecordTrust::Word::Others) return word;
  Descriptor opened(open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat record, second;
  if (opened.Get() < 0 || fstatat(opened.Get(), MInstallationRecord::FileName, &record, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(record.st_mode) || record.st_nlink != 2 ||
      fstatat(opened.Get(), BackupEntry(MInstallationRecord::FileName).c_str(), &second, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameObject(second, {Kinds::Identity, std::string(), record.st_dev, record.st_ino}))
    return word;
  backup = record;
  struct stat counted = record;
  counted.st_nlink = 1;
  return MRecordTrust::JudgeRecord(counted, folder, writers);
}

// Root's run on a journal a user wrote: acted on with that user's rights (this thread's, for the
// scope of the result) where the record beside it is that user's word, or where there is no
// record and nobody else could have written its folder. Else null: it decides nothing. backup
// gets the record's identity where its backup was not counted (see JudgeRecordBesideBackup).
std::unique_ptr<MUserRights> TakeJournalOwnersRights(std::string const& path, uid_t owner, struct stat& backup) {
  if (FileUser() != 0 || owner == 0) return nullptr;
  std::string folder;
  if (!MRecordTrust::Resolve(MFileSystem::FromSystemPath(FolderOf(path).c_str()), folder)) return nullptr;
  MRootOwnership::Writers writers;
  writers.user = owner;
  switch (JudgeRecordBesideBackup(folder, writers, backup)) {
    case MRecordTrust::Word::User:
      break;
    case MRecordTrust::Word::Missing:
      if (MRootOwnership::IsWrittenOnlyBy(folder, MRootOwnership::Kind::Folder, MRootOwnership::Above::EveryOrSticky,
                                          writers))
        break;
      return nullptr;
    default:
      return nullptr;
  }
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return nullptr;
  try {
    return std::make_unique<MUserRights>(owner, found->pw_gid);
  } catch (MException&) {
    return nullptr;
  }
}

// Why this thread may not make entries in the folder, judged with its own file rights (a root
// process may have taken a user's), or 0. The kernel's faccessat2 judges with them; the C
// library's stand-in on kernels without it judges with the effective user, so there the making
// is tried: an unnamed file that vanishes when closed.
int WriteRefusal(std::string const& folder) {
#ifdef SYS_faccessat2
  if (syscall(SYS_faccessat2, AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
  if (errno != ENOSYS) return errno;
#endif
  int const fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// A journal's write that fails is told as the record's: the journal is the record's own part, and
// its name means nothing to the user.
[[noreturn]] void ThrowJournalWriteError(MString const& journalPath) {
  MString shown = journalPath;
  MString const end(MInstallationNames::JournalSuffix);
  if (shown.GetLength() > end.GetLength() &&
      MLocale::CompareStrings(shown, shown.GetLength() - end.GetLength(), end, 0, end.GetLength()) == 0)
    shown = shown.GetSubString(0, shown.GetLength() - end.GetLength());
  MWriteFailure::Throw(shown, MWriteFailure::Last());
}

}  // namespace

#if M_TEST_SEAMS
void MSetCommitStepForTests(int (*step)(char what, int index)) { CommitStepSeam::Set(step); }
#endif

MString MSetupTransaction::TempName(MString const& name) { return SideName(name, ".msetup-new", ".new"); }

MString MSetupTransaction::BackupName(MString const& name) { return SideName(name, ".msetup-old", ".old"); }

bool MSetupTransaction::IsSideName(std::string const& name) {
  auto const ends = [&name](char const* end) {
    std::size_t const n = std::strlen(end);
    return name.size() > n && name.compare(name.size() - n, n, end) == 0;
  };
  if (name.size() < 2 || name[0] != '.') return false;
  return ends(".msetup-new") || ends(".msetup-old") ||
         (name.rfind(".msetup-", 0) == 0 && (ends(".new") || ends(".old")));
}

MString MSetupTransaction::JournalPath(MString const& recordPath) { return MInstallationNames::JournalOf(recordPath); }

MSetupTransaction::MSetupTransaction(MString const& journalPath, std::function<void(MString const&)> log,
                                     MXmlItem const* definition)
    : journalPath_(journalPath), log_(std::move(log)), volumes_(std::make_unique<MVolumeSync>(&SyncVolume)) {
  if (journalPath_.IsEmpty()) return;
  std::string normalized;
  if (MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath_), normalized)) {
    journalFolder_ = FolderOf(normalized);
    journalFile_ = normalized;
  }
  bool shortOfMemory = false;
  MString refused;
  Recover(journalPath_, log_, &shortOfMemory, &refused, definition);
  // The journal not judged stays: this run's would take its place.
  if (shortOfMemory) MThrow(0, "Out of memory.");
  if (!refused.IsEmpty()) MThrowText(refused, 0);
  // A journal the recovery left (what it names is left, or it decides nothing) is no run's to
  // write over: the next run must still find it.
  struct stat left;
  if (!journalFile_.empty() && lstat(journalFile_.c_str(), &left) == 0)
    MThrow(0, "The journal of a stopped run, \"{0}\", could not be finished or undone, and stays as it is.",
           journalPath_);
  try {
    journal_.Open(journalPath_, MSet<unsigned char>(OpenWrite | OpenCreate));
  } catch (MException&) {
    // A run that may not make a file beside the record changes nothing there either.
    std::string folder;
    MString const folderPath = MPathFormat<0>::ExtractPath(MFile::GetCorrectPath(journalPath_));
    int const error = MFileSystem::ToSystemPath(folderPath, folder) ? WriteRefusal(folder) : 0;
    if (error == EACCES || error == EROFS || error == EPERM) {
      journalPath_.Clear();
      return;
    }
    throw;
  }
  try {
    std::string const head = MSetupJournal::HeadLine();
    journal_.Write(head.data(), static_cast<int>(head.size()));
  } catch (MException&) {
    RemoveJournal();
    ThrowJournalWriteError(journalPath_);
  }
}

MSetupTransaction::~MSetupTransaction() {
  if (finished_) return;
  try {
    RollBack();
  } catch (...) {
    // Destruction reports nothing; the journal stays for the next run.
  }
}

void MSetupTransaction::Append(char kind, MString const& path) { AppendNormalized(kind, Normalized(path)); }

void MSetupTransaction::AppendNormalized(char kind, std::string path) {
  Entry entry{kind, std::move(path)};
  if (journal_.IsOpen()) {
    std::string line;
    line.reserve(entry.path.size() + 3);
    MSetupJournal::AppendLine(line, entry);
    WriteJournal(line);
  }
  entries_.push_back(std::move(entry));
}

void MSetupTransaction::WriteJournal(std::string const& text) {
  try {
    journal_.Write(text.data(), static_cast<int>(text.size()));
  } catch (MException&) {
    ThrowJournalWriteError(journalPath_);
  }
}

void MSetupTransaction::AppendEntries(std::vector<Entry> entries) {
  if (journal_.IsOpen()) {
    std::string lines;
    for (Entry const& entry : entries) MSetupJournal::AppendLine(lines, entry);
    WriteJournal(lines);
  }
  for (Entry& entry : entries) entries_.push_back(std::move(entry));
}

void MSetupTransaction::AddFolders(std::vector<MString> const& paths) {
  std::vector<Entry> entries;
  for (MString const& path : paths) entries.push_back({Kinds::Folder, Normalized(path)});
  if (!entries.empty()) AppendEntries(std::move(entries));
}

bool MSetupTransaction::AddMissingFolders(MString const& path) {
  std::vector<MString> missing = MMissingFolders(path);
  bool const own = !missing.empty();
  AddFolders(missing);
  return own;
}

void MSetupTransaction::AddFolder(MString const& path) { Append(Kinds::Folder, path); }
void MSetupTransaction::AddNew(MString const& path) { Append(Kinds::New, path); }
void MSetupTransaction::AddTree(MString const& path) { Append(Kinds::Tree, path); }
void MSetupTransaction::AddRemoval(MString const& path) { Append(Kinds::Removal, path); }
void MSetupTransaction::AddStaged(MString const& path) { Append(Kinds::Staged, path); }
void MSetupTransaction::AddTouch(MString const& path) { Append(Kinds::Touch, path); }
void MSetupTransaction::AddModeFix(MString const& path) { Append(Kinds::ModeFix, path); }
void MSetupTransaction::AddNewIn(int folder, std::string const& path) { AddIn(Kinds::New, folder, path); }
void MSetupTransaction::AddStagedIn(int folder, std::string const& path) { AddIn(Kinds::Staged, folder, path); }

void MSetupTransaction::AddIn(char kind, int folder, std::string path) {
  std::string const parent = FolderOf(path);
  lastMade_ = kind == Kinds::Staged ? StagedPath(path) : path;
  if (parent == identifiedFolder_) {
    AppendNormalized(kind, std::move(path));
    return;
  }
  struct stat st;
  if (fstat(folder, &st) != 0) MThrow(0, "File \"{0}\" could not be created.", MFileSystem::FromSystemPath(path.c_str()));
  folderShared_ = !MRootOwnership::IsWrittenOnlyBy(st, RunUserWriters());
  volumes_->Enter(folder, st.st_dev);
  std::vector<Entry> entries;
  entries.push_back({Kinds::Identity, parent, st.st_dev, st.st_ino});
  entries.push_back({kind, std::move(path)});
  AppendEntries(std::move(entries));
  identifiedFolder_ = parent;
}

void MSetupTransaction::ListFilesIn(int folder, std::string const& folderPath, std::vector<std::string> const& names,
                                    bool fresh, std::unordered_map<std::string, char>& listed) {
  struct stat st;
  if (names.empty() || fstat(folder, &st) != 0 || !MRootOwnership::IsWrittenOnlyBy(st, RunUserWriters())) return;
  volumes_->Enter(folder, st.st_dev);
  // What stands there, by one reading of the folder: a name not read is new.
  std::unordered_map<std::string, bool> standing;  // name, whether a folder
  if (!fresh) {
    int const readable = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = readable >= 0 ? fdopendir(readable) : nullptr;
    if (!listing) {
      if (readable >= 0) close(readable);
      return;
    }
    while (dirent* item = readdir(listing)) standing.emplace(item->d_name, item->d_type == DT_DIR || item->d_type == DT_UNKNOWN);
    closedir(listing);
  }
  std::vector<Entry> entries;
  if (folderPath != identifiedFolder_) entries.push_back({Kinds::Identity, folderPath, st.st_dev, st.st_ino});
  std::string const prefix = folderPath == "/" ? "/" : folderPath + "/";
  for (std::string const& name : names) {
    auto const found = standing.find(name);
    // A folder (or what the listing cannot tell) is looked at when its file is made, and so is a
    // file with an item at its staged name.
    if (found != standing.end() && (found->second || standing.count(TempEntry(name)))) continue;
    char const kind = found == standing.end() ? Kinds::New : Kinds::Staged;
    if (!listed.emplace(name, kind).second) continue;
    entries.push_back({kind, prefix + name});
  }
  AppendEntries(std::move(entries));
  identifiedFolder_ = folderPath;
  folderShared_ = false;
}

void MSetupTransaction::AddMadeFile(int file) {
  if (!folderShared_ || lastMade_.empty()) return;
  struct stat st;
  if (fstat(file, &st) != 0) return;
  AppendEntries({{Kinds::Identity, lastMade_, st.st_dev, st.st_ino}});
}

void MSetupTransaction::AddWritten(std::size_t bytes) { volumes_->Written(bytes); }

void MSetupTransaction::AddFolderIdentity(MString const& folder, dev_t device, ino_t inode) {
  AppendEntries({{Kinds::Identity, Normalized(folder), device, inode}});
}

void MSetupTransaction::AddMade(MString const& path) {
  std::string const normalized = Normalized(path);
  std::string name;
  Descriptor folder = OpenParentOf(normalized, name);
  struct stat st;
  if (folder.Get() < 0 || fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  AppendEntries({{Kinds::Identity, normalized, st.st_dev, st.st_ino}});
}

void MSetupTransaction::StageRecord(MXmlItem const& record, MString const& path) {
  MFile::HeldFolder folder = MFile::HoldPath(MPathFormat<0>::ExtractPath(path));
  MString const temp = TempName(MPathFormat<0>::ExtractFileName(path));
  AddStaged(path);
  MFileStream file;
  if (!folder.IsOpen()) file.Open(MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(path), temp),
                                  MSet<unsigned char>(OpenWrite | OpenCreate));
  else
    file.Create(folder, temp);
  struct stat st;
  if (fstat(file.GetDescriptor(), &st) == 0) {
    AppendEntries({{Kinds::Identity, StagedPath(Normalized(path)), st.st_dev, st.st_ino}});
  }
  try {
    record.Save(file, 0, MString("utf-8"));
    file.Close();
  } catch (MException&) {
    // Told by the record's own name: the staged one is hidden.
    MWriteFailure::Throw(path, MWriteFailure::Last());
  }
}

void MSetupTransaction::Commit() {
  Failure failed;
  std::vector<Entry> added;
  RunStage(Stage::PlanBackups, entries_, failed, &added);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  if (!added.empty()) AppendEntries(std::move(added));
  RunStage(Stage::LinkBackups, entries_, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  // The backups are on the disk with the data before the mark: an undo after it needs them.
  SyncWritten(entries_, *volumes_, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  off_t markAt = 0;
  if (journal_.IsOpen()) {
    struct stat before;
    if (fstat(journal_.GetDescriptor(), &before) != 0) {
      MWriteFailure::Note(errno);
      ThrowJournalWriteError(journalPath_);
    }
    markAt = before.st_size;
    try {
      WriteJournal(MSetupJournal::MarkLine());
    } catch (MException&) {
      // Part of the mark may be on the disk.
      Abandon(markAt);
      throw;
    }
    int error = SeamError('M', 0);
    if (!error && fsync(journal_.GetDescriptor()) != 0) error = errno;
    if (error) {
      Abandon(markAt);
      ThrowDiskError(journalFolder_, error);
    }
  }
  committed_ = true;
  int unsynced = 0;
  bool removed = true;
  try {
    removed = Finish(entries_, failed, log_, &unsynced);
  } catch (...) {
    // Past the mark nothing undoes: the journal keeps it, and the next run finishes the commit.
    finished_ = true;
    journal_.Close();
    throw;
  }
  finished_ = true;
  if (!failed.path.empty()) {
    Abandon(markAt);
    ThrowNotReplaced(failed, entries_);
  }
  // The commit stands; the journal stays for the next run to finish again once the disk takes it,
  // or to remove the backups left.
  if (unsynced || !removed) {
    journal_.Close();
    if (unsynced) Say(log_, UnsyncedText(unsynced).c_str(), journalFile_);
    return;
  }
  RemoveJournal();
}

void MSetupTransaction::MarkDecided() {
  if (journal_.IsOpen()) {
    WriteJournal(MSetupJournal::MarkLine());
    if (fsync(journal_.GetDescriptor()) != 0) {
      MWriteFailure::Note(errno);
      ThrowJournalWriteError(journalPath_);
    }
  }
  committed_ = finished_ = true;
}

void MSetupTransaction::Close() {
  finished_ = true;
  RemoveJournal();
}

bool MSetupTransaction::Abandon(off_t markAt) {
  committed_ = false;
  finished_ = true;
  // Until the undo has told otherwise.
  whole_ = false;
  if (journal_.IsOpen())
    whole_ = AbandonCommit(journal_.GetDescriptor(), markAt, journalFile_, entries_, log_);
  else
    whole_ = Undo(entries_, log_, journalFolder_);
  journal_.Close();
  if (whole_) RemoveJournal();
  return whole_;
}

bool MSetupTransaction::RollBack() {
  // Past the mark nothing undoes (see Commit).
  if (committed_) {
    finished_ = true;
    journal_.Close();
    return false;
  }
  if (finished_) return whole_;
  finished_ = true;
  journal_.Close();
  bool const whole = Undo(entries_, log_, journalFolder_);
  if (whole) RemoveJournal();
  return whole;
}

void MSetupTransaction::RemoveJournal() {
  journal_.Close();
  if (journalPath_.IsEmpty()) return;
  std::string path, name;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath_), path)) return;
  Descriptor folder = OpenParentOf(path, name);
  if (folder.Get() >= 0) unlinkat(folder.Get(), name.c_str(), 0);
}

std::vector<MString> MSetupTransaction::Recover(MString const& journalPath,
                                                std::function<void(MString const&)> const& log, bool* shortOfMemory,
                                                MString* refused, MXmlItem const* definition, std::size_t standing) {
  std::vector<MString> kept;
  try {
    kept = RecoverJournal(journalPath, log, refused, definition, standing);
  } catch (std::bad_alloc&) {
    // The journal stays for a run that has the memory to judge it.
    kept.clear();
    if (shortOfMemory) *shortOfMemory = true;
    try {
      if (log) log(MString("Out of memory."));
    } catch (...) {
      // Nothing left to tell it with.
    }
  } catch (MException& e) {
    try {
      if (log) log(e.message);
    } catch (...) {
      // As above.
    }
  }
  return kept;
}

std::vector<MString> MSetupTransaction::RecoverJournal(MString const& journalPath,
                                                       std::function<void(MString const&)> const& log, MString* refused,
                                                       MXmlItem const* definition, std::size_t standing) {
  std::vector<MString> kept;
  std::string path;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath), path) || path == "/") return kept;
  char const* reason = nullptr;
  uid_t owner = 0;
  Descriptor file = OpenJournal(path, owner, reason);
  if (file.Get() < 0) {
    if (reason) Say(log, reason, path);
    return kept;
  }
  std::unique_ptr<MUserRights> rights;
  // The process's own, or the one whose rights this thread has taken.
  bool const own = owner == geteuid() || owner == FileUser();
  struct stat backup {};
  if (!own && !(rights = TakeJournalOwnersRights(path, owner, backup))) {
    Say(log, "Journal is not this user's own: ", path);
    return kept;
  }
  std::size_t const allowance = EntryAllowance(path, owner, definition, standing);
  // Judged and counted whole before an entry is kept; then kept, judged again as it is read.
  MSetupJournal::Reader counted(allowance, false);
  MSetupJournal::Reader reader(allowance, true);
  bool judged = ReadEntries(file.Get(), counted);
  if (judged) {
    reader.entries.reserve(counted.count);
    judged = ReadEntries(file.Get(), reader);
  }
  if (!judged) {
    if (counted.tooMany || reader.tooMany) {
      MString text(TooManyEntriesText);
      text << MFileSystem::FromSystemPath(path.c_str());
      if (log) log(text);
      if (refused) *refused = text;
      return kept;
    }
    Say(log, "Journal is damaged: ", path);
    return kept;
  }
  // The record's second name is the run's only where the journal recorded it as its backup.
  if (backup.st_nlink != 0 &&
      !FolderIdentities(reader.entries)
           .Recorded(SidePath(FolderOf(path), BackupEntry(MInstallationRecord::FileName)), backup)) {
    Say(log, "Journal is not this user's own: ", path);
    return kept;
  }
  std::vector<std::string> keptFolders;
  bool const whole = TakeJournal(path, file.Get(), reader, log, keptFolders);
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  if (whole && folder.Get() >= 0) unlinkat(folder.Get(), name.c_str(), 0);
  // Outermost first, as they were made.
  for (auto at = keptFolders.rbegin(); at != keptFolders.rend(); ++at)
    kept.push_back(MFileSystem::FromSystemPath(at->c_str()));
  return kept;
}

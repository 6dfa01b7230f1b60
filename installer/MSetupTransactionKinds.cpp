// The kinds of the journal's entries: each kind's row, its undo and its steps in a commit.
#include "installer/MSetupTransactionInternal.h"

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
  if (folder.Opened() != commit.volumesSeen) {
    commit.volumesSeen = folder.Opened();
    commit.volumes.Enter(folder.Get());
  }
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

// The registry of installations names the folder at the entry's path under its key, as the next
// installation over it asks it to. A failure is kept in unregistered: the commit stands, and the
// journal stays for the next run to write the entry.
bool Register(Entry const& entry, Kinds::Committing& commit) {
  MString const folder = MFileSystem::FromSystemPath(entry.path.c_str());
  // A journal registers the installation it lies in and no other folder.
  if (!commit.journalFolder.empty() && entry.path != commit.journalFolder) {
    Say(commit.log, "Registry entry left out, not the journal's own folder: ", entry.path);
    return true;
  }
  try {
    // A stopped run's journal in a user's folder is finished with that user's rights, which never
    // reach root's registry: its entry, of the journal's own folder, is written with root's. A
    // process without root's rights has none to write it with and leaves it out, as such a run does.
    std::unique_ptr<MUserRights> rootsRights;
    if (!commit.journalFolder.empty() && MUserRights::FileUser() != 0) {
      if (geteuid() != 0) {
        Say(commit.log, "Registry entry left out, no rights to write the registry: ", entry.path);
        return true;
      }
      rootsRights = std::make_unique<MUserRights>(0, 0);
    }
    MString const key = MFileSystem::FromSystemPath(entry.key.c_str());
    MFile::ChangeSystemInstallations([&](MXmlItem& registry) {
      registry.GetSubItem(key)->SetAttribute(MString("path"), folder);
      return true;
    });
  } catch (MException& e) {
    if (commit.unregistered.IsEmpty()) commit.unregistered = e.message;
  }
  return true;
}

constexpr Kinds::Kind KindRows[] = {
    {Kinds::Folder, false, false, SyncedBeforeMark::Folder, &UndoFolder, {}},
    {Kinds::New, false, false, SyncedBeforeMark::Data, &UndoMade<Shape::File, &RemoveMade>, {}},
    {Kinds::Tree, false, false, SyncedBeforeMark::Folder, &UndoMade<Shape::Any, &RemoveTree>, {}},
    {Kinds::Staged,
     false,
     false,
     SyncedBeforeMark::Data,
     &UndoStaged,
     {{Stage::PlanBackups, &PlanBackup},
      {Stage::LinkBackups, &LinkBackup},
      {Stage::Renames, &RenameStaged},
      {Stage::RemoveBackups, &RemoveBackup}}},
    {Kinds::Removal, false, false, SyncedBeforeMark::Nothing, nullptr, {{Stage::Removals, &Remove}}},
    {Kinds::Touch, false, false, SyncedBeforeMark::Folder, nullptr, {{Stage::Changes, &Touch}}},
    {Kinds::ModeFix, false, false, SyncedBeforeMark::Folder, nullptr, {{Stage::Changes, &FixMode}}},
    {Kinds::Identity, true, false, SyncedBeforeMark::Folder, nullptr, {}},
    {Kinds::Registered, false, true, SyncedBeforeMark::Nothing, nullptr, {{Stage::Register, &Register}}},
};

}  // namespace

Kinds::Kind const* MSetupEntryKinds::Of(char letter) {
  for (Kind const& kind : KindRows)
    if (kind.letter == letter) return &kind;
  return nullptr;
}

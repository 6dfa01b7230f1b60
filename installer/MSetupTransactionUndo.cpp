// A run given up before its mark, any mark on the disk cut first; the undo takes what is proven the run's, and
// the journal that names the folders it keeps is handed over or back.
#include "installer/MSetupTransactionInternal.h"

namespace MSetupTransactionInternal {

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

// The journal at path (name in the open folder, of mode) replaced whole by one that lists just the
// kept folders (newest first), outermost first as a run lists them: written under its staged name,
// then renamed over it, so that no moment leaves the folders without a journal that names them.
// False, with the old journal in place, when it cannot be.
bool ShrinkToFolders(int folder, std::string const& path, std::string const& name, mode_t mode,
              std::vector<std::string> const& kept) {
  std::string text;
  try {
    text = MSetupJournal::FoldersText(std::vector<std::string>(kept.rbegin(), kept.rend()));
  } catch (MException&) {
    return false;
  }
  std::string const staged = TempEntry(name);
  std::string const stagedPath = SidePath(FolderOf(path), staged);
  auto const create = [&] {
    return Descriptor(MFileSystem::CreateFileAt(folder, staged, stagedPath, O_WRONLY, mode & 0644, false));
  };
  Descriptor file = create();
  struct stat st;
  // One that a shrinking stopped half way left, of this user's.
  if (file.Get() < 0 && errno == EEXIST && fstatat(folder, staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == MUserRights::FileUser() &&
      unlinkat(folder, staged.c_str(), 0) == 0)
    file = create();
  if (file.Get() < 0) return false;
  if (!MSetupJournal::WriteText(file.Get(), text) || fsync(file.Get()) != 0 ||
      renameat(folder, staged.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, staged.c_str(), 0);
    return false;
  }
  return true;
}

// Undoes the entries newest first, each as its kind does; false when something listed stays. What
// the run cannot be shown to have made stays and is named in the log. The folders made that hold
// the journal's folder stay out of it (kept, when given, gets those still there).
bool Undo(std::vector<Entry> const& entries, std::function<void(MString const&)> const& log,
          std::string const& journalFolder, std::vector<std::string>* kept) {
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

// Gives up a commit whose mark may stand in the journal (open for writing, the mark at markAt): the
// mark is cut on the disk first and only then is the run undone, so that a kill during the undo
// leaves a journal the next run undoes as well. A journal that cannot be cut would have the next
// run finish what this one undid in part: then the mark stands and nothing is undone, the journal
// stays for the next run to finish, and the log says so. True when the run is whole again. Every
// road that gives a commit up comes here: this run's commit and the recovery of a stopped one.
bool CutMarkAndUndo(int journal, off_t markAt, std::string const& journalPath, std::vector<Entry> const& entries,
                    std::function<void(MString const&)> const& log, std::vector<std::string>* kept, bool* markKept) {
  int const error = SeamError('C', 0);
  if (error || journal < 0 || ftruncate(journal, markAt) != 0 || fsync(journal) != 0) {
    Say(log, "The journal keeps its commit mark, so nothing is undone and the next run finishes the commit: ",
        journalPath);
    if (markKept) *markKept = true;
    return false;
  }
  return Undo(entries, log, FolderOf(journalPath), kept);
}

}  // namespace MSetupTransactionInternal

bool MSetupTransaction::GiveUpCommit(off_t markAt, bool markWhole) {
  committed_ = false;
  finished_ = true;
  // Until the undo has told otherwise.
  whole_ = false;
  bool markKept = false;
  if (journal_.IsOpen()) {
    whole_ = CutMarkAndUndo(journal_.GetDescriptor(), markAt, journalFile_, entries_, log_, nullptr, &markKept);
    // A whole mark that stays has the next run finish the commit: it stands, and is told so.
    committed_ = markKept && markWhole;
  } else
    whole_ = Undo(entries_, log_, journalFolder_);
  journal_.Close();
  if (whole_) EndJournalGivenUp();
  return whole_;
}

void MSetupTransaction::EndJournalGivenUp() {
  std::vector<std::string> kept;
  if (handBack_ && !journalFile_.empty()) KeptFolders(entries_, journalFolder_, kept);
  std::string name;
  Descriptor folder;
  struct stat st;
  if (!kept.empty()) folder = OpenParentOf(journalFile_, name);
  if (folder.Get() >= 0 && fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      ShrinkToFolders(folder.Get(), journalFile_, name, st.st_mode, kept))
    return;
  RemoveJournal();
}

bool MSetupTransaction::GiveUp() {
  // Past the mark nothing undoes (see Commit).
  if (committed_) {
    finished_ = true;
    journal_.Close();
    return false;
  }
  if (finished_) return whole_;
  finished_ = true;
  journal_.Close();
  whole_ = Undo(entries_, log_, journalFolder_);
  if (whole_) EndJournalGivenUp();
  return whole_;
}

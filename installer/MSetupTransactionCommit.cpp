// The commit: its stages before and after the mark, their threads, the disk's syncs, a failure's text.
#include "installer/MSetupTransactionInternal.h"

namespace {

// The step of an entry's kind at a stage of the commit, or null.
Kinds::CommitStep StepOf(Entry const& entry, Stage stage) {
  for (auto const& step : Kinds::Of(entry.kind)->steps)
    if (step.stage == stage) return step.act;
  return nullptr;
}

// The stage's step of each entry, in the journal's order on this thread; false when one stopped it.
bool RunStageInOrder(Stage stage, std::vector<Entry> const& entries, Kinds::Committing& commit) {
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

// The stage's step of each entry as RunStageInOrder takes them, a long list shared among up to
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
  if (shares == 1) return RunStageInOrder(stage, entries, commit);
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

// A stage of the commit before its mark on the entries as they are, shared among the processors;
// failed tells where it stopped, added gets the entries it adds.
void RunStageBeforeMark(Stage stage, std::vector<Entry> const& entries, Failure& failed,
                        std::vector<Entry>* added = nullptr) {
  FolderIdentities const identities(entries);
  Kinds::Committing commit(identities);
  if (!RunShared(stage, entries, ProcessorShares(), commit)) failed = std::move(commit.failed);
  if (added) *added = std::move(commit.added);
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
    SyncedBeforeMark const sync = Kinds::Of(entry.kind)->synced;
    if (sync == SyncedBeforeMark::Nothing || !seen.insert(FolderOf(entry.path)).second) continue;
    std::string name;
    Descriptor folder = OpenParentOf(entry.path, name);
    struct stat st;
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0) {
      // A folder made and gone, a tree's parent: nothing of the run's lies there to sync.
      if (sync != SyncedBeforeMark::Data) continue;
      failed = {entry.path, errno, {}};
      return;
    }
    // A folder swapped for another since the run wrote in it: what the run wrote is not there.
    if (sync == SyncedBeforeMark::Data && !identities.Holds(FolderOf(entry.path), folder.Get())) {
      failed = {entry.path, ESTALE, {}};
      return;
    }
    if (!synced.insert(st.st_dev).second) continue;
    int error = SeamError('W', static_cast<int>(synced.size()) - 1);
    if (!error) error = volumes.Sync(st.st_dev);
    if (error < 0) {
      // The walk's descriptors only name folders; syncing needs one opened for reading.
      Descriptor readable(MFileSystem::OpenReadableFolder(folder.Get(), "."));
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
  Descriptor opened(MFileSystem::OpenReadableFolder(AT_FDCWD, folder.c_str()));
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

// The installation stands unregistered, which its next run would not take for its own: a failure,
// told with its cause, whose entry the next run writes.
[[noreturn]] void ThrowNotRegistered(MString const& cause) {
  MString text = MTranslated("The installation could not be entered in the registry of installations.");
  MThrowText(text << " " << cause, 256);
}

}  // namespace

namespace MSetupTransactionInternal {

// What the log says of a commit whose renames the disk did not take (error), before the journal.
std::string UnsyncedText(int error) {
  return std::string("The disk reported \"") + std::strerror(error) + "\" for the commit; the journal stays: ";
}

// Takes the commit's stages after its mark: every staged file in its place, then the backups
// dropped, the removals and the changes of what stood taken, and the volumes it renamed on synced,
// as the mark was before the renames, so that the journal goes only once the disk has the commit
// (unsynced gets the errno when it did not). Stops at the first rename that fails (failed tells
// it), leaving the rest to the undo: nothing after it is taken. Returns false when a backup of the
// run's could not be removed (named in the log, the first by name in firstKept) or the registry's
// entry could not be written (the log and unregistered say why): the journal stays until the next
// run removes the backup or writes the entry.
bool Finish(std::vector<Entry> const& entries, Failure& failed, std::function<void(MString const&)> const& log,
            int* unsynced, std::string* firstKept, MString* unregistered, std::string const& journalFolder) {
  FolderIdentities const identities(entries);
  Kinds::Committing commit(identities, log);
  commit.journalFolder = journalFolder;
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
  // The removals run side by side: the least name is the same one whatever their order.
  if (firstKept && !commit.kept.empty())
    *firstKept = std::min_element(commit.kept.begin(), commit.kept.end())->first;
  RunStageInOrder(Stage::Removals, entries, commit);
  RunStageInOrder(Stage::Changes, entries, commit);
  RunStageInOrder(Stage::Register, entries, commit);
  if (!commit.unregistered.IsEmpty()) {
    if (log) log(commit.unregistered);
    if (unregistered) *unregistered = commit.unregistered;
  }
  int error = SeamError('S', 0);
  if (!error) error = commit.volumes.SyncAll();
  if (unsynced) *unsynced = error;
  return commit.kept.empty() && commit.unregistered.IsEmpty();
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


}  // namespace MSetupTransactionInternal

void MSetupTransaction::Commit() {
  Failure failed;
  std::vector<Entry> added;
  RunStageBeforeMark(Stage::PlanBackups, entries_, failed, &added);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  if (!added.empty()) AppendEntries(std::move(added));
  RunStageBeforeMark(Stage::LinkBackups, entries_, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  // The backups are on the disk with the data before the mark: an undo after it needs them.
  SyncWritten(entries_, *volumes_, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed, entries_);
  off_t const markAt = WriteMark();
  committed_ = true;
  FinishCommit(markAt);
}

off_t MSetupTransaction::WriteMark() {
  if (!journal_.IsOpen()) return 0;
  struct stat before;
  if (fstat(journal_.GetDescriptor(), &before) != 0) {
    MWriteFailure::Note(errno);
    ThrowJournalWriteError(journalPath_);
  }
  off_t const markAt = before.st_size;
  try {
    WriteJournal(MSetupJournal::MarkLine());
  } catch (MException&) {
    // Part of the mark may be on the disk.
    GiveUpCommit(markAt, false);
    throw;
  }
  int error = SeamError('M', 0);
  if (!error && fsync(journal_.GetDescriptor()) != 0) error = errno;
  if (error) {
    GiveUpCommit(markAt, true);
    ThrowDiskError(journalFolder_, error);
  }
  return markAt;
}

void MSetupTransaction::FinishCommit(off_t markAt) {
  Failure failed;
  int unsynced = 0;
  bool removed = true;
  MString unregistered;
  try {
    std::string kept;
    removed = Finish(entries_, failed, log_, &unsynced, &kept, &unregistered);
    if (!kept.empty()) leftBackup_ = MFileSystem::FromSystemPath(kept.c_str());
  } catch (...) {
    // Past the mark nothing undoes: the journal keeps it, and the next run finishes the commit.
    finished_ = true;
    journal_.Close();
    throw;
  }
  finished_ = true;
  if (!failed.path.empty()) {
    GiveUpCommit(markAt, true);
    ThrowNotReplaced(failed, entries_);
  }
  // The commit stands; the journal stays for the next run to finish again once the disk takes it,
  // to remove the backups left or to write the registry's entry.
  if (unsynced || !removed) {
    journal_.Close();
    if (unsynced) Say(log_, UnsyncedText(unsynced).c_str(), journalFile_);
    if (!unregistered.IsEmpty()) ThrowNotRegistered(unregistered);
    return;
  }
  RemoveJournal();
}

#include "installer/MSetupTransaction.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MTestSeam.h"
#include "installer/MInstallationFolder.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupTestSeam.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MRootOwnership.h"
#include "io/MUserRights.h"
#include "io/MWriteFailure.h"
#include "io/MXmlItem.h"

namespace {

// Before each step of a commit: 'L' a backup link, 'R' a rename, with its number among them.
struct CommitStepSeam : MTestSeam<CommitStepSeam, int (*)(char, int)> {};

// An errno the test seam gives the step, else 0.
int SeamError(char what, int index) {
  auto const step = CommitStepSeam::Get();
  return step ? step(what, index) : 0;
}

using Entry = MSetupTransaction::Entry;
using MFileSystem::Descriptor;

constexpr char const* JournalHead = "msetup-journal 1";
constexpr char CommitMark = 'C';
// A journal of more is no journal this program wrote.
constexpr off_t MaxJournalSize = 512ll << 20;

std::string Normalized(MString const& path) {
  std::string normalized;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized) || normalized == "/")
    MThrow(0, "Invalid file name \"{0}\".", path);
  return normalized;
}

// Line feeds and backslashes escaped: one entry a line, whatever a name holds.
std::string Escaped(std::string const& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescaped(std::string const& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An entry's line of the journal, added to out.
void AppendLine(std::string& out, Entry const& entry) {
  out.append(1, entry.kind).append(1, ' ').append(Escaped(entry.path)).append(1, '\n');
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

// Undoes the entries newest first; false when something listed stays. The folders made that
// hold the journal's folder stay out of it: the journal and the run's lock lie there, and go
// first (kept, when given, gets those still there).
bool Undo(std::vector<Entry> const& entries, std::string const& journalFolder = std::string(),
          std::vector<std::string>* kept = nullptr) {
  bool whole = true;
  for (auto at = entries.rbegin(); at != entries.rend(); ++at) {
    if (at->kind == 'D' && MIsAtOrBelow(journalFolder, at->path)) {
      struct stat st;
      if (kept && lstat(at->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) kept->push_back(at->path);
      continue;
    }
    std::string name;
    Descriptor folder = OpenParentOf(at->path, name);
    if (folder.Get() < 0) {
      // A folder that was never made holds nothing of it; one a link or a file took the place of
      // may, out of reach.
      if (errno == ELOOP || errno == ENOTDIR) whole = false;
      continue;
    }
    bool isFolder = false;
    switch (at->kind) {
      case 'S': {
        // A backup the commit made: the same file as the name's while it was not replaced yet,
        // else the old data, which take their place again.
        std::string const backup = BackupEntry(name);
        struct stat old, now;
        if (fstatat(folder.Get(), backup.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
          bool const replaced = fstatat(folder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                                now.st_ino != old.st_ino || now.st_dev != old.st_dev;
          whole &= replaced ? renameat(folder.Get(), backup.c_str(), folder.Get(), name.c_str()) == 0
                            : unlinkat(folder.Get(), backup.c_str(), 0) == 0;
        }
        whole &= RemoveEntry(folder.Get(), TempEntry(name));
        break;
      }
      case 'N':
        if (IsThere(folder.Get(), name, &isFolder) && !isFolder)
          whole &= unlinkat(folder.Get(), name.c_str(), 0) == 0;
        break;
      case 'T':
        if (IsThere(folder.Get(), name)) {
          try {
            MFile::Delete(MFileSystem::FromSystemPath(at->path.c_str()));
          } catch (MException&) {
            whole = false;
          }
        }
        break;
      case 'D':
        // Only while empty: what someone else put there since keeps it.
        if (IsThere(folder.Get(), name, &isFolder) && isFolder)
          whole &= unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) == 0;
        break;
      default:
        break;
    }
  }
  return whole;
}

// Opens the folders of entries in a row once: the folder of path, and its last step.
class FolderWalk {
public:
  bool Enter(std::string const& path, std::string& name) {
    std::string const parent = path.substr(0, path.find_last_of('/'));
    if (folder_.Get() < 0 || parent != openFolder_) {
      Descriptor opened = OpenParentOf(path, name);
      int const error = errno;
      folder_ = std::move(opened);
      openFolder_ = parent;
      errno = error;
    } else {
      name = path.substr(path.find_last_of('/') + 1);
    }
    return folder_.Get() >= 0;
  }
  int Get() const { return folder_.Get(); }

private:
  std::string openFolder_;
  Descriptor folder_;
};

// The first step of a commit that failed: the file the user knows and the system's reason.
struct Failure {
  std::string path;
  int error = 0;
};

// Puts every staged file in its place, then drops the backups and takes the removals. Stops at
// the first rename that fails (failed tells it), leaving the rest to the undo: nothing after it is
// taken.
void Finish(std::vector<Entry> const& entries, Failure& failed, std::function<void(MString const&)> const& log) {
  FolderWalk folder;
  int index = 0;
  for (Entry const& entry : entries) {
    if (entry.kind != 'S') continue;
    std::string name;
    int error = SeamError('R', index++);
    if (!error && !folder.Enter(entry.path, name)) error = errno;
    if (error) {
      failed = {entry.path, error};
      return;
    }
    std::string const temp = TempEntry(name);
    // Gone already: this entry was finished before the run was stopped.
    if (!IsThere(folder.Get(), temp)) continue;
    if (renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) != 0) {
      failed = {entry.path, errno};
      return;
    }
  }
  for (Entry const& entry : entries) {
    std::string name;
    if (entry.kind == 'S' && folder.Enter(entry.path, name)) unlinkat(folder.Get(), BackupEntry(name).c_str(), 0);
  }
  for (Entry const& entry : entries) {
    std::string name;
    if (entry.kind == 'R' && folder.Enter(entry.path, name)) RemoveEntry(folder.Get(), name);
  }
  // The changes of what stood already; each may be taken again after a kill.
  for (Entry const& entry : entries) {
    std::string name;
    if (entry.kind == 'U' && folder.Enter(entry.path, name)) {
      utimensat(folder.Get(), name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    } else if (entry.kind == 'M') {
      try {
        MFile::SetFileAttributes(MFileSystem::FromSystemPath(entry.path.c_str()), 0755);
      } catch (MException& e) {
        // The run stands: a step on what it left only goes to the log.
        if (log) log(e.message);
      }
    }
  }
}

// Each file a staged one replaces keeps its data under its backup name until the commit stands;
// a staged file with nothing to replace gets an entry as a new file (added), so that an undo takes
// it away again. A folder that cannot be reached or a file that cannot keep a backup (a folder or
// a mount point in its place, a file the system will not change) fails the commit before its mark.
void MakeBackups(std::vector<Entry> const& entries, std::vector<Entry>& added, Failure& failed) {
  FolderWalk folder;
  int index = 0;
  for (Entry const& entry : entries) {
    if (entry.kind != 'S') continue;
    std::string name;
    int error = SeamError('L', index++);
    if (!error && !folder.Enter(entry.path, name)) error = errno;
    if (error) {
      failed = {entry.path, error};
      return;
    }
    // Never written (the user let the file go): nothing takes its place.
    if (!IsThere(folder.Get(), TempEntry(name))) continue;
    bool isFolder = false;
    if (IsThere(folder.Get(), name, &isFolder)) {
      std::string const backup = BackupEntry(name);
      // Left by a run stopped before its mark.
      unlinkat(folder.Get(), backup.c_str(), 0);
      if (isFolder)
        error = EISDIR;
      else if (linkat(folder.Get(), name.c_str(), folder.Get(), backup.c_str(), 0) != 0)
        error = errno;
    } else {
      added.push_back({'N', entry.path});
    }
    if (error) {
      failed = {entry.path, error};
      return;
    }
  }
}

// The disk holds what the run wrote: one sync per volume it wrote to. A folder of a written file
// that cannot be reached any more fails the commit.
void SyncWritten(std::vector<Entry> const& entries, Failure& failed) {
  std::set<dev_t> synced;
  // Each folder is looked at once, however the entries interleave.
  std::unordered_set<std::string> seen;
  for (Entry const& entry : entries) {
    if (entry.kind == 'R' || !seen.insert(FolderOf(entry.path)).second) continue;
    std::string name;
    Descriptor folder = OpenParentOf(entry.path, name);
    struct stat st;
    if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0) {
      // A folder made and gone, a tree's parent: nothing of the run's lies there to sync.
      if (entry.kind != 'S' && entry.kind != 'N') continue;
      failed = {entry.path, errno};
      return;
    }
    if (!synced.insert(st.st_dev).second) continue;
    // The walk's descriptors only name folders; syncing needs one opened for reading.
    Descriptor readable(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.Get() < 0 || syncfs(readable.Get()) != 0) {
      MWriteFailure::Note(errno);
      MThrow(256, "Error writing to file \"{0}\". Probably disk full.", MFileSystem::FromSystemPath(entry.path.c_str()));
    }
  }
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
    case ENOENT:
      return "It or its folder was removed while the installation ran.";
    default:
      return std::strerror(error);
  }
}

[[noreturn]] void ThrowNotReplaced(Failure const& failed) {
  MString text =
      MTranslated("File \"{0}\" could not be created. Make sure there is no write-protected file already existing.");
  text = MStringFormatter(text).arg(MFileSystem::FromSystemPath(failed.path.c_str())).GetString();
  text << " " << MTranslated(Cause(failed.error));
  MThrowText(text, 257);
}

// The journal's entries and whether it reached its commit mark; false when it is no journal.
bool Parse(std::string const& text, std::vector<Entry>& entries, bool& committed) {
  std::size_t start = 0;
  bool head = true;
  committed = false;
  // Stopped while writing its first line: nothing was done yet.
  if (text.find('\n') == std::string::npos) return std::string(JournalHead).compare(0, text.size(), text) == 0;
  // A last line without its line feed was being written: its step was not taken yet.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string const line = text.substr(start, end - start);
    if (head) {
      if (line != JournalHead) return false;
      head = false;
    } else if (line.size() == 1 && line[0] == CommitMark) {
      committed = true;
    } else if (line.size() > 2 && line[1] == ' ' && std::string("DNTSRUM").find(line[0]) != std::string::npos) {
      std::string path = Unescaped(line.substr(2));
      if (path.empty() || path[0] != '/' || path == "/") return false;
      entries.push_back({line[0], std::move(path)});
    } else {
      return false;
    }
  }
  return !head;
}

// The user whose file rights this thread has (a root process may have taken a user's).
uid_t FileUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

// The journal's text and its owner when it is a regular file of one link that neither its group
// nor others may write; else false with the reason (none: there is no journal).
bool ReadJournal(std::string const& path, std::string& text, uid_t& owner, char const*& reason) {
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  reason = nullptr;
  if (folder.Get() < 0) return false;
  Descriptor file(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno != ENOENT) reason = "Journal cannot be read: ";
    return false;
  }
  struct stat st;
  if (fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & 022) != 0 ||
      st.st_size > MaxJournalSize) {
    reason = "Journal is not this user's own: ";
    return false;
  }
  owner = st.st_uid;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t const n = read(file.Get(), &text[done], text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  return true;
}

// Root's run on a journal a user wrote: acted on with that user's rights (this thread's, for the
// scope of the result) where the record beside it is that user's word, or where there is no
// record and nobody else could have written its folder. Else null: it decides nothing.
std::unique_ptr<MUserRights> TakeJournalOwnersRights(std::string const& path, uid_t owner) {
  if (FileUser() != 0 || owner == 0) return nullptr;
  std::string folder;
  if (!MRecordTrust::Resolve(MFileSystem::FromSystemPath(FolderOf(path).c_str()), folder)) return nullptr;
  MRootOwnership::Writers writers;
  writers.user = owner;
  switch (MRecordTrust::JudgeRecord(folder, writers)) {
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

void Say(std::function<void(MString const&)> const& log, char const* text, std::string const& path) {
  if (!log) return;
  MString line(text);
  line << MFileSystem::FromSystemPath(path.c_str());
  log(line);
}

// A journal's write that fails is told as the record's: the journal is the record's own part, and
// its name means nothing to the user.
[[noreturn]] void ThrowJournalWriteError(MString const& journalPath) {
  MString shown = journalPath;
  MString const end(".journal");
  if (shown.GetLength() > end.GetLength() &&
      MLocale::CompareStrings(shown, shown.GetLength() - end.GetLength(), end, 0, end.GetLength()) == 0)
    shown = shown.GetSubString(0, shown.GetLength() - end.GetLength());
  MThrow(256, "Error writing to file \"{0}\". Probably disk full.", shown);
}

}  // namespace

#if M_TEST_SEAMS
void MSetCommitStepForTests(int (*step)(char what, int index)) { CommitStepSeam::Set(step); }
#endif

MString MSetupTransaction::TempName(MString const& name) { return SideName(name, ".msetup-new", ".new"); }

MString MSetupTransaction::BackupName(MString const& name) { return SideName(name, ".msetup-old", ".old"); }

MString MSetupTransaction::JournalPath(MString const& recordPath) {
  MString path = recordPath;
  path << ".journal";
  return path;
}

MSetupTransaction::MSetupTransaction(MString const& journalPath, std::function<void(MString const&)> log)
    : journalPath_(journalPath), log_(std::move(log)) {
  if (journalPath_.IsEmpty()) return;
  std::string normalized;
  if (MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath_), normalized))
    journalFolder_ = FolderOf(normalized);
  Recover(journalPath_, log_);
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
    std::string const head = std::string(JournalHead) + "\n";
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
    AppendLine(line, entry);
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
    for (Entry const& entry : entries) AppendLine(lines, entry);
    WriteJournal(lines);
  }
  for (Entry& entry : entries) entries_.push_back(std::move(entry));
}

void MSetupTransaction::AddFolders(std::vector<MString> const& paths) {
  std::vector<Entry> entries;
  for (MString const& path : paths) entries.push_back({'D', Normalized(path)});
  if (!entries.empty()) AppendEntries(std::move(entries));
}

void MSetupTransaction::AddMissingFolders(MString const& path) { AddFolders(MMissingFolders(path)); }

void MSetupTransaction::AddFolder(MString const& path) { Append('D', path); }
void MSetupTransaction::AddNew(MString const& path) { Append('N', path); }
void MSetupTransaction::AddTree(MString const& path) { Append('T', path); }
void MSetupTransaction::AddRemoval(MString const& path) { Append('R', path); }
void MSetupTransaction::AddStaged(MString const& path) { Append('S', path); }
void MSetupTransaction::AddTouch(MString const& path) { Append('U', path); }
void MSetupTransaction::AddModeFix(MString const& path) { Append('M', path); }
void MSetupTransaction::AddNewNormalized(std::string const& path) { AppendNormalized('N', path); }
void MSetupTransaction::AddStagedNormalized(std::string const& path) { AppendNormalized('S', path); }

void MSetupTransaction::StageRecord(MXmlItem const& record, MString const& path) {
  MFile::HeldFolder folder = MFile::HoldPath(MPathFormat<0>::ExtractPath(path));
  MString const temp = TempName(MPathFormat<0>::ExtractFileName(path));
  AddStaged(path);
  MFileStream file;
  if (!folder.IsOpen()) file.Open(MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(path), temp),
                                  MSet<unsigned char>(OpenWrite | OpenCreate));
  else
    file.Create(folder, temp);
  try {
    record.Save(file, 0, MString("utf-8"));
    file.Close();
  } catch (MException&) {
    // Told by the record's own name: the staged one is hidden.
    MThrow(256, "Error writing to file \"{0}\". Probably disk full.", path);
  }
}

void MSetupTransaction::Commit() {
  Failure failed;
  std::vector<Entry> added;
  MakeBackups(entries_, added, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed);
  if (!added.empty()) AppendEntries(std::move(added));
  // The backups are on the disk with the data before the mark: an undo after it needs them.
  SyncWritten(entries_, failed);
  if (!failed.path.empty()) ThrowNotReplaced(failed);
  struct stat before;
  if (journal_.IsOpen()) {
    if (fstat(journal_.GetDescriptor(), &before) != 0) {
      MWriteFailure::Note(errno);
      ThrowJournalWriteError(journalPath_);
    }
    WriteJournal(std::string{CommitMark, '\n'});
    if (fsync(journal_.GetDescriptor()) != 0) {
      MWriteFailure::Note(errno);
      ThrowJournalWriteError(journalPath_);
    }
  }
  committed_ = true;
  Finish(entries_, failed, log_);
  finished_ = true;
  if (!failed.path.empty()) {
    // Without its mark the journal is one the next run undoes, should this run be stopped while
    // it puts back what went before the failed file.
    if (journal_.IsOpen() &&
        (ftruncate(journal_.GetDescriptor(), before.st_size) != 0 || fsync(journal_.GetDescriptor()) != 0) && log_)
      log_(MString("The journal keeps its commit mark."));
    committed_ = false;
    journal_.Close();
    whole_ = Undo(entries_, journalFolder_);
    if (whole_) RemoveJournal();
    ThrowNotReplaced(failed);
  }
  RemoveJournal();
}

bool MSetupTransaction::RollBack() {
  if (finished_) return !committed_ && whole_;
  finished_ = true;
  journal_.Close();
  bool const whole = Undo(entries_, journalFolder_);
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
                                                std::function<void(MString const&)> const& log) {
  std::vector<MString> kept;
  std::string path;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath), path) || path == "/") return kept;
  std::string text;
  char const* reason = nullptr;
  uid_t owner = 0;
  if (!ReadJournal(path, text, owner, reason)) {
    if (reason) Say(log, reason, path);
    return kept;
  }
  std::unique_ptr<MUserRights> rights;
  // The process's own, or the one whose rights this thread has taken.
  bool const own = owner == geteuid() || owner == FileUser();
  if (!own && !(rights = TakeJournalOwnersRights(path, owner))) {
    Say(log, "Journal is not this user's own: ", path);
    return kept;
  }
  std::vector<Entry> entries;
  bool committed = false;
  if (!Parse(text, entries, committed)) {
    Say(log, "Journal is damaged: ", path);
    return kept;
  }
  bool whole = true;
  std::vector<std::string> keptFolders;
  if (committed) {
    Say(log, "Finishing the run of journal ", path);
    Failure failed;
    Finish(entries, failed, log);
    // A file that cannot take its place: what went before it is put back instead.
    if (!failed.path.empty()) {
      Say(log, "Undoing the run of journal ", path);
      whole = Undo(entries, FolderOf(path), &keptFolders);
    }
  } else {
    Say(log, "Undoing the run of journal ", path);
    whole = Undo(entries, FolderOf(path), &keptFolders);
  }
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  if (whole && folder.Get() >= 0) unlinkat(folder.Get(), name.c_str(), 0);
  // Outermost first, as they were made.
  for (auto at = keptFolders.rbegin(); at != keptFolders.rend(); ++at)
    kept.push_back(MFileSystem::FromSystemPath(at->c_str()));
  return kept;
}

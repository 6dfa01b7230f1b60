// The transaction: its journal written as the run goes, the entries it lists, and their paths.
#include "installer/MSetupTransactionInternal.h"

namespace {

// Before each step of a commit: 'L' a backup link, 'R' a rename, 'M' the mark's sync, 'C' the cut
// of a mark given up, 'U' an entry the undo takes, 'O' a backup's removal, with its number among
// them.
struct CommitStepSeam : MTestSeam<CommitStepSeam, int (*)(char, int)> {};

}  // namespace

namespace MSetupTransactionInternal {

int SeamError(char what, int index) {
  auto const step = CommitStepSeam::Get();
  return step ? step(what, index) : 0;
}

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

bool IsThere(int folder, std::string const& name, bool* isFolder) {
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

// Root and the user whose file rights this thread has: who may have written what the run made.
MRootOwnership::Writers RunUserWriters() {
  MRootOwnership::Writers writers;
  writers.user = MUserRights::FileUser();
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
  MString const end(MInstallationNames::JournalSuffix);
  if (shown.GetLength() > end.GetLength() &&
      MLocale::CompareStrings(shown, shown.GetLength() - end.GetLength(), end, 0, end.GetLength()) == 0)
    shown = shown.GetSubString(0, shown.GetLength() - end.GetLength());
  MWriteFailure::Throw(shown, MWriteFailure::Last());
}

}  // namespace MSetupTransactionInternal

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
  bool handedOver = false;
  MString refused;
  std::vector<MString> const adopted =
      Recover(journalPath_, log_, &shortOfMemory, &refused, definition, 0, &handedOver);
  // The journal not judged stays: this run's would take its place.
  if (shortOfMemory) MThrow(0, "Out of memory.");
  if (!refused.IsEmpty()) MThrowText(refused, 0);
  if (handedOver) {
    // It lists the folders this run takes over and goes on from there.
    journal_.Open(journalPath_, MSet<unsigned char>(OpenWrite));
    journal_.Seek(0, MStream::End);
    for (MString const& folder : adopted) Keep({Kinds::Folder, Normalized(folder)});
    return;
  }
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
    int const error = MFileSystem::ToSystemPath(folderPath, folder) ? MUserRights::WriteRefusal(folder.c_str()) : 0;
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
    GiveUp();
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
  Keep(std::move(entry));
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
  for (Entry& entry : entries) Keep(std::move(entry));
}

void MSetupTransaction::Keep(Entry entry) {
  if (entry.kind == Kinds::Folder) folders_.insert(entry.path);
  entries_.push_back(std::move(entry));
}

void MSetupTransaction::AddFolders(std::vector<MString> const& paths) {
  std::vector<Entry> entries;
  for (MString const& path : paths) {
    std::string normalized = Normalized(path);
    if (folders_.count(normalized) == 0) entries.push_back({Kinds::Folder, std::move(normalized)});
  }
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
    int const readable = MFileSystem::OpenReadableFolder(folder, ".");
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

void MSetupTransaction::AddRegistryEntry(MString const& key, MString const& folder) {
  Entry entry{Kinds::Registered, Normalized(folder)};
  if (!MFileSystem::ToSystemPath(key, entry.key)) MThrow(0, "Invalid installation name \"{0}\".", key);
  AppendEntries({std::move(entry)});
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

void MSetupTransaction::RemoveJournal() {
  journal_.Close();
  if (!journalPath_.IsEmpty()) RemoveJournalAt(journalPath_);
}

void MSetupTransaction::RemoveJournalAt(MString const& journalPath) {
  std::string path, name;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(journalPath), path)) return;
  Descriptor folder = OpenParentOf(path, name);
  if (folder.Get() >= 0) unlinkat(folder.Get(), name.c_str(), 0);
}

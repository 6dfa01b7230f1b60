// A stopped run's journal judged (its owner, its size, its allowance of entries) and taken back.
#include "installer/MSetupTransactionInternal.h"

namespace {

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
// undoes it (undone); false when something it names is left. keptFolders: see Undo.
bool TakeJournal(std::string const& path, int file, MSetupJournal::Reader const& reader,
                 std::function<void(MString const&)> const& log, std::vector<std::string>& keptFolders, bool& undone) {
  undone = !reader.committed;
  if (!reader.committed) {
    Say(log, "Undoing the run of journal ", path);
    return Undo(reader.entries, log, FolderOf(path), &keptFolders);
  }
  Say(log, "Finishing the run of journal ", path);
  Failure failed;
  int unsynced = 0;
  bool whole = Finish(reader.entries, failed, log, &unsynced, nullptr, nullptr, FolderOf(path));
  if (unsynced) {
    Say(log, UnsyncedText(unsynced).c_str(), path);
    whole = false;
  }
  // A file that cannot take its place: what went before it is put back instead.
  if (!failed.path.empty()) {
    undone = true;
    Say(log, "Undoing the run of journal ", path);
    Descriptor const writable = OpenForCut(path, file);
    return CutMarkAndUndo(writable.Get(), reader.markAt, path, reader.entries, log, &keptFolders);
  }
  KeptFolders(reader.entries, FolderOf(path), keptFolders);
  return whole;
}

// Whether the journal lists nothing but folders a run made that still hold it (kept gets them,
// newest first): what a journal shrunk to them leaves, with nothing to undo.
bool ListsOnlyKeptFolders(std::vector<Entry> const& entries, std::string const& journalFolder,
                          std::vector<std::string>& kept) {
  KeptFolders(entries, journalFolder, kept);
  return !entries.empty() && kept.size() == entries.size();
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
  if (MUserRights::FileUser() != 0 || owner == 0) return nullptr;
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

// The entries of the open journal at path, judged and counted whole against the allowance before
// one is kept, then kept into reader, judged again as they are read. False when it is no journal
// or holds more entries than the allowance: the log says why, and refused gets the word for the
// latter.
bool ReadJudged(int file, std::string const& path, std::size_t allowance, MSetupJournal::Reader& reader,
                std::function<void(MString const&)> const& log, MString* refused) {
  MSetupJournal::Reader counted(allowance, false);
  bool judged = ReadEntries(file, counted);
  if (judged) {
    reader.entries.reserve(counted.count);
    judged = ReadEntries(file, reader);
  }
  if (judged) return true;
  if (counted.tooMany || reader.tooMany) {
    MString text(TooManyEntriesText);
    text << MFileSystem::FromSystemPath(path.c_str());
    if (log) log(text);
    if (refused) *refused = text;
    return false;
  }
  Say(log, "Journal is damaged: ", path);
  return false;
}

// Finishes or undoes the run of the journal read (open as file), then removes the journal once
// nothing it names is left, or, with handedOver, shrinks it to the folders an undone run made that
// hold it (*handedOver says so; one that lists just them already stays as it is). keptFolders gets
// those folders, newest first.
void TakeAndEnd(std::string const& path, int file, MSetupJournal::Reader const& reader,
                std::function<void(MString const&)> const& log, bool* handedOver,
                std::vector<std::string>& keptFolders) {
  if (handedOver && !reader.committed && ListsOnlyKeptFolders(reader.entries, FolderOf(path), keptFolders)) {
    *handedOver = true;
    return;
  }
  keptFolders.clear();
  bool undone = false;
  bool const whole = TakeJournal(path, file, reader, log, keptFolders, undone);
  std::string name;
  Descriptor folder = OpenParentOf(path, name);
  struct stat st;
  if (!whole || folder.Get() < 0) return;
  if (handedOver && undone && !keptFolders.empty() && fstat(file, &st) == 0 &&
      ShrinkToFolders(folder.Get(), path, name, st.st_mode, keptFolders))
    *handedOver = true;
  else
    unlinkat(folder.Get(), name.c_str(), 0);
}

}  // namespace

std::vector<MString> MSetupTransaction::Recover(MString const& journalPath,
                                                std::function<void(MString const&)> const& log, bool* shortOfMemory,
                                                MString* refused, MXmlItem const* definition, std::size_t standing,
                                                bool* handedOver) {
  std::vector<MString> kept;
  if (handedOver) *handedOver = false;
  try {
    kept = RecoverJournal(journalPath, log, refused, definition, standing, handedOver);
  } catch (std::bad_alloc&) {
    // The journal stays for a run that has the memory to judge it.
    kept.clear();
    if (handedOver) *handedOver = false;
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
                                                       MXmlItem const* definition, std::size_t standing,
                                                       bool* handedOver) {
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
  bool const own = owner == geteuid() || owner == MUserRights::FileUser();
  struct stat backup {};
  if (!own && !(rights = TakeJournalOwnersRights(path, owner, backup))) {
    Say(log, "Journal is not this user's own: ", path);
    return kept;
  }
  std::size_t const allowance = EntryAllowance(path, owner, definition, standing);
  MSetupJournal::Reader reader(allowance, true);
  if (!ReadJudged(file.Get(), path, allowance, reader, log, refused)) return kept;
  // The record's second name is the run's only where the journal recorded it as its backup.
  if (backup.st_nlink != 0 &&
      !FolderIdentities(reader.entries)
           .Recorded(SidePath(FolderOf(path), BackupEntry(MInstallationRecord::FileName)), backup)) {
    Say(log, "Journal is not this user's own: ", path);
    return kept;
  }
  std::vector<std::string> keptFolders;
  TakeAndEnd(path, file.Get(), reader, log, handedOver, keptFolders);
  // Outermost first, as they were made.
  for (auto at = keptFolders.rbegin(); at != keptFolders.rend(); ++at)
    kept.push_back(MFileSystem::FromSystemPath(at->c_str()));
  return kept;
}

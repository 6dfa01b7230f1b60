// Installing one file: its folder held, its target made (new, or staged beside the file it
// replaces), its data copied from the payload or read for the writer behind, and preset files merged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MTranslator.h"
#include "installer/MSetupProcessing.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MPathFormat.h"
#include "io/MWriteFailure.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"

namespace {

[[noreturn]] void ThrowNotCreated(MString const& path) {
  MThrow(257, "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.", path);
}

// An item at the name the file is staged under, named: it is no run's and stays.
[[noreturn]] void ThrowSideNameTaken(MString const& path, MString const& staged) {
  MString text =
      MTranslated("File \"{0}\" could not be created. Make sure there is no write-protected file already existing.");
  text = MStringFormatter(text).arg(path).GetString();
  text << " "
       << MStringFormatter(MTranslated(MSideNameTakenText))
              .arg(MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(path), staged))
              .GetString();
  MThrowText(text, 257);
}

// What stands at an entry (as the system receives it) of a held folder, links not followed.
MFileSystem::Kind KindAt(MFile::HeldFolder const& folder, std::string const& entry) {
  struct stat st;
  if (fstatat(folder.GetDescriptor(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return MFileSystem::Kind::None;
  if (S_ISDIR(st.st_mode)) return MFileSystem::Kind::Folder;
  return S_ISLNK(st.st_mode) ? MFileSystem::Kind::Link : MFileSystem::Kind::Other;
}

// The item standing at the name a file over an existing one is staged under, when one does (folder
// tells whether a folder): the user is told of it, not of the file.
MString ItemInTheWay(MFile::HeldFolder const* into, MString const& fullPath, MString const& entry, bool& folder) {
  if (!into || !into->IsOpen()) return MString();
  MString const staged = MSetupTransaction::TempName(entry);
  std::string name, path;
  if (!into->GetEntryPath(staged, name, path)) return MString();
  MFileSystem::Kind const kind = KindAt(*into, name);
  if (kind == MFileSystem::Kind::None) return MString();
  folder = kind == MFileSystem::Kind::Folder;
  return MPathFormat<0>::AppendPath(MPathFormat<0>::ExtractPath(fullPath), staged);
}

// The object at the path without following a link at its last step; false when there is none.
bool StatNoFollow(MString const& path, struct stat& st) {
  std::string system;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(path), system)) return false;
  return lstat(system.c_str(), &st) == 0;
}

// The element to hand the payload library: the library refuses a nameless element (its name
// would be no place to write to), so such a file's data are found by position alone, on a copy.
MXmlItem* PayloadElement(MXmlItem& file, MXmlItem& copy) {
  if (!file.GetAttribute(MString("name"), MString()).IsEmpty()) return &file;
  copy = file;
  copy.DeleteAttribute(MString("name"));
  return &copy;
}

// A file the processing writes itself goes to the disk in steps as it is written: the run syncs
// every byte before it commits anyway, and the disk writes while the run goes on, beside what
// else writes to it, as deep as the system queues it, instead of the commit's sync finding it all
// in the page cache. A request only: a failure of the disk is told by the commit's sync.
class WriteBack {
public:
  explicit WriteBack(int descriptor) : descriptor_(descriptor) {}
  WriteBack(WriteBack const&) = delete;
  WriteBack& operator=(WriteBack const&) = delete;

  // written: the file's bytes so far; end: none follow.
  void Written(long long written, bool end) {
    if (written - asked_ < (end ? 1 : MSetupProcessing::WriteBackStep)) return;
    sync_file_range(descriptor_, asked_, written - asked_, SYNC_FILE_RANGE_WRITE);
    asked_ = written;
  }

private:
  int descriptor_;
  long long asked_ = 0;
};

}  // namespace

void MSetupProcessing::WriteFile(MString const& fullPath, MString const& name, MXmlItem& file, char rewritable,
                                 FileFolder& folder) {
  ShowObject("creating file {0} ({1} of {2})", fullPath);
  MString const entry = MPathFormat<0>::ExtractFileName(name);
  MFile::HeldFolder nested;
  MFile::HeldFolder const* into = HoldFileFolder(fullPath, name, folder, nested);
  char const listed = into == folder.held ? TakeListed(folder, entry) : 0;
  bool const existed = listed ? listed == 'S' : into ? MFile::Exists(*into, entry) : MFile::Exists(fullPath);
  LogLine("File exists = ", existed ? 1 : 0, "  rewritable = ", rewritable ? 1 : 0);
  if (existed && !rewritable) {
    if (fullPath.Search(MString("presets."), 0) >= 0) MergePresets(fullPath, file);
    return;
  }
  LogLine("Rewriting file ", logPath_);
  RewriteFile(fullPath, entry, file, into, nested, existed, listed);
}

char MSetupProcessing::TakeListed(FileFolder& folder, MString const& entry) {
  // Taken once: a second file of the name looks again.
  std::string system;
  if (folder.listed.empty() || !MFileSystem::ToSystemPath(entry, system)) return 0;
  auto const found = folder.listed.find(system);
  if (found == folder.listed.end()) return 0;
  char const listed = found->second;
  folder.listed.erase(found);
  return listed;
}

void MSetupProcessing::RewriteFile(MString const& fullPath, MString const& entry, MXmlItem& file,
                                   MFile::HeldFolder const* into, MFile::HeldFolder& nested, bool existed,
                                   char listed) {
  // Installing, the stream of a file written behind is used again.
  std::unique_ptr<MFileStream> target = std::move(file_.target);
  if (!target) target = std::make_unique<MFileStream>();
  MScopeGuard keep([&] {
    if (fileReady_) return;
    if (target) target->Close();
    file_.target = std::move(target);
  });
  int const opened = OpenTarget(*target, fullPath, entry, into, nested, existed, listed);
  if (opened <= 0) {
    LogLine("File not open!");
    if (opened < 0) {
      // Ignored, the file stays as it stands, untouched: its mode, like its content, may not be
      // this user's to change, and a failure there would end the run the user chose to go on with.
      skipped_.Add(fullPath);
      return;
    }
    LogLine("Fixing file permissions");
    // The font stays as it is until the run stands: a failed run leaves its mode too.
    txn_->AddModeFix(fullPath);
    return;
  }
  bool const behind = CopyFromPayload(*target, file, fullPath, behind_ ? &file_ : nullptr);
  LogLine("Fixing file permissions");
  // Else set on the file just written, through its descriptor: nothing swapped in at the path
  // since is touched.
  if (!umaskKeepsMode_ && fchmod(target->GetDescriptor(), WrittenMode) != 0)
    MThrow(0, "Cannot change file attributes for \"{0}\".", fullPath);
  if (!behind) {
    target->Close();
    return;
  }
  // Written behind, before the object's lines reach the log.
  file_.target = std::move(target);
  fileReady_ = true;
}

MFile::HeldFolder const* MSetupProcessing::HoldFileFolder(MString const& fullPath, MString const& name,
                                                          FileFolder& folder, MFile::HeldFolder& nested) {
  // The folder is made (or entered) by the walk that refuses planted links, once, and held: the
  // files are made relative to it, so a link swapped in for it later leads nowhere. A name of
  // several steps gets a folder of its own.
  MFile::HeldFolder const* into = folder.held && folder.held->IsOpen() ? folder.held : &folder.own;
  if (MFileSystem::IsSameText(MPathFormat<0>::ExtractFileName(name), name)) {
    // Every plain name's folder is the same: its path is put into the log's UTF-8 once.
    if (folder.logPath.empty() || !into->IsOpen()) {
      MString const folderPath = MPathFormat<0>::ExtractPath(fullPath);
      if (log_.IsOpen() && folder.logPath.empty()) {
        MCHARBuffer const bytes = folderPath.GetUTF8(false);
        folder.logPath.assign(bytes.GetPointer(), static_cast<std::size_t>(bytes.GetSize()));
      }
      LogLine("Creating directory ", folder.logPath);
      if (!into->IsOpen()) {
        NoteNewFolders(folderPath);
        Retry([&] { folder.own = MFile::CreateAndHoldPath(folderPath); });
      }
    } else {
      LogLine("Creating directory ", folder.logPath);
    }
  } else {
    MString const folderPath = MPathFormat<0>::ExtractPath(fullPath);
    LogLine("Creating directory ", folderPath);
    NoteNewFolders(folderPath);
    Retry([&] { nested = MFile::CreateAndHoldPath(folderPath); });
    into = &nested;
  }
  // Without a held folder (it could not be made) the opening fails and asks.
  return into->IsOpen() ? into : nullptr;
}

int MSetupProcessing::OpenTarget(MFileStream& target, MString const& fullPath, MString const& entry,
                                 MFile::HeldFolder const*& into, MFile::HeldFolder& nested, bool existed,
                                 char listed) {
  for (;;) {
    MWriteFailure::Clear();
    try {
      if (!into) {
        NoteNewFolders(MPathFormat<0>::ExtractPath(fullPath));
        nested = MFile::CreateAndHoldPath(MPathFormat<0>::ExtractPath(fullPath));
        into = &nested;
      }
      CreateTarget(target, fullPath, entry, *into, listed, WrittenMode);
      LogLine("File successfuly created");
      return 1;
    } catch (MException&) {
      // Only the run's own record is written here (the file is only made): its failure is told
      // as it is, never as this file's.
      if (MWriteFailure::Last() != 0) {
        LogLine("File could NOT been created. Terminating.");
        throw;
      }
      // A retry looks at what stands there now.
      listed = 0;
      if (existed && MLocale::CompareStringsNoCS(MPathFormat<0>::ExtractExtension(fullPath), MString("ttf")) == 0)
        return 0;
      bool folder = true;
      MString const inTheWay = existed ? ItemInTheWay(into, fullPath, entry, folder) : MString();
      int const answer = AskToRetry(fullPath, inTheWay, folder);
      if (answer == 1) continue;
      if (answer == 0) {
        LogLine("File could NOT been created. Terminating.");
        throw;
      }
      LogLine("File could NOT been created. Ignoring.");
      return -1;
    }
  }
}

bool MSetupProcessing::CreateTarget(MFileStream& target, MString const& fullPath, MString const& entry,
                                    MFile::HeldFolder const& into, char listed, int mode) {
  std::string name, path;
  if (!into.GetEntryPath(entry, name, path)) ThrowNotCreated(fullPath);
  MFileSystem::Kind const kind =
      listed == 'N' ? MFileSystem::Kind::None : listed == 'S' ? MFileSystem::Kind::Other : KindAt(into, name);
  if (kind == MFileSystem::Kind::Folder) ThrowNotCreated(fullPath);
  if (kind == MFileSystem::Kind::None) {
    // Created exclusively, never through a link standing at the path; listed first (with its
    // folder's files, or alone), so that a run stopped at any point knows it is the run's own.
    if (!listed) txn_->AddNewIn(into.GetDescriptor(), path);
    if (!target.CreateNew(into, entry, mode)) ThrowNotCreated(fullPath);
    if (!listed) txn_->AddMadeFile(target.GetDescriptor());
    return false;
  }
  // The old file stays whole until the run commits: the new one is written beside it. What stands
  // at that name is no run's (the journal's undo took what a stopped run left there): the run
  // neither lists nor touches it.
  std::string stagedName, stagedPath;
  MString const staged = MSetupTransaction::TempName(entry);
  if (!into.GetEntryPath(staged, stagedName, stagedPath)) ThrowNotCreated(fullPath);
  // Listed, the folder's reading found nothing at the staged name: the exclusive creation tells
  // of anything put there since.
  auto const throwTaken = [&] {
    if (KindAt(into, stagedName) == MFileSystem::Kind::Folder) ThrowNotCreated(fullPath);
    ThrowSideNameTaken(fullPath, staged);
  };
  if (!listed && KindAt(into, stagedName) != MFileSystem::Kind::None) throwTaken();
  if (!listed) txn_->AddStagedIn(into.GetDescriptor(), path);
  if (!target.CreateNew(into, staged, mode)) throwTaken();
  if (!listed) txn_->AddMadeFile(target.GetDescriptor());
  return true;
}

bool MSetupProcessing::CopyFromPayload(MFileStream& target, MXmlItem& file, MString const& fullPath,
                                       MWriteBehind::File* later) {
  MXmlItem named;
  MXmlItem* element = PayloadElement(file, named);
  MStream* stream = library_->GetFile(*element, 0);
  bool behind = false;
  try {
    fileSize_ = stream->GetSize();
    fileBytesDone_ = 0;
    LogLine("Writing file ", static_cast<long long>(fileSize_));
    behind = later && fileSize_ <= WriteBehindLimit;
    if (behind)
      ReadForBehind(*stream, *later, fullPath);
    else
      CopyBlocks(*stream, target, fullPath);
    // A payload that ends early must not leave a short file counted as complete.
    if (fileBytesDone_ < fileSize_) MThrow(256, "Could not read required data from stream.");
  } catch (MException&) {
    LogLine("Error writing the file");
    target.Close();
    library_->ReleaseFile(*element, stream);
    throw;
  }
  ++objectIndex_;
  txn_->AddWritten(static_cast<std::size_t>(fileBytesDone_));
  LogLine("Success, closing the file");
  library_->ReleaseFile(*element, stream);
  return behind;
}

void MSetupProcessing::ReadForBehind(MStream& stream, MWriteBehind::File& later, MString const& fullPath) {
  char* data = later.Resize(static_cast<std::size_t>(fileSize_));
  later.logEnd = logQueued_ + pendingLog_.size();
  later.path = fullPath;
  for (;;) {
    ShowBytes();
    if (fileBytesDone_ >= fileSize_) return;
    int const read = stream.Read(data + fileBytesDone_, static_cast<int>(fileSize_ - fileBytesDone_));
    if (read <= 0) return;
    CountRead(read);
  }
}

void MSetupProcessing::CopyBlocks(MStream& stream, MFileStream& target, MString const& fullPath) {
  // A copy of several blocks takes a while: its lines are in the log before it.
  if (fileSize_ > CopyBufferSize) CompleteWrites();
  WriteBack writeBack(target.GetDescriptor());
  char* buffer = copyBuffer_.get();
  for (;;) {
    ShowBytes();
    int const read = stream.Read(buffer, CopyBufferSize);
    writeBack.Written(fileBytesDone_, read <= 0);
    if (read <= 0) return;
    if (int const error = target.TryWrite(buffer, static_cast<std::size_t>(read)))
      MWriteFailure::Throw(fullPath, error);
    CountRead(read);
  }
}

void MSetupProcessing::ShowBytes() {
  SetTotalProgress(totalBytes_, bytesDone_);
  SetFileProgress();
}

void MSetupProcessing::CountRead(int bytes) {
  bytesDone_ += bytes;
  fileBytesDone_ += bytes;
}

void MSetupProcessing::MergePresets(MString const& fullPath, MXmlItem& file) {
  LogLine("Processing preset file ", fullPath);
  MGuarded("Merge presets", [&] {
    // Only the user's own regular file is read: a link could show root another file's content.
    struct stat st;
    if (!StatNoFollow(fullPath, st) || !S_ISREG(st.st_mode)) return;
    MXmlItem target;
    {
      // Anyone who may write the folder may have put it there: it costs no more than a file the
      // user imports may.
      MFileStream in;
      in.Open(fullPath, MSet<unsigned char>(OpenRead | OpenNoLink));
      MPresetManagerBase::LoadImport(target, in, 0);
    }
    MXmlItem source;
    {
      MXmlItem named;
      MXmlItem* element = PayloadElement(file, named);
      MStream* stream = library_->GetFile(*element, 0);
      MScopeGuard release([&] { library_->ReleaseFile(*element, stream); });
      source.Load(*stream);
    }
    if (MPresetManagerBase::Merge(target, source, 0, 1) <= 0) return;

    MString backup(fullPath);
    backup << "backup";
    // A folder of the backup's name is the user's data, never deleted: the merge is skipped.
    struct stat backupStat;
    if (StatNoFollow(backup, backupStat) && S_ISDIR(backupStat.st_mode)) return;
    MFile::HeldFolder const folder = MFile::HoldPath(MPathFormat<0>::ExtractPath(fullPath));
    if (!folder.IsOpen()) return;
    std::string old;
    {
      MFileStream in;
      in.Open(fullPath, MSet<unsigned char>(OpenRead | OpenNoLink));
      char* buffer = copyBuffer_.get();
      for (int read; (read = in.Read(buffer, CopyBufferSize)) > 0;) old.append(buffer, static_cast<std::size_t>(read));
    }
    // The backup and the merged file take their places when the run commits: a failed run leaves
    // the user's file, and any earlier backup, as they were.
    MString const backupEntry = WriteThroughTransaction(folder, backup, [&](MFileStream& out) {
      if (!old.empty()) out.Write(old.data(), static_cast<int>(old.size()));
    });
    try {
      WriteThroughTransaction(folder, fullPath, [&](MFileStream& out) { target.Save(out, 0, MString("utf-8")); });
    } catch (MException&) {
      // No backup of a merge that does not take place.
      try {
        MFile::DeleteFile(folder, backupEntry);
      } catch (MException&) {
        // As the merged file's own: only a broken disk keeps it.
      }
      throw;
    }
  });
}

MString MSetupProcessing::WriteThroughTransaction(MFile::HeldFolder const& folder, MString const& fullPath,
                                                  std::function<void(MFileStream&)> const& write) {
  MString const entry = MPathFormat<0>::ExtractFileName(fullPath);
  MFileStream target;
  bool const staged = CreateTarget(target, fullPath, entry, folder);
  MString const written = staged ? MSetupTransaction::TempName(entry) : entry;
  try {
    write(target);
    target.Close();
  } catch (MException&) {
    // A half-written file never takes a place: the staged one's entry is then passed over.
    target.Close();
    try {
      MFile::DeleteFile(folder, written);
    } catch (MException&) {
      // Made a moment ago in the folder held: only a broken disk keeps it.
    }
    throw;
  }
  return written;
}

#include "core/MScopeGuard.h"
#include "installer/MSetupProcessing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <system_error>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupSleep.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MWriteFailure.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerBase.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

using namespace MSetupDefinition;

namespace {

constexpr int Attempts = 10;
constexpr int PauseMs = 100;
// Of every file written: executable bundles work, and nothing the installer leaves is
// world-writable.
constexpr int WrittenMode = 0755;

// Runs the step up to ten times with a pause after each failure; the last failure is dropped (a
// later step reports what is still wrong).
template <class Step>
void Retry(Step&& step) {
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    try {
      step();
      return;
    } catch (MException&) {
      MSetupSleep(PauseMs);
    }
  }
}

bool HasDot(MString const& text) { return text.Search(MChar('.'), 0) >= 0; }

[[noreturn]] void ThrowInvalidName(MString const& name) { MThrow(0, "Invalid file name \"{0}\".", name); }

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

}  // namespace

// An extension's replacement may only change the extension: no separator, no way up.
void MSetupProcessing::CheckDestinationExtension(MString const& extension) {
  if (extension.Search(MChar('/'), 0) >= 0 || extension.Search(MChar('\\'), 0) >= 0 ||
      extension.Search(MString(".."), 0) >= 0)
    ThrowInvalidName(extension);
}

bool MSetupProcessing::GetPlacement(MXmlItem const& element, bool isCopy, char uninstall, MString& destination,
                                    ProcessingParams& params) {
  if (!GetFlag(element, MString("enabled"), false) || (isCopy && !IsForThisPlatform(element))) return false;
  destination = GetRequired(element, MString("currentpath"));
  params = ProcessingParams();
  params.uninstall = uninstall;
  params.ignoreSubfolders = GetFlag(element, MString("ignoresubdirs"), false) && !HasDot(destination);
  if (!isCopy) return true;
  MPointerList<MXmlItem> extensions;
  GetSubItems(element, MString("extension"), extensions);
  for (int e = 0; e < extensions.GetCount(); ++e) {
    MString const source = GetRequired(*extensions[e], MString("src"));
    MString const target = GetRequired(*extensions[e], MString("dst"));
    CheckDestinationExtension(target);
    params.sourceExtensions.Add(source);
    params.destinationExtensions.Add(target);
  }
  return true;
}

MString MSetupProcessing::GetChildName(MXmlItem const& child, MXmlItem const& container,
                                       ProcessingParams const& params) {
  MString name = GetRequired(child, MString("name"));
  // A nameless child takes the file name of its container's "path".
  if (name.IsEmpty()) name = MPathFormat<0>::ExtractFileName(GetRequired(container, MString("path")));
  if (params.sourceExtensions.GetCount() > 0) {
    MString const extension = MPathFormat<0>::ExtractExtension(name);
    for (int e = 0; e < params.sourceExtensions.GetCount(); ++e) {
      if (MLocale::CompareStringsNoCS(extension, params.sourceExtensions[e]) == 0) {
        name = MPathFormat<0>::ChangeExtension(name, params.destinationExtensions[e]);
        break;
      }
    }
  }
  // The name comes from a payload, an update package or a state file: it must stay inside path.
  if (!MFile::IsValidStoredName(name)) ThrowInvalidName(name);
  return name;
}

MSetupProcessing::MSetupProcessing() : copyBuffer_(CopyBufferSize) {
  MGuarded("InstallerLog", [this] {
    MString const path =
        MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::UserData), MString("InstallerLog.txt"));
    log_.Open(path, MSet<unsigned char>(OpenWrite | OpenCreate));
  });
}

MSetupProcessing::~MSetupProcessing() = default;

void MSetupProcessing::AppendToLog(char const* text) { pendingLog_ += text; }

void MSetupProcessing::AppendToLog(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  pendingLog_.append(bytes.GetPointer(), static_cast<std::size_t>(bytes.GetSize()));
}

void MSetupProcessing::AppendToLog(long long number) { pendingLog_ += std::to_string(number); }

template <class... Parts>
void MSetupProcessing::LogLine(Parts const&... parts) {
  if (!log_.IsOpen()) return;
  (AppendToLog(parts), ...);
  pendingLog_ += '\n';
  if (!gatherLog_) FlushLog();
}

void MSetupProcessing::Log(MString const& line) { LogLine(line); }

void MSetupProcessing::FlushLog() {
  if (behind_) {
    if (pendingLog_.empty() && !fileReady_) return;
    behind_->Put(file_, std::exchange(fileReady_, false), pendingLog_);
    return;
  }
  if (pendingLog_.empty()) return;
  // Emptied however the write ends: a failed write leaves nothing to be written twice.
  MScopeGuard empty([this] { pendingLog_.clear(); });
  log_.Write(pendingLog_.data(), static_cast<int>(pendingLog_.size()));
}

void MSetupProcessing::SettleLog() {
  FlushLog();
  if (!behind_) return;
  behind_->Wait();
  behind_->ThrowFailure();
}

void MSetupProcessing::ShowPhase(char const* text) {
  if (!phaseText_) return;
  phaseText_->SetContent(MContent(MTranslated(text), MContent::SingleLine));
  phaseText_->FlushMessages();
}

void MSetupProcessing::ShowObject(char const* pattern, MString const& path) {
  if (!objectText_) return;
  MString const text = MString::Format(MTranslated(pattern)).arg(path).arg(objectIndex_).arg(totalObjects_);
  objectText_->SetContent(MContent(text, MContent::SingleLine));
  objectText_->FlushMessages();
}

void MSetupProcessing::SetTotalProgress(long long maximum, long long value) {
  if (totalProgressGate) {
    totalProgressGate(maximum, value);
    return;
  }
  if (!totalProgress_ || (maximum == shownTotal_[0] && value == shownTotal_[1])) return;
  shownTotal_[0] = maximum;
  shownTotal_[1] = value;
  totalProgress_->SetAll(0, static_cast<double>(maximum), static_cast<double>(value));
  totalProgress_->FlushMessages();
}

void MSetupProcessing::SetFileProgress() {
  if (!fileProgress_ || (fileSize_ == shownFile_[0] && fileBytesDone_ == shownFile_[1])) return;
  shownFile_[0] = fileSize_;
  shownFile_[1] = fileBytesDone_;
  fileProgress_->SetAll(0, static_cast<double>(fileSize_), static_cast<double>(fileBytesDone_));
  fileProgress_->FlushMessages();
}

int MSetupProcessing::AskToRetry(MString const& path, MString const& inTheWay, bool folderInTheWay) {
  MString const pattern =
      inTheWay.IsEmpty()
          ? MTranslated("Could not rewrite file\n\n{0}\n\n Do you want to try again? If you select \"No\", the "
                        "installation will abort. If you select ignore, the installation will continue without "
                        "creating the file.")
      : !folderInTheWay
          ? MTranslated("An item that is not the installation's own stands at\n\n{1}\n\nwhere Setup writes the new "
                        "file\n\n{0}\n\nbefore it replaces the old one, and is left as it is. Do you want to try "
                        "again? If you select \"No\", the installation will abort. If you select ignore, the "
                        "installation will continue without creating the file.")
          : MTranslated("The folder\n\n{1}\n\nstands where Setup writes the new file\n\n{0}\n\nbefore it "
                        "replaces the old one. Do you want to try again? If you select \"No\", the installation will "
                        "abort. If you select ignore, the installation will continue without creating the file.");
  MString const text = MString::Format(pattern).arg(path).arg(inTheWay);
  // The question may wait long: the log shows what led to it.
  SettleLog();
  int answer = 0;
  auto const ask = [&] { answer = MShowYesNoIgnore(MContent(text, MContent::SingleLine), objectText_, 1); };
  if (questionGate)
    questionGate(ask);
  else
    ask();
  return answer;
}

void MSetupProcessing::Process(MXmlItem* definition, MLargeResourceLibrary* library, MStatic* phaseText,
                               MStatic* objectText, MProgressBar* fileProgress, MProgressBar* totalProgress,
                               char uninstall) {
  library_ = library;
  phaseText_ = phaseText;
  objectText_ = objectText;
  fileProgress_ = fileProgress;
  totalProgress_ = totalProgress;
  totalBytes_ = bytesDone_ = fileSize_ = fileBytesDone_ = 0;
  totalObjects_ = objectIndex_ = 0;
  shownTotal_[0] = shownTotal_[1] = shownFile_[0] = shownFile_[1] = -1;
  failedRemovals_ = 0;
  failedFolders_.Clear();
  skipped_.Clear();
  // Under a umask that keeps every bit of the mode, the mode given at creation is the mode.
  mode_t mask = 0;
  umaskKeepsMode_ = MFileSystem::GetUmask(mask) && (mask & WrittenMode) == 0;

  ShowPhase("Checking installation...");
  MPointerList<MXmlItem> items;
  GetSubItems(*definition, MString("files"), items);

  // Installing, the run is one transaction: the caller's, which it commits after its own steps,
  // or one of the run's own, committed at its end. A failure undoes what the run wrote.
  std::unique_ptr<MSetupTransaction> own;
  txn_ = uninstall ? nullptr : transaction;
  if (!uninstall && !txn_) {
    own = std::make_unique<MSetupTransaction>();
    txn_ = own.get();
  }
  MScopeGuard forget([this] { txn_ = nullptr; });
  // Installing, small files and the log are written behind the processing; all of it is written
  // (or, after a failure, dropped) before the transaction goes on, the undo too.
  if (!uninstall) {
    try {
      behind_ = std::make_unique<MWriteBehind>(log_);
    } catch (std::system_error&) {
      // No thread to be had: the run writes everything itself.
    }
  }
  MScopeGuard endBehind([this] {
    behind_.reset();
    fileReady_ = false;
    file_ = MWriteBehind::File();
  });

  for (int i = 0; i < items.GetCount(); ++i) SizeItem(*items[i], uninstall);
  ShowPhase("Copying files...");
  LogLine("Performing installation");
  for (int i = 0; i < items.GetCount(); ++i) ProcessItem(*items[i], uninstall);
  SettleLog();
  behind_.reset();
  if (own) own->Commit();
}

void MSetupProcessing::SizeItem(MXmlItem& item, char uninstall) {
  MPointerList<MXmlItem> files;
  item.GetListOfSubItemsAnyLevel(MString("file"), files);
  int count = 0;
  long long bytes = 0;
  for (int f = 0; f < files.GetCount(); ++f) {
    if (uninstall) {
      ++count;
      continue;
    }
    MString const op = GetRequired(*files[f], MString("op"));
    if (IsKeyword(op, "leave")) continue;
    ++count;
    if (IsKeyword(op, "create") || IsKeyword(op, "update")) bytes += GetRequiredInteger(*files[f], MString("filesize"));
  }
  if (GetFlag(item, MString("enabled"), false)) {
    if (!uninstall) MakeDestination(item);
    totalObjects_ += count;
    totalBytes_ += bytes;
  }
  MPointerList<MXmlItem> copies;
  GetSubItems(item, MString("copy"), copies);
  for (int c = 0; c < copies.GetCount(); ++c) {
    MXmlItem& copy = *copies[c];
    if (!GetFlag(copy, MString("enabled"), false)) continue;
    if (!uninstall) MakeDestination(copy);
    if (!IsForThisPlatform(copy)) continue;
    totalObjects_ += count;
    totalBytes_ += bytes;
    // A renaming that could leave the destination refuses the run before anything is written.
    MPointerList<MXmlItem> extensions;
    GetSubItems(copy, MString("extension"), extensions);
    for (int e = 0; e < extensions.GetCount(); ++e)
      CheckDestinationExtension(extensions[e]->GetAttribute(MString("dst"), MString()));
  }
}

void MSetupProcessing::MakeDestination(MXmlItem const& element) {
  MString const destination = GetRequired(element, MString("currentpath"));
  if (!GetFlag(element, MString("createpath"), true)) return;
  NoteNewFolders(destination);
  MFile::CreatePath(destination);
}

bool MSetupProcessing::NoteNewFolders(MString const& path) { return txn_ && txn_->AddMissingFolders(path); }

void MSetupProcessing::ProcessItem(MXmlItem& item, char uninstall) {
  if (uninstall && !GetFlag(item, MString("uninstall"), true)) return;
  bool const removeDestinations = uninstall && GetFlag(item, MString("createpath"), true);
  auto removeDestination = [&](MString const& destination) {
    if (removalListed) removalListed(destination);
    try {
      Remove(destination, [&] { MFile::DeleteDir(destination); });
    } catch (MException&) {
      AddFailedFolder(destination);
    }
  };
  MString destination;
  ProcessingParams params;
  if (GetPlacement(item, false, uninstall, destination, params)) {
    LogLine("Initiating install to ", destination);
    ProcessObjects(destination, item, 1, params);
    if (removeDestinations) {
      LogLine("Deleting directory ", destination);
      removeDestination(destination);
    }
  }
  MPointerList<MXmlItem> copies;
  GetSubItems(item, MString("copy"), copies);
  for (int c = 0; c < copies.GetCount(); ++c) {
    if (!GetPlacement(*copies[c], true, uninstall, destination, params)) continue;
    ProcessObjects(destination, item, 1, params);
    if (removeDestinations) removeDestination(destination);
  }
}

void MSetupProcessing::ProcessObjects(MString path, MXmlItem& container, char rewritable, ProcessingParams& params) {
  ProcessObjects(std::move(path), container, rewritable, params, nullptr);
}

void MSetupProcessing::ProcessObjects(MString path, MXmlItem& container, char rewritable, ProcessingParams& params,
                                      MFile::HeldFolder const* held) {
  char const effective = rewritable && GetFlag(container, MString("rewritable"), true);
  if (params.uninstall && (!GetFlag(container, MString("uninstall"), true) || !effective)) return;

  FileFolder files;
  files.held = held;
  bool const fresh = held && held == freshFolder_;
  freshFolder_ = nullptr;
  if (txn_ && !params.uninstall && effective && held && held->IsOpen()) ListFiles(container, params, *held, fresh, files);
  // By index: the walk changes nothing in the definition.
  for (int i = 0; i < container.GetSubItemCount(); ++i) {
    MXmlItem& child = *container.GetSubItemAt(i);
    bool const isFile = IsNamed(child, "file");
    if (!isFile && !IsNamed(child, "dir")) continue;

    bool const read = i < static_cast<int>(files.read.size()) && !files.read[i].second.IsEmpty();
    MString const name = read ? files.read[i].first : GetChildName(child, container, params);
    MString const fullPath = MPathFormat<0>::AppendPath(path, name);
    MString const op = read ? files.read[i].second : GetRequired(child, MString("op"));
    fileSize_ = 0;
    fileBytesDone_ = 0;
    if (isFile)
      ProcessFile(fullPath, name, op, child, effective, params, files);
    else
      ProcessFolder(path, name, fullPath, op, child, effective, params, held);
  }
}

void MSetupProcessing::ListFiles(MXmlItem& container, ProcessingParams const& params, MFile::HeldFolder const& held,
                                 bool fresh, FileFolder& files) {
  std::vector<std::string> names;
  files.read.resize(static_cast<std::size_t>(container.GetSubItemCount()));
  for (int i = 0; i < container.GetSubItemCount(); ++i) {
    MXmlItem& child = *container.GetSubItemAt(i);
    if (!IsNamed(child, "file")) continue;
    try {
      MString const op = GetRequired(child, MString("op"));
      if (!IsKeyword(op, "create") && !IsKeyword(op, "update")) continue;
      MString const name = GetChildName(child, container, params);
      files.read[static_cast<std::size_t>(i)] = {name, op};
      std::string entry, path;
      // A name of several steps goes to a folder of its own.
      if (MFileSystem::IsSameText(MPathFormat<0>::ExtractFileName(name), name) && held.GetEntryPath(name, entry, path))
        names.push_back(std::move(entry));
    } catch (MException&) {
      // Refused when its turn comes, after the files before it.
    }
  }
  txn_->ListFilesIn(held.GetDescriptor(), held.GetSystemPath(), names, fresh, files.listed);
}

void MSetupProcessing::ProcessFolder(MString const& path, MString const& name, MString const& fullPath,
                                     MString const& op, MXmlItem& folder, char rewritable, ProcessingParams& params,
                                     MFile::HeldFolder const* held) {
  // A write that failed behind ends the run before the next object, as it would have at its own.
  if (behind_) behind_->ThrowFailure();
  if (folderDepth_ >= MaxFolderDepth) ThrowInvalidName(fullPath);
  struct Level {
    int& depth;
    explicit Level(int& d) : depth(d) { ++depth; }
    Level(Level const&) = delete;
    Level& operator=(Level const&) = delete;
    ~Level() { --depth; }
  } level(folderDepth_);

  LogLine("Processing directory \"", fullPath, "\" operation ", op);

  char const ignoreSubfolders = params.ignoreSubfolders;
  if (ignoreSubfolders) {
    if (!HasDot(name)) {
      ProcessObjects(path, folder, rewritable, params, held);
      return;
    }
    params.ignoreSubfolders = 0;
  }
  // Restores the flag however the walk below ends.
  struct Restore {
    char& flag;
    char value;
    ~Restore() { flag = value; }
  } restore{params.ignoreSubfolders, ignoreSubfolders};

  bool const create = IsKeyword(op, "create");
  // Held while the folder's content is processed: each level is made from its parent's descriptor.
  MFile::HeldFolder made;
  if (!params.uninstall && create) {
    ShowObject("creating directory {0} ({1} of {2})", fullPath);
    LogLine("Creating directory ", fullPath);
    bool const fresh = NoteNewFolders(fullPath);
    Retry([&] {
      made = held && held->IsOpen() ? MFile::CreateAndHoldBelow(*held, name) : MFile::CreateAndHoldPath(fullPath);
    });
    // Made by the run just now: nothing stands in it to look at.
    if (fresh) freshFolder_ = &made;
  }
  ProcessObjects(fullPath, folder, rewritable, params, made.IsOpen() ? &made : nullptr);
  if (!params.uninstall) {
    if (create && HasDot(name)) {
      LogLine("Touching bundle ", fullPath);
      // A bundle that stood already keeps its times until the run stands.
      txn_->AddTouch(fullPath);
      return;
    }
    if (!IsKeyword(op, "delete")) return;
    ShowObject("deleting directory {0} ({1} of {2})", fullPath);
  } else {
    SetTotalProgress(totalObjects_, objectIndex_);
  }
  RemoveFolder(fullPath);
}

void MSetupProcessing::RemoveFolder(MString const& fullPath) {
  LogLine("Deleting directory ", fullPath);
  if (txn_) {
    if (MFile::Exists(fullPath)) txn_->AddRemoval(fullPath);
    return;
  }
  if (removalListed) removalListed(fullPath);
  try {
    if (MFile::Exists(fullPath)) Remove(fullPath, [&] { MFile::DeleteDir(fullPath); });
  } catch (MException&) {
    AddFailedFolder(fullPath);
  }
}

int MSetupProcessing::GetFailedRemovalCount() const {
  int count = failedRemovals_;
  for (int i = 0; i < failedFolders_.GetCount(); ++i)
    if (MFile::Exists(failedFolders_[i])) ++count;
  return count;
}

void MSetupProcessing::Remove(MString const& path, std::function<void()> const& remove) {
  if (removalGate) {
    // The gate may ask for other rights and wait: the log shows what led to it.
    SettleLog();
    removalGate(path, remove);
  } else {
    remove();
  }
}

void MSetupProcessing::ProcessFile(MString const& fullPath, MString const& name, MString const& op, MXmlItem& file,
                                   char rewritable, ProcessingParams const& params, FileFolder& folder) {
  if (behind_) behind_->ThrowFailure();
  // The object's lines reach the log in one write, however the object ends.
  gatherLog_ = true;
  MScopeGuard flushOnFailure([this] {
    gatherLog_ = false;
    try {
      FlushLog();
    } catch (...) {
      // The object's own failure is the one to report.
    }
  });
  ProcessFileObject(fullPath, name, op, file, rewritable, params, folder);
  flushOnFailure.Dismiss();
  gatherLog_ = false;
  FlushLog();
}

void MSetupProcessing::ProcessFileObject(MString const& fullPath, MString const& name, MString const& op,
                                         MXmlItem& file, char rewritable, ProcessingParams const& params,
                                         FileFolder& folder) {
  logPath_.clear();
  if (log_.IsOpen()) {
    MCHARBuffer const bytes = fullPath.GetUTF8(false);
    logPath_.assign(bytes.GetPointer(), static_cast<std::size_t>(bytes.GetSize()));
  }
  LogLine("Processing file \"", logPath_, "\" operation ", op);

  if (params.uninstall) {
    SetTotalProgress(totalObjects_, objectIndex_);
  } else if (IsKeyword(op, "delete")) {
    ShowObject("deleting file {0} ({1} of {2})", fullPath);
  } else if (IsKeyword(op, "create") || IsKeyword(op, "update")) {
    WriteFile(fullPath, name, file, rewritable, folder);
    return;
  } else {
    return;
  }
  ++objectIndex_;
  if (!rewritable) return;
  if (txn_) {
    // Installing, the file goes when the run commits: a failed run leaves it.
    if (!MFile::Exists(fullPath)) return;
    LogLine("Deleting file ", fullPath);
    txn_->AddRemoval(fullPath);
    return;
  }
  // Removing, the files of a folder are taken from the folder held at the first of them: no walk
  // from the root for each file. It is held inside the gate, with the rights the removal gets.
  if (removalListed) removalListed(fullPath);
  MString const entry = MPathFormat<0>::ExtractFileName(name);
  bool const fromFolder = params.uninstall && MFileSystem::IsSameText(entry, name);
  MFile::HeldFolder const* from = fromFolder && folder.own.IsOpen() ? &folder.own : nullptr;
  if (!(from ? MFile::Exists(*from, entry) : MFile::Exists(fullPath))) return;
  LogLine("Deleting file ", fullPath);
  try {
    Remove(fullPath, [&] {
      if (fromFolder && !folder.holdTried) {
        folder.holdTried = true;
        folder.own = MFile::HoldPath(MPathFormat<0>::ExtractPath(fullPath));
        if (folder.own.IsOpen()) from = &folder.own;
      }
      if (from)
        MFile::DeleteFile(*from, entry);
      else
        MFile::DeleteFile(fullPath);
    });
  } catch (MException&) {
    ++failedRemovals_;
  }
}

void MSetupProcessing::WriteFile(MString const& fullPath, MString const& name, MXmlItem& file, char rewritable,
                                 FileFolder& folder) {
  ShowObject("creating file {0} ({1} of {2})", fullPath);
  MString const entry = MPathFormat<0>::ExtractFileName(name);
  MFile::HeldFolder nested;
  MFile::HeldFolder const* into = HoldFileFolder(fullPath, name, folder, nested);
  // What the folder's listing found, taken once: a second file of the name looks again.
  char listed = 0;
  std::string system;
  if (into == folder.held && !folder.listed.empty() && MFileSystem::ToSystemPath(entry, system)) {
    auto const found = folder.listed.find(system);
    if (found != folder.listed.end()) {
      listed = found->second;
      folder.listed.erase(found);
    }
  }
  bool const existed = listed ? listed == 'S' : into ? MFile::Exists(*into, entry) : MFile::Exists(fullPath);
  LogLine("File exists = ", existed ? 1 : 0, "  rewritable = ", rewritable ? 1 : 0);
  if (existed && !rewritable) {
    if (fullPath.Search(MString("presets."), 0) >= 0) MergePresets(fullPath, file);
    return;
  }

  LogLine("Rewriting file ", logPath_);
  // Installing, the stream of a file written behind is used again.
  std::unique_ptr<MFileStream> target = std::move(file_.target);
  if (!target) target = std::make_unique<MFileStream>();
  MScopeGuard keep([&] {
    if (fileReady_) return;
    if (target) target->Close();
    file_.target = std::move(target);
  });
  int const opened = OpenTarget(*target, fullPath, entry, into, nested, existed, listed);
  if (opened < 0) {
    // Ignored, the file stays as it stands, untouched: its mode, like its content, may not be
    // this user's to change, and a failure there would end the run the user chose to go on with.
    LogLine("File not open!");
    skipped_.Add(fullPath);
    return;
  }
  if (opened == 0) {
    LogLine("File not open!");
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
  // Written with the object's lines, after them in the log.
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
  char* buffer = const_cast<char*>(copyBuffer_.GetCurPtr());
  bool behind = false;
  try {
    fileSize_ = stream->GetSize();
    fileBytesDone_ = 0;
    LogLine("Writing file ", static_cast<long long>(fileSize_));
    behind = later && fileSize_ <= WriteBehindLimit;
    char* data = nullptr;
    if (behind) {
      data = later->Resize(static_cast<std::size_t>(fileSize_));
      later->logCut = pendingLog_.size();
      later->path = fullPath;
    }
    // A copy of several blocks takes a while: its lines are in the log before it.
    if (fileSize_ > CopyBufferSize) SettleLog();
    for (;;) {
      SetTotalProgress(totalBytes_, bytesDone_);
      SetFileProgress();
      int read = 0;
      if (!behind) {
        read = stream->Read(buffer, CopyBufferSize);
      } else if (fileBytesDone_ < fileSize_) {
        read = stream->Read(data + fileBytesDone_, static_cast<int>(fileSize_ - fileBytesDone_));
      }
      if (read <= 0) break;
      if (!behind) {
        try {
          target.Write(buffer, read);
        } catch (MException&) {
          MWriteFailure::Throw(fullPath, MWriteFailure::Last());
        }
      }
      bytesDone_ += read;
      fileBytesDone_ += read;
    }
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

void MSetupProcessing::MergePresets(MString const& fullPath, MXmlItem& file) {
  LogLine("Processing preset file ", fullPath);
  MGuarded("Merge presets", [&] {
    // Only the user's own regular file is read: a link could show root another file's content.
    struct stat st;
    if (!StatNoFollow(fullPath, st) || !S_ISREG(st.st_mode)) return;
    MXmlItem target;
    target.Load(fullPath);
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
      char* buffer = const_cast<char*>(copyBuffer_.GetCurPtr());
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

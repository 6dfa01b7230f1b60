// The engine's walk: the run and its transaction, the log, the bars and questions, and each folder
// and file object up to the writing of a file's data.
#include "installer/MSetupProcessing.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MTranslator.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupSleep.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

using namespace MSetupDefinition;

namespace {

bool HasDot(MString const& text) { return text.Search(MChar('.'), 0) >= 0; }

[[noreturn]] void ThrowInvalidName(MString const& name) { MThrow(0, "Invalid file name \"{0}\".", name); }

}  // namespace

void MSetupProcessing::Retry(std::function<void()> const& step) {
  for (int attempt = 0; attempt < RetryAttempts; ++attempt) {
    try {
      step();
      return;
    } catch (MException&) {
      MSetupSleep(RetryPauseMs);
    }
  }
}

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

MSetupProcessing::MSetupProcessing() : copyBuffer_(std::make_unique_for_overwrite<char[]>(CopyBufferSize)) {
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
  if (!gatherLog_) SendLog();
}

void MSetupProcessing::Log(MString const& line) { LogLine(line); }

void MSetupProcessing::SendLog() {
  if (behind_) {
    QueueFileBehind();
    if (pendingLog_.empty()) return;
    logQueued_ += pendingLog_.size();
    pendingLog_ = behind_->QueueLines(std::move(pendingLog_));
    return;
  }
  if (pendingLog_.empty()) return;
  // Emptied however the write ends: a failed write leaves nothing to be written twice.
  MScopeGuard empty([this] { pendingLog_.clear(); });
  log_.Write(pendingLog_.data(), static_cast<int>(pendingLog_.size()));
}

void MSetupProcessing::QueueFileBehind() {
  if (!fileReady_) return;
  fileReady_ = false;
  file_ = behind_->QueueFile(std::move(file_));
}

void MSetupProcessing::ThrowFailureBehind() {
  if (!behind_ || !behind_->HasFailed()) return;
  // The log gets the text up to the failed file's lines before the failure is thrown.
  SendLog();
  behind_->ThrowFailure();
}

void MSetupProcessing::CompleteWrites() {
  SendLog();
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
  // Each object's text fills a copy of its pattern, parsed once a run.
  auto known = std::find_if(objectPatterns_.begin(), objectPatterns_.end(),
                            [&](auto const& entry) { return entry.first == pattern; });
  if (known == objectPatterns_.end())
    known = objectPatterns_.insert(objectPatterns_.end(), {pattern, MStringFormatter(MTranslated(pattern))});
  MStringFormatter format(known->second);
  MString const text = format.arg(path).arg(objectIndex_).arg(totalObjects_);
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
  CompleteWrites();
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
  objectPatterns_.clear();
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
    // A run that fails leaves the log with every line up to its failure.
    try {
      SendLog();
    } catch (...) {
      // The run's own failure is the one to report.
    }
    behind_.reset();
    fileReady_ = false;
    file_ = MWriteBehind::File();
    logQueued_ = 0;
  });

  for (int i = 0; i < items.GetCount(); ++i) SizeItem(*items[i], uninstall);
  ShowPhase("Copying files...");
  LogLine("Performing installation");
  for (int i = 0; i < items.GetCount(); ++i) ProcessItem(*items[i], uninstall);
  CompleteWrites();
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
  SendLog();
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
  ThrowFailureBehind();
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
    CompleteWrites();
    removalGate(path, remove);
  } else {
    remove();
  }
}

void MSetupProcessing::ProcessFile(MString const& fullPath, MString const& name, MString const& op, MXmlItem& file,
                                   char rewritable, ProcessingParams const& params, FileFolder& folder) {
  ThrowFailureBehind();
  // The object's lines reach the log together, however the object ends.
  gatherLog_ = true;
  MScopeGuard sendOnFailure([this] {
    gatherLog_ = false;
    try {
      SendLog();
    } catch (...) {
      // The object's own failure is the one to report.
    }
  });
  ProcessFileObject(fullPath, name, op, file, rewritable, params, folder);
  sendOnFailure.Dismiss();
  gatherLog_ = false;
  // Installing, a folder's lines go to the log in one write at its end (or once many wait); a file
  // read for the writer behind goes first, so that its lines follow its data.
  if (!behind_ || pendingLog_.size() >= LogBatchBytes)
    SendLog();
  else
    QueueFileBehind();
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

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/MString.h"
#include "core/MStringFormatter.h"
#include "installer/MWriteBehind.h"
#include "io/MFile.h"
#include "io/MFileStream.h"

class MLargeResourceLibrary;
class MProgressBar;
class MSetupTransaction;
class MStatic;
class MXmlItem;

// The processing engine: installs or removes every file and folder that the "files" items of a
// setup definition (and their "copy" children) list, writing files out of the payload library,
// and keeps the installer log "InstallerLog.txt" in the user data folder. One engine per
// installation run, update manager window or uninstaller window; one thread at a time.
//
// Every name read from the definition is untrusted (it may come from an update package over
// plain HTTP, or from a state file the user can edit): names that could leave their folder throw
// "Invalid file name \"{0}\".", files are created exclusively without following a link, and
// nothing created is world-writable.
class MSetupProcessing {
public:
  // The record each walk of one "files" item or copy shares.
  struct ProcessingParams {
    char uninstall = 0;
    // Cleared inside a bundle folder (a name holding '.').
    char ignoreSubfolders = 0;
    // A name whose extension equals sourceExtensions[i] (ignoring case, first match) gets
    // destinationExtensions[i].
    MStringList sourceExtensions;
    MStringList destinationExtensions;
  };

  // Replaces the log with an empty file; without a log the engine works all the same.
  MSetupProcessing();
  ~MSetupProcessing();
  MSetupProcessing(MSetupProcessing const&) = delete;
  MSetupProcessing& operator=(MSetupProcessing const&) = delete;

  // Installs (uninstall 0) or removes what the definition's "files" items describe. Installing
  // needs the library, the object text and both bars; uninstalling only the total bar; the phase
  // text is optional. Failures end the run as MExceptions. Installing is one transaction (see
  // transaction): a file written over an existing one takes its place only when the run commits,
  // and a failed run undoes what it wrote.
  void Process(MXmlItem* definition, MLargeResourceLibrary* library, MStatic* phaseText, MStatic* objectText,
               MProgressBar* fileProgress, MProgressBar* totalProgress, char uninstall);
  // Carries out the "file" and "dir" children of one container into the folder path.
  void ProcessObjects(MString path, MXmlItem& container, char rewritable, ProcessingParams& params);
  // The same with the folder at path held open (or null): folders made below it are made from
  // their parent's descriptor, not by a walk from the root for every level.
  void ProcessObjects(MString path, MXmlItem& container, char rewritable, ProcessingParams& params,
                      MFile::HeldFolder const* held);

  // Removals that failed in the last run (the uninstaller adds its own): every file, and every
  // folder that still exists now. A folder often goes only after the run, with what its caller
  // removes last (the uninstaller's state file and installer copy).
  int GetFailedRemovalCount() const;
  void AddFailedRemoval() { ++failedRemovals_; }
  // A folder whose removal failed: it counts while it exists.
  void AddFailedFolder(MString const& path) { failedFolders_.Add(path); }

  // Where the engine places the tree of one "files" element (isCopy false) or of one of its "copy"
  // children: false when it places nothing there (not enabled; a copy not for this platform).
  // Else its "currentpath" and the walk's parameters: subfolders flattened as "ignoresubdirs" asks
  // unless the destination holds a '.', and a copy's renamings in order, each checked. Throws a
  // missing required attribute and an invalid renaming.
  static bool GetPlacement(MXmlItem const& element, bool isCopy, char uninstall, MString& destination,
                           ProcessingParams& params);
  // A renaming's new extension may only change the extension: else "Invalid file name \"{0}\".".
  static void CheckDestinationExtension(MString const& extension);
  // The name the engine gives a "file" or "dir" child of the container under the walk's
  // renamings: its "name" (required), for an empty one the last component of the container's
  // "path". Throws "Invalid file name \"{0}\"." for a name that could leave its folder.
  static MString GetChildName(MXmlItem const& child, MXmlItem const& container, ProcessingParams const& params);

  // Checks, before a run writes anything, every name it would give (as the run refuses them) and
  // the data of every file it would write, each read to its end. Throws what the run would.
  void CheckRun(MXmlItem& definition, MLargeResourceLibrary& library);

  // One line of the log when it is open; a failing write throws. Inside a file object the line
  // waits for the object's other lines (see SendLog).
  void Log(MString const& line);

  static constexpr int CopyBufferSize = 1048576;
  // Installing, a file the processing writes itself is handed to the disk each time this much
  // more of it is written, and at its end (see CopyBlocks).
  static constexpr long long WriteBackStep = 8 * 1048576;
  // Installing, a file up to this size is read whole and written behind the processing.
  static constexpr int WriteBehindLimit = 262144;
  // Installing, the lines of a folder's files go to the log together at the folder's end, or once
  // this much waits.
  static constexpr std::size_t LogBatchBytes = 65536;
  // Folders nested deeper in one "files" item are refused with "Invalid file name \"{0}\"." (the
  // path of the first too deep) before anything is done in them: the walk recurses per level.
  static constexpr int MaxFolderDepth = 128;

  // Installing, the transaction the run's writes join; the caller commits it (or undoes it) after
  // its own steps. Without one, each run is a transaction of its own, committed at its end.
  MSetupTransaction* transaction = nullptr;
  // The files whose writing the user chose to skip (Ignore) in the last run.
  MStringList const& GetSkippedFiles() const { return skipped_; }

  // When set, every removal of a file or folder runs through it (the path and the removal), so
  // that the caller may run it with other rights or refuse it with an MException, which counts as
  // a failed removal.
  std::function<void(MString const& path, std::function<void()> const& remove)> removalGate;
  // When set, removing, each object and destination folder the definition lists goes to it
  // before its removal is tried, also one that is gone already (a run stopped half way removed
  // it), so that the caller knows the installation's folders by the record alone.
  std::function<void(MString const& path)> removalListed;
  // When set, the retry question is asked through it: a worker's caller runs it on its GUI thread.
  std::function<void(std::function<void()> const& ask)> questionGate;
  // When set, the run's total progress (objects or bytes done of its maximum) goes to it instead
  // of the total bar: a caller whose bar counts more than this run scales it into its own range.
  std::function<void(long long maximum, long long value)> totalProgressGate;

private:
  // The folder a container's files are written into: the caller's, or one held from the first
  // file on, so that the files of a folder are made without a walk from the root for each.
  struct FileFolder {
    MFile::HeldFolder const* held = nullptr;
    MFile::HeldFolder own;
    // Removing: whether holding the folder was tried already (by a removal the gate let through).
    bool holdTried = false;
    // Installing: the files the journal lists already, in one step for the folder, by their
    // entry names, with what the listing found there ('N' nothing, 'S' a file); each taken once.
    std::unordered_map<std::string, char> listed;
    // The folder's path as the log writes it, put into UTF-8 at its first file.
    std::string logPath;
    // The names and operations the listing read, by the child's index (an empty operation: not
    // read), so that each child's attributes are read once.
    std::vector<std::pair<MString, MString>> read;
  };

  // The stages of Process: the sizing of one "files" item (its destinations made when
  // installing), and the processing of the item and its copies.
  void SizeItem(MXmlItem& item, char uninstall);
  void ProcessItem(MXmlItem& item, char uninstall);
  void MakeDestination(MXmlItem const& element);
  // Runs the step up to RetryAttempts times with a pause after each failure; the last failure is
  // dropped (a later step reports what is still wrong).
  static void Retry(std::function<void()> const& step);
  static constexpr int RetryAttempts = 10;
  static constexpr int RetryPauseMs = 100;
  // Of every file written: executable bundles work, and nothing the installer leaves is
  // world-writable.
  static constexpr int WrittenMode = 0755;
  // Lists in the transaction the folders of the path that are not there yet, outermost first.
  // Lists the files of the container that go into the held folder in one step of the journal.
  void ListFiles(MXmlItem& container, ProcessingParams const& params, MFile::HeldFolder const& held, bool fresh,
                 FileFolder& files);
  // True when the path's folder itself is about to be made.
  bool NoteNewFolders(MString const& path);
  void CheckNames(MXmlItem const& container, ProcessingParams const& params, int depth);
  // The waiting lines go to the log in one piece (installing, behind the processing, after the
  // file read for it).
  void SendLog();
  // The file read for the writer behind is queued to it.
  void QueueFileBehind();
  // Throws a write that failed behind the processing, once the log has the lines before it.
  void ThrowFailureBehind();
  // Everything so far is written (the log's lines and the files behind) and a failed write behind
  // is thrown: before a wait that may be long, and at the run's end.
  void CompleteWrites();
  // One line of the log made of its parts (texts, numbers), each put into the log's UTF-8 as it
  // comes: no line is built twice.
  template <class... Parts>
  void LogLine(Parts const&... parts);
  void AppendToLog(char const* text);
  void AppendToLog(MString const& text);
  void AppendToLog(std::string const& utf8) { pendingLog_ += utf8; }
  void AppendToLog(long long number);
  void AppendToLog(int number) { AppendToLog(static_cast<long long>(number)); }
  void ShowPhase(char const* text);
  void ShowObject(char const* pattern, MString const& path);
  void SetTotalProgress(long long maximum, long long value);
  void SetFileProgress();
  // Yes (1), No (0) or Ignore (-1) to the question whether to try creating the file again. The
  // one place the question is asked, so that a worker thread's caller can route it. inTheWay: a
  // folder standing at the file's staged name, which the question then names.
  int AskToRetry(MString const& path, MString const& inTheWay = MString(), bool folderInTheWay = true);
  void ProcessFolder(MString const& path, MString const& name, MString const& fullPath, MString const& op,
                     MXmlItem& folder, char rewritable, ProcessingParams& params, MFile::HeldFolder const* held);
  void ProcessFile(MString const& fullPath, MString const& name, MString const& op, MXmlItem& file, char rewritable,
                   ProcessingParams const& params, FileFolder& folder);
  void ProcessFileObject(MString const& fullPath, MString const& name, MString const& op, MXmlItem& file,
                         char rewritable, ProcessingParams const& params, FileFolder& folder);
  void WriteFile(MString const& fullPath, MString const& name, MXmlItem& file, char rewritable, FileFolder& folder);
  // The stages of WriteFile: the folder the file goes into, held (null when it cannot be made);
  // what the folder's listing found at the entry ('N', 'S'; 0: not listed or taken before); the
  // file written over what stands (or new), its mode set; the target opened, asking whether to
  // retry: 1 open, 0 an existing font left alone, -1 ignored; the target made, new or staged
  // beside the old file (true).
  MFile::HeldFolder const* HoldFileFolder(MString const& fullPath, MString const& name, FileFolder& folder,
                                          MFile::HeldFolder& nested);
  static char TakeListed(FileFolder& folder, MString const& entry);
  void RewriteFile(MString const& fullPath, MString const& entry, MXmlItem& file, MFile::HeldFolder const* into,
                   MFile::HeldFolder& nested, bool existed, char listed);
  int OpenTarget(MFileStream& target, MString const& fullPath, MString const& entry, MFile::HeldFolder const*& into,
                 MFile::HeldFolder& nested, bool existed, char listed);
  // listed: what the journal's listing of the folder found at the entry ('N', 'S'; 0: not listed);
  // mode: the file's before the umask.
  bool CreateTarget(MFileStream& target, MString const& fullPath, MString const& entry,
                    MFile::HeldFolder const& into, char listed = 0, int mode = 0644);
  // Copies the file's data into the open target, which stays open for its mode.
  // A write that fails is told by fullPath, the file the user knows, never by a staged name.
  // Given later, a file small enough is only read into it, to be written behind (true).
  bool CopyFromPayload(MFileStream& target, MXmlItem& file, MString const& fullPath, MWriteBehind::File* later);
  // The stages of CopyFromPayload: the file read whole into the block it is written behind from,
  // or copied into the target a buffer at a time, each counted in the bars as it is read.
  void ReadForBehind(MStream& stream, MWriteBehind::File& later, MString const& fullPath);
  void CopyBlocks(MStream& stream, MFileStream& target, MString const& fullPath);
  void ShowBytes();
  void CountRead(int bytes);
  void MergePresets(MString const& fullPath, MXmlItem& file);
  // Writes a file of the held folder through the transaction (staged over one that stands, else
  // new) and returns the entry written; a failed write leaves nothing of it and throws.
  MString WriteThroughTransaction(MFile::HeldFolder const& folder, MString const& fullPath,
                                  std::function<void(MFileStream&)> const& write);
  void RemoveFolder(MString const& fullPath);
  // Runs the removal through the gate, when there is one.
  void Remove(MString const& path, std::function<void()> const& remove);

  MLargeResourceLibrary* library_ = nullptr;
  // CopyBufferSize bytes.
  std::unique_ptr<char[]> copyBuffer_;
  int64_t totalBytes_ = 0;
  int64_t bytesDone_ = 0;
  int64_t fileSize_ = 0;
  int64_t fileBytesDone_ = 0;
  int32_t totalObjects_ = 0;
  int32_t objectIndex_ = 0;
  MStatic* phaseText_ = nullptr;
  MStatic* objectText_ = nullptr;
  MProgressBar* fileProgress_ = nullptr;
  MProgressBar* totalProgress_ = nullptr;
  // The figures (maximum, value) each bar was given last in this run: the same again changes
  // nothing drawn.
  long long shownTotal_[2] = {-1, -1};
  long long shownFile_[2] = {-1, -1};
  // The object text's patterns (by their literal) parsed in this run.
  std::vector<std::pair<char const*, MStringFormatter>> objectPatterns_;
  MFileStream log_;
  std::string pendingLog_;
  // Installing, the log's text queued behind so far: where a file's lines end is counted in it.
  std::size_t logQueued_ = 0;
  // The file in process's path in the log's UTF-8: put into it once for the file's lines.
  std::string logPath_;
  // Installing, the thread that writes small files and the log behind the processing, and the
  // file it is given with the waiting lines when ready (its stream and buffer are used again).
  std::unique_ptr<MWriteBehind> behind_;
  MWriteBehind::File file_;
  bool fileReady_ = false;
  bool gatherLog_ = false;
  int32_t failedRemovals_ = 0;
  MStringList failedFolders_;
  int folderDepth_ = 0;
  // A folder the run has just made, about to be filled: nothing stands in it.
  MFile::HeldFolder const* freshFolder_ = nullptr;
  MSetupTransaction* txn_ = nullptr;
  MStringList skipped_;
  // The run's umask leaves the mode of written files whole: no change after the creation.
  bool umaskKeepsMode_ = false;
};

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/MEvent.h"
#include "core/MList.h"
#include "core/MSemaphore.h"
#include "core/MDateTime.h"
#include "core/MString.h"
#include "core/MThread.h"
#include "gui/MControl.h"
#include "installer/MSetupProcessing.h"
#include "io/MHTTPStream.h"
#include "io/MXmlItem.h"
#include "lists/MListBox.h"

class MButton;
struct MSystemEventParams;
class MContainer;
class MLargeResourceLibrary;
class MLayoutSwitch;
class MMemoryStream;
class MProgressBar;
class MStatic;
class MStaticMultiLine;
class MStream;
struct MEventParams;
struct MOnNotifyParams;

// The update manager of an installed product: one modal window over the product's setup.state
// (read from the current folder). In download mode (no update element) it asks the product's
// update server for its index, lists the updates newer than the installation and the packages
// not yet installed, and installs every update and each ticked package on its worker thread; in
// package mode (an update element and its opened package stream) it installs that one package.
//
// The lists borrow their elements from updateIndex, which outlives them and the list boxes. The
// worker writes the progress controls through their own locks; everything else is the GUI
// thread's. Destruction stops and joins the worker first.
class MUpdateInstallerWindow : public MWindow {
public:
  // A list box of index entries: one rich-text row per element of the bound list (size, date,
  // name and description), rebuilt by Actualise (which every new layout of the window runs);
  // the rows keep their ticks while the list holds as many entries.
  class ListBoxType : public MListBox {
  public:
    ListBoxType(MControl* parent, MString const& id, MPointerList<MXmlItem>& list);
    // Throws the lookup's MException for an element without "name", "size" or a valid "time".
    void Actualise() override;

  private:
    MPointerList<MXmlItem>& list_;
  };

  // The worker thread: runs the window's Thread.
  class MProcessingThread : public MThread {
  public:
    ~MProcessingThread() override;
    // Asks the body to stop and waits until it has ended (at once when it never ran).
    void Join();
    MUpdateInstallerWindow* window = nullptr;

  protected:
    int Thread() override;
  };

  // Download mode for null, package mode for the update element. Throws "Software definition file
  // has not been found. Please reinstall the application." when setup.state or its "mainpath"
  // cannot be read, and MInstallationRecord::TooLarge, unread, for a record larger than one can be.
  explicit MUpdateInstallerWindow(MXmlItem* update);
  ~MUpdateInstallerWindow() override;

  // The download-mode run: the window shown, the index fetched, the modal run when something is
  // offered. Every MException of the run is shown in an error box; nothing leaves. False when the
  // run failed: the record or the index could not be read, Process was refused, or an entry's
  // installation failed.
  static bool PerformUpdate();
  // The package-mode run on the installation in the current folder: the window over the update
  // element, installing from the package's stream. Its MExceptions (no readable setup.state) pass
  // on; the work's own failure is shown by the window. False when the run may not change the
  // installation (told in a box: nothing of it is to be written), or when the package's
  // installation failed. whileLocked, when given, runs
  // after the window closed on a run that may change the installation, before the installation's
  // lock goes (the lock as MTakeInstallationLock had it); not when another run holds the lock.
  static bool PerformUpdate(MXmlItem& update, MStream& stream, std::function<void()> const& whileLocked = {});

  // serverHost and requestPath from the state; throws without "updateaddress" and "id".
  void DeriveAddress();
  static void DeriveAddress(MXmlItem& state, MString& host, MString& path);
  // What one index may hold: the index comes over plain HTTP, and every entry becomes a list row.
  static constexpr int MaxIndexEntries = 1000;
  static constexpr int MaxIndexTextLength = 4096;
  // The server's index into the two lists and list boxes, or the message that there is nothing
  // to do (the window then closes); nothing when the user closed the window while the index was
  // awaited. Throws the download's or the index's MException, and "The
  // update index is too large." for more entries, or a longer name, attribute or text in one,
  // than the bounds above.
  void ReceiveUpdateList();
  // requestPath + query from serverHost into out, the bar (may be null) following the body.
  // Throws the connection, status and short-body errors.
  void DownloadFile(MString const& query, MStream& out, MProgressBar* bar);
  // DownloadFile's request, of nothing but its arguments: any thread.
  static void FetchFile(MString const& host, MString const& path, MHTTPCancellation& requests, MStream& out,
                        MProgressBar* bar);
  // The index request's body into out, fetched on a thread of its own while the window runs its
  // modal loop, its summary saying that it connects. False, with the request cancelled and the
  // window closed, when the user ended the window meanwhile (a request the cancel does not reach
  // is left to finish on its own). Throws what the download throws.
  bool AwaitIndex(MMemoryStream& out);
  // Downloads the entry's package and installs it; true when the entry asks the installer to
  // exit. A stop that comes while the package downloads gives it up: nothing of it is installed,
  // stopped is set and the answer is false. Worker thread.
  bool DownloadInstallUpdate(MXmlItem& entry);
  // Installs the entry's payload archive from the stream (rewound first): the file lists merged
  // into the state, the files written, the entry recorded and setup.state saved, its message
  // shown and its program run. True when the entry asks the installer to exit. Throws.
  bool InstallUpdate(MXmlItem& entry, MStream& stream);
  // Whether the update may be installed, asking when it is not newer than the installation.
  // Never throws.
  bool IsUpdateUsable(MXmlItem& entry);
  // Why this run cannot change the installation: the first of its folders (the record's own, then
  // every destination the record places files in) that the rights the work would have may not
  // change, as the installer's folder page tells it; empty when there is none. Never throws.
  MString ChangeProblem();
  // The worker's procedure: 1 when an update asked the installer to exit, else 0; a failure
  // goes to errorText.
  int Thread();
  // Runs the request on the GUI thread (modal boxes live there): at once on it, otherwise queued
  // on MEventProcessor::Global while the calling worker waits for it to end.
  void OnGuiThread(std::function<void()> const& request);

  // The total bar's value for the entries recorded of all and the share of the current one
  // (0 to 1): the recorded count plus that share, below the 99.5 % that reads 100 % until the
  // last entry is recorded.
  static double TotalProgressValue(int recorded, int entries, double share);

  void UpdateInfo();
  // Puts the keyboard where a key acts: on the package list when it offers packages to tick (the
  // update list only shows what comes in any case), else on Process when there is work, else on
  // Exit.
  void FocusFirstInput();
  void OnProcess(MOnNotifyParams& params);
  void OnExit(MOnNotifyParams& params);
  void OnChangeSettings(MOnNotifyParams& params);
  void OnFinished(MEventParams& params);

  // The window manager's close is Exit, with its questions; it never closes the window itself.
  bool CanClose() override;
  // Escape is Exit: it presses the button while the button is enabled.
  int PostEvent(MSystemEventParams const& event) override;

  MButton* processButton = nullptr;
  MButton* exitButton = nullptr;
  MLayoutSwitch* panelSwitch = nullptr;
  MContainer* settingsPanel = nullptr;
  MContainer* processingPanel = nullptr;
  MStaticMultiLine* summaryText = nullptr;
  MStaticMultiLine* stepText = nullptr;
  MStatic* fileInfo = nullptr;
  MProgressBar* totalProgress = nullptr;
  MProgressBar* fileProgress = nullptr;
  MString mainPath;
  MXmlItem setupState;
  MDateTime installedTime;
  MXmlItem updateIndex;
  MString serverHost;
  MString requestPath;
  MPointerList<MXmlItem> updates;
  MPointerList<MXmlItem> packages;
  int stepCount = 0;
  MXmlItem* updateItem = nullptr;
  MStream* packageStream = nullptr;
  ListBoxType* updatesList = nullptr;
  ListBoxType* packagesList = nullptr;
  MSetupProcessing engine;
  // The requests of DownloadFile, so that closing the window while the index is awaited, or a stop
  // while a package downloads, gives up the one under way (from the GUI thread); shared with a
  // request that may outlive the window.
  std::shared_ptr<MHTTPCancellation> requests = std::make_shared<MHTTPCancellation>();
  // The run's failure as it was told: the worker's error, or a product without an update address.
  MString errorText;
  // Written by the worker before its end is queued, read by OnFinished: the names of the entries
  // installed and recorded, and whether a stop request left entries out.
  MStringList installedNames;
  // Files of an installed update that went nowhere: a list of its with no folder in this
  // installation. The result names them.
  MStringList leftOut;
  // Files of the installed entries the user chose to skip with Ignore.
  MStringList skippedFiles;
  // The first old copy of a replaced file an installed entry could not remove.
  MString leftBackup;
  bool stopped = false;
  // Process was refused: this run may not change the installation, and nothing was written.
  bool refused = false;
  MProcessingThread worker;

private:
  void BuildSettings();
  void BuildProcessing();

  void OnGuiRequest(MEventParams& params);
  // Whether the package list's row is ticked.
  bool IsPackageTicked(int row);
  // Whether the summary's content, at its natural size, fits its client area as last laid out.
  bool SummaryFits();

  void SayConnecting();
  // The total bar at the entries recorded and the current one's share; flushed. Worker thread.
  void ShowTotalProgress(double share);
  // The result of the work (its error, its stop or its success), then the end of the run.
  void ShowResult();
  // What the installed entries lack, after a result's text: the files of a list with no folder
  // here, and the files the user chose to skip.
  void AddInstalledNotes(MString& text);
  // The worker starts on an entry, which is not committed and has written nothing yet.
  void StartEntry(MXmlItem const& entry);
  // The stages of InstallUpdate: the record read once as it is judged, the update merged into it
  // (record; the files it cannot place in leftOutHere), the entry's run written and the record
  // staged in one transaction, with the rights the record's word allows; what it installed noted;
  // its message shown and its program run (true when it asks the installer to exit).
  void CommitEntry(MXmlItem& entry, bool package, MLargeResourceLibrary& archive, MXmlItem& record,
                   MStringList& leftOutHere);
  void NoteInstalled(MString const& name, MXmlItem const& record, MStringList const& leftOutHere);
  // The record judged for an entry names the server the index was fetched from; else an MException.
  void CheckListedFrom(MXmlItem& record) const;
  bool FinishEntry(MXmlItem& entry);
  // Exit's question during the work, and on Yes the stop and its notice.
  void AskToStop();
  // Asks the worker to stop; an entry still downloading is given up. True when an entry is being
  // installed: that one completes first. Any thread but the worker's.
  bool StopWork();
  // The worker's step from an entry's download to its installation: false, with nothing of it
  // written, when a stop came first. The installation's end is EndInstalling.
  bool BeginInstalling();
  void EndInstalling();

  // Exit's question (or the stop's) is open.
  bool asking_ = false;
  // The worker ended while Exit's question or notice was open: its result comes once that is gone.
  bool resultPending_ = false;
  // The entry the worker is at, for its failure's result (worker thread, then OnFinished): its
  // name, whether its transaction committed, whether the record's trust refused it (a refusal
  // that tells itself what was changed), and whether a failed one left nothing behind.
  MString entryName_;
  // skippedFiles as the system names them, to name each once.
  std::set<std::string> skippedKeys_;
  bool entryCommitted_ = false;
  bool entryRefused_ = false;
  bool entryNothingLeft_ = true;
  // Its commit stood past its mark when it failed: the update has taken effect.
  bool entryUnfinished_ = false;
  // Whom the entry's program runs for: whom the run acts for on the record judged (0: root alone).
  uid_t entryUser_ = 0;
  // The total bar's steps: the entries to install and those recorded (worker thread).
  int progressEntries_ = 1;
  int progressRecorded_ = 0;

  // Whether the worker installs an entry (rather than downloads one, or is between two), decided
  // together with the stop request.
  std::mutex stopMutex_;
  bool installing_ = false;

  // The worker's system thread exists (it stays so after the worker ended).
  bool workerStarted_ = false;
  std::thread::id guiThread_ = std::this_thread::get_id();
  std::function<void()> const* guiRequest_ = nullptr;
  MEvent<MEventParams> guiRequestEvent_;
  MSemaphore guiAnswered_{1, 0};
};

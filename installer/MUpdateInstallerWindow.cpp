// The update manager's window: construction, the list boxes, the summary and the buttons.
#include "installer/MUpdateInstallerWindow.h"

#include <vector>

#include "installer/MUpdateTexts.h"

#include "core/MError.h"
#include "core/MEvent.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MResultTexts.h"
#include "installer/MRunLock.h"
#include "installer/MSetupButtonRow.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileStream.h"
#include "io/MHTTPStream.h"
#include "io/MMemoryStream.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

using namespace MUpdateTexts;

long long SizeOf(MXmlItem const& entry) {
  return MLocale::StringToInteger(entry.GetExistingAttribute(MString("size")), 10);
}

MString SizeText(long long size) { return MPathFormat<0>::GetSizeString(size); }

MString Joined(MStringList const& names) {
  MString text;
  for (int i = 0; i < names.GetCount(); ++i) text << (i > 0 ? ", " : "") << names[i];
  return text;
}

}  // namespace

// ---- list box ----

MUpdateInstallerWindow::ListBoxType::ListBoxType(MControl* parent, MString const& id, MPointerList<MXmlItem>& list)
    : MListBox(parent, id), list_(list) {
  SetItemHeight(0);
  MinimalClientSize.y = 150;
}

void MUpdateInstallerWindow::ListBoxType::Actualise() {
  MTreeLock lock(*this, 1);
  // Straight on the list: the list box's own Clear and AddItem actualise, which is this.
  CreateList();
  // Every new layout of the window rebuilds the rows: the user's ticks stay with their rows
  // while the rows stand for the same entries.
  std::vector<MListItemState::Set> checks;
  if (List->GetCount() == list_.GetCount())
    for (int i = 0; i < List->GetCount(); ++i) checks.push_back((*List)[i]->State & MListItemState::CheckMask);
  List->Clear(false, true);
  for (int i = 0; i < list_.GetCount(); ++i) {
    MXmlItem const& entry = *list_[i];
    MString const name = entry.GetExistingAttribute(MString("name"));
    MString description = entry.GetValue();
    description.CutOffInsideNewLines();
    long long const size = SizeOf(entry);
    MDateTime const time = MDateTime::ParseString(entry.GetExistingAttribute(MString("time")));
    MString const row =
        MStringFormatter(MString("<tr><td valign=center width=140><center>{0}<center><i>{1}</i></td><td>"
                                 "<justify><b>{2}</b></justify>{3}</td></tr>"))
            .arg(SizeText(size))
            .arg(MLocale::DateTimeToString(time))
            .arg(MMarkup::EscapeText(name))
            .arg(MMarkup::EscapeText(description))
            .GetString();
    auto* item = new MListBoxItem();
    item->Content = Markup(row);
    if (!checks.empty()) item->State = (item->State & ~MListItemState::CheckMask) | checks[static_cast<std::size_t>(i)];
    List->Add(item);
  }
  MListBox::Actualise();
}

// ---- worker ----

MUpdateInstallerWindow::MProcessingThread::~MProcessingThread() { Join(); }

void MUpdateInstallerWindow::MProcessingThread::Join() {
  Stop();
  WaitForBody();
}

int MUpdateInstallerWindow::MProcessingThread::Thread() { return window ? window->Thread() : 0; }

// ---- construction ----

MUpdateInstallerWindow::MUpdateInstallerWindow(MXmlItem* update)
    : MWindow(nullptr, MString("updateinstaller"), MTranslated("Update installer"), 1), updateItem(update) {
  Flags.AutoSaveState = false;
  Flags.CloseOnEscape = false;
  guiRequestEvent_.Add(this, &MUpdateInstallerWindow::OnGuiRequest);
  engine.questionGate = [this](std::function<void()> const& ask) { OnGuiThread(ask); };
  // The engine counts the bytes of one entry; the bar counts the entries.
  engine.totalProgressGate = [this](long long maximum, long long value) {
    ShowTotalProgress(maximum > 0 ? static_cast<double>(value) / static_cast<double>(maximum) : 0);
  };
  try {
    // A link at the state is refused like a missing state: the elevated program must not take
    // another file for it.
    MString const stateFile = MInstallationRecord::PathIn(MFile::GetCurrentPath());
    MFileStream file;
    file.Open(stateFile, MSet<unsigned char>(OpenRead | OpenNoLink));
    MInstallationRecord::Load(setupState, file, stateFile);
    mainPath = setupState.GetExistingAttribute(MString("mainpath"));
  } catch (MInstallationRecord::TooLarge&) {
    throw;
  } catch (MException&) {
    MThrow(0, "Software definition file has not been found. Please reinstall the application.");
  }
  MString caption = setupState.GetExistingAttribute(MString("name"));
  caption << MTranslated(" update manager");
  CreateGradientCaption(Text(caption));

  MSetupButtonRow buttons(*this, *new MLayoutBottom(this));
  processButton = buttons.Add(MString("Process"), Text(MTranslated(updateItem ? "Install" : "Download and install")));
  processButton->OnButtonClick.Add(this, &MUpdateInstallerWindow::OnProcess);
  processButton->SetDefault();
  exitButton = buttons.Add(MString("Exit"), Text(MTranslated("Exit")), true);
  exitButton->OnButtonClick.Add(this, &MUpdateInstallerWindow::OnExit);

  panelSwitch = new MLayoutSwitch(this);
  settingsPanel = new MContainer(this, MString("settings"));
  settingsPanel->MinimalClientSize.y = 200;
  panelSwitch->Add(settingsPanel);
  processingPanel = new MContainer(this, MString("processing"));
  panelSwitch->Add(processingPanel);

  BuildSettings();

  auto* info = new MPanel(this, MString("info"), 0);
  info->MinimalClientSize.x = 400;
  SetClientLayout(info);

  BuildProcessing();
  panelSwitch->ShowControl(settingsPanel, 1);

  installedTime.SecondsToDateTime(0);
  MString const time = setupState.GetAttribute(MString("time"), MString());
  if (!time.IsEmpty()) {
    try {
      installedTime = MDateTime::ParseString(time);
    } catch (MException&) {
      // An unreadable time counts as no update installed: every update is newer.
    }
  }
}

void MUpdateInstallerWindow::BuildSettings() {
  if (updateItem) {
    MString text = MTranslated(MLocale::StringToInteger(updateItem->GetAttribute(MString("package"), MString("0")), 10)
                                   ? "<justify>You are going to install a package with following information:<p><p>"
                                   : "<justify>You are going to install an update with following information:<p><p>");
    text << MStringFormatter(MString("<b>{0}</b><p><p>{1}"))
                .arg(MMarkup::EscapeText(updateItem->GetAttribute(MString("name"), MString())))
                .arg(MMarkup::EscapeText(updateItem->GetValue()))
                .GetString();
    auto* info = new MStaticMultiLine(settingsPanel, MString("info"));
    info->SetContent(Markup(text));
    info->MinimalClientSize.x = 600;
    info->LayoutRatio = MVector2DT<int>(100, 100);
    settingsPanel->SetClientLayout(info);
    return;
  }
  auto* column = new MLayoutVertical(settingsPanel);
  // The titles keep their own height right above their lists; the lists share the rest.
  auto title = [this](char const* text) {
    auto* label = new MStatic(settingsPanel, MString(), Text(MString(text)));
    label->LayoutRatio.y = 0;
    return label;
  };
  column->Add(title("Available updates"));
  updatesList = new ListBoxType(settingsPanel, MString("UpdatesListBox"), updates);
  column->Add(updatesList);
  column->Add(new MSpacer(settingsPanel, MString(), MVector2DT<int>(8, 8)));
  column->Add(title("Available packages"));
  packagesList = new ListBoxType(settingsPanel, MString("PackagesListBox"), packages);
  packagesList->ItemChecks = true;
  packagesList->OnItemCheck.Add(this, &MUpdateInstallerWindow::OnChangeSettings);
  column->Add(packagesList);
  summaryText = new MStaticMultiLine(settingsPanel, MString("info"));
  summaryText->LayoutRatio.y = 0;
  column->Add(summaryText);
  UpdateInfo();
}

void MUpdateInstallerWindow::BuildProcessing() {
  auto* top = new MLayoutTop(processingPanel);
  stepText = new MStaticMultiLine(processingPanel, MString("info"), MTranslated("Processing files..."));
  stepText->SetFont(MStdFont::Bold);
  top->Add(stepText);
  new MLayoutGrid(processingPanel, 2, 0);
  totalProgress = new MProgressBar(processingPanel, MString("totalprogress"), 0, 100);
  processingPanel->CreateLabelForControl(Text(MTranslated("Total progress")), totalProgress);
  fileInfo = new MStatic(processingPanel, MString("fileinfo"), Text(MTranslated("Processing files...")));
  fileInfo->Flags.UpperCaseText = false;  // file paths, in their own letter case
  processingPanel->CreateLabelForControl(Text(MString()), fileInfo);
  fileProgress = new MProgressBar(processingPanel, MString("opprogress"), 0, 100);
  processingPanel->CreateLabelForControl(Text(MTranslated("File progress")), fileProgress);
}

MUpdateInstallerWindow::~MUpdateInstallerWindow() {
  // An update being installed is finished first (the worker uses the members below); one still
  // downloading is given up.
  StopWork();
  worker.Join();
}

// ---- the run ----

bool MUpdateInstallerWindow::PerformUpdate() {
  MFileLock lock;
  // Another run under way is told; this one has done nothing that failed.
  if (!MTakeInstallationLock(lock)) return true;
  // Every failure of the search is told to the user here: the callers have no way to show it.
  try {
    MUpdateInstallerWindow window(nullptr);
    window.SayConnecting();
    window.Show();
    // While it connects, Exit is the one button that acts.
    window.FocusFirstInput();
    window.ReceiveUpdateList();
    if (window.updates.GetCount() > 0 || window.packages.GetCount() > 0) {
      window.FocusFirstInput();
      window.DoModal(nullptr);
    }
    return !window.refused && window.errorText.IsEmpty();
  } catch (MException& e) {
    MShowError(Text(e.message), nullptr);
    return false;
  }
}

bool MUpdateInstallerWindow::PerformUpdate(MXmlItem& update, MStream& stream,
                                           std::function<void()> const& whileLocked) {
  MFileLock lock;
  if (!MTakeInstallationLock(lock)) return true;
  bool failed = false;
  {
    MUpdateInstallerWindow window(&update);
    window.packageStream = &stream;
    window.FocusFirstInput();
    window.DoModal(KeepOwner());
    if (window.refused) return false;
    failed = !window.errorText.IsEmpty();
  }
  if (whileLocked) whileLocked();
  return !failed;
}

void MUpdateInstallerWindow::FocusFirstInput() {
  MControl* first = nullptr;
  if (packagesList && packagesList->GetCount() > 0 && packagesList->IsFocusable())
    first = packagesList;
  else if (processButton->IsFocusable())
    first = processButton;
  else if (exitButton->IsFocusable())
    first = exitButton;
  if (first) first->SetFocus();
}

void MUpdateInstallerWindow::UpdateInfo() {
  long long sizeUpdates = 0;
  for (int i = 0; i < updates.GetCount(); ++i) sizeUpdates += SizeOf(*updates[i]);
  long long sizePackages = 0;
  int ticked = 0;
  for (int i = 0; i < packages.GetCount(); ++i) {
    if (!IsPackageTicked(i)) continue;
    sizePackages += SizeOf(*packages[i]);
    ++ticked;
  }
  stepCount = updates.GetCount() + ticked;
  processButton->SetEnabled(stepCount > 0 ? 1 : 0);
  if (!summaryText) return;
  summaryText->SetContent(
      Markup(MStringFormatter(
                 MTranslated("<tr><td><p>Number of updates: {0}<p>Size: {1}</td><td><p>Number of packages: {2} of "
                             "{3}<p>Size: {4}</td><td valign=center><p><b>To download: <cgreen>{5}</cgreen></b>"))
                 .arg(updates.GetCount())
                 .arg(SizeText(sizeUpdates))
                 .arg(ticked)
                 .arg(packages.GetCount())
                 .arg(SizeText(sizePackages))
                 .arg(SizeText(sizeUpdates + sizePackages))
                 .GetString()));
  // The window measured the summary when it was laid out: while it connected, one line of text;
  // later, smaller figures. A table that needs more room lays the window out anew, which grows
  // it to fit; squeezed, the columns would wrap and all but the first line be cut off.
  if (Flags.WindowInitialized && !SummaryFits()) {
    Flags.LayoutValid = false;
    Initialize();
  }
}

bool MUpdateInstallerWindow::SummaryFits() {
  MTreeLock lock(*this, 0);
  int width = 0, height = 0;
  summaryText->GetMinimalClientAreaSize(width, height);
  MRectT<int> const& client = summaryText->ClientRect;
  return width <= client.right - client.left + 1 && height <= client.bottom - client.top + 1;
}

bool MUpdateInstallerWindow::IsPackageTicked(int row) {
  // The worker reads the ticks too: under the window lock, taken for reading.
  MTreeLock lock(*packagesList, 0);
  return packagesList->IsItem(row) && (packagesList->GetItem(row)->State & MListItemState::CheckMask) != 0;
}

void MUpdateInstallerWindow::OnChangeSettings(MOnNotifyParams&) { UpdateInfo(); }

void MUpdateInstallerWindow::OnProcess(MOnNotifyParams&) {
  // A run that cannot change the installation says so before it asks or writes anything, and
  // ends as a declined update does; the engine would ask to retry every file it cannot write.
  MString const problem = ChangeProblem();
  if (!problem.IsEmpty()) {
    processButton->SetEnabled(0);
    refused = true;
    MShowError(Text(problem), this);
    EndModal(MModalValue::Cancel);
    return;
  }
  panelSwitch->ShowControl(processingPanel, 1);
  processButton->SetEnabled(0);
  if (updateItem) {
    exitButton->SetEnabled(0);
    if (!IsUpdateUsable(*updateItem)) {
      EndModal(MModalValue::Cancel);
      return;
    }
  }
  worker.window = this;
  worker.SetProcessor(&MEventProcessor::Global);
  worker.Finished.Add(this, &MUpdateInstallerWindow::OnFinished);
  worker.Run();
  workerStarted_ = true;
}

void MUpdateInstallerWindow::SayConnecting() {
  // Until the index came, a summary of zero updates would tell the user that there are none.
  if (summaryText) summaryText->SetContent(Text(MTranslated("Connecting to the update server...")));
}

bool MUpdateInstallerWindow::AwaitIndex(MMemoryStream& out) {
  SayConnecting();
  requests->Reset();
  // The request owns its address and its reply: given up, it may finish after the window went.
  struct IndexRequest {
    MString host;
    MString path;
    MMemoryStream reply;
  };
  auto const request = std::make_shared<IndexRequest>();
  request->host = serverHost.GetOwnCopy();
  request->path = requestPath.GetOwnCopy();
  request->path << "op=getindex";
  // Meanwhile the window runs its modal loop, as it will once the lists are filled: the queued
  // handlers of its buttons, the timers, the layout after a resize and the keys all work. Exit
  // and the window manager's close ask their question; Yes ends the wait with a result, and the
  // request is given up.
  bool const came =
      DoModalWait(
          KeepOwner(),
          [request, requests = requests] {
            FetchFile(request->host, request->path, *requests, request->reply, nullptr);
          },
          [requests = requests] { requests->Cancel(); }) == MModalValue::None;
  if (came) out.Attach(request->reply);
  return came;
}

void MUpdateInstallerWindow::OnExit(MOnNotifyParams&) {
  // One question at a time: a click of Exit may wait in the queue while the window manager's
  // close asks, and the close may come while Exit asks.
  if (asking_) return;
  asking_ = true;
  MScopeGuard asked([this] { asking_ = false; });
  if (workerStarted_) {
    AskToStop();
    asking_ = false;
    // The work ended while a box of the stop was open: that box is gone, the result comes last.
    if (resultPending_) {
      resultPending_ = false;
      ShowResult();
    }
    return;
  }
  if (!MShowYesNo(Text(MTranslated("Are you sure you want to close the application?")), this, 1)) return;
  // While the index is awaited, this ends the wait, and AwaitIndex cancels the request.
  EndModal(MModalValue::Ok);
}

void MUpdateInstallerWindow::AskToStop() {
  if (!MShowYesNo(Text(MTranslated("Are you sure you want to terminate the installation?")), this, 1)) return;
  if (resultPending_) return;
  // Nothing of an entry that still downloads is written: its download ends now, and the stop's
  // result follows at once, without a notice of a wait that will not come.
  if (!StopWork()) return;
  MShowInfo(Text(MTranslated("Program will terminate as soon as current update is installed.")), this);
}

bool MUpdateInstallerWindow::StopWork() {
  bool installing = false;
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    worker.Stop();
    installing = installing_;
  }
  // Set after the stop: a download that ends by this cancel always finds the stop requested.
  if (!installing) requests->Cancel();
  return installing;
}

bool MUpdateInstallerWindow::BeginInstalling() {
  std::lock_guard<std::mutex> lock(stopMutex_);
  if (worker.IsStopped()) return false;
  installing_ = true;
  return true;
}

void MUpdateInstallerWindow::EndInstalling() {
  std::lock_guard<std::mutex> lock(stopMutex_);
  installing_ = false;
}

void MUpdateInstallerWindow::OnFinished(MEventParams&) {
  if (asking_) {
    // Exit's question or notice is open, and this runs inside its loop: it is closed now (a
    // question as if answered No), and Exit shows the result once its box is gone.
    resultPending_ = true;
    if (MControl* box = GetModalChild()) box->EndModal(MModalValue::No);
    return;
  }
  ShowResult();
}

void MUpdateInstallerWindow::ShowResult() {
  if (!errorText.IsEmpty()) {
    MString text = errorText;
    if (installedNames.GetCount() > 0) {
      text << "\n\n"
           << MString(MStringFormatter(MTranslated("Installed before the error: {0}.")).arg(Joined(installedNames)));
      AddInstalledNotes(text);
    }
    MShowError(Text(text), this);
  } else if (stopped && installedNames.GetCount() == 0) {
    MShowInfo(Text(MTranslated("The installation has been stopped. No update has been installed.")), this);
  } else if (stopped) {
    MString text = MStringFormatter(MTranslated("The installation has been stopped. Installed updates: {0}."))
                       .arg(Joined(installedNames))
                       .GetString();
    AddInstalledNotes(text);
    MShowInfo(Text(text), this);
  } else {
    // Files left out are no success: the notes below say which.
    bool const whole = leftOut.GetCount() == 0 && skippedFiles.GetCount() == 0;
    MString text = MTranslated(whole ? "Updates has been successfully installed."
                                     : "The updates have been installed without some of their files.");
    AddInstalledNotes(text);
    MShowInfo(Text(text), this);
  }
  EndModal(MModalValue::Ok);
}

void MUpdateInstallerWindow::AddInstalledNotes(MString& text) {
  if (leftOut.GetCount() > 0) {
    text << "\n\n"
         << MString(MStringFormatter(MTranslated("These files of the update were not installed, as this installation "
                                                 "has no folder for them: {0}."))
                        .arg(Joined(leftOut))
                        .GetString());
  }
  // One path a line, broken where the box could not wrap it.
  MStringList shown;
  for (int i = 0; i < skippedFiles.GetCount(); ++i) shown.Add(MShownFolder(skippedFiles[i]));
  MStringList const lines = MSkippedFilesLines(shown);
  for (int i = 0; i < lines.GetCount(); ++i) text << (i > 0 ? "\n" : "\n\n") << lines[i];
  if (!leftBackup.IsEmpty()) text << "\n\n" << MBackupLeftText(MShownFolder(leftBackup));
}

bool MUpdateInstallerWindow::CanClose() {
  // Only Exit's questions may end the run; during the work they only ask the worker to stop.
  // While a box of the window is open, Exit cannot be clicked, and the close waits as well.
  if (exitButton->IsEnabled() && !GetModalChild()) {
    MOnNotifyParams params(this);
    OnExit(params);
  }
  return false;
}

int MUpdateInstallerWindow::PostEvent(MSystemEventParams const& event) {
  if (int const taken = MSetupButtonRow::PressOnEscape(event, exitButton)) return taken;
  return MWindow::PostEvent(event);
}

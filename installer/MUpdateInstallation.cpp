// The installation of updates and packages on the update manager's worker thread.
#include <memory>
#include <thread>
#include <string>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MEarlierInstallation.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRecordTrust.h"
#include "installer/MResultTexts.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupTransaction.h"
#include "installer/MUpdateInstallerWindow.h"
#include "installer/MUpdateTexts.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MPathFormat.h"
#include "io/MUserRights.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

using namespace MUpdateTexts;

bool Flag(MXmlItem const& item, char const* name) {
  return MLocale::StringToInteger(item.GetAttribute(MString(name), MString("0")), 10) != 0;
}

// A bundle folder at the end of the path (a last component with a '.') is dropped.
void ShortenPath(MXmlItem& item) {
  MString const path = item.GetAttribute(MString("currentpath"), MString());
  if (MPathFormat<0>::ExtractFileName(path).Search(MChar('.'), 0) >= 0)
    item.SetAttribute(MString("currentpath"), MPathFormat<0>::ExtractPath(path));
}

// The update's "files" elements merged into the record's, paired in document order (elements that
// only keep what earlier ones installed left out). Each paired element of the record gets the
// update's items and keeps, as the installation over an earlier one does, what it listed and the
// update does not: installed, and not to be written again. run receives the paired elements with
// the update's items alone, what the engine is to write; unpaired elements of the record stay as
// recorded and are neither written nor touched.
// Where a list of the update that no list of the record pairs with goes: its "destination" (or
// "destinationmac") must start with a folder macro "{id}" of one of the record's "directory"
// items, the rest a plain relative path. A package cannot name another place: it comes over plain
// HTTP and is installed with the installation's rights. Empty when it names none.
MString NewListDestination(MXmlItem const& record, MXmlItem& list) {
  MString const text = list.HasAttribute(MString("destinationmac")) ? list.GetAttribute()
                                                                    : list.GetAttribute(MString("destination"), MString());
  MPointerList<MXmlItem> directories;
  MSetupDefinition::GetSubItems(record, MString("directory"), directories);
  for (int i = 0; i < directories.GetCount(); ++i) {
    MString macro("{");
    macro << directories[i]->GetAttribute(MString("id"), MString()) << "}";
    MString const folder = directories[i]->GetAttribute(MString("path"), MString());
    if (macro.GetLength() <= 2 || folder.IsEmpty() || text.Search(macro, 0) != 0) continue;
    int skip = macro.GetLength();
    while (skip < text.GetLength() && text[skip].code == '/') ++skip;
    MString const rest = text.GetSubString(skip, text.GetLength() - skip);
    if (rest.IsEmpty()) return folder;
    if (MFile::IsValidStoredName(rest)) return MPathFormat<0>::AppendPath(folder, rest);
  }
  return MString();
}

// The update's lists that no list of the record pairs with: each added to the record (and to the
// run) as a new list where it names a folder of the installation, else its files are told left out.
void AddNewLists(MXmlItem& record, MPointerList<MXmlItem> const& lists, int first, MXmlItem& run,
                 MStringList& leftOut) {
  for (int i = first; i < lists.GetCount(); ++i) {
    MXmlItem& list = *lists[i];
    MString const destination = NewListDestination(record, list);
    if (destination.IsEmpty()) {
      MPointerList<MXmlItem> files;
      list.GetListOfSubItemsAnyLevel(MString("file"), files);
      for (int f = 0; f < files.GetCount(); ++f) leftOut.Add(files[f]->GetAttribute(MString("name"), MString()));
      continue;
    }
    list.DeleteSubItems(MString("copy"));
    MXmlItem& added = *new MXmlItem(record, list.GetName());
    added = list;
    added.SetAttribute(MString("enabled"), 1);
    added.SetAttribute(MString("currentpath"), destination);
    *new MXmlItem(run, added.GetName()) = added;
  }
}

void MergeFileLists(MXmlItem& record, MXmlItem& package, MXmlItem& run, MStringList& leftOut) {
  MPointerList<MXmlItem> groups, recorded, updated;
  MSetupDefinition::GetSubItems(record, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i)
    if (!Flag(*groups[i], MEarlierInstallation::KeptAttribute)) recorded.Add(groups[i]);
  MSetupDefinition::GetSubItems(package, MString("files"), updated);
  for (int i = 0; i < recorded.GetCount() && i < updated.GetCount(); ++i) {
    MXmlItem& to = *recorded[i];
    MXmlItem& from = *updated[i];
    // As recorded, where its items were installed.
    MXmlItem earlier;
    earlier = to;
    if (Flag(from, "removelastfilefrompath")) {
      try {
        if (Flag(to, "enabled")) ShortenPath(to);
        for (int c = 0; c < to.GetSubItemCount(); ++c) {
          MXmlItem& copy = *to.GetSubItemAt(c);
          if (MSetupDefinition::IsNamed(copy, "copy") && Flag(copy, "enabled")) ShortenPath(copy);
        }
      } catch (MException&) {
        MThrowText(MString("Installation log is not complete. Please download and use the newest installer. There is "
                           "no need to remove current installation."),
                   0);
      }
    }
    to.DeleteSubItems(MString("file"));
    to.DeleteSubItems(MString("dir"));
    from.DeleteSubItems(MString("copy"));
    for (int c = 0; c < from.GetSubItemCount(); ++c) {
      MXmlItem const& child = *from.GetSubItemAt(c);
      *new MXmlItem(to, child.GetName()) = child;
    }
    *new MXmlItem(run, to.GetName()) = to;
    MEarlierInstallation::KeepGroup(record, to, earlier);
  }
  AddNewLists(record, updated, recorded.GetCount(), run, leftOut);
}

std::unique_ptr<MLargeResourceLibrary> LoadArchive(MStream& stream) {
  auto archive = std::make_unique<MLargeResourceLibrary>();
  try {
    stream.Seek(0, MStream::Begin);
    archive->Load(stream);
  } catch (MException&) {
    MThrow(0, "The update has not been downloaded correctly. Please try again.");
  }
  return archive;
}

// The entry recorded: a package as a last child "package", an update by its time.
void RecordEntry(MXmlItem& record, MXmlItem& entry, bool package) {
  if (!package) {
    record.SetAttribute(MString("time"), entry.GetExistingAttribute(MString("time")));
    return;
  }
  auto* recorded = new MXmlItem(record, MString("package"));
  *recorded = entry;
  recorded->SetName(MString("package"));
}

// "execute" names a program inside the installed folder; an index must not pick one elsewhere.
MString ProgramPath(MString const& mainPath, MString const& execute) {
  bool outside = execute.IsEmpty() || execute[0].code == '/';
  MStringList components;
  execute.Split(MChar('/'), components);
  for (int i = 0; i < components.GetCount() && !outside; ++i)
    outside = MLocale::CompareStrings(components[i], MString("..")) == 0;
  if (outside) MThrow(0, "Could not execute file \"{0}\".", execute);
  return MPathFormat<0>::AppendPath(mainPath, execute);
}

}  // namespace

int MUpdateInstallerWindow::Thread() {
  try {
    progressEntries_ = updateItem ? 1 : stepCount;
    progressRecorded_ = 0;
    if (updateItem) {
      InstallUpdate(*updateItem, *packageStream);
      return 0;
    }
    totalProgress->SetAll(0, stepCount, 0);
    // Looked at before each entry that is to be installed: a stop after the last one stops nothing.
    auto stopRequested = [this] {
      stopped = worker.IsStopped();
      return stopped;
    };
    // An entry whose download a stop gave up sets stopped itself.
    for (int i = 0; i < updates.GetCount(); ++i) {
      if (stopRequested()) return 0;
      if (DownloadInstallUpdate(*updates[i])) return 1;
      if (stopped) return 0;
    }
    for (int j = 0; j < packages.GetCount(); ++j) {
      if (!IsPackageTicked(j)) continue;
      if (stopRequested()) return 0;
      if (DownloadInstallUpdate(*packages[j])) return 1;
      if (stopped) return 0;
    }
  } catch (MException& e) {
    errorText = e.message;
    // Before its commit, the entry's transaction took back what it wrote, or could not.
    if (entryUnfinished_)
      errorText = MUnfinishedText(MFailedRun::Update, e.message, mainPath, entryName_);
    else if (!entryCommitted_ && !entryRefused_)
      errorText = MFailureText(MFailedRun::Update, e.message, entryNothingLeft_, mainPath, entryName_);
  }
  return 0;
}

void MUpdateInstallerWindow::StartEntry(MXmlItem const& entry) {
  entryName_ = entry.GetAttribute(MString("name"), MString());
  entryCommitted_ = false;
  entryRefused_ = false;
  entryNothingLeft_ = true;
  entryUnfinished_ = false;
}

MString MUpdateInstallerWindow::ChangeProblem() {
  MString const folder = MFile::GetCurrentPath();
  std::string trusted;
  std::unique_ptr<MUserRights> rights;
  MXmlItem record;
  try {
    // Checked with the rights the work will have, on the record read as it was judged.
    rights = MRecordTrust::TakeRightsFor(folder, trusted, record);
  } catch (MException&) {
    return MString();  // the work refuses the record itself, and says why
  }
  auto problem = [](MString const& path) { return MInstallationFolderProblem(path, MUpdateAdminRightsNeededText); };
  MString found = problem(folder);
  MPointerList<MXmlItem> lists;
  MSetupDefinition::GetSubItems(record, MString("files"), lists);
  for (int i = 0; i < lists.GetCount() && found.IsEmpty(); ++i) {
    MXmlItem& list = *lists[i];
    if (Flag(list, MEarlierInstallation::KeptAttribute)) continue;  // never written again
    MSetupProcessing::ProcessingParams params;
    MString destination;
    try {
      if (MSetupProcessing::GetPlacement(list, false, 0, destination, params)) found = problem(destination);
      for (int c = 0; c < list.GetSubItemCount() && found.IsEmpty(); ++c) {
        MXmlItem& copy = *list.GetSubItemAt(c);
        MSetupProcessing::ProcessingParams copyParams;
        if (MSetupDefinition::IsNamed(copy, "copy") &&
            MSetupProcessing::GetPlacement(copy, true, 0, destination, copyParams))
          found = problem(destination);
      }
    } catch (MException&) {
      // A list the engine cannot place fails the work with its own cause.
    }
  }
  return found;
}

void MUpdateInstallerWindow::CheckListedFrom(MXmlItem& record) const {
  MString host, path;
  try {
    DeriveAddress(record, host, path);
  } catch (MException&) {
    // A record that names no server names another one than the index came from.
  }
  // Exactly: a host that differs only in a diacritic is another host.
  auto same = [](MString const& a, MString const& b) {
    if (a.GetLength() != b.GetLength()) return false;
    for (int i = 0; i < a.GetLength(); ++i)
      if (a[i].code != b[i].code) return false;
    return true;
  };
  if (same(host, serverHost) && same(path, requestPath)) return;
  MThrowText(MStringFormatter(MTranslated("Nothing was changed, as the record of the installation, {0}, no longer "
                                          "names the update server the updates were listed from, {1}."))
                 .arg(MInstallationRecord::PathIn(MFile::GetCurrentPath()))
                 .arg(serverHost)
                 .GetString(),
             0);
}

bool MUpdateInstallerWindow::InstallUpdate(MXmlItem& entry, MStream& stream) {
  StartEntry(entry);
  bool const package = Flag(entry, "package");
  MString const name = entry.GetExistingAttribute(MString("name"));
  // Checked before anything is written: an update installed but not recorded would leave its
  // files out of the state, and the uninstaller would never remove them.
  if (!package) entry.GetExistingAttribute(MString("time"));
  stepText->SetContent(
      Markup(MStringFormatter(MTranslated("<b>Installing <i>{0}</i>...")).arg(MMarkup::EscapeText(name)).GetString()));

  std::unique_ptr<MLargeResourceLibrary> archive = LoadArchive(stream);
  fileInfo->SetContent(Text(MStringFormatter(MTranslated("Installing {0}...")).arg(name).GetString()));

  // Merged into the record as read when it was judged, taken for the state once the update is
  // committed: a failed update leaves the record, and every installed file, as they were.
  MXmlItem record;
  MStringList leftOutHere;
  CommitEntry(entry, package, *archive, record, leftOutHere);
  NoteInstalled(name, record, leftOutHere);
  return FinishEntry(entry);
}

void MUpdateInstallerWindow::CommitEntry(MXmlItem& entry, bool package, MLargeResourceLibrary& archive,
                                         MXmlItem& record, MStringList& leftOutHere) {
  // Elevated, the record decides what root writes only where it is root's word, and then only
  // inside its folder; the user's record is written through with the user's rights alone. The
  // update is merged into the very read that was judged: a record swapped since is never used.
  std::string trusted;
  std::unique_ptr<MUserRights> rights;
  MRecordTrust::HeldFolder held;
  try {
    uid_t user = 0;
    rights = MRecordTrust::TakeRightsFor(MFile::GetCurrentPath(), trusted, record, &held, &user);
    // Every value the entry acts on comes from this read: the folder its program runs in, whom it
    // runs for and, for an index already fetched, the server the index came from.
    MString const judgedMainPath = record.GetExistingAttribute(MString("mainpath"));
    if (!updateItem) CheckListedFrom(record);
    mainPath = judgedMainPath;
    entryUser_ = user;
  } catch (MException&) {
    entryRefused_ = true;
    throw;
  }
  MXmlItem run;
  run.SetName(MString("update"));
  MergeFileLists(record, archive.header, run, leftOutHere);
  try {
    if (!trusted.empty()) MRecordTrust::CheckPlacedInside(run, trusted);
  } catch (MException&) {
    entryRefused_ = true;
    throw;
  }
  // Every name and every file's data are checked before anything is written.
  engine.CheckRun(run, archive);
  RecordEntry(record, entry, package);
  // The record and the files take effect together, or not at all: a run stopped half way is
  // finished or undone by the next run that takes the installation's lock.
  MString const statePath = MInstallationRecord::PathIn(MFile::GetCurrentPath());
  MSetupTransaction transaction(MSetupTransaction::JournalPath(statePath),
                                [this](MString const& line) { engine.Log(line); }, &run);
  // Root's own installation below someone else's folder: the writes land in the folder judged, or
  // the commit fails (a folder swapped in since is another's).
  if (held.valid) transaction.AddFolderIdentity(MFile::GetCurrentPath(), held.device, held.inode);
  engine.transaction = &transaction;
  MScopeGuard detach([this] { engine.transaction = nullptr; });
  try {
    engine.Process(&run, &archive, nullptr, fileInfo, fileProgress, totalProgress, 0);
    fileInfo->SetContent(Text(MString("Updating installation state...")));
    transaction.StageRecord(record, statePath);
    transaction.Commit();
  } catch (MException&) {
    engine.transaction = nullptr;
    // Past its mark the commit stands: nothing is undone, and the next run finishes it.
    entryUnfinished_ = transaction.IsCommitted();
    entryNothingLeft_ = transaction.GiveUp();
    throw;
  }
  entryCommitted_ = true;
  if (leftBackup.IsEmpty()) leftBackup = transaction.LeftBackup();
}

void MUpdateInstallerWindow::NoteInstalled(MString const& name, MXmlItem const& record,
                                           MStringList const& leftOutHere) {
  setupState = record;
  for (int i = 0; i < leftOutHere.GetCount(); ++i) leftOut.Add(leftOutHere[i]);
  MStringList const& skipped = engine.GetSkippedFiles();
  for (int i = 0; i < skipped.GetCount(); ++i) {
    // A file skipped by several entries is named once.
    std::string key;
    MFileSystem::ToSystemPath(skipped[i], key);
    if (skippedKeys_.insert(key).second) skippedFiles.Add(skipped[i]);
  }
  installedNames.Add(name);
  // The entry is one step of the bar, complete once recorded; the engine only filled its share.
  ++progressRecorded_;
  ShowTotalProgress(0);
}

bool MUpdateInstallerWindow::FinishEntry(MXmlItem& entry) {
  if (entry.HasAttribute(MString("showinfo"))) {
    MString const info = entry.GetAttribute();
    OnGuiThread([this, info] { MShowInfo(Markup(info), this); });
  }
  bool const restart = Flag(entry, "restart");
  if (restart && !updateItem)
    OnGuiThread([this] {
      MShowInfo(Text(MTranslated("The update requires the installer to exit. Please run the update installer again "
                                 "later.")),
                this);
    });
  if (entry.HasAttribute(MString("execute"))) {
    MString const program = ProgramPath(mainPath, entry.GetAttribute());
    MFile::ExecuteUntrustedFile(program, entryUser_, mainPath, restart ? 0 : 1);
  }
  return restart;
}

double MUpdateInstallerWindow::TotalProgressValue(int recorded, int entries, double share) {
  if (entries <= 0) return 0;
  if (recorded >= entries) return entries;
  share = share > 0 ? (share < 1 ? share : 1) : 0;
  double const value = recorded + share;
  double const below = 0.99 * entries;
  return value < below ? value : below;
}

void MUpdateInstallerWindow::ShowTotalProgress(double share) {
  totalProgress->SetAll(0, progressEntries_, TotalProgressValue(progressRecorded_, progressEntries_, share));
  totalProgress->FlushMessages();
}

void MUpdateInstallerWindow::OnGuiThread(std::function<void()> const& request) {
  if (std::this_thread::get_id() == guiThread_) {
    request();
    return;
  }
  // Modal boxes belong to the GUI thread: it runs the request from its event queue while the
  // worker waits for the answer.
  guiRequest_ = &request;
  guiRequestEvent_.Execute(MEventProcessor::Global, MEventParams{});
  guiAnswered_.Lock();
}

void MUpdateInstallerWindow::OnGuiRequest(MEventParams&) {
  std::function<void()> const* request = guiRequest_;
  guiRequest_ = nullptr;
  MScopeGuard answer([&] { guiAnswered_.Unlock(); });
  if (request) (*request)();
}

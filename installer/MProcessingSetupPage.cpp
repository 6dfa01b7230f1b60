#include "installer/MProcessingSetupPage.h"

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "installer/MDirectorySetupPage.h"
#include "installer/MEarlierInstallation.h"
#include "installer/MInfoSetupPage.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MResultTexts.h"
#include "installer/MRunLock.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupProcessing.h"
#include "installer/MSetupShortcuts.h"
#include "installer/MSetupTransaction.h"
#include "installer/MSetupWindow.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "io/MUserRights.h"
#include "io/MWriteFailure.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

using MSetupDefinition::GetInteger;
using MSetupDefinition::GetRequired;

MString SetupCopyPath(MString const& folder) {
  MString name("setup");
  return MPathFormat<0>::AppendPath(folder, name << MFile::PostfixEXE);
}

// Element names are written as they are; the reader takes every character into a name but codes
// 0-32 and < > " / ! =, and reads "<?" as a processing instruction. A key it could not read back
// would leave a registry that no later installation can load.
bool IsReadableKey(MString const& key) {
  if (key.IsEmpty() || key[0].code == '?') return false;
  for (int i = 0; i < key.GetLength(); ++i) {
    unsigned const c = key[i].code;
    if (c <= 32 || c == '<' || c == '>' || c == '"' || c == '/' || c == '!' || c == '=') return false;
  }
  return true;
}

// Whether this thread's user may write the registry of installations' folder.
bool MayWriteRegistry() {
  std::string folder;
  MString const path = MPathFormat<0>::ExtractPath(MFile::GetSystemInstallationFile());
  return MFileSystem::ToSystemPath(MFile::GetCorrectPath(path), folder) && MUserRights::WriteRefusal(folder.c_str()) == 0;
}

// Each "files" element of the definition, then each of its "copy" children.
template <class F>
void ForEachPlacement(MXmlItem& root, F const& f) {
  MPointerList<MXmlItem> groups;
  MSetupDefinition::GetSubItems(root, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i) {
    f(*groups[i]);
    MPointerList<MXmlItem> copies;
    MSetupDefinition::GetSubItems(*groups[i], MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) f(*copies[c]);
  }
}

}  // namespace

MProcessingSetupPage::MProcessingSetupPage(MControl* parent, MString id)
    : MSetupPage(parent, id), mainPath(MFile::SystemPath::Get(MFile::SystemPath::Data)) {
  auto* header =
      new MStaticHeader(this, MString("header"), MTranslated("Setup is now installing the software, please wait."));
  (new MLayoutTop(this))->Add(header);

  auto* grid = new MLayoutGrid(this, 2, 0);
  infoText = CreateLabel<MStatic, char const*>(MContent(MTranslated("Actually performing"), MContent::SingleLine),
                                               MString("Info"), "");
  infoText->SetFont(MStdFont::Bold);
  fileInfoText = CreateLabel<MStatic, char const*>(MContent(MString(), MContent::SingleLine), MString("FileInfo"), "");
  fileInfoText->Flags.UpperCaseText = false;  // file paths, in their own letter case
  auto* space = new MContainer(this, MString("space"));
  space->MinimalClientSize.y = 24;
  space->LayoutRatio = MVector2DT<int>(0, 0);
  grid->Add(space);
  grid->OmitOneField();
  totalProgress = new MProgressBar(this, MString("TotalProgess"));
  CreateLabelForControl(MContent(MTranslated("Total progress"), MContent::SingleLine), totalProgress);
  fileProgress = new MProgressBar(this, MString("OpProgress"));
  CreateLabelForControl(MContent(MTranslated("File progress"), MContent::SingleLine), fileProgress);
}

MProcessingSetupPage::~MProcessingSetupPage() = default;

bool MProcessingSetupPage::Do(int) {
  MXmlItem& root = GetSetupWindow().GetDefinition();
  run_.reset();
  runFailure_.reset();
  runLock_.Unlock();
  mayWrite_ = false;
  refusal_ = MString();
  MMadeFolders::Start(root);
  madeBefore_ = MMadeFolders::Get(root).size();
  MPointerList<MXmlItem> directories;
  MSetupDefinition::GetSubItems(root, MString("directory"), directories);
  refusal_ = RefusalOf(directories);
  if (refusal_.IsEmpty()) MakeFolders(directories);
  Initialize();
  return false;
}

MString MProcessingSetupPage::RefusalOf(MPointerList<MXmlItem> const& directories) {
  // A folder the folder page would refuse (a page that skipped itself records the defaults) is
  // refused before any folder is made.
  // So is a main folder that cannot be made, or holds another product's installation; another
  // folder is told when it is made, as before.
  MXmlItem const& root = GetSetupWindow().GetDefinition();
  bool mainFolder = true;
  for (int i = 0; i < directories.GetCount(); ++i) {
    MXmlItem& directory = *directories[i];
    if (GetInteger(directory, MString("Available"), 1) == 0 || !directory.HasAttribute(MString("path"))) continue;
    MString const path = directory.GetAttribute();
    if (!MIsRefusedInstallationFolder(path)) {
      MString problem;
      if (mainFolder) {
        problem = MInstallationFolderProblem(path);
        if (problem.IsEmpty())
          problem =
              MEarlierInstallation::OtherProductRefusal(MEarlierInstallation::JudgeRecordIn(root, path), path, root);
      }
      if (!problem.IsEmpty()) return problem;
      mainFolder = false;
      continue;
    }
    MString refusal = MTranslated(MRefusedFolderText);
    refusal << " "
            << MString(MStringFormatter(MTranslated(MRefusedFolderNamedText))
                           .arg(directory.GetAttribute(MString("name"), MString()))
                           .arg(path));
    return refusal;
  }
  return MString();
}

void MProcessingSetupPage::MakeFolders(MPointerList<MXmlItem> const& directories) {
  MSetupWindow& window = GetSetupWindow();
  MXmlItem& root = window.GetDefinition();
  bool first = true;
  for (int i = 0; i < directories.GetCount(); ++i) {
    MXmlItem& directory = *directories[i];
    bool main = false;
    try {
      if (GetInteger(directory, MString("Available"), 1) == 0) continue;
      // One form of the folder for the macro, the record and the registry: the one made.
      MString const given = GetRequired(directory, MString("path"));
      MString const resolved = MResolvedInstallationFolder(given);
      MString const path = resolved.IsEmpty() ? given : resolved;
      directory.SetAttribute(MString("path"), path);
      main = first;
      if (first) mainPath = path;
      first = false;
      window.AddPathMacro(GetRequired(directory, MString("id")), path);
      if (main) {
        // The other folders are made only by the run that holds the lock.
        if (!MakeMainFolder()) return;
        continue;
      }
      MMadeFolders::Make(path, root, [this](MString const& folder) { JournalFolder(folder); });
    } catch (MException& e) {
      // Without its main folder the installation does not start: nothing more is made.
      if (main) {
        refusal_ = e.message;
        return;
      }
      MShowError(MContent(e.message, MContent::SingleLine), this);
    }
  }
  if (!first) return;
  // No folder was chosen: the product's own place among those installed without one, never
  // another product's, whose installation would no longer be its own.
  try {
    mainPath = MEarlierInstallation::FolderWithoutChoice(root);
    refusal_ =
        MEarlierInstallation::OtherProductRefusal(MEarlierInstallation::JudgeRecordIn(root, mainPath), mainPath, root);
    if (refusal_.IsEmpty()) MakeMainFolder();
  } catch (MException& e) {
    refusal_ = e.message;
  }
}

bool MProcessingSetupPage::MakeMainFolder() {
  // The main folder appears with the run's lock file and journal in it: a run stopped before it
  // took the lock leaves no empty folder that the next run would take for the user's.
  MMadeFolders::Make(
      mainPath, GetSetupWindow().GetDefinition(), [this](MString const& folder) { JournalFolder(folder); },
      MInstallationRecord::PathIn(mainPath));
  return mayWrite_ = TakeLock();
}

void MProcessingSetupPage::JournalFolder(MString const& folder) {
  if (!run_) return;
  try {
    run_->AddFolder(folder);
  } catch (MException& e) {
    run_.reset();
    runFailure_ = std::make_unique<MException>(e);
  }
}

bool MProcessingSetupPage::TakeLock() {
  // The folders a stopped installation made and this one found there (the lock keeps them) are
  // this run's to take back or to record.
  std::vector<MString> madeByStoppedRun;
  MXmlItem& root = GetSetupWindow().GetDefinition();
  bool const taken = MTakeRunLock(runLock_, MInstallationRecord::PathIn(mainPath), &madeByStoppedRun, &root);
  if (!taken) return false;
  MMadeFolders::Add(root, madeByStoppedRun);
  // The journal lists the folders made so far at once: a run stopped from here on leaves them to
  // the next one, which takes them back while empty.
  MWriteFailure::Clear();
  try {
    run_ = std::make_unique<MSetupTransaction>(
        MSetupTransaction::JournalPath(MInstallationRecord::PathIn(mainPath)),
        [this](MString const& line) {
          if (log_) log_(line);
        },
        &root);
    run_->HandBackFolders();
    std::vector<std::string> const listed = MMadeFolders::Get(root);
    std::vector<MString> made;
    for (std::size_t i = madeBefore_; i < listed.size(); ++i)
      made.push_back(MFileSystem::FromSystemPath(listed[i].c_str()));
    run_->AddFolders(made);
  } catch (MException& e) {
    // A journal that cannot be written (a full disk) fails the installation, on the error page.
    run_.reset();
    runFailure_ = std::make_unique<MException>(e);
  }
  return true;
}

void MProcessingSetupPage::LetGoOfMadeFolders() {
  MLetGoOfLock(runLock_, MInstallationRecord::PathIn(mainPath));
  MMadeFolders::Unmake(GetSetupWindow().GetDefinition(), madeBefore_);
}

void MProcessingSetupPage::RunPage() {
  MSetupWindow& window = GetSetupWindow();
  auto* errorInfo = dynamic_cast<MInfoSetupPage*>(window.errorPage);
  // The error page tells the failure and stays on screen while the user makes room or chooses
  // anew; a box before it would say the same again. Another kind of error page gets the box.
  auto tell = [&](MString const& failure) {
    if (errorInfo)
      errorInfo->SetFailure(failure);
    else
      MShowError(MContent(failure, MContent::SingleLine), this);
  };
  auto toErrorPage = [&] {
    runLock_.Unlock();
    SetVisible(0);
    if (window.errorPage) window.errorPage->Process(0);
  };
  // The installation cannot start: a refused folder, one that cannot be made, another run that
  // changes this installation (its box was shown on entering). Nothing is written: the folders
  // made on entering go again, and the user chooses anew on the folder page.
  if (!refusal_.IsEmpty() || !mayWrite_) {
    MDirectorySetupPage* folders = nullptr;
    for (MSetupPage* page = prevPage; page && !folders; page = page->prevPage)
      folders = dynamic_cast<MDirectorySetupPage*>(page);
    bool const back = folders && folders->edits.GetCount() > 0;
    if (!refusal_.IsEmpty() && back) MShowError(MContent(refusal_, MContent::SingleLine), this);
    run_.reset();
    LetGoOfMadeFolders();
    SetVisible(0);
    if (back && folders->ReturnWithChoicesKept()) return;
    if (!refusal_.IsEmpty()) tell(refusal_);
    toErrorPage();
    return;
  }
  try {
    Install();
  } catch (MException& e) {
    why_ = CauseOf(e);
    // The lock file goes with what the run made, and the folders it made with it.
    if (nothingLeft_) LetGoOfMadeFolders();
    tell(FailureText(e.message));
    toErrorPage();
    return;
  }
  // Let go before the next page: what it starts (the installed program) may take the lock itself.
  runLock_.Unlock();
  SetVisible(0);
  if (nextPage)
    nextPage->Process(0);
  else
    window.EndRun(MModalValue::Ok);
}

void MProcessingSetupPage::Install() {
  MSetupWindow& window = GetSetupWindow();
  MXmlItem& root = window.GetDefinition();
  SetDestinations(root);
  MString const statePath = MInstallationRecord::PathIn(mainPath);
  MSetupProcessing engine;
  auto const log = [&engine](MString const& line) { engine.Log(line); };
  // Everything the installation writes is one transaction, committed with its record: a failure
  // (or a kill, found by the next run) leaves nothing of it and what it replaced as it was.
  // Any installation whose record stands there stays as it was when this run fails, also one the
  // run fails before it reads.
  overEarlier_ = MFileSystem::GetKind(MFile::GetCorrectPath(statePath)) == MFileSystem::Kind::Other;
  committed_ = false;
  if (!run_) {
    M_ASSERT(runFailure_, "The installation runs only once its lock is taken");
    nothingLeft_ = true;
    throw MException(*runFailure_);
  }
  std::unique_ptr<MSetupTransaction> const own = std::move(run_);
  MSetupTransaction& transaction = *own;
  log_ = log;
  MScopeGuard forget([this] { log_ = nullptr; });
  engine.transaction = &transaction;
  try {
    // Read before anything is written, while the registry still names the earlier installation.
    std::unique_ptr<MXmlItem> earlier = MEarlierInstallation::ReadOwnRecord(root, mainPath, log);
    MakeDestinations(root, transaction);
    engine.Process(&root, &window.library, infoText, fileInfoText, fileProgress, totalProgress, 0);
    FlushMessages();

    MString const setupPath = SetupCopyPath(mainPath);
    window.installedSetupPath = setupPath;
    CopyInstaller(setupPath, transaction);
    MInstallationName(root);  // "name" is required beside "installationname" too

    infoText->SetContent(MContent(MString("Creating shortcuts..."), MContent::SingleLine));
    // The journal lists each link this run makes: a failure takes back those and no other of the
    // same name.
    transaction_ = &transaction;
    CreateShortcuts(MenuFolder(), root);
    transaction_ = nullptr;

    // Over an earlier installation of the product, the record keeps what that one put there: the
    // uninstaller removes what any of them installed, and still nothing of the user's.
    KeepEarlier(root, earlier.get());
    root.SetAttribute(MString("mainpath"), mainPath);
    root.SetAttribute(MString("adminrights"), window.adminRights);
    transaction.StageRecord(root, statePath);
    StoreInstallation(MInstallationKey(root), transaction);
    transaction.Commit();
  } catch (MException&) {
    engine.transaction = nullptr;
    transaction_ = nullptr;
    // Past its mark the commit stands: nothing is undone, and the next run finishes it.
    committed_ = transaction.IsCommitted();
    nothingLeft_ = transaction.GiveUp();
    throw;
  }
  engine.transaction = nullptr;
  window.skippedFiles = engine.GetSkippedFiles();
  window.leftBackup = transaction.LeftBackup();
}

void MProcessingSetupPage::KeepEarlier(MXmlItem& root, MXmlItem const* earlier) {
  if (!earlier) return;
  MEarlierInstallation::Keep(root, *earlier);
  // The folders the earlier installation made are the product's; of a record that does not list
  // them nothing is known, and neither is then of this one.
  if (MMadeFolders::IsListed(*earlier))
    MMadeFolders::Add(root, *earlier);
  else
    root.DeleteSubItems(MString("madefolders"));
}

MString MProcessingSetupPage::MenuFolder() {
  return MFile::SystemPath::Get(GetSetupWindow().adminRights ? MFile::SystemPath::StartMenuPrograms
                                                             : MFile::SystemPath::UserStartMenuPrograms);
}

MString MProcessingSetupPage::FailureText(MString const& cause) const {
  if (committed_) return MUnfinishedText(MFailedRun::Installation, cause, mainPath);
  return MFailureText(MFailedRun::Installation, cause, nothingLeft_, mainPath, MString(), why_, overEarlier_);
}

MFailureCause MProcessingSetupPage::CauseOf(MException const& e) {
  MFailureCause const cause = MFailureCauseOf(e, MWriteFailure::Last());
  if (cause != MFailureCause::Other) return cause;
  // A file of the running installer's own bundle that cannot be copied (a pipe, a folder that
  // cannot be read) is a damaged installer, whatever the disk.
  if (MModuleInstance && !MModuleInstance->path.IsEmpty()) {
    MString bundle = MFile::GetCorrectPath(MModuleInstance->path);
    bundle << "/";
    if (e.message.Search(bundle, 0) >= 0) return MFailureCause::DamagedInstaller;
  }
  return cause;
}

void MProcessingSetupPage::SetDestinations(MXmlItem& root) {
  auto setCurrentPath = [this](MXmlItem& item) {
    if (GetInteger(item, MString("enabled"), 0) == 0) return;
    MString const destination = item.HasAttribute(MString("destinationmac"))
                                    ? item.GetAttribute()
                                    : GetRequired(item, MString("destination"));
    item.SetAttribute(MString("currentpath"), ExpandPathString(destination));
  };
  ForEachPlacement(root, setCurrentPath);
}

void MProcessingSetupPage::MakeDestinations(MXmlItem& root, MSetupTransaction& transaction) {
  // The engine would make them as well; made here, the record lists those that were not there,
  // and the journal before they are made.
  auto const note = [&transaction](MString const& folder) { transaction.AddFolder(folder); };
  auto make = [&root, &note](MXmlItem& item) {
    if (GetInteger(item, MString("enabled"), 0) == 0 || !MSetupDefinition::GetFlag(item, MString("createpath"), true))
      return;
    MMadeFolders::Make(GetRequired(item, MString("currentpath")), root, note);
  };
  ForEachPlacement(root, make);
}

void MProcessingSetupPage::CopyInstaller(MString const& setupPath, MSetupTransaction& transaction) {
  if (!MModuleInstance || MModuleInstance->path.IsEmpty()) MThrow(0, "The running installer has no path.");
  MCopyInstallerBundle(MModuleInstance->path, setupPath, transaction);
}

void MProcessingSetupPage::StoreInstallation(MString const& key, MSetupTransaction& transaction) {
  // The next installation here takes this one's record in only where the registry names the
  // folder, so the entry is part of the commit. A run that may not write the registry (a user's:
  // it is root's) leaves it out, as a user's run asks no registry.
  if (!IsReadableKey(key) || !MayWriteRegistry()) return;
  transaction.AddRegistryEntry(key, MPathFormat<0>::ExtractPath(SetupCopyPath(mainPath)));
}

void MProcessingSetupPage::CreateShortcuts(MString folder, MXmlItem& item) {
  bool const adminRights = GetSetupWindow().adminRights != 0;
  MPointerList<MXmlItem> shortcuts;
  MSetupDefinition::GetSubItems(item, MString("shortcut"), shortcuts);
  for (int i = 0; i < shortcuts.GetCount(); ++i) {
    MXmlItem& shortcut = *shortcuts[i];
    MString target, arguments;
    if (shortcut.HasAttribute(MString("preset"))) {
      MString const preset = shortcut.GetAttribute();
      if (MSetupDefinition::IsKeyword(preset, "uninstall") || MSetupDefinition::IsKeyword(preset, "update")) {
        target = SetupCopyPath(mainPath);
        arguments = preset;
      }
    } else {
      target = ExpandPathString(GetRequired(shortcut, MString("destination")));
      arguments = shortcut.GetAttribute(MString("arguments"), MString());
    }
    if (target.IsEmpty() || !(MFile::Exists(target) || MPathFormat<0>::IsURL(target))) continue;
    GetRequired(shortcut, MString("name"));
    MGuarded("Links", [&] {
      MString const link = MSetupShortcuts::GetLinkPath(folder, shortcut, adminRights);
      if (transaction_) {
        // Listed before it is made: a stopped installation's links go with it. One that stands is
        // an earlier installation's and stays.
        transaction_->AddMissingFolders(MPathFormat<0>::ExtractPath(link));
        MString url = link;
        url << ".url";
        for (MString const& made : {link, url})
          if (MFileSystem::GetKind(MFile::GetCorrectPath(made)) == MFileSystem::Kind::None) transaction_->AddNew(made);
      }
      MFile::CreateLink(target, link, arguments, shortcut.GetValue());
    });
  }
  MPointerList<MXmlItem> directories;
  MSetupDefinition::GetSubItems(item, MString("shortcutdirectory"), directories);
  for (int i = 0; i < directories.GetCount(); ++i) {
    MString const sub = MSetupShortcuts::GetSubFolder(folder, *directories[i]);
    if (transaction_) transaction_->AddMissingFolders(sub);
    MFile::CreatePath(sub);
    CreateShortcuts(sub, *directories[i]);
  }
}

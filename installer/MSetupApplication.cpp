#include "installer/MSetupApplication.h"

#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "installer/MDownloader.h"
#include "installer/MElevatedProcess.h"
#include "installer/MExecuteAsRoot.h"
#include "installer/MPrivateCopy.h"
#include "installer/MSetupStartUp.h"
#include "installer/MUpdateInstallerWindow.h"
#include "installer/MUninstallWindow.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

namespace {

bool IsWord(MString const& text, char const* word) { return MLocale::CompareStringsNoCS(text, MString(word)) == 0; }

// A folder itself, never a link to one: the old places are in folders the user may write, and a
// link planted there must not make the elevated program move what it points to.
bool IsRealFolder(MString const& path) {
  return MFileSystem::GetKind(MFile::GetCorrectPath(path)) == MFileSystem::Kind::Folder;
}

void ShowError(MString const& message) { MShowError(MContent(message, MContent::SingleLine), nullptr); }

// A failed move is shown; the migration goes on.
bool MoveShowingErrors(MString const& source, MString const& target) {
  try {
    MFile::Move(source, target);
    return true;
  } catch (MException& e) {
    ShowError(e.message);
    return false;
  }
}

// The launcher's relaunch with administrator rights; false, with the user told that the run goes
// on without them, when it cannot be started.
bool RelaunchAsRoot(MString const& bundle) {
  try {
    MString executable = bundle;
    ExecuteAsRoot(executable << "/Contents/MacOS/setup.bin", "root");
    return true;
  } catch (MException& e) {
    MString text = MTranslated(
        "Setup was unable to get administrator permissions and will try to perform the installation without "
        "them.\n\nError message: ");
    MShowInfo(MContent(text << e.message, MContent::SingleLine), nullptr);
    return false;
  }
}

}  // namespace

void MInstallBundleStyles(MString const& bundle, MStyle& style) {
  MGuarded("MInstallBundleStyles", [&] {
    MString const shipped = MPathFormat<0>::AppendPath(bundle, MString("Contents/Resources/MTexturedStyles"));
    if (!IsRealFolder(shipped)) return;
    MString const folder = style.GetResourcePath();
    if (!MFile::IsDirectory(folder)) return;
    MStringList files;
    MFile::GetFileList(0, 1, MString(), shipped, 0, files);
    for (int i = 0; i < files.GetCount(); ++i) {
      MString const name = MPathFormat<0>::ExtractFileName(files[i]);
      MString const target = MPathFormat<0>::AppendPath(folder, name);
      // What is there already, a style the user edited or anything else, stays.
      if (MFile::Exists(target)) continue;
      MGuarded("MInstallBundleStyles", [&] { MFile::CopyFile(MPathFormat<0>::AppendPath(shipped, name), target); });
    }
  });
}

MModule* MCreateSetupApplication() { return new MSetupApplication(); }

MSetupApplication::MSetupApplication() = default;
MSetupApplication::~MSetupApplication() = default;

void MSetupApplication::PerformDownloading(MStream& stream) { MPerformDownloading(stream, path); }
bool MSetupApplication::RunUpdateManager() { return MUpdateInstallerWindow::PerformUpdate(); }
bool MSetupApplication::RunUninstaller() { return MUninstallWindow::Perform(); }

int MSetupApplication::GeneralFailure() {
  ShowError(MTranslated(
      "There are no installer data availble. The installer is probably corrupt, please download it again."));
  CloseMWindows();
  return 0;
}

void MSetupApplication::MoveOldFolders() {
  if (IsRealFolder(MString("/Users/Shared/AppData")))
    MoveShowingErrors(MString("/Users/Shared/AppData"), MFile::SystemPath::Get(MFile::SystemPath::Data));
  MString const appData = MFile::GetCorrectPath(MString("~/AppData"));
  if (!IsRealFolder(appData)) return;
  MoveShowingErrors(appData, MFile::SystemPath::Get(MFile::SystemPath::UserData));
  MString const menu = MFile::GetCorrectPath(MString("~/Menu"));
  if (IsRealFolder(menu)) MoveShowingErrors(menu, MFile::SystemPath::Get(MFile::SystemPath::UserStartMenu));
  MString const tmp = MFile::GetCorrectPath(MString("~/tmp"));
  if (IsRealFolder(tmp)) MGuarded("TMP remove", [&] { MFile::DeleteDir(tmp); });
}

bool MSetupApplication::RunInstalledCopy(MString const& bundle, MString const& folder) {
  if (parameters.GetCount() > 0 && IsWord(parameters[0], "update")) return RunUpdateManager();
  if ((parameters.GetCount() > 0 && IsWord(parameters[0], "updatesetup")) ||
      IsWord(MPathFormat<0>::ExtractFileNameNoExt(bundle), "updatesetup")) {
    MRefreshInstallerCopy(bundle, folder);
    return true;
  }
  bool const done = RunUninstaller();
  CloseMWindows();
  return done;
}

bool MSetupApplication::OpenSetupData(MString const& bundle, MString const& folder) {
  MString dataFile = MPathFormat<0>::AppendPath(bundle, MString("/Contents/Resources/setup.dat"));
  if (!MFile::Exists(dataFile)) dataFile = MPathFormat<0>::AppendPath(folder, MString("setup.dat"));
  if (MFile::IsFile(dataFile)) {
    // Opened once: what is verified is what gets loaded. A link or anything but a regular file
    // there is refused, without blocking on a FIFO.
    if (!MOpenSetupDataFile(dataFile, setupFile)) return false;
    setupStream = &setupFile;
    return true;
  }
  MString index = MPathFormat<0>::AppendPath(bundle, MString("/Contents/Resources/setup.multi"));
  if (!MFile::Exists(index)) index = MPathFormat<0>::AppendPath(folder, MString("setup.multi"));
  setupMulti.Open(index);
  if (!CheckParts()) return false;
  setupStream = &setupMulti;
  return true;
}

int MSetupApplication::RunSetupData() {
  bool update = false;
  bool failed = false;
  try {
    library.Load(*setupStream);
    if (library.header.HasSubItem(MString("updateinformation")))
      update = true;
    else
      failed = !PerformInstallation();
  } catch (MException&) {
    setupStream->Seek(0, MStream::Begin);
    PerformDownloading(*setupStream);
  }
  if (update) {
    try {
      failed = !PerformUpdatingEXE();
    } catch (MException& e) {
      ShowError(e.message);
      failed = true;
    }
  }
  CloseMWindows();
  // A failed installation is no success to whoever started the program.
  return failed ? -1 : 0;
}

int MSetupApplication::Main() {
  MPrepareElevatedProcess();
  MWindows::EnableGPU = false;
  InitMWindows(nullptr, nullptr, nullptr);

  MString const bundle = path;
  MString const folder = MPathFormat<0>::ExtractPath(bundle);
  if ((parameters.GetCount() == 0 || !IsWord(parameters[0], "root")) && RelaunchAsRoot(bundle)) return 1;

  MoveOldFolders();
  if (MWindowsInstance && MWindowsInstance->DefaultStyle) MInstallBundleStyles(bundle, *MWindowsInstance->DefaultStyle);

  try {
    if (parameters.GetCount() > 0 && IsWord(parameters[0], "md5")) {
      GenerateMD5();
      return 0;
    }
    MFile::SetCurrentPath(folder);
    if (MTellStoppedRun(bundle)) {
      CloseMWindows();
      return 0;
    }
    // A removal or an update that failed is no success to whoever started the program either.
    if (MFile::IsSoftwareInstallationPath(folder)) return RunInstalledCopy(bundle, folder) ? 0 : -1;
    if (!OpenSetupData(bundle, folder)) return -1;
    return RunSetupData();
  } catch (MPrivateCopyFailure& e) {
    // The installer is whole, but nothing was installed: whoever started it is told so.
    ShowError(e.message);
    CloseMWindows();
    return -1;
  } catch (MException&) {
    return GeneralFailure();
  }
}

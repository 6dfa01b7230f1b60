#pragma once

#include <functional>

#include "core/MString.h"
#include "gui/MWindowsModule.h"
#include "io/MFileStream.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MMultiFileStream.h"

class MSetupTransaction;
class MStream;
class MStyle;
class MXmlItem;

// The installer program's module. Main picks the run's role from the first parameter, what lies
// beside the bundle and the data file: the launcher that relaunches the program with
// administrator rights and waits ("root" absent), the "md5" tool, an installed copy (a
// "setup.state" beside the bundle: update manager, refresh of the installer copy, uninstaller) or
// a fresh installer, which verifies its data file (or multi-part data), loads it as the payload
// library and installs it, installs an update package, or downloads the product. The members
// are built in this order and destroyed in the reverse one; setupStream borrows setupFile or
// setupMulti. Main thread.
class MSetupApplication : public MWindowsModule {
public:
  MSetupApplication();
  ~MSetupApplication() override;
  MSetupApplication(MSetupApplication const&) = delete;
  MSetupApplication& operator=(MSetupApplication const&) = delete;

  // The run; its result is the exit status: 1 in the launcher after the relaunch, -1 when the
  // user declined corrupt data or the installation, the uninstallation, the update manager or the
  // update package failed, 0 on every other road.
  int Main() override;

  // The wizard, then the update manager when asked for; false when the installation failed.
  bool PerformInstallation();
  // The update package's installation; false when it was refused or failed.
  bool PerformUpdatingEXE();
  void PerformDownloading(MStream& stream);
  // The update manager of an installed copy; false when it failed.
  static bool RunUpdateManager();

  MFileStream setupFile;
  MMultiFileStream setupMulti;
  MStream* setupStream = nullptr;
  MLargeResourceLibrary library;

private:
  // Moves the data folders of older versions to their current places.
  void MoveOldFolders();
  // The "md5" tool: hashes the file named by the second parameter (or "setup.dat").
  void GenerateMD5();
  // Every part of setupMulti; false when the user declines corrupt parts. Errors pass on.
  bool CheckParts();
  // The uninstaller of an installed copy; false when it failed.
  bool RunUninstaller();
  // The installed copy's run (a "setup.state" in folder, the current folder): the update manager,
  // the refresh of the installer copy or the uninstaller, as the parameter or the bundle's name
  // asks; false when the update manager or the uninstaller failed.
  bool RunInstalledCopy(MString const& bundle, MString const& folder);
  // The fresh installer's data file (or multi-part data), in the bundle or beside it, opened and
  // checked into setupStream; false when the user declines corrupt data.
  bool OpenSetupData(MString const& bundle, MString const& folder);
  // The payload library loaded from setupStream and installed, or its update package installed,
  // or, when it is no library, the product downloaded; Main's result.
  int RunSetupData();
  // Shows the general failure (no installer data), closes the window manager; Main's result.
  int GeneralFailure();
};

// The installer's single data file, open in data, against the first line of the ".md5" file beside
// its path, under a progress window; false when the hash differs and the user declines to install
// anyway. data's own position is left alone. Something at the ".md5" path that is not a regular
// file (a link included) counts as a differing hash. Any other failure of the check itself (no
// ".md5", a read error) turns it off: true, without a message. With knownHash (the file's MD5,
// taken while it was copied) the file is not read again.
bool MCheckSetupDataFile(MFileStream& data, MString const* knownHash = nullptr);

// Opens the single data file at path into file (refusing a link or anything but a regular file)
// and checks it (MCheckSetupDataFile); false when the user declines corrupt data. When elevated
// and the file may be written by someone but root, the file is copied into a temporary file of
// its own while it is hashed, the check takes that hash, and file is left open on the copy: what
// was checked is what the installation reads. Errors of the copy throw.
bool MOpenSetupDataFile(MString const& path, MFileStream& file);

// Copies the style files the bundle carries (Contents/Resources/MTexturedStyles) into the folder
// where the style looks for style files (its GetResourcePath; Main passes the default style), so
// that the fallbacks to a named style ("Minimalistic") find them. A file already there, edited or
// not, stays; failures are silent.
void MInstallBundleStyles(MString const& bundle, MStyle& style);

// Copies bundle without its data file to copy, with the copied setup.bin at mode 0755, as a step
// of the transaction: a copy where none stands is listed as a new tree; over an earlier copy each
// file is written beside the one it replaces (new ones listed as new), so that the earlier copy
// stays whole until the transaction commits. Nothing happens when bundle is copy itself. Copy
// errors throw.
void MCopyInstallerBundle(MString const& bundle, MString const& copy, MSetupTransaction& transaction);
// The same in a transaction of its own, committed: a copy that fails leaves the earlier one whole.
// It runs under the lock of the installation in copy's folder, taken quietly (shared with the
// caller's when it holds it), and writes through that installation's journal: a refresh killed
// half way is finished or undone by the next run that takes the lock, and an old file its commit
// could not remove keeps the journal until that run removes it. Without the right to make the
// lock file it goes on without the journal, which it could not make either. Where no record
// stands once the lock is held (a stopped uninstallation it finished there), nothing is written
// and the registry's entries that name the folder go, as with any run's lock. Another run holding
// the lock, or another user's item at its name, throws.
void MReplaceInstallerCopy(MString const& bundle, MString const& copy);

// MReplaceInstallerCopy onto the installer copy "setup.app" in folder, retrying a failed copy
// (the lock held by another run among the failures) after a second up to 10,000 times. Reports
// nothing. Nothing happens when bundle is that copy itself.
void MRefreshInstallerCopy(MString const& bundle, MString const& folder);

// After the wizard: runs the update manager on the installed folder (which becomes the current
// folder) when the definition has "updateaddress", its "executeupdate" item (appended when
// missing) an "enabled" that is not 0, and the installation reached installedSetupPath. An
// MException of the update manager is shown; the installation stays done. True when it ran.
bool MOpenUpdateManagerAfterInstallation(MXmlItem& definition, MString const& installedSetupPath,
                                         std::function<void()> const& updateManager);

// The update manager of an installed copy, or the test seam's stand-in in test builds (which
// succeeds); false when it failed.
bool MRunUpdateManager();

// The program's module factory (MModuleFactoryFunction).
MModule* MCreateSetupApplication();

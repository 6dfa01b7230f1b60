// The installation of downloaded updates on the update manager's worker thread. Not part of this
// build yet: the worker reports that it cannot install, and installing a package throws, so no
// run ever tells the user that something was installed.
#include "core/MError.h"
#include "core/MTranslator.h"
#include "installer/MUpdateInstallerWindow.h"

namespace {
constexpr char const* kNotAvailable = "Installing updates is not available in this version.";
}  // namespace

int MUpdateInstallerWindow::Thread() {
  errorText = MTranslator::TranslateMessage(MString(kNotAvailable));
  return 0;
}

bool MUpdateInstallerWindow::InstallUpdate(MXmlItem&, MStream&) { MThrow(0, kNotAvailable); }

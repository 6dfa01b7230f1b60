// The installation road: the wizard, then the update manager when the definition and the user
// ask for it and the installation reached its folder.
#include <functional>

#include "core/MError.h"
#include "core/MTestSeam.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MSetupWindow.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

namespace {
struct UpdateManagerSeam : MTestSeam<UpdateManagerSeam, void (*)()> {};
}  // namespace

#if M_TEST_SEAMS
void MSetSetupUpdateManagerForTests(void (*run)()) { UpdateManagerSeam::Set(run); }
#endif

bool MSetupApplication::PerformInstallation() {
  MSetupWindow window(library);
  window.RunModal();
  MOpenUpdateManagerAfterInstallation(library.header, window.installedSetupPath, [this] { RunUpdateManager(); });
  return !window.failed;
}

bool MRunUpdateManager() {
  auto const run = UpdateManagerSeam::Get();
  if (!run) return MSetupApplication::RunUpdateManager();
  run();
  return true;
}

bool MOpenUpdateManagerAfterInstallation(MXmlItem& definition, MString const& installedSetupPath,
                                         std::function<void()> const& updateManager) {
  if (!definition.HasAttribute(MString("updateaddress"))) return false;
  MXmlItem* update = definition.GetSubItem(MString("executeupdate"));
  if (!update->HasAttribute(MString("enabled"))) return false;
  if (MSetupDefinition::ToInteger(update->GetAttribute()) == 0) return false;
  if (installedSetupPath.IsEmpty()) return false;
  MFile::SetCurrentPath(MPathFormat<0>::ExtractPath(installedSetupPath));
  // The installation itself is done: a failing update search is told as such, never as the
  // "no installer data" failure of the downloader road.
  try {
    if (auto run = UpdateManagerSeam::Get())
      run();
    else
      updateManager();
  } catch (MException& e) {
    MShowError(MContent(e.message, MContent::SingleLine), nullptr);
  }
  return true;
}

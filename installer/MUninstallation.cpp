// The removal of an installed product: its files, shortcuts, registry entry, state file, installer
// copy and, when nothing else is left, its folder.
#include "core/MGuard.h"
#include "installer/MSetupDefinition.h"
#include "installer/MUninstallWindow.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"

void MUninstallWindow::PerformUninstallation() {
  adminRights = static_cast<std::uint8_t>(
      MSetupDefinition::ToInteger(state.GetExistingAttribute(MString("adminrights"))) & 0xFF);
  SetStatus("Removing files...");

  processing.Process(&state, nullptr, nullptr, nullptr, nullptr, progress, 1);

  using Kind = MFile::SystemPath;
  try {
    DeleteShortcuts(Kind::Get(adminRights ? Kind::StartMenuPrograms : Kind::UserStartMenuPrograms), state);
  } catch (MException&) {
    try {
      DeleteShortcuts(Kind::Get(adminRights ? Kind::StartMenu : Kind::UserStartMenu), state);
    } catch (MException&) {
      processing.AddFailedRemoval();
    }
  }

  MString key = state.HasAttribute(MString("installationname")) ? state.GetAttribute()
                                                                 : state.GetExistingAttribute(MString("name"));
  MGuarded("Store installations XML", [&] {
    MString const file = MFile::GetSystemInstallationFile();
    MXmlItem registry;
    registry.SetName(MString("Installations"));
    registry.Load(file);
    key.CutOffInside();
    if (registry.HasSubItem(key)) registry.GetSubItem()->Delete();
    registry.Save(file, 0, MString("utf-8"));
  });

  MFile::DeleteFile(MPathFormat<0>::AppendPath(mainPath, MString("setup.state")));
  MString copy("setup");
  copy << MFile::PostfixEXE;
  try {
    MFile::Delete(MPathFormat<0>::AppendPath(mainPath, copy));
  } catch (MException&) {
  }
  try {
    MFile::DeleteDir(mainPath);
  } catch (MException&) {
  }
  SetStatus("Done.");
}

// TEMPORARY until the shortcut removal is merged.
void MUninstallWindow::DeleteShortcuts(MString, MXmlItem&) {}

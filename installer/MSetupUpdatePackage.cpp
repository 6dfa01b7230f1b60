// An update package given as the data file: installed into the product's installation, whose
// installer copy is then refreshed from the package's bundle.
#include <memory>
#include <string>

#include "core/MError.h"
#include "core/MTranslator.h"
#include "installer/MEarlierInstallation.h"
#include "installer/MInstallationFolder.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupApplication.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MFile.h"
#include "io/MPathFormat.h"
#include "io/MUserRights.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "richtext/MContent.h"
#include "widgets/MMessageDialog.h"

namespace {

// The folder the user picks until it holds an installation of the product; empty when the user
// does not want to look for one. Cancelling the choice throws.
MString AskForInstallation(MXmlItem const& definition) {
  if (!MShowYesNo(MContent(MTranslated("No installation has been found on this computer. Would you like to select the "
                                       "installation directory manually?"),
                           MContent::SingleLine),
                  nullptr, 1))
    return MString();
  for (;;) {
    auto dialog = std::make_unique<MDirectoryDialog>(MString("SelectInstallation"), MString("Select installation path"),
                                                     MString("/"), 1);
    if (dialog->DoModal(MControl::KeepOwner()) == MModalValue::Cancel)
      MThrow(0, "Update installation has been cancelled.");
    MString const folder = dialog->Tree->GetPath(dialog->Tree->SelectedItem);
    MString const refusal = MEarlierInstallation::OtherProductRefusal(
        MEarlierInstallation::JudgeRecordIn(definition, folder), folder, definition);
    if (!refusal.IsEmpty()) {
      MShowError(MContent(refusal, MContent::SingleLine), nullptr);
      continue;
    }
    if (MFile::IsSoftwareInstallationPath(folder)) return folder;
    MShowError(
        MContent(MTranslated("Sorry, there is no installation present in specified directory."), MContent::SingleLine),
        nullptr);
  }
}

}  // namespace

bool MSetupApplication::PerformUpdatingEXE() {
  MXmlItem& definition = library.header;
  MXmlItem& update = *definition.GetExistingSubItemOrException(MString("updateinformation"));
  MString const product = MInstallationName(definition);

  MString folder;
  try {
    folder = MFile::GetSoftwareInstallationPath(product);
  } catch (MException&) {
    // Not found: the user is asked below.
  }
  // A folder that holds another product's installation is not this product's, whatever names it:
  // the update would change that installation as if it were its own.
  if (folder.IsEmpty() ||
      MEarlierInstallation::JudgeRecordIn(definition, folder).kind == MEarlierInstallation::RecordInFolder::Other)
    folder = AskForInstallation(definition);
  // Without a folder the installation beside the package's bundle (the current folder) is used.
  if (!folder.IsEmpty()) MFile::SetCurrentPath(folder);

  // A run refused for want of rights writes nothing, its installer copy neither. The installed copy
  // of the installer takes the package's, with the rights the update had, before the installation's
  // lock goes: no other run changes the installation while it is copied. A failure leaves the old
  // copy.
  return MUpdateInstallerWindow::PerformUpdate(update, *setupStream, [&] {
    try {
      std::string trusted;
      std::unique_ptr<MUserRights> const rights = MRecordTrust::TakeRightsFor(MFile::GetCurrentPath(), trusted);
      MString name("setup");
      // The folder as the lock was taken on it, so that the refresh shares that lock.
      MReplaceInstallerCopy(path, MPathFormat<0>::AppendPath(MFile::GetCurrentPath(), name << MFile::PostfixEXE));
    } catch (MException&) {
    }
  });
}

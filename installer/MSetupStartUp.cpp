#include "installer/MSetupStartUp.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRunLock.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MInstallationNames.h"
#include "io/MPathFormat.h"
#include "lists/RegisterLists.h"
#include "presets/RegisterPresets.h"
#include "richtext/MContent.h"
#include "styles/RegisterStyles.h"
#include "widgets/MMessageDialog.h"
#include "widgets/RegisterWidgets.h"

void MRegisterSetupLayers() {
  RegisterWidgets();
  RegisterLists();
  RegisterStyles();
  RegisterPresets();
}

namespace {

// The folder's entries by name; empty when it cannot be read.
std::vector<std::string> Entries(MString const& folder) {
  std::vector<std::string> names;
  std::string path;
  if (!MFileSystem::ToSystemPath(folder, path)) return names;
  DIR* listing = opendir(path.c_str());
  if (!listing) return names;
  while (dirent const* entry = readdir(listing)) {
    std::string const name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// The objects standing in the folder's tree: each one a stopped run may have made there, and so
// listed in its journal. Counted no further than any journal's allowance can use.
std::size_t ObjectsIn(MString const& folder) {
  constexpr std::size_t Enough = std::size_t(1) << 21;
  std::size_t count = 0;
  std::string path, name;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(folder), path)) return count;
  MFileSystem::Descriptor parent(MFileSystem::OpenParent(path, name));
  if (parent.Get() < 0) return count;
  MFileSystem::WalkTreeAt(
      parent.Get(), name,
      [&count](int, std::string const&, std::string const&, struct stat const&) { return ++count < Enough; });
  return count;
}

}  // namespace

bool MTellStoppedRun(MString const& bundle) {
  MString const folder = MPathFormat<0>::ExtractPath(bundle);
  MString copyName("setup");
  copyName << MFile::PostfixEXE;
  MString const state = MInstallationRecord::PathIn(folder);
  MString const lockFile = MInstallationNames::LockOf(state);
  MString const journal = MSetupTransaction::JournalPath(state);
  if (!MFileSystem::IsSameText(MPathFormat<0>::ExtractFileName(bundle), copyName) || MFile::Exists(state) ||
      MFile::Exists(MPathFormat<0>::AppendPath(bundle, MString("Contents/Resources/setup.dat"))) ||
      MFile::Exists(MPathFormat<0>::AppendPath(folder, MString("setup.dat"))))
    return false;
  bool const journaled = MFile::Exists(journal);
  if (!journaled && !MFile::IsFile(lockFile)) return false;
  // A stopped run's journal is taken before the folder is judged: an installation stopped before
  // its record stood is undone, an uninstallation stopped after its record went is finished, and
  // one that committed its record is uninstalled as any other.
  // The copy holds no definition of the run: the journal is judged by what stands in the folder.
  bool const takenBack = journaled && MTakeBackStoppedRun(folder, nullptr, ObjectsIn(folder));
  if (MFile::Exists(state)) return false;
  MTellWhatIsLeft(folder, takenBack);
  return true;
}

void MTellWhatIsLeft(MString const& folder, bool takenBack) {
  std::vector<std::string> const left = Entries(folder);
  if (takenBack && left.empty()) {
    MShowInfo(MContent(MTranslated("Uninstallation has been completed."), MContent::SingleLine), nullptr);
    return;
  }
  // What is left cannot be told from a stopped installation's, whose next run may still undo it:
  // it is named, not removed. The folder is named as the system reaches it, never as an empty text.
  std::string normalized;
  MString const shown = MFileSystem::NormalizePath(MFile::GetCorrectPath(folder), normalized)
                            ? MFileSystem::FromSystemPath(normalized.c_str())
                            : MFile::GetCorrectPath(folder);
  MString text =
      MStringFormatter(MTranslated("There is no installation in \"{0}\" for this uninstaller to remove: the "
                                   "installation's record, setup.state, is gone, as after an uninstallation that was "
                                   "stopped. What is left there is no longer installed, and may be deleted:"))
          .arg(shown)
          .GetString();
  for (std::string const& name : left) text << "\n- " << MFileSystem::FromSystemPath(name.c_str());
  MShowInfo(MContent(text, MContent::SingleLine), nullptr);
}

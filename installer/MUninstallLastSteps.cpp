// The last steps of a removal that leaves nothing the installation put there: the journal that lets
// the next run finish them, the record, the registry entry, the installer copy, the lock file and
// the folders, in that order.
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MSetupTransaction.h"
#include "installer/MUninstallPaths.h"
#include "installer/MUninstallWindow.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MUserRights.h"

using MUninstallPaths::Join;
using MUninstallPaths::Normalized;

namespace {

// Whether the folder is the shared data folder that holds the registry of installations.
bool IsTheRegistryFolder(MString const& folder) {
  std::string registry, normalized;
  return Normalized(MPathFormat<0>::ExtractPath(MFile::GetSystemInstallationFile()), registry) &&
         Normalized(folder, normalized) && registry == normalized;
}

}  // namespace

bool MUninstallWindow::RemoveWhatIsLeft() {
  // The product stays registered, with its state file and its installer copy, while anything the
  // installation put there is left: a second run can finish it. A product without a folder of its
  // own keeps its state in the shared data folder, which stays.
  bool const shared = IsTheRegistryFolder(mainPath);
  if (!JudgeWhatIsLeft(shared)) return false;
  // From the journal on, the removal is finished by this run or by the next one that takes the
  // lock, whose journal tells what is left to take. That is so only for the record the
  // uninstaller runs beside, whose removal is allowed and reached by its path; any other record is
  // tried as it was.
  MString const stateFile = MInstallationRecord::PathIn(mainPath);
  bool const decided = MayFinishByPath(stateFile);
  MString copy("setup");
  copy << MFile::PostfixEXE;
  copy = MPathFormat<0>::AppendPath(mainPath, copy);
  AtLastStep(LastStep::Journal);
  std::unique_ptr<MSetupTransaction> journal;
  if (decided) journal = JournalLastSteps(stateFile, copy, shared);
  RemoveRecord(stateFile, journal.get());
  TakeStepsAfterRecord(copy, shared, journal.get());
  return true;
}

bool MUninstallWindow::JudgeWhatIsLeft(bool shared) {
  // The user's items keep the folder that holds them, and nothing more.
  Leftovers left;
  if (!shared) {
    RemoveEmptiedFolders();
    std::string folder;
    if (Normalized(mainPath, folder)) FindLeftoversIn(folder, MString(), true, left);
  }
  kept_ = left.foreign;
  completed_ = left.readOnly.count == 0 && left.locked.count == 0 &&
               std::all_of(std::begin(left.byVerdict), std::end(left.byVerdict),
                           [](LeftoverNames const& names) { return names.count == 0; });
  return completed_;
}

void MUninstallWindow::RemoveRecord(MString const& stateFile, MSetupTransaction* journal) {
  bool tried = false;
  try {
    AtLastStep(LastStep::Record);
    Remove(stateFile, [&] {
      tried = true;
      MFile::DeleteFile(stateFile);
    });
  } catch (MException& e) {
    // The record stays, and with it the installation, registered as before: nothing is left to
    // finish. A removal refused says why itself.
    if (journal) WithRecordRights([&] { journal->Close(); });
    if (!tried) throw;
    MString text = e.message;
    text << " "
         << MStringFormatter(MTranslated("{0} stays installed and registered, with its record and its uninstaller; "
                                         "run the uninstaller again once the record can be removed."))
                .arg(ShownName(softwareName))
                .GetString();
    MThrowText(text, e.code);
  }
}

void MUninstallWindow::TakeStepsAfterRecord(MString const& copy, bool shared, MSetupTransaction* journal) {
  // The entry goes only once the record went: a record that stays keeps the installation
  // registered. A folder made by the installation keeps it until the folder went, so that a run
  // stopped before tells the next one, through the entry, that the empty folder is no user's;
  // that run forgets it with the folder.
  std::string folder;
  bool const folderGoes = !shared && !(Normalized(mainPath, folder) && keptFolders_.count(folder));
  if (!folderGoes) {
    AtLastStep(LastStep::RegistryEntry);
    RemoveRegistryEntry();
  }
  AtLastStep(LastStep::Copy);
  try {
    removeTree_ = true;
    Remove(copy, [&] { MFile::Delete(copy); });
  } catch (MException&) {
  }
  removeTree_ = false;
  AtLastStep(LastStep::Lock);
  if (journal) WithRecordRights([&] { journal->Close(); });
  // The lock file goes while the lock stays held: the state is gone, so a later start finds
  // nothing to uninstall, and the folder can go.
  if (runLock_) runLock_->RemoveFile();
  if (!shared) {
    AtLastStep(LastStep::Folders);
    try {
      Remove(mainPath, [&] { MFile::DeleteDir(mainPath); });
    } catch (MException&) {
    }
    RemoveMadeFolders();
  }
  if (folderGoes) {
    AtLastStep(LastStep::RegistryEntry);
    RemoveRegistryEntry();
  }
}

bool MUninstallWindow::MayFinishByPath(MString const& stateFile) const {
  std::string folder, current;
  return heldFolder_.Get() < 0 && Normalized(mainPath, folder) && Normalized(MFile::GetCurrentPath(), current) &&
         folder == current && (!acting_.judged || VerdictOn(stateFile) != Verdict::Refused);
}

void MUninstallWindow::WithRecordRights(std::function<void()> const& action) const {
  if (acting_.judged && VerdictOn(MInstallationRecord::PathIn(mainPath)) == Verdict::AsUser) {
    MUserRights rights(acting_.writers.user, acting_.group);
    action();
  } else {
    action();
  }
}

std::unique_ptr<MSetupTransaction> MUninstallWindow::JournalLastSteps(MString const& stateFile, MString const& copy,
                                                                      bool shared) const {
  std::unique_ptr<MSetupTransaction> journal;
  std::string folder, copyPath;
  if (!Normalized(mainPath, folder) || !Normalized(copy, copyPath)) return journal;
  // A journal that cannot be written leaves the removal as it was before there was one.
  MGuarded("Uninstallation journal", [&] {
    WithRecordRights([&] {
      auto made = std::make_unique<MSetupTransaction>(MSetupTransaction::JournalPath(stateFile));
      // Each folder whose entries are listed with the identity it has now: a folder put in its
      // place since leads the next run nowhere.
      auto identify = [&made](std::string const& path, struct stat const& st) {
        if (S_ISDIR(st.st_mode))
          made->AddFolderIdentity(MFileSystem::FromSystemPath(path.c_str()), st.st_dev, st.st_ino);
      };
      struct stat st;
      if (lstat(folder.c_str(), &st) == 0) identify(folder, st);
      made->AddRemoval(stateFile);
      // The copy, deepest first, as its removal takes it: each folder only once empty. A bundle
      // is a few folders deep; what lies deeper, or before its last few thousand entries, is not
      // the installer's, and the next run names what it keeps.
      constexpr std::size_t MaxListed = 4096;
      constexpr std::size_t MaxRelative = 1024;
      std::string name;
      MFileSystem::Descriptor parent(MFileSystem::OpenParent(copyPath, name));
      std::deque<std::pair<std::string, struct stat>> removals;
      if (parent.Get() >= 0)
        MFileSystem::WalkTreeAt(
            parent.Get(), name, [&](int, std::string const& relative, std::string const& entry, struct stat const& at) {
              if (relative.size() > MaxRelative) return true;
              if (removals.size() == MaxListed) removals.pop_front();
              removals.emplace_back(Join(relative.empty() ? folder : Join(folder, relative), entry), at);
              return true;
            });
      for (auto const& [path, at] : removals) identify(path, at);
      for (auto const& removal : removals) made->AddRemoval(MFileSystem::FromSystemPath(removal.first.c_str()));
      // The folders the installation made: those that hold the journal the next run takes as its
      // own, the others go once empty, deepest first. Of a record that does not list them, the
      // product's folder is taken as this run takes it.
      if (!shared) {
        std::vector<MString> holding;
        if (!MMadeFolders::IsListed(state)) holding.push_back(mainPath);
        for (auto at = madeFolders_.rbegin(); at != madeFolders_.rend(); ++at) {
          if (MIsAtOrBelow(folder, *at))
            holding.insert(holding.begin(), MFileSystem::FromSystemPath(at->c_str()));
          else
            made->AddRemoval(MFileSystem::FromSystemPath(at->c_str()));
        }
        made->AddFolders(holding);
      }
      made->MarkDecided();
      journal = std::move(made);
    });
  });
  return journal;
}

void MUninstallWindow::RemoveRegistryEntry() {
  MGuarded("Store installations XML", [&] {
    MString const key = MInstallationKey(state);
    // Only an entry that records this very folder goes: a second installation elsewhere keeps
    // its own.
    std::string installed, named;
    MFile::ChangeSystemInstallations([&](MXmlItem& registry) {
      if (!registry.HasSubItem(key)) return false;
      MXmlItem* entry = registry.GetSubItem();
      if (!Normalized(mainPath, installed) || !Normalized(entry->GetAttribute(MString("path"), MString()), named) ||
          named != installed)
        return false;
      entry->Delete();
      return true;
    });
  });
}

// The removal of an installed product: its files, shortcuts, registry entry, state file, installer
// copy and the folders it made, where they are empty; never a folder that was there before. While
// anything it installed is left, the entry, the state file and the copy stay, so that the product
// can still be uninstalled; the user's items keep the folder that holds them, and the removal
// completes. The last steps, from the record on, are in MUninstallLastSteps.cpp.
//
// Run by root, elevated for a user or on its own, it never lets "setup.state" (a file a user may
// have changed) decide what root removes: below the user's home, and wherever the state is the
// word of root and one user, every removal is done with that user's rights; elsewhere only what
// lies in the product's folder, and only when the state there is root's alone (removed through
// the folder held open where a folder of someone else's lies above it). The registry entry goes
// only where it names this installation's folder.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/MError.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "core/MUTF8Forms.h"
#include "installer/MInstallationFolder.h"
#include "installer/MInstallationRecord.h"
#include "installer/MInvisibleCharacters.h"
#include "installer/MRecordTrust.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupShortcuts.h"
#include "installer/MSetupTransaction.h"
#include "installer/MUninstallPaths.h"
#include "installer/MUninstallWindow.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MSystemPath.h"
#include "io/MUserRights.h"

using MUninstallPaths::Join;
using MUninstallPaths::Normalized;

bool MUninstallPaths::Normalized(MString const& path, std::string& out) {
  return MFileSystem::NormalizePath(MFile::GetCorrectPath(path), out);
}

std::string MUninstallPaths::Join(std::string const& folder, std::string const& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

namespace {

// Elevated for a user and path below their home: runs action with the user's rights and answers
// true. Otherwise false, without running it.
bool RunAsUserBelowHome(MString const& path, std::function<void()> const& action) {
  uid_t uid;
  gid_t gid;
  std::string home, normalized;
  if (!MFileSystem::GetInvokingUser(uid, gid, home) || !Normalized(path, normalized) || !MIsAtOrBelow(normalized, home))
    return false;
  MUserRights rights(uid, gid);
  action();
  return true;
}

struct FolderEntry {
  std::string name;
  bool folder = false;
};

// The folder's entries sorted by name, links not followed (a link is no folder); false when it
// cannot be read.
bool ListFolder(std::string const& folder, std::vector<FolderEntry>& entries) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return false;
  while (dirent const* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat s;
    bool const isFolder = fstatat(dirfd(listing), entry->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(s.st_mode);
    entries.push_back({std::move(name), isFolder});
  }
  closedir(listing);
  std::sort(entries.begin(), entries.end(), [](FolderEntry const& a, FolderEntry const& b) { return a.name < b.name; });
  return true;
}

bool IsEmptyFolder(std::string const& folder) {
  struct stat s;
  std::vector<FolderEntry> entries;
  return lstat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && ListFolder(folder, entries) && entries.empty();
}

// The code point of a well-formed sequence of two to four bytes.
char32_t CodePoint(std::string const& bytes, std::size_t at, std::size_t length) {
  static constexpr unsigned leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(bytes[at]) & leadBits[length];
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3F);
  return c;
}

MString UserName(uid_t uid) {
  passwd entry;
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name[0])
    return MUninstallWindow::ShownName(std::string(found->pw_name));
  return MLocale::IntegerToString(static_cast<long long>(uid), 10, 0, MChar(' '));
}

}  // namespace

MString MUninstallWindow::ShownName(std::string const& bytes) {
  static char const hex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t const length = MUTF8Forms::StrictSequenceLength(bytes, at);
    unsigned const lead = static_cast<unsigned char>(bytes[at]);
    char32_t const c = length > 1 ? CodePoint(bytes, at, length) : lead;
    if (length == 0 || (length == 1 && (lead < 0x20 || lead == 0x7F))) {
      shown += {'\\', 'x', hex[lead >> 4], hex[lead & 15]};
      ++at;
    } else if (length > 1 && ((c >= 0x80 && c <= 0x9F) || MInvisibleCharacters::IsFormat(c))) {
      // C1 controls and format characters, by which a name reads otherwise than its bytes: \uHHHH,
      // or \UHHHHHHHH past the first plane.
      int const digits = c > 0xFFFF ? 8 : 4;
      shown += {'\\', digits == 8 ? 'U' : 'u'};
      for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) shown += hex[(c >> shift) & 15];
      at += length;
    } else if (lead == '\\') {
      shown += "\\\\";
      ++at;
    } else {
      shown.append(bytes, at, length);
      at += length;
    }
  }
  MString text;
  text.SetUTF8(shown.c_str());
  return text;
}

MString MUninstallWindow::ShownName(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  char const* const units = bytes.GetPointer();
  return ShownName(std::string(units ? units : "", static_cast<std::size_t>(bytes.GetSize())));
}

MString MUninstallWindow::TrustedFolder() {
  refusal_ = Refusal();
  recordWord_ = MRecordTrust::Word::Others;
  acting_ = MRecordTrust::ActingFor(std::string(), -1);
  std::string installed, current, resolved;
  if (!Normalized(mainPath, installed) || !Normalized(MFile::GetCurrentPath(), current)) return MString();
  // A record with a second name may be another installation's, wherever it says it was installed:
  // that comes first, so that nothing it names is called this installation's.
  if ((stateRead_ && MRecordTrust::IsLinkedElsewhere(stateStatus_.st_nlink)) ||
      MRecordTrust::IsLinkedElsewhere(current)) {
    acting_ = MRecordTrust::ActingFor(current, stateRead_ ? static_cast<long long>(stateStatus_.st_uid) : -1);
    refusal_.cause = Refusal::RecordLinked;
    refusal_.folder = MFileSystem::FromSystemPath(MInstallationRecord::PathIn(current).c_str());
    return MString();
  }
  if (installed != current) {
    refusal_.cause = Refusal::Moved;
    refusal_.folder = MFileSystem::FromSystemPath(current.c_str());
    return MString();
  }
  // The record decides what root removes only where nobody but root could have written it; one
  // that its user could have written is that user's word, acted on with their rights alone.
  if (!MRecordTrust::Resolve(mainPath, resolved) || resolved == "/") return MString();
  struct stat record;
  std::string const recordFile = MInstallationRecord::PathIn(resolved);
  acting_ = MRecordTrust::ActingFor(resolved, lstat(recordFile.c_str(), &record) == 0 ? record.st_uid : -1);
  recordWord_ = MRecordTrust::JudgeRecord(resolved, acting_.writers);
  heldFolder_.Reset();
  // Root's own installation below a folder of someone else's: root's word, acted on through the
  // folder held open.
  if (recordWord_ != MRecordTrust::Word::Root && acting_.judged && stateRead_ && resolved == installed) {
    heldFolder_.Reset(MRecordTrust::HoldRootsOwn(resolved, stateStatus_));
    if (heldFolder_.Get() >= 0) recordWord_ = MRecordTrust::Word::Root;
  }
  if (recordWord_ != MRecordTrust::Word::Root) {
    refusal_.cause = Refusal::RecordOpen;
    refusal_.folder = MInstallationRecord::PathIn(mainPath);
    return MString();
  }
  return MFileSystem::FromSystemPath(installed.c_str());
}

MString MUninstallWindow::RefusalCause() const {
  MString const product = ShownName(softwareName);
  switch (refusal_.cause) {
    case Refusal::Moved:
      return MStringFormatter(MTranslated("{0} was installed in {1}, and this uninstaller runs in {2}"))
          .arg(product)
          .arg(ShownName(mainPath))
          .arg(ShownName(refusal_.folder))
          .GetString();
    case Refusal::RecordOpen:
      return MStringFormatter(acting_.elevated
                                  ? MTranslated("users other than root and you could have changed its record, {0}")
                                  : MTranslated("more than one user besides root could have changed its record, {0}"))
          .arg(ShownName(refusal_.folder))
          .GetString();
    case Refusal::RecordLinked:
      return MStringFormatter(
                 MTranslated("its record, {0}, is also a file elsewhere and may be another installation's"))
          .arg(ShownName(refusal_.folder))
          .GetString();
    case Refusal::Unknown:
      break;
  }
  return MTranslated("the folder of the installation cannot be checked");
}

MString MUninstallWindow::RefusalNextStep() const {
  switch (refusal_.cause) {
    case Refusal::Moved:
      // The folder's first place is free: moved back, the record names it again.
      if (!MFile::Exists(mainPath))
        return MStringFormatter(MTranslated("Move {0} back to {1}, then run its uninstaller there."))
            .arg(ShownName(refusal_.folder))
            .arg(ShownName(mainPath))
            .GetString();
      return MTranslated("Delete them yourself.");
    case Refusal::RecordOpen:
    case Refusal::RecordLinked:
      // What a record that is not the installation's own names may be anyone's.
      return acting_.elevated ? MTranslated("The record is not this installation's own: nothing it names was touched "
                                            "beyond what your own rights could remove.")
                              : MTranslated("The record is not this installation's own: nothing it names was touched.");
    case Refusal::Unknown:
      break;
  }
  return MTranslated("Delete them yourself.");
}

MUninstallWindow::Verdict MUninstallWindow::VerdictOn(MString const& path) const {
  uid_t uid;
  gid_t gid;
  std::string home, normalized, trusted;
  if (!acting_.judged) return Verdict::AsItIs;
  if (!Normalized(path, normalized)) return Verdict::Refused;
  // Root's own installation held open: inside it root acts through the folder, below a home too.
  if (heldFolder_.Get() >= 0 && !trustedFolder_.IsEmpty() && Normalized(trustedFolder_, trusted) &&
      MIsAtOrBelow(normalized, trusted))
    return Verdict::AsItIs;
  if (acting_.elevated && MFileSystem::GetInvokingUser(uid, gid, home) && MIsAtOrBelow(normalized, home))
    return Verdict::AsUser;
  // The user's word: what the user could remove, and nothing more.
  if (recordWord_ == MRecordTrust::Word::User) return Verdict::AsUser;
  // An empty text would name the root folder.
  if (!trustedFolder_.IsEmpty() && Normalized(trustedFolder_, trusted) && MIsAtOrBelow(normalized, trusted))
    return Verdict::AsItIs;
  return Verdict::Refused;
}

void MUninstallWindow::Remove(MString const& path, std::function<void()> const& remove) const {
  // A folder that was there before the installation stays, empty or not.
  std::string place;
  if (!keptFolders_.empty() && Normalized(path, place) && keptFolders_.count(place)) return;
  MString const folder = NoteTried(path);
  try {
    RemoveAsAllowed(path, folder, remove);
  } catch (MException&) {
    std::string normalized;
    if (Normalized(path, normalized)) notRemoved_.insert(normalized);
    throw;
  }
}

MString MUninstallWindow::NoteTried(MString const& path) const {
  // What was tried, and where, tells afterwards which of the leftovers are the installation's.
  MString const folder = MPathFormat<0>::ExtractPath(path);
  if (!MFileSystem::IsSameText(folder, lastTriedFolder_)) {
    lastTriedFolder_ = folder;
    std::string normalized;
    if (Normalized(folder, normalized)) triedFolders_.insert(normalized);
  }
  return folder;
}

void MUninstallWindow::RemoveAsAllowed(MString const& path, MString const& folder,
                                       std::function<void()> const& remove) const {
  if (!acting_.judged) {
    remove();
    return;
  }
  // The engine removes the files of a folder one after another: what may be done in the folder
  // may be done to each entry of it, found once for the folder. Only an absolute folder's verdict
  // is kept: a relative one would change with the current folder.
  Verdict verdict = Verdict::Refused;
  bool const entry = !folder.IsEmpty() && folder[0].code == '/' &&
                     MFile::IsValidEntryName(MPathFormat<0>::ExtractFileName(path));
  if (entry && !verdictFolder_.IsEmpty() && MFileSystem::IsSameText(folder, verdictFolder_)) {
    verdict = folderVerdict_;
  } else {
    if (entry) verdict = VerdictOn(folder);
    if (verdict != Verdict::Refused) {
      verdictFolder_ = folder;
      folderVerdict_ = verdict;
    } else {
      verdict = VerdictOn(path);
    }
  }
  switch (verdict) {
    case Verdict::AsUser: {
      MUserRights rights(acting_.writers.user, acting_.group);
      remove();
      return;
    }
    case Verdict::AsItIs: {
      std::string normalized, trusted;
      if (heldFolder_.Get() >= 0 && Normalized(path, normalized) && Normalized(trustedFolder_, trusted) &&
          MIsAtOrBelow(normalized, trusted)) {
        RemoveHeld(normalized);
        return;
      }
      remove();
      return;
    }
    case Verdict::Refused:
      break;
  }
  // Moved, the record's paths name a folder that is not there: the product is what stays.
  MString const what = refusal_.cause == Refusal::Moved ? ShownName(softwareName) : ShownName(path);
  MString text = MStringFormatter(MTranslated("{0} was not removed, as {1}.")).arg(what).arg(RefusalCause());
  text << " " << RefusalNextStep();
  MThrowText(text, 0);
}

void MUninstallWindow::RemoveHeld(std::string const& path) const {
  std::string trusted;
  Normalized(trustedFolder_, trusted);
  MString const shown = MFileSystem::FromSystemPath(path.c_str());
  struct stat there;
  if (path == trusted) {
    // The folder itself goes by its name in the folder above, while that name is still the held
    // folder's; only an empty one goes.
    std::string name;
    MFileSystem::Descriptor parent(MFileSystem::OpenParent(path, name));
    if (parent.Get() < 0 || !MFileSystem::IsStillAt(heldFolder_.Get(), parent.Get(), name.c_str()) ||
        unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR) != 0)
      MThrow(0, "Could not remove directory \"{0}\".", shown);
    return;
  }
  std::vector<std::string> steps;
  for (std::size_t at = trusted.size() + (trusted == "/" ? 0 : 1); at <= path.size();) {
    std::size_t const end = std::min(path.find('/', at), path.size());
    steps.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  MFileSystem::Descriptor step;
  int folder = heldFolder_.Get();
  for (std::size_t i = 0; i + 1 < steps.size() && folder >= 0; ++i) {
    step.Reset(steps[i] == ".." ? -1 : MFileSystem::OpenReadableFolderNoFollow(folder, steps[i].c_str()));
    folder = step.Get();
  }
  std::string const& last = steps.back();
  bool const isFolder = folder >= 0 && fstatat(folder, last.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(there.st_mode);
  if (isFolder) {
    if (!(removeTree_ ? MFileSystem::RemoveTreeAt(folder, last, &there)
                      : unlinkat(folder, last.c_str(), AT_REMOVEDIR) == 0))
      MThrow(0, "Could not remove directory \"{0}\".", shown);
  } else if (folder < 0 || last.empty() || last == ".." || unlinkat(folder, last.c_str(), 0) != 0) {
    MThrow(0, "Could not delete file \"{0}\".", shown);
  }
}

void MUninstallWindow::PerformUninstallation() {
  adminRights = static_cast<std::uint8_t>(
      MSetupDefinition::ToInteger(state.GetExistingAttribute(MString("adminrights"))) & 0xFF);
  SetStatus("Removing files...");
  RemoveInstalledFiles();
  RemoveShortcuts();
  if (!RemoveWhatIsLeft()) processing.AddFailedFolder(mainPath);
  SetStatus(completed_ ? "Done." : NotCompleted);
}

void MUninstallWindow::RemoveInstalledFiles() {
  trustedFolder_ = TrustedFolder();
  FindKeptFolders();
  completed_ = false;
  kept_ = LeftoverNames();
  verdictFolder_.Clear();
  notRemoved_.clear();
  triedFolders_.clear();
  lastTriedFolder_.Clear();
  processing.removalGate = [this](MString const& path, std::function<void()> const& remove) { Remove(path, remove); };
  // What a run stopped half way removed already is the installation's all the same.
  processing.removalListed = [this](MString const& path) { NoteTried(path); };
  processing.Process(&state, nullptr, nullptr, nullptr, nullptr, progress, 1);
}

void MUninstallWindow::RemoveShortcuts() {
  using Kind = MFile::SystemPath;
  // The user's own menu with the user's rights. Links elsewhere go as the record's word allows:
  // root's names the links its installation made; the user's is acted on with the user's rights
  // alone; anyone else's moves nothing.
  auto deleteShortcuts = [this](MString const& folder) {
    if (RunAsUserBelowHome(folder, [&] { DeleteShortcuts(folder, state); })) return;
    if (!acting_.judged || (recordWord_ == MRecordTrust::Word::Root && !trustedFolder_.IsEmpty())) {
      DeleteShortcuts(folder, state);
    } else if (recordWord_ == MRecordTrust::Word::User) {
      MUserRights rights(acting_.writers.user, acting_.group);
      DeleteShortcuts(folder, state);
    } else {
      processing.AddFailedRemoval();
    }
  };
  try {
    deleteShortcuts(Kind::Get(adminRights ? Kind::StartMenuPrograms : Kind::UserStartMenuPrograms));
  } catch (MException&) {
    try {
      deleteShortcuts(Kind::Get(adminRights ? Kind::StartMenu : Kind::UserStartMenu));
    } catch (MException&) {
      processing.AddFailedRemoval();
    }
  }
}

void MUninstallWindow::FindKeptFolders() {
  keptFolders_.clear();
  madeFolders_.clear();
  // Folders made above a held folder lie in someone else's: not root's to remove.
  rootsRecord_ = !trustedFolder_.IsEmpty() && recordWord_ == MRecordTrust::Word::Root && heldFolder_.Get() < 0;
  // A record that does not list the folders its installation made says nothing of them.
  if (!MMadeFolders::IsListed(state)) return;
  for (std::string const& folder : MMadeFolders::Get(state)) madeFolders_.insert(folder);
  MStringList places;
  places.Add(mainPath);
  MPointerList<MXmlItem> groups;
  MSetupDefinition::GetSubItems(state, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i) {
    places.Add(groups[i]->GetAttribute(MString("currentpath"), MString()));
    MPointerList<MXmlItem> copies;
    MSetupDefinition::GetSubItems(*groups[i], MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) places.Add(copies[c]->GetAttribute(MString("currentpath"), MString()));
  }
  // Each place and the folders above it were there before, but those the installation made and
  // what lies inside them (an update makes its new places there too).
  for (int i = 0; i < places.GetCount(); ++i) {
    std::string place;
    if (places[i].IsEmpty() || !Normalized(places[i], place)) continue;
    std::vector<std::string> chain;
    for (std::string at = place; at.size() > 1; at.erase(std::max<std::size_t>(at.find_last_of('/'), 1)))
      chain.push_back(at);
    // From the top down, up to the first folder the installation made.
    for (auto at = chain.rbegin(); at != chain.rend() && !madeFolders_.count(*at); ++at) keptFolders_.insert(*at);
  }
}

void MUninstallWindow::RemoveMadeFolders() { RemoveWhereEmpty(madeFolders_, rootsRecord_); }

void MUninstallWindow::RemoveEmptiedFolders() {
  std::string folder;
  if (!Normalized(mainPath, folder) || folder == "/") return;
  std::string const inside = folder + "/";
  std::set<std::string> leading;
  for (std::string const& tried : triedFolders_) {
    if (tried.compare(0, inside.size(), inside) != 0) continue;
    for (std::string at = tried; at.size() > inside.size(); at.erase(at.find_last_of('/'))) leading.insert(at);
  }
  RemoveWhereEmpty(leading, false);
}

void MUninstallWindow::RemoveWhereEmpty(std::set<std::string> const& folders, bool rootsRecord) {
  // Deepest first: a folder sorts before everything inside it.
  for (auto at = folders.rbegin(); at != folders.rend(); ++at) {
    if (!IsEmptyFolder(*at)) continue;
    MString const path = MFileSystem::FromSystemPath(at->c_str());
    try {
      Remove(path, [&] { MFile::DeleteDir(path); });
    } catch (MException&) {
      // Elevated for a user, a folder made above the product's own lies outside the folder the
      // registry records; a record only root could have written says that it was made.
      if (!rootsRecord) continue;
      try {
        MFile::DeleteDir(path);
      } catch (MException&) {
      }
    }
  }
}

bool MUninstallWindow::LeadsToTriedRemovals(std::string const& folder) const {
  if (triedFolders_.count(folder)) return true;
  std::string const inside = Join(folder, std::string());
  auto const below = triedFolders_.lower_bound(inside);
  return below != triedFolders_.end() && below->compare(0, inside.size(), inside) == 0;
}

void MUninstallWindow::LeftoverNames::Add(MString const& name) {
  if (first.GetCount() < Shown) first.Add(name);
  ++count;
}

namespace {

// Whether the system lets no one change the item or remove it from its folder: either is immutable
// or append-only. Only files and folders are opened to ask.
bool IsLockedBySystem(std::string const& path) {
  auto const flagged = [](std::string const& at) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;
    int const fd = open(at.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    int flags = 0;
    bool const locked = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    close(fd);
    return locked;
  };
  return flagged(path) || flagged(path.substr(0, std::max<std::size_t>(path.find_last_of('/'), 1)));
}

}  // namespace

void MUninstallWindow::AddNotRemoved(MString const& path, MString const& name, Leftovers& found) const {
  Verdict const verdict = VerdictOn(path);
  // A folder made read-only keeps what is inside it from a user's rights: that is the cause to
  // name, not the rights (root's are not held back by it).
  std::string normalized;
  struct stat folder;
  bool const asUser = verdict == Verdict::AsUser || (verdict == Verdict::AsItIs && geteuid() != 0);
  // A lock holds against every user's rights, root's too: it is the cause to name.
  if (Normalized(path, normalized) && normalized != "/" && IsLockedBySystem(normalized)) {
    found.locked.Add(name);
    return;
  }
  if (asUser && Normalized(path, normalized) && normalized != "/" &&
      lstat(normalized.substr(0, std::max<std::size_t>(normalized.find_last_of('/'), 1)).c_str(), &folder) == 0 &&
      S_ISDIR(folder.st_mode) && (folder.st_mode & S_IWUSR) == 0) {
    found.readOnly.Add(name);
    return;
  }
  found.byVerdict[static_cast<int>(verdict)].Add(name);
}

bool MUninstallWindow::FindLeftoversIn(std::string const& folder, MString const& relative, bool top,
                                       Leftovers& found) const {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, entries)) return false;
  std::string const copy = std::string("setup") + MFile::PostfixEXE;
  std::string const lockName = std::string(MInstallationRecord::FileName) + MInstallationNames::LockSuffix;
  std::string const journalName = std::string(MInstallationRecord::FileName) + MInstallationNames::JournalSuffix;
  std::string main;
  struct stat journalStatus;
  bool const journaled = Normalized(mainPath, main) && lstat(Join(main, journalName).c_str(), &journalStatus) == 0;
  for (FolderEntry const& entry : entries) {
    std::string const path = Join(folder, entry.name);
    MString name = relative;
    name << ShownName(entry.name);
    bool const failed = notRemoved_.count(path) != 0;
    // The state file and the installer copy stay on purpose while anything else is left.
    if (top && entry.name == lockName) continue;  // this run's own, gone when it ends
    if (top && (entry.name == MInstallationRecord::FileName || entry.name == copy)) {
      if (failed) AddNotRemoved(MFileSystem::FromSystemPath(path.c_str()), name, found);
      continue;
    }
    // While a run's journal stays (the recovery could not take what it names), a staged file or a
    // backup left and the journal itself are the installer's own, never the user's.
    if (journaled && !entry.folder && (MSetupTransaction::IsSideName(entry.name) || (top && entry.name == journalName))) {
      AddNotRemoved(MFileSystem::FromSystemPath(path.c_str()), name, found);
      continue;
    }
    if (entry.folder) name << "/";
    // An installed folder is kept by what is left inside it; a folder of the user's is one item.
    if (entry.folder && (failed || LeadsToTriedRemovals(path))) {
      if (!FindLeftoversIn(path, name, false, found))
        AddNotRemoved(MFileSystem::FromSystemPath(path.c_str()), name, found);
    } else if (failed) {
      AddNotRemoved(MFileSystem::FromSystemPath(path.c_str()), name, found);
    } else {
      found.foreign.Add(name);
    }
  }
  return !entries.empty();
}

MUninstallWindow::Leftovers MUninstallWindow::FindLeftovers() const {
  Leftovers found;
  std::string folder;
  if (Normalized(mainPath, folder)) FindLeftoversIn(folder, MString(), true, found);
  // Nothing left inside: the folder itself could not be removed.
  bool const none =
      found.foreign.count == 0 && found.readOnly.count == 0 && found.locked.count == 0 &&
      std::all_of(std::begin(found.byVerdict), std::end(found.byVerdict),
                  [](LeftoverNames const& names) { return names.count == 0; });
  if (none) AddNotRemoved(mainPath, ShownName(mainPath), found);
  // A removal below the home of the user the process is elevated for acts as that user; any
  // other as the process is.
  uid_t const uid = acting_.judged && !acting_.writers.RootAlone() ? acting_.writers.user : geteuid();
  for (Verdict verdict : {Verdict::AsUser, Verdict::AsItIs, Verdict::Refused}) {
    LeftoverNames const& names = found.byVerdict[static_cast<int>(verdict)];
    if (names.count == 0) continue;
    uid_t const user = verdict == Verdict::AsUser ? uid : geteuid();
    if (verdict == Verdict::Refused)
      found.notRemoved.push_back({MString(), false, names});
    else
      found.notRemoved.push_back({UserName(user), user == 0, names});
  }
  return found;
}

void MUninstallWindow::DeleteShortcuts(MString folder, MXmlItem& item) {
  MSetupShortcuts::DeleteShortcuts(folder, item, adminRights != 0);
}

#include "installer/MInstallationFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "core/MUTF8Forms.h"
#include "installer/MInvisibleCharacters.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupEntryKinds.h"
#include "installer/MSetupJournal.h"
#include "installer/MSetupTransaction.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MInstallationNames.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MUserRights.h"
#include "io/MXmlItem.h"

namespace {

// The code point that starts (ends) at index: its length in units and whether it shows no mark.
bool BlankFrom(MString const& text, int index, int end, int& length) {
  return MInvisibleCharacters::ShowsNoMark(static_cast<char32_t>(MUTF8Forms::CodePointAt(text, index, end, length)));
}

bool BlankUpTo(MString const& text, int start, int end, int& length) {
  MChar const c = text[end - 1];
  bool const pair = c.IsLowSurrogate() && end - 1 > start && text[end - 2].IsHighSurrogate();
  return BlankFrom(text, end - (pair ? 2 : 1), end, length);
}

// The text with blanks cut from the ends of every folder name in it: a name pasted or typed with
// a blank after it names the folder the user sees. False when a name is blank through and through
// (the folder would show no name).
bool TrimmedNames(MString const& text, MString& trimmed) {
  trimmed = MString();
  int const end = text.GetLength();
  int start = 0, length = 0;
  while (start <= end) {
    int stop = start;
    while (stop < end && text[stop].code != '/') ++stop;
    int first = start, last = stop;
    while (first < last && BlankFrom(text, first, last, length)) first += length;
    while (last > first && BlankUpTo(text, first, last, length)) last -= length;
    // Blanks before the leading '/' are no name.
    if (first == last && stop > start && start > 0) return false;
    trimmed << text.GetSubString(first, last - first);
    if (stop < end) trimmed << "/";
    start = stop + 1;
  }
  return true;
}

// The folder's steps below the root as the system reaches it, after the correction of the text;
// false when the text names none.
bool Steps(MString const& text, std::vector<std::string>& steps) {
  MString trimmed;
  steps.clear();
  return TrimmedNames(text, trimmed) && !trimmed.IsEmpty() &&
         MNormalPathSteps(MFile::GetCorrectPath(trimmed), steps);
}

std::string Joined(std::vector<std::string> const& steps, std::size_t count) {
  std::string folder;
  for (std::size_t i = 0; i < count && i < steps.size(); ++i) folder += "/" + steps[i];
  return folder.empty() ? std::string("/") : folder;
}

// The folder as the system reaches it; empty when the text names none.
std::string Normalized(MString const& text) {
  std::vector<std::string> steps;
  if (!Steps(text, steps)) return std::string();
  return Joined(steps, steps.size());
}

// The folders of the path that are not there, outermost first, as the system reaches them: the
// ones making it makes. The walk goes up from the folder and stops at the first step that stands
// (or cannot be looked at), so a folder that is there costs one look.
std::vector<std::string> Missing(MString const& folder) {
  std::vector<std::string> steps, missing;
  if (!Steps(folder, steps)) return missing;
  for (std::size_t i = steps.size(); i > 0; --i) {
    std::string at = Joined(steps, i);
    struct stat s;
    if (lstat(at.c_str(), &s) == 0 || errno != ENOENT) break;
    missing.push_back(std::move(at));
  }
  std::reverse(missing.begin(), missing.end());
  return missing;
}

MString Formatted(char const* text, std::string const& folder) {
  return MStringFormatter(MTranslated(text)).arg(MShownFolder(MFileSystem::FromSystemPath(folder.c_str()))).GetString();
}

// The deepest folder of the steps that this thread's rights find there: the walk stops at a step
// that is missing, is no folder or may not be looked at.
std::string DeepestThere(std::vector<std::string> const& steps) {
  std::size_t there = 0;
  for (; there < steps.size(); ++there) {
    struct stat s;
    if (stat(Joined(steps, there + 1).c_str(), &s) != 0 || !S_ISDIR(s.st_mode)) break;
  }
  return Joined(steps, there);
}

// The folder, as the system reaches it through any link, or a folder above it belongs to someone
// but root and the user.
bool IsAmongOthers(std::string const& folder, uid_t user) {
  char* real = realpath(folder.c_str(), nullptr);
  if (!real) return true;
  std::string at = real;
  free(real);
  for (;;) {
    struct stat s;
    if (lstat(at.c_str(), &s) != 0 || (s.st_uid != 0 && s.st_uid != user)) return true;
    if (at == "/") return false;
    at.erase(std::max<std::size_t>(at.find_last_of('/'), 1));
  }
}

// Elevated for a user, root installs into the folders of root and that user, and among another
// user's only where that user may write: those are theirs, and what the user may not look into
// stays as unseen as it is to them (the refusal names the deepest folder the user reaches). Empty
// when the run is not elevated.
MString ElevatedUsersProblem(MString const& text) {
  uid_t uid;
  gid_t gid;
  std::string home;
  std::vector<std::string> steps;
  if (!MFileSystem::GetInvokingUser(uid, gid, home) || !Steps(text, steps)) return MString();
  std::string const existing = DeepestThere(steps);
  if (!IsAmongOthers(existing, uid)) return MString();
  std::string theirs = existing;
  try {
    MUserRights const rights(uid, gid);
    theirs = DeepestThere(steps);
    if (MUserRights::WriteRefusal(theirs.c_str()) == 0) return MString();
  } catch (MException&) {
    // Rights that cannot be taken change nothing.
  }
  return Formatted(MFolderNotYoursText, theirs);
}

// The entries of an open folder but "." and "..", up to three: more tell nothing more here.
std::vector<std::string> FirstEntries(int folder) {
  std::vector<std::string> names;
  int const own = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = own >= 0 ? fdopendir(own) : nullptr;
  if (!listing) {
    if (own >= 0) close(own);
    names.assign(3, std::string());  // not to be judged
    return names;
  }
  while (dirent const* entry = readdir(listing)) {
    std::string const name = entry->d_name;
    if (name != "." && name != ".." && names.size() < 3) names.push_back(name);
  }
  closedir(listing);
  return names;
}

// What a run that makes its main folder puts in it before the folder appears: its lock file (an
// empty file) and its journal, which lists the folders made.
struct RunEntries {
  std::string lock, journal;
};

// Removes what a staging of folders (MakeStaged) stopped half way leaves below an open folder at
// depth: the chain of folders, the deepest holding nothing or the run's entries, its lock file no
// run holds. False, with what is there left as it is, when it holds anything else.
bool RemoveStagedContent(int folder, std::vector<std::string> const& chain, std::size_t depth,
                         RunEntries const& entries) {
  std::vector<std::string> const names = FirstEntries(folder);
  auto const opened = [folder](std::string const& name) {
    return MFileSystem::Descriptor(openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  };
  if (depth < chain.size()) {
    if (names.empty()) return true;
    if (names.size() != 1 || names[0] != chain[depth]) return false;
    MFileSystem::Descriptor inner(MFileSystem::OpenReadableFolderNoFollow(folder, names[0].c_str()));
    return inner.Get() >= 0 && RemoveStagedContent(inner.Get(), chain, depth + 1, entries) &&
           unlinkat(folder, names[0].c_str(), AT_REMOVEDIR) == 0;
  }
  if (names.size() > 2) return false;
  for (std::string const& name : names)
    if (name != entries.lock && name != entries.journal) return false;
  // The lock first: held, it is a run making the same folders now.
  MFileSystem::Descriptor lock;
  struct stat st;
  if (std::find(names.begin(), names.end(), entries.lock) != names.end()) {
    lock = opened(entries.lock);
    if (lock.Get() < 0 || fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0 ||
        flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
      return false;
  }
  if (std::find(names.begin(), names.end(), entries.journal) != names.end()) {
    MFileSystem::Descriptor const journal = opened(entries.journal);
    if (journal.Get() < 0 || fstat(journal.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        unlinkat(folder, entries.journal.c_str(), 0) != 0)
      return false;
  }
  return lock.Get() < 0 || unlinkat(folder, entries.lock.c_str(), 0) == 0;
}

// Removes the staged folders at the name in parent as RemoveStagedContent judges them.
bool RemoveStaged(int parent, std::string const& staged, std::vector<std::string> const& chain,
                  RunEntries const& entries) {
  MFileSystem::Descriptor top(MFileSystem::OpenReadableFolderNoFollow(parent, staged.c_str()));
  return top.Get() >= 0 && RemoveStagedContent(top.Get(), chain, 0, entries) &&
         unlinkat(parent, staged.c_str(), AT_REMOVEDIR) == 0;
}

// An entry of the deepest staged folder made with its text; the hand-over goes by its final path.
bool MakeEntry(int folder, std::string const& name, std::string const& path, int mode, std::string const& text) {
  MFileSystem::Descriptor file(MFileSystem::CreateFileAt(folder, name, path, O_WRONLY, mode, false));
  return file.Get() >= 0 && MSetupJournal::WriteText(file.Get(), text);
}

// The missing folders (normalized, outermost first) made at once, with the run's entries in the
// deepest: made below the staged name of the outermost beside it, then renamed into place. A run
// stopped on the way leaves them only at that name, which the next run making them takes back;
// once in place, the journal tells the next run that they are the stopped run's, never the
// user's. False, with nothing left, when they cannot be made so.
bool MakeStaged(std::vector<std::string> const& missing, RunEntries const& entries) {
  std::string topName;
  MFileSystem::Descriptor parent(MFileSystem::OpenParent(missing[0], topName));
  if (parent.Get() < 0) return false;
  std::string staged;
  if (!MFileSystem::ToSystemPath(MSetupTransaction::TempName(MFileSystem::FromSystemPath(topName.c_str())), staged))
    return false;
  std::vector<std::string> chain;
  for (std::size_t i = 1; i < missing.size(); ++i) chain.push_back(missing[i].substr(missing[i].rfind('/') + 1));
  std::string journal;
  try {
    journal = MSetupJournal::FoldersText(missing);
  } catch (MException&) {
    return false;  // a path no journal line takes: the making one by one tells of it
  }
  struct stat st;
  if (fstatat(parent.Get(), staged.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !(S_ISDIR(st.st_mode) && RemoveStaged(parent.Get(), staged, chain, entries)))
    return false;
  if (!MFileSystem::MakeFolderAt(parent.Get(), staged, missing[0], nullptr)) return false;
  MFileSystem::Descriptor at(MFileSystem::OpenReadableFolderNoFollow(parent.Get(), staged.c_str()));
  bool made = at.Get() >= 0;
  for (std::size_t i = 0; made && i < chain.size(); ++i) {
    made = MFileSystem::MakeFolderAt(at.Get(), chain[i], missing[i + 1], nullptr);
    if (made) at.Reset(MFileSystem::OpenReadableFolderNoFollow(at.Get(), chain[i].c_str()));
    made = made && at.Get() >= 0;
  }
  std::string const folder = missing.back() + "/";
  made = made && MakeEntry(at.Get(), entries.lock, folder + entries.lock, 0600, std::string()) &&
         MakeEntry(at.Get(), entries.journal, folder + entries.journal, 0644, journal);
  // Never over a folder someone else made at the name meanwhile.
  made = made && renameat2(parent.Get(), staged.c_str(), parent.Get(), topName.c_str(), RENAME_NOREPLACE) == 0;
  if (!made) RemoveStaged(parent.Get(), staged, chain, entries);
  return made;
}

MString const MadeFoldersName("madefolders");
MString const FolderName("folder");
MString const PathName("path");

}  // namespace

bool MIsRefusedInstallationFolder(MString const& text) {
  // An empty or blank text, or a name of blanks only, names no folder (Steps): the correction
  // would read the first as the root and the second as a folder beside the installer.
  std::vector<std::string> steps;
  return !Steps(text, steps) || steps.empty();
}

MString MResolvedInstallationFolder(MString const& text) {
  std::string const folder = Normalized(text);
  return folder.empty() ? MString() : MFileSystem::FromSystemPath(folder.c_str());
}

MString MInstallationFolderProblem(MString const& text) {
  MString const problem = MInstallationFolderProblem(text, MAdminRightsNeededText);
  return problem.IsEmpty() ? ElevatedUsersProblem(text) : problem;
}

MString MInstallationFolderProblem(MString const& text, char const* rightsNeededText) {
  std::vector<std::string> steps;
  if (!Steps(text, steps)) return MString();  // refused as naming no folder
  for (std::string const& step : steps)
    if (step.size() > NAME_MAX)
      return Formatted("The folder name \"{0}\" is longer than the 255 bytes a folder name may have.", step);
  // The deepest folder that is there: what is missing is made in it.
  std::size_t there = 0;
  for (; there < steps.size(); ++there) {
    std::string const at = Joined(steps, there + 1);
    struct stat s;
    if (stat(at.c_str(), &s) != 0) {
      if (errno == ENOENT) break;
      if (errno == ENAMETOOLONG) return Formatted("The path \"{0}\" is longer than the system allows.", at);
      if (errno == EACCES) break;  // told below, as the folder above that may not be changed
      return MString();            // the making tells what it meets
    }
    if (!S_ISDIR(s.st_mode))
      return Formatted("\"{0}\" is a file, not a folder: Setup cannot install into it or below it.", at);
  }
  std::string const folder = Joined(steps, steps.size());
  if (folder.size() >= PATH_MAX) return Formatted("The path \"{0}\" is longer than the system allows.", folder);
  std::string const existing = Joined(steps, there);
  int const refusal = MUserRights::WriteRefusal(existing.c_str());
  if (refusal == 0) return MString();
  if (refusal == EROFS) return Formatted("\"{0}\" is on a disk that may only be read.", existing);
  if (geteuid() == 0) return Formatted("Setup may not change \"{0}\".", existing);
  return Formatted(rightsNeededText, existing);
}

MString MLinkedFolderProblem(MString const& text) {
  std::vector<std::string> steps;
  if (!Steps(text, steps)) return MString();
  // The first step the walk from the root would refuse: a link it meets below a folder that is
  // not root's alone. Steps past the deepest one there are made, not met.
  for (std::size_t i = 1; i <= steps.size(); ++i) {
    std::string const at = Joined(steps, i);
    struct stat s;
    if (lstat(at.c_str(), &s) != 0) return MString();
    if (!S_ISLNK(s.st_mode)) continue;
    bool trusted = false;
    std::string name;
    MFileSystem::Descriptor parent(MFileSystem::OpenParent(at, name, &trusted));
    if (parent.Get() < 0 || trusted) continue;
    char* real = realpath(at.c_str(), nullptr);
    std::string const target = real ? std::string(real) : at;
    free(real);
    bool mayChange = false;
    try {
      std::unique_ptr<MUserRights> const rights = MUserRights::ForInvokingUser();
      mayChange = MUserRights::WriteRefusal(target.c_str()) == 0;
    } catch (MException&) {
      // Rights that cannot be taken change nothing.
    }
    return MStringFormatter(MTranslated(mayChange ? MLinkNotFollowedText : MLinkToFolderNotYoursText))
        .arg(MShownFolder(MFileSystem::FromSystemPath(at.c_str())))
        .arg(MShownFolder(MFileSystem::FromSystemPath(target.c_str())))
        .GetString();
  }
  return MString();
}

namespace {

// Lines of about this many characters fit a box of a quarter of a small screen.
constexpr int ShownLine = 48;
// A path of more lines keeps its start and its end: whole, it would push what follows it in the
// box (the cause of an error) below the screen.
constexpr int MostShownLines = 8;

}  // namespace

MString MShortenedFolder(MString const& whole) {
  if (whole.GetLength() <= ShownLine * MostShownLines) return whole;
  // A cut never falls between the halves of a pair.
  auto pairStart = [&](int at) { return at > 0 && whole[at].IsLowSurrogate() ? at - 1 : at; };
  int const head = pairStart(ShownLine * MostShownLines / 2);
  int const tail = pairStart(whole.GetLength() - ShownLine * (MostShownLines / 2 - 1));
  MString folder = whole.GetSubString(0, head);
  return folder << "..." << whole.GetSubString(tail, whole.GetLength() - tail);
}

MString MShownFolder(MString const& whole) {
  MString const folder = MShortenedFolder(whole);
  MString shown;
  int length = 0;
  int start = 0;
  for (int i = 0; i < folder.GetLength(); ++i) {
    bool const slash = folder[i].code == '/';
    if (length >= ShownLine || (slash && length >= ShownLine * 3 / 4 && i + 1 < folder.GetLength())) {
      shown << folder.GetSubString(start, i - start) << "\n";
      start = i;
      length = 0;
    }
    ++length;
  }
  return shown << folder.GetSubString(start, folder.GetLength() - start);
}

MString MEarlierInstallationFolder(MString const& product, MString const& folder) {
  MString earlier;
  try {
    earlier = MFile::GetSoftwareInstallationPath(product);
  } catch (MException&) {
    return MString();  // not installed before
  }
  return Normalized(earlier) == Normalized(folder) ? MString() : earlier;
}

MString MInstallationName(MXmlItem const& root) {
  MString const name = MSetupDefinition::GetRequired(root, MString("name"));
  return root.GetAttribute(MString("installationname"), name);
}

MString MInstallationKey(MXmlItem const& root) {
  MString key = root.GetAttribute(MString("installationname"), root.GetAttribute(MString("name"), MString()));
  key.CutOffInside();
  return key;
}

std::vector<MString> MMissingFolders(MString const& folder) {
  std::vector<MString> folders;
  for (std::string const& at : Missing(folder)) folders.push_back(MFileSystem::FromSystemPath(at.c_str()));
  return folders;
}

namespace MMadeFolders {

void Start(MXmlItem& record) { record.GetSubItem(MadeFoldersName); }

bool IsListed(MXmlItem const& record) { return record.GetExistingSubItem(MadeFoldersName) != nullptr; }

void Make(MString const& folder, MXmlItem& record, std::function<void(MString const&)> const& beforeMaking,
          MString const& runRecord) {
  std::vector<std::string> const missing = Missing(folder);
  if (beforeMaking)
    for (std::string const& at : missing) beforeMaking(MFileSystem::FromSystemPath(at.c_str()));
  MXmlItem& list = *record.GetSubItem(MadeFoldersName);
  auto const listMade = [&list](std::string const& at) {
    MString const path = MFileSystem::FromSystemPath(at.c_str());
    if (!list.GetExistingSubItem(FolderName, PathName, path))
      (new MXmlItem(list, FolderName))->SetAttribute(PathName, path);
  };
  RunEntries entries;
  if (!runRecord.IsEmpty() && !missing.empty() &&
      MFileSystem::ToSystemPath(MPathFormat<0>::ExtractFileName(MInstallationNames::LockOf(runRecord)), entries.lock) &&
      MFileSystem::ToSystemPath(MPathFormat<0>::ExtractFileName(MSetupTransaction::JournalPath(runRecord)),
                                entries.journal) &&
      MakeStaged(missing, entries)) {
    for (std::string const& at : missing) listMade(at);
    return;
  }
  // A folder is the installation's only where its own mkdir made it: one that someone else made
  // since the look above is theirs.
  for (std::string const& at : missing) {
    std::string name;
    MFileSystem::Descriptor parent(MFileSystem::OpenParent(at, name));
    bool existing = false;
    if (parent.Get() < 0 || !MFileSystem::MakeFolderAt(parent.Get(), name, at, &existing)) break;
    if (!existing) listMade(at);
  }
  // The rest, or the error that names the folder that could not be made.
  MFile::CreatePath(folder);
}

std::vector<std::string> Get(MXmlItem const& record) {
  std::vector<std::string> folders;
  MXmlItem const* list = record.GetExistingSubItem(MadeFoldersName);
  if (!list) return folders;
  MPointerList<MXmlItem> items;
  MSetupDefinition::GetSubItems(*list, FolderName, items);
  for (int i = 0; i < items.GetCount(); ++i) {
    std::string const folder = Normalized(items[i]->GetAttribute(PathName, MString()));
    // A listed root (or a path that names none) is never the installation's to remove.
    if (!folder.empty() && folder != "/") folders.push_back(folder);
  }
  return folders;
}

void Add(MXmlItem& record, MXmlItem const& other) {
  std::vector<MString> folders;
  for (std::string const& folder : Get(other)) folders.push_back(MFileSystem::FromSystemPath(folder.c_str()));
  Add(record, folders);
}

void Add(MXmlItem& record, std::vector<MString> const& folders) {
  MXmlItem& list = *record.GetSubItem(MadeFoldersName);
  for (MString const& path : folders)
    if (!list.GetExistingSubItem(FolderName, PathName, path))
      (new MXmlItem(list, FolderName))->SetAttribute(PathName, path);
}

void Unmake(MXmlItem& record, std::size_t count) {
  MXmlItem* list = record.GetExistingSubItem(MadeFoldersName);
  if (!list) return;
  MPointerList<MXmlItem> items;
  MSetupDefinition::GetSubItems(*list, FolderName, items);
  std::vector<std::pair<std::string, MXmlItem*>> made;
  for (int i = static_cast<int>(count); i < items.GetCount(); ++i)
    made.emplace_back(Normalized(items[i]->GetAttribute(PathName, MString())), items[i]);
  // Deepest first: a folder sorts before everything inside it.
  std::sort(made.begin(), made.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
  for (auto& [folder, item] : made) {
    if (!folder.empty() && folder != "/") {
      try {
        MFile::DeleteDir(MFileSystem::FromSystemPath(folder.c_str()));
      } catch (MException&) {
        // Not empty, or gone: it stays as it is.
      }
    }
    item->Delete();
  }
}

}  // namespace MMadeFolders

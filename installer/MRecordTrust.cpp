/*
 * Works out who could have written an installation's record, and from that with which rights a run
 * of root's acts on it. TakeRights leads: it opens the record once, has ActingFor find the one
 * user who may count beside root, has JudgeRecord test the file and its folders, then returns
 * null, returns that user's rights or throws. AskRegistry puts the registry of installations to
 * the same test of writers. CheckPlacedInside needs the folder TakeRights gives back for a record
 * that is root's word.
 */
#include "installer/MRecordTrust.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MInstallationRecord.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupProcessing.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MInvokingUser.h"
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MUserRights.h"
#include "io/MXmlItem.h"

namespace MRecordTrust {

using MRootOwnership::Above;
using MRootOwnership::IsWrittenOnlyBy;
using MRootOwnership::Kind;

// lstat looks at the name itself, so a symbolic link there is no regular file and gives false, as
// a missing record does. Otherwise the link count decides: 1 is the record's own name.
bool IsLinkedElsewhere(std::string const& folder) {
  std::string const file = MInstallationRecord::PathIn(folder);
  struct stat st;
  return lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsLinkedElsewhere(st.st_nlink);
}

int HoldRootsOwn(std::string const& resolved, struct stat const& record) {
  bool trusted = false;
  MFileSystem::Descriptor folder(MFileSystem::OpenFolder(resolved, trusted));
  struct stat st;
  if (folder.Get() < 0 || fstat(folder.Get(), &st) != 0 ||
      !IsWrittenOnlyBy(st, {}, Kind::Folder, Above::Nothing, Writers()))
    return -1;
  // Opened relative to the held folder, so a rename further up cannot lead to another file.
  // O_NOFOLLOW refuses a link at the record's name, and O_NONBLOCK keeps the open from waiting for
  // a writer if a FIFO stands there.
  MFileSystem::Descriptor file(
      openat(folder.Get(), MInstallationRecord::FileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  // Device and inode together identify a file: unless both match the status the caller passed in,
  // this is another file under the same name.
  if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || st.st_dev != record.st_dev || st.st_ino != record.st_ino ||
      !IsWrittenOnlyBy(st, {}, Kind::File, Above::Nothing, Writers()))
    return -1;
  return folder.Release();
}

namespace {

// A user is acted for only as the system names them: an id without a password entry has no group
// of its own to take, and its rights would be guessed.
[[noreturn]] void ThrowUnnamedUser(uid_t uid, std::string const& owned) {
  if (owned.empty())
    MThrowText(MStringFormatter(MTranslated("Nothing was changed, as this run was started for the user id {0}, which "
                                            "names no user of this system."))
                   .arg(MFileSystem::FromSystemPath(MInvokingUser::ProcessText().c_str()))
                   .GetString(),
               0);
  MThrowText(MStringFormatter(MTranslated("Nothing was changed, as {0} is owned by the user id {1}, which names no "
                                          "user of this system."))
                 .arg(MFileSystem::FromSystemPath(owned.c_str()))
                 .arg(static_cast<long long>(uid))
                 .GetString(),
             0);
}

}  // namespace

Acting ActingFor(std::string const& folder, long long recordOwner) {
  Acting acting;
  uid_t uid;
  gid_t gid;
  std::string home;
  if (MFileSystem::GetInvokingUser(uid, gid, home)) {
    acting.judged = acting.elevated = true;
    acting.writers.user = uid;
    acting.group = gid;
    return acting;
  }
  if (geteuid() != 0) return acting;
  MInvokingUser::Reading const reading = MInvokingUser::ReadProcess();
  // GetInvokingUser gave no user, yet the run was started for some id: going on would treat it as
  // root's own run and lose that id.
  if (reading.named == MInvokingUser::Named::User || reading.named == MInvokingUser::Named::Invalid)
    ThrowUnnamedUser(reading.uid, std::string());
  acting.judged = true;
  // The first user besides root found: any other one fails the judgement on their object.
  uid_t user = recordOwner > 0 ? static_cast<uid_t>(recordOwner) : 0;
  std::string owned = user != 0 ? MInstallationRecord::PathIn(folder) : std::string();
  // Climbs until an owner other than root is found: for root's record in /home/u/app the order is
  // /home/u/app, /home/u, /home, /. An empty folder skips the walk and leaves root alone, and a
  // step that lstat cannot read is passed over.
  for (std::string at = folder; user == 0 && !at.empty() && at[0] == '/';) {
    struct stat st;
    if (lstat(at.c_str(), &st) == 0 && st.st_uid != 0) {
      user = st.st_uid;
      owned = at;
    }
    if (at == "/") break;
    // In "/opt/app" the last slash is at 4, which leaves "/opt"; there it is at 0, and the minimum
    // of 1 keeps "/". As "/" would stay "/" for ever, the loop leaves before this line.
    at.erase(std::max<std::size_t>(at.find_last_of('/'), 1));
  }
  acting.writers.user = user;
  if (user != 0) {
    MInvokingUser::Account account;
    if (!MInvokingUser::LookUp(user, account)) ThrowUnnamedUser(user, owned);
    acting.group = account.gid;
  }
  return acting;
}

// realpath follows the links and fails when a part of the path does not exist. resolved is written
// only on success, so a false leaves the caller's value as it was.
bool Resolve(MString const& folder, std::string& resolved) {
  std::string normalized;
  if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(folder), normalized)) return false;
  char* real = realpath(normalized.c_str(), nullptr);
  if (!real) return false;
  resolved = real;
  free(real);
  return true;
}

namespace {

// Whose the record (its status) in the folder is.
Word Judge(struct stat const& record, std::string const& folder, Writers writers) {
  // The file and its folders have to pass for the same writers: whoever can write the folder can
  // put another file in place of a record that is root's.
  auto only = [&](Writers by) {
    return IsWrittenOnlyBy(record, {}, Kind::File, Above::Nothing, by) &&
           IsWrittenOnlyBy(folder, Kind::Folder, Above::EveryOrSticky, by);
  };
  // Root alone is tried first, so User means that this was not enough. With RootAlone the second
  // test would only repeat the first.
  if (only(Writers())) return Word::Root;
  if (!writers.RootAlone() && only(writers)) return Word::User;
  return Word::Others;
}

}  // namespace

Word JudgeRecord(int fd, std::string const& folder, Writers writers) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Word::Others;
  return Judge(st, folder, writers);
}

Word JudgeRecord(struct stat const& record, std::string const& folder, Writers writers) {
  return Judge(record, folder, writers);
}

Word JudgeRecord(std::string const& folder, Writers writers) {
  std::string const file = MInstallationRecord::PathIn(folder);
  struct stat st;
  // Whatever makes lstat fail ends as Missing. A link at the name is judged itself, not the file
  // it points to.
  if (lstat(file.c_str(), &st) != 0) return Word::Missing;
  return Judge(st, folder, writers);
}

// folder has to come resolved, as it is compared as text at the end. answer starts as
// NotRegistered, which is what the returns that set no cause mean.
RegistryAnswer AskRegistry(MString const& key, std::string const& folder, Writers writers) {
  RegistryAnswer answer;
  try {
    MString const registryFile = MFile::GetSystemInstallationFile();
    std::string registryFolder;
    // Not there at all: nothing registered.
    if (!Resolve(MPathFormat<0>::ExtractPath(registryFile), registryFolder)) return answer;
    // Only the folder is resolved. The file's name is put back as it was, so a link at that name
    // is still there for OpenNoLink to meet.
    MString const path =
        MPathFormat<0>::AppendPath(MFileSystem::FromSystemPath(registryFolder.c_str()),
                                   MPathFormat<0>::ExtractFileName(registryFile));
    answer.path = registryFile;
    if (!IsWrittenOnlyBy(registryFolder, Kind::Folder, Above::EveryOrSticky, writers)) {
      answer.cause = RegistryAnswer::Open;
      return answer;
    }
    MFileStream stream;
    try {
      stream.Open(path, MSet<unsigned char>(OpenRead | OpenNoLink));
    } catch (MException&) {
      struct stat st;
      std::string system;
      // A link or another object at its name is someone else's; no registry is none.
      answer.cause = MFileSystem::ToSystemPath(path, system) && lstat(system.c_str(), &st) == 0
                         ? RegistryAnswer::Open
                         : RegistryAnswer::NotRegistered;
      return answer;
    }
    struct stat st;
    // The folder test above says nothing of the file, and this one is on the descriptor that Load
    // reads from.
    if (fstat(stream.GetDescriptor(), &st) != 0 ||
        !IsWrittenOnlyBy(st, {}, Kind::File, Above::Nothing, writers)) {
      answer.cause = RegistryAnswer::Open;
      return answer;
    }
    answer.path.Clear();
    MXmlItem registry;
    MInstallationRecord::Load(registry, stream);
    if (key.IsEmpty() || !registry.HasSubItem(key)) return answer;
    answer.path = registry.GetSubItem()->GetAttribute(MString("path"), MString());
    std::string named;
    // Links are followed on both sides: an entry "/opt/app" that is a link to "/srv/app" names the
    // folder "/srv/app". An entry whose path no longer resolves is Elsewhere, and so is one for
    // "/".
    answer.cause = Resolve(answer.path, named) && named == folder && named != "/" ? RegistryAnswer::Names
                                                                                  : RegistryAnswer::Elsewhere;
    return answer;
  } catch (MException&) {
    answer.cause = RegistryAnswer::NotRegistered;
    answer.path.Clear();
    return answer;
  }
}

namespace {

// Root's record for this very folder: one root wrote for another folder is no word here.
void CheckWrittenFor(MXmlItem const& record, MString const& folder, std::string const& resolved) {
  MString const mainPath = record.GetAttribute(MString("mainpath"), MString());
  std::string recorded;
  if (!Resolve(mainPath, recorded) || recorded != resolved)
    MThrowText(MStringFormatter(MTranslated("Nothing was changed, as the record of the installation in {0} was "
                                            "written for {1}."))
                   .arg(folder)
                   .arg(mainPath)
                   .GetString(),
               0);
}

// Why a record that is neither root's word nor the user's is not acted on.
[[noreturn]] void RefuseRecord(int fd, MString const& record, Acting const& acting) {
  struct stat st;
  // The second name is told first, as changing who may write the record would not cure it. If
  // fstat fails, a count of 1 leads on to the texts about writers.
  if (IsLinkedElsewhere(fstat(fd, &st) == 0 ? st.st_nlink : 1))
    MThrowText(MStringFormatter(MTranslated("Nothing was changed, as the record of the installation, {0}, is also a "
                                            "file elsewhere: it may be another installation's record."))
                   .arg(record)
                   .GetString(),
               0);
  if (!acting.elevated)
    MThrowText(MStringFormatter(MTranslated("Nothing was changed, as more than one user besides root could have "
                                            "changed the record of the installation, {0}. Let only root, or root and "
                                            "one user, write it and its folders, then try again."))
                   .arg(record)
                   .GetString(),
               0);
  MThrowText(MStringFormatter(MTranslated("Nothing was changed, as users other than root and you could have changed "
                                          "the record of the installation, {0}. Let only root and you write it and "
                                          "its folders, then try again."))
                 .arg(record)
                 .GetString(),
             0);
}

// record, when given, gets the one read of the record, from the descriptor that was judged.
std::unique_ptr<MUserRights> TakeRights(MString const& folder, std::string& trusted, MXmlItem* record,
                                         HeldFolder* heldFolder, uid_t* actingUser) {
  trusted.clear();
  if (actingUser) *actingUser = 0;
  // Without a folder or an owner this call only tells whether the run is judged at all. The
  // writers come from the second call, which needs the opened record's owner.
  if (!ActingFor(std::string(), -1).judged) {
    if (record) {
      MFileStream stream;
      stream.Open(MInstallationRecord::PathIn(folder), MSet<unsigned char>(OpenRead | OpenNoLink));
      MInstallationRecord::Load(*record, stream, MInstallationRecord::PathIn(folder));
    }
    return nullptr;
  }
  std::string resolved;
  if (!Resolve(folder, resolved))
    MThrowText(MStringFormatter(MTranslated("The folder of the installation, {0}, cannot be found.")).arg(folder).GetString(),
               0);
  std::string const file = MInstallationRecord::PathIn(resolved);
  MFileStream stream;
  // The owner, the judgement and the load all use this one open file; opening the path again could
  // reach another.
  stream.Open(MFileSystem::FromSystemPath(file.c_str()), MSet<unsigned char>(OpenRead | OpenNoLink));
  struct stat opened {};
  Acting const acting =
      ActingFor(resolved, fstat(stream.GetDescriptor(), &opened) == 0 ? static_cast<long long>(opened.st_uid) : -1);
  if (actingUser) *actingUser = acting.writers.user;
  Word word = JudgeRecord(stream.GetDescriptor(), resolved, acting.writers);
  // Take root's folder /home/u/app with root's record, below /home/u of user 1000: ActingFor finds
  // 1000, and the path as a whole is not root's alone, so word is User at best. Folder and record
  // by themselves are root's, which makes it Root. actingUser still says 1000.
  if (word != Word::Root) {
    // Root's own installation below a folder of someone else's is root's word all the same; the
    // writes walk from the root without following a link planted on the way.
    MFileSystem::Descriptor held(HoldRootsOwn(resolved, opened));
    struct stat folderStat;
    if (held.Get() >= 0) {
      word = Word::Root;
      if (heldFolder && fstat(held.Get(), &folderStat) == 0) *heldFolder = {true, folderStat.st_dev, folderStat.st_ino};
    }
  }
  switch (word) {
    case Word::Root: {
      MXmlItem read;
      MXmlItem& loaded = record ? *record : read;
      MInstallationRecord::Load(loaded, stream, MFileSystem::FromSystemPath(file.c_str()));
      // By now a caller's record is already filled, so one left behind by an exception from here
      // must not be acted on.
      CheckWrittenFor(loaded, folder, resolved);
      // Compared as the record's paths are written; the check above went through every link.
      if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(folder), trusted)) trusted = resolved;
      return nullptr;
    }
    case Word::User:
      if (record) MInstallationRecord::Load(*record, stream, MFileSystem::FromSystemPath(file.c_str()));
      return std::make_unique<MUserRights>(acting.writers.user, acting.group);
    case Word::Others:
    case Word::Missing:
      break;
  }
  RefuseRecord(stream.GetDescriptor(), MFileSystem::FromSystemPath(file.c_str()), acting);
}

}  // namespace

std::unique_ptr<MUserRights> TakeRightsFor(MString const& folder, std::string& trusted) {
  return TakeRights(folder, trusted, nullptr, nullptr, nullptr);
}

std::unique_ptr<MUserRights> TakeRightsFor(MString const& folder, std::string& trusted, MXmlItem& record,
                                           HeldFolder* held, uid_t* actingUser) {
  return TakeRights(folder, trusted, &record, held, actingUser);
}

void CheckPlacedInside(MXmlItem const& record, std::string const& trusted) {
  auto check = [&](MXmlItem const& element, bool isCopy) {
    MString path;
    MSetupProcessing::ProcessingParams params;
    if (!MSetupProcessing::GetPlacement(element, isCopy, 0, path, params)) return;
    std::string normalized;
    // A path that cannot be normalized is refused like one outside. With trusted as "/opt/app",
    // "/opt/app/bin" passes and "/etc/app" throws.
    if (MFileSystem::NormalizePath(MFile::GetCorrectPath(path), normalized) && MIsAtOrBelow(normalized, trusted))
      return;
    MThrowText(MStringFormatter(MTranslated("Nothing was changed, as the record of the installation places files in "
                                            "{0}, outside the folder of the installation, {1}."))
                   .arg(path)
                   .arg(MFileSystem::FromSystemPath(trusted.c_str()))
                   .GetString(),
               0);
  };
  MPointerList<MXmlItem> groups;
  MSetupDefinition::GetSubItems(record, MString("files"), groups);
  for (int i = 0; i < groups.GetCount(); ++i) {
    check(*groups[i], false);
    // A copy has a placement of its own, so it is tested even when its group had none.
    MPointerList<MXmlItem> copies;
    MSetupDefinition::GetSubItems(*groups[i], MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) check(*copies[c], true);
  }
}

}  // namespace MRecordTrust

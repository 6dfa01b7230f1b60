#include "installer/MRecordTrust.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "io/MPathFormat.h"
#include "io/MPathSteps.h"
#include "io/MUserRights.h"
#include "io/MXmlItem.h"

namespace MRecordTrust {

using MRootOwnership::Above;
using MRootOwnership::IsWrittenOnlyBy;
using MRootOwnership::Kind;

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
  auto only = [&](Writers by) {
    return IsWrittenOnlyBy(record, {}, Kind::File, Above::Nothing, by) &&
           IsWrittenOnlyBy(folder, Kind::Folder, Above::EveryOrSticky, by);
  };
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

Word JudgeRecord(std::string const& folder, Writers writers) {
  std::string const file = MInstallationRecord::PathIn(folder);
  struct stat st;
  if (lstat(file.c_str(), &st) != 0) return Word::Missing;
  return Judge(st, folder, writers);
}

RegistryAnswer AskRegistry(MString const& key, std::string const& folder, Writers writers) {
  RegistryAnswer answer;
  try {
    MString const registryFile = MFile::GetSystemInstallationFile();
    std::string registryFolder;
    // Not there at all: nothing registered.
    if (!Resolve(MPathFormat<0>::ExtractPath(registryFile), registryFolder)) return answer;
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
    answer.cause = Resolve(answer.path, named) && named == folder && named != "/" ? RegistryAnswer::Names
                                                                                  : RegistryAnswer::Elsewhere;
    return answer;
  } catch (MException&) {
    answer.cause = RegistryAnswer::NotRegistered;
    answer.path.Clear();
    return answer;
  }
}

std::unique_ptr<MUserRights> TakeRightsFor(MString const& folder, std::string& trusted) {
  trusted.clear();
  uid_t uid;
  gid_t gid;
  std::string home;
  if (!MFileSystem::GetInvokingUser(uid, gid, home)) return nullptr;
  std::string resolved;
  if (!Resolve(folder, resolved))
    MThrowText(MStringFormatter(MTranslated("The folder of the installation, {0}, cannot be found.")).arg(folder).GetString(),
               0);
  std::string const file = MInstallationRecord::PathIn(resolved);
  MFileStream stream;
  stream.Open(MFileSystem::FromSystemPath(file.c_str()), MSet<unsigned char>(OpenRead | OpenNoLink));
  Writers writers;
  writers.user = uid;
  switch (JudgeRecord(stream.GetDescriptor(), resolved, writers)) {
    case Word::Root: {
      // Root's record for this very folder: one root wrote for another folder is no word here.
      MXmlItem record;
      MInstallationRecord::Load(record, stream);
      MString const mainPath = record.GetAttribute(MString("mainpath"), MString());
      std::string recorded;
      if (!Resolve(mainPath, recorded) || recorded != resolved)
        MThrowText(MStringFormatter(MTranslated("Nothing was changed, as the record of the installation in {0} was "
                                                "written for {1}."))
                       .arg(folder)
                       .arg(mainPath)
                       .GetString(),
                   0);
      // Compared as the record's paths are written; the check above went through every link.
      if (!MFileSystem::NormalizePath(MFile::GetCorrectPath(folder), trusted)) trusted = resolved;
      return nullptr;
    }
    case Word::User:
      return std::make_unique<MUserRights>(uid, gid);
    case Word::Others:
    case Word::Missing:
      break;
  }
  MThrowText(MStringFormatter(MTranslated("Nothing was changed, as users other than root and you could have changed "
                                          "the record of the installation, {0}. Let only root and you write it and "
                                          "its folders, then try again."))
                 .arg(MFileSystem::FromSystemPath(file.c_str()))
                 .GetString(),
             0);
}

void CheckPlacedInside(MXmlItem const& record, std::string const& trusted) {
  auto check = [&](MXmlItem const& element, bool isCopy) {
    MString path;
    MSetupProcessing::ProcessingParams params;
    if (!MSetupProcessing::GetPlacement(element, isCopy, 0, path, params)) return;
    std::string normalized;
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
    MPointerList<MXmlItem> copies;
    MSetupDefinition::GetSubItems(*groups[i], MString("copy"), copies);
    for (int c = 0; c < copies.GetCount(); ++c) check(*copies[c], true);
  }
}

}  // namespace MRecordTrust

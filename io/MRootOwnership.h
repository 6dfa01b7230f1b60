#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

// The one rule by which an elevated process decides that only root can change an object: root
// owns it and neither its group nor others may write to it. The group bits also stand for an
// access list's named users and groups, so a list that lets anyone else write fails the rule too.
//
// Callers differ only in what else they ask, and say so by naming a case:
// - which kind of object the check expects (a link never passes a File or Folder check, and a
//   link's own mode lets everyone write, so it never passes at all);
// - which folders above it must pass: none (the object alone; its folder is checked on its own
//   where it matters), every folder up to "/", or every folder with sticky ones (/tmp) accepted,
//   as nobody but root may remove or rename what root owns in a sticky folder.
namespace MRootOwnership {

enum class Kind {
  Any,     // whatever stands there
  File,    // a regular file
  Folder,  // a folder
};

enum class Above {
  Nothing,        // the object alone
  EveryFolder,    // every folder up to "/" passes the rule
  EveryOrSticky,  // every folder up to "/" passes the rule or is sticky
};

// The rule on a status record.
bool IsRootOnly(struct stat const& object);
// The rule on an open object; false when it cannot be looked at.
bool IsRootOnly(int fd);
// The rule on the status records of an object and of the folders above it (nearest first, "/"
// last), as lstat gives them.
bool IsRootOnly(struct stat const& object, std::vector<struct stat> const& folders, Kind kind, Above above);
// The rule on the object at path as lstat sees it (links are not followed) and, as above asks,
// on each folder of the path up to "/". The path is taken as written: resolve it first where a
// link on the way may lead elsewhere. False for a relative path and for one that is not there.
bool IsRootOnly(std::string const& path, Kind kind, Above above);

}  // namespace MRootOwnership

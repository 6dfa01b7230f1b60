#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The one rule by which a process decides whose word an object is: only the users of a writer set
// (root alone, or root and one user) can have changed it. Such an object is owned by one of them,
// neither its group nor others may write to it, and a file has no other name (a second link could
// be another installation's file, or root's, taken for this one's). The group bits also stand for
// an access list's named users and groups, so a list that lets anyone else write fails the rule.
//
// Callers differ only in what else they ask, and say so by naming a case:
// - which kind of object the check expects (a link never passes a File or Folder check, and a
//   link's own mode lets everyone write, so it never passes at all);
// - which folders above it must pass: none (the object alone; its folder is checked on its own
//   where it matters), every folder up to "/", or every folder with sticky ones (/tmp) accepted
//   when a writer owns them, as nobody else may remove or rename what a writer owns in a sticky
//   folder.
namespace MRootOwnership {

enum class Kind {
  Any,     // whatever stands there
  File,    // a regular file with one link
  Folder,  // a folder
};

enum class Above {
  Nothing,        // the object alone
  EveryFolder,    // every folder up to "/" passes the rule
  EveryOrSticky,  // every folder up to "/" passes the rule or is sticky and a writer's
};

// Root, and the user (0: root alone).
struct Writers {
  uid_t user = 0;
  bool Has(uid_t uid) const { return uid == 0 || uid == user; }
  bool RootAlone() const { return user == 0; }
};

// The run's writers: root and the user the process is elevated for; not elevated, root and this
// process's user (root alone for root). An earlier installation's record and a lock file count as
// this run's own by them.
Writers RunWriters();
// The user the process is elevated for, with root; root alone when not elevated.
Writers ElevatedWriters();

// The rule on a status record.
bool IsWrittenOnlyBy(struct stat const& object, Writers writers);
// The rule on the status records of an object and of the folders above it (nearest first, "/"
// last), as lstat gives them.
bool IsWrittenOnlyBy(struct stat const& object, std::vector<struct stat> const& folders, Kind kind, Above above,
                     Writers writers);
// The rule on the object at path as lstat sees it (links are not followed) and, as above asks,
// on each folder of the path up to "/". The path is taken as written: resolve it first where a
// link on the way may lead elsewhere. False for a relative path and for one that is not there.
bool IsWrittenOnlyBy(std::string const& path, Kind kind, Above above, Writers writers);

// The same with root alone as the writer.
bool IsRootOnly(struct stat const& object);
// On an open object; false when it cannot be looked at.
bool IsRootOnly(int fd);
bool IsRootOnly(struct stat const& object, std::vector<struct stat> const& folders, Kind kind, Above above);
bool IsRootOnly(std::string const& path, Kind kind, Above above);

}  // namespace MRootOwnership

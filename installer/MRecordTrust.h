#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "core/MString.h"
#include "io/MRootOwnership.h"

class MUserRights;
class MXmlItem;

// Whose word an installation's record ("setup.state") is, for the uninstaller, the earlier-record
// check of an installation and the update manager alike. Only what its writers could have written
// decides what a process does with their rights:
// - root's word: the record (one link) and its folder are root's alone, in folders root alone
//   writes (or sticky ones of root's); root may act on it within the folders it names;
// - the user's word (elevated for a user, or in root's own run the one user besides root who owns
//   the record or a folder of its path): root and that user alone could have written them; root
//   acts on it with that user's rights only;
// - anyone else's: nothing is done on it with root's rights.
// The registry of installations counts the same way: it is trusted only where its writers are.
namespace MRecordTrust {

using MRootOwnership::Writers;

// Whom a run acts for on the record in a folder. Elevated, the user it is elevated for. Root's own
// run (a root shell, sudo) has no user to act for: the record's writers are as they are, root and
// the one user who owns the record or a folder of its path (root alone where none does); a second
// such user makes the record nobody's word. A user's own run is not judged: it has its rights.
// Throws an MException naming the cause when the user found, or the one the run was started for,
// is an id the system names no user for.
struct Acting {
  bool judged = false;
  bool elevated = false;
  Writers writers;
  gid_t group = 0;  // the group of writers.user
};
// record: the record's owner as it was opened or looked at, or -1 when there is none.
Acting ActingFor(std::string const& folder, long long recordOwner);

// Whom a run acts for where no record decides (a definition's program, a download): the user it is
// elevated for, else 0 (root alone in root's own run; a user's own run starts things as itself).
inline uid_t RunUser() { return ActingFor(std::string(), -1).writers.user; }

// A record with a second name (a hard link) may be another installation's, whoever could write it.
inline bool IsLinkedElsewhere(unsigned long long links) { return links > 1; }
bool IsLinkedElsewhere(std::string const& folder);

// Root's own installation in a folder that someone else may change above it: the folder at the
// resolved path and its record are root's alone, the record has one name and is the one given (its
// status as it was read). The folder held open (the caller closes it), reached without following a
// planted link, for *at calls that nothing done in the folders above can redirect; else -1.
int HoldRootsOwn(std::string const& resolved, struct stat const& record);

// The folder with every link on the way resolved; false when it is not there.
bool Resolve(MString const& folder, std::string& resolved);

// The record in the folder (resolved), checked through its open descriptor.
enum class Word {
  Root,    // root's alone
  User,    // root's and the user's of writers alone (never Root's)
  Others,  // someone else could have written it or a folder above
  Missing, // no record there
};
Word JudgeRecord(std::string const& folder, Writers writers);
// The same on a record opened as fd at "setup.state" in the folder.
Word JudgeRecord(int fd, std::string const& folder, Writers writers);
// The same on the record's status as looked at (a second name of it that the caller proves its
// own, a run's backup, not counted in it).
Word JudgeRecord(struct stat const& record, std::string const& folder, Writers writers);

// The registry of installations on a record's installation, trusted where only writers can have
// written it (a file with one link, in a folder, both theirs alone).
struct RegistryAnswer {
  enum Cause {
    Names,          // it names the folder
    Open,           // someone else could have written it (path: the registry file)
    NotRegistered,  // it names no folder for the installation, or cannot be read
    Elsewhere,      // it names another folder (path: that one)
  } cause = NotRegistered;
  MString path;
};
RegistryAnswer AskRegistry(MString const& key, std::string const& folder, Writers writers);

// The rights with which a run of root's (elevated for a user, or its own) changes the installation
// whose record is "setup.state" in the folder: root's own (null) only when the record is root's
// word and was written for that folder (its "mainpath"), and then trusted is the folder
// (normalized); the user's (taken for this thread until the result goes) when the record is the
// word of root and that user (see ActingFor). Else an MException saying why nothing is done. A
// user's own run: null, as the process is, trusted empty.
std::unique_ptr<MUserRights> TakeRightsFor(MString const& folder, std::string& trusted);
// The same, with record loaded (bounded) from the very descriptor that was judged, in a user's own
// run too: the one read a caller may act on, as a record swapped after the judgement is another.
// held, when given, gets the identity of the folder root's own installation was held in (below a
// folder of someone else's), for the writes to check they still reach that folder. actingUser, when
// given, gets whom the run acts for on the record (ActingFor's user: the user it is elevated for,
// or in root's own run the record's one user besides root), 0 for root alone and in a user's own
// run: what the run starts for it runs as that user.
struct HeldFolder {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
};
std::unique_ptr<MUserRights> TakeRightsFor(MString const& folder, std::string& trusted, MXmlItem& record,
                                           HeldFolder* held = nullptr, uid_t* actingUser = nullptr);

// Every tree the record's "files" elements (and their copies) place lies in the trusted folder;
// else an MException naming the first that does not.
void CheckPlacedInside(MXmlItem const& record, std::string const& trusted);

}  // namespace MRecordTrust

#pragma once

#include <sys/types.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/MString.h"

// Shared helpers of the file-system functions and file streams, and of the elevated start of the
// installer (not for other callers).
namespace MFileSystem {

// The zero-terminated UTF-8 form the system receives. False when the text holds a zero
// character: the system would read a shorter text and act on another object.
bool ToSystemPath(MString const& path, std::string& out);
// A name or path the system reported, decoded from UTF-8.
MString FromSystemPath(char const* bytes);

// The same code units.
bool IsSameText(MString const& a, MString const& b);

// True when the corrected path names the root folder: lexically ("", "//", "/a/..", "/.") or
// because it is the root's own folder (through a link in a parent folder).
bool IsRootFolder(MString const& correctedPath);

// Kinds of object as lstat sees them (links are not followed).
enum class Kind { None, Folder, Link, Other };
Kind GetKind(MString const& correctedPath);

// ---- acting on paths without following planted links ----
// Writing, changing modes and deleting go from the root folder step by step, each step opened
// relative to the previous folder without following a link. A link on the way is followed only
// where the system put it: in a folder owned by root that nobody else may write to, reached
// through such folders only (a home folder that is a link in /home, /var/lock). Below a folder
// someone else can write to (the user's own folders, /tmp) no link is followed, so a link planted
// there cannot lead a write, a mode change or a deletion elsewhere.

// A descriptor closed with its owner.
class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
  ~Descriptor();
  int Get() const { return fd_; }
  int Release() {
    int const fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

private:
  int fd_ = -1;
};

// The folder at name in the open folder at (AT_FDCWD: name is a path; "." the folder itself),
// opened for reading, as listing, syncing and locking need: a descriptor of the walk (O_PATH) only
// names its folder. -1 with errno on failure. The NoFollow form refuses a link at name (ELOOP).
int OpenReadableFolder(int at, char const* name);
int OpenReadableFolderNoFollow(int at, char const* name);

// A corrected path as the system's bytes, read from the root, its steps normalised as
// MNormalPathSteps (io/MPathSteps.h) does. False when the text holds a zero character.
bool NormalizePath(MString const& correctedPath, std::string& normalized);
// The last step of the corrected text, ignoring trailing '/', is "." or "..": acting on it would
// act on a folder the text does not name (the one a link in the path leads to, or its parent).
bool EndsWithDotStep(MString const& correctedPath);

// Whether the open file fd is still the object named name in the open folder (AT_FDCWD: name is a
// path, read as the system reads it): not removed, nor renamed away with another object put in
// its place. An open file's inode is no other object's, so the same device and inode say it.
bool IsStillAt(int fd, int folder, char const* name);
// The same for a corrected path; false when the text holds a zero character.
bool IsStillAt(int fd, MString const& correctedPath);

// The folder holding the last step of a normalized path, opened as described above, and that
// step's name. trusted tells whether a link standing at the last step would be one the system
// put there. -1 (errno set) when a step is missing, is no folder, or is a planted link (ELOOP), or
// when the path has no last step (the root; EINVAL).
int OpenParent(std::string const& normalized, std::string& name, bool* trusted = nullptr);
// The folder a normalized path names, every step (the last included) opened as OpenParent opens
// the steps to a parent, for use as the folder of *at calls; trusted as CreateFolderPath tells
// it. Never creates. -1 with errno on failure.
int OpenFolder(std::string const& normalized, bool& trusted);
// The folder a normalized path names, opened as described above (O_RDONLY | O_DIRECTORY).
// create makes missing folders (mode 0755, handed over as HandOver says). refuseLink refuses even
// a trusted link at the last step, as a copy's target folder must be a folder of its own.
// On failure, failed (when given) receives the path up to the step that failed.
int OpenFolderPath(std::string const& normalized, bool create, bool refuseLink, std::string* failed = nullptr);
// OpenFolderPath with create for the whole path, telling whether the folder reached is one
// whose links the system put there.
int CreateFolderPath(std::string const& normalized, bool& trusted, std::string* failed = nullptr);
// The folder at a relative path of plain steps ('/'-separated, no "." or "..") below an open
// folder, each step opened as the walk from the root opens it and made where missing. trusted
// tells, on entry, whether links in the open folder are the system's, and on return the same of
// the folder reached; base is the open folder's normalized path. -1 with errno on failure;
// failed (when given) receives the path up to the step that failed.
int CreateFolderBelow(int folder, bool& trusted, std::string const& base, std::string const& relative,
                      std::string* failed = nullptr);
// Creates the named folder in parent (mode 0755, handed over); false with errno on failure.
// An existing folder is no failure when existing is given (set to true then).
bool MakeFolderAt(int parent, std::string const& name, std::string const& path, bool* existing);

// Opens a regular file by a normalized path for writing (access: O_WRONLY or O_RDWR) without
// following a link at any step. create replaces what stands there (not a folder) by a new file
// made exclusively, with mode before the umask (0644 when mode < 0), and handed over. -1 with errno
// on failure.
int OpenFileForWriting(std::string const& normalized, int access, bool create, int mode);
// The creating half of OpenFileForWriting: a new file named name in the open folder, path being
// its normalized path (for the hand-over). Without replace, what stands at the name stays and the
// call fails (EEXIST).
int CreateFileAt(int folder, std::string const& name, std::string const& path, int access, int mode,
                 bool replace = true);

// ---- walking and removing a tree without following links ----
// The object named name in the open folder parent and, for a folder, everything inside it, each
// handed to visit after everything inside it (a folder after its content): visit gets the open
// folder the entry lies in, that folder's path relative to parent ("" for the top, "name/sub"
// below it), the entry's name and its status; answering false stops the walk. Nothing is
// followed through a link. The walk recurses nowhere and holds two folders open at a time,
// however deep the tree: it climbs back through "..", and stops (ESTALE) where that is not the
// folder it came down from, as it stops where a folder cannot be opened or read. Given expected,
// the top must be that object (device and inode). True when the walk ended; else failure (when
// given) says where it stopped, unless visit answered false.
struct TreeFailure {
  std::string path;  // relative to parent
  bool folder = false;
  bool listing = false;  // a folder that could not be opened or read, not removed
  int error = 0;
};
bool WalkTreeAt(int parent, std::string const& name,
                std::function<bool(int folder, std::string const& relative, std::string const& entry,
                                   struct stat const& st)> const& visit,
                struct stat const* expected = nullptr, TreeFailure* failure = nullptr);
// The object named name in parent removed, a folder with everything inside it, deepest first, as
// WalkTreeAt walks; false at the first entry that stays (failure says which and why). A top that
// is gone already is no failure.
bool RemoveTreeAt(int parent, std::string const& name, struct stat const* expected = nullptr,
                  TreeFailure* failure = nullptr);

// The process's umask, read without setting it (another thread may be creating files); false when
// the system does not tell it.
bool GetUmask(mode_t& mask);

// ---- objects created below the invoking user's home ----
// When the process runs elevated (root, with PKEXEC_UID naming a user), what it creates below
// that user's home folder is given to the user, so that their data stay theirs and a later write
// there is no root write. Elsewhere, and when not elevated, nothing changes. path is the
// normalized path of the new object, fd its descriptor (or -1 with parent and name for a link).
void HandOver(int fd, std::string const& path);
void HandOverAt(int parent, std::string const& name, std::string const& path);
// The invoking user's home folder (normalized) while the process runs elevated as above; false
// otherwise.
bool GetInvokingUserHome(std::string& home);
// The invoking user's ids and home folder (normalized), as above.
bool GetInvokingUser(uid_t& uid, gid_t& gid, std::string& home);

// The volumes a user picks among the mounts of /proc/self/mountinfo-formatted text: "/", then each
// file system from a device ("/dev/...") or a network share mounted whole below /media, /mnt or
// /run/media, the first time its device shows. Bind mounts, further mounts of a device and pseudo
// file systems are left out. Octal escapes are decoded.
void ParseMountInfo(std::string const& text, MStringList& mountPoints);

}  // namespace MFileSystem

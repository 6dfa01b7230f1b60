/*
 * Turns the program's paths into descriptors and makes folders and files relative to them. A path
 * is converted to UTF-8, normalized as text, split into steps and opened one step at a time from
 * "/". A link on the way is followed only while each folder passed so far is writable by root
 * alone; once that trust is lost, no deeper folder regains it. The walking functions return -1
 * with the reason in errno, which their callers test, so errno is saved across calls that could
 * change it. A separate parser picks the volumes a user may have mounted out of the mount table's
 * text.
 */
#include "io/MFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "io/MPathSteps.h"
#include "io/MRootOwnership.h"

namespace MFileSystem {

bool ToSystemPath(MString const& path, std::string& out) {
  MCHARBuffer const bytes = path.GetUTF8(false);
  int const n = bytes.GetSize();
  char const* b = bytes.GetPointer();
  out.assign(b ? b : "", static_cast<std::size_t>(n));
  // A zero byte inside the path would end it early for the system and name another file. out is
  // filled even when the answer is false.
  return std::memchr(out.data(), 0, out.size()) == nullptr;
}

MString FromSystemPath(char const* bytes) {
  MString text;
  text.SetUTF8(bytes);
  return text;
}

// Compared code by code, so a difference in case, or in how an accented letter is composed, makes
// the texts differ.
bool IsSameText(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i) {
    if (a[i].code != b[i].code) return false;
  }
  return true;
}

// Tests the path as text first, then by device and inode. An empty path counts as the root, just
// as NormalizePath turns it into "/".
bool IsRootFolder(MString const& correctedPath) {
  if (correctedPath.IsEmpty()) return true;
  if (correctedPath[0].code == '/') {
    // Depth after resolving "." and ".." steps as text; ".." at the root stays at the root.
    int depth = 0;
    // "/a/../.." goes 1, 0, 0 and is the root; "/a/./b/.." goes 1, 1, 2, 1 and is not.
    int i = 0;
    int const n = correctedPath.GetLength();
    while (i < n) {
      while (i < n && correctedPath[i].code == '/') ++i;
      int j = i;
      while (j < n && correctedPath[j].code != '/') ++j;
      int const len = j - i;
      if (len == 0) break;
      bool const dot = len == 1 && correctedPath[i].code == '.';
      bool const dotDot = len == 2 && correctedPath[i].code == '.' && correctedPath[i + 1].code == '.';
      if (dotDot) {
        if (depth > 0) --depth;
      } else if (!dot) {
        ++depth;
      }
      i = j;
    }
    if (depth == 0) return true;
  }
  // The root reached through a link in a parent folder ("/tmp/link-to-root/.").
  std::string s;
  if (!ToSystemPath(correctedPath, s)) return false;
  struct stat root;
  struct stat here;
  // lstat does not follow a link at the last step, so "/tmp/link-to-root" itself is not the root,
  // while the same path with "/." behind it is. A path that cannot be looked up is not the root
  // either.
  if (stat("/", &root) != 0 || lstat(s.c_str(), &here) != 0) return false;
  return root.st_dev == here.st_dev && root.st_ino == here.st_ino;
}

Kind GetKind(MString const& correctedPath) {
  std::string s;
  struct stat st;
  // None also covers a path that cannot be examined, such as one below a folder without search
  // permission. A link to a folder is a Link, because lstat does not follow it.
  if (!ToSystemPath(correctedPath, s) || lstat(s.c_str(), &st) != 0) return Kind::None;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  if (S_ISLNK(st.st_mode)) return Kind::Link;
  return Kind::Other;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

Descriptor::~Descriptor() { Reset(); }

// Closes what was held and takes ownership of fd. It must not be given the descriptor it already
// holds, which would be closed and then kept.
void Descriptor::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

// The result starts with '/' and has no '/' at its end, except for the root, which is "/" alone;
// SplitSteps relies on this form. On failure normalized is left as it was.
bool NormalizePath(MString const& correctedPath, std::string& normalized) {
  std::string bytes;
  if (!ToSystemPath(correctedPath, bytes)) return false;
  // A corrected path is read from the root, with or without its leading '/'.
  if (bytes.empty() || bytes.front() != '/') bytes.insert(bytes.begin(), '/');
  std::vector<std::string> steps;
  MNormalPathSteps(bytes, steps);
  normalized.clear();
  for (auto const& step : steps) normalized += "/" + step;
  if (normalized.empty()) normalized = "/";
  return true;
}

// Device and inode together identify the object, and the open descriptor keeps the inode from
// being reused meanwhile. A link at name is compared as itself, so one that points to the open
// file does not count. A failed look-up answers false.
bool IsStillAt(int fd, int folder, char const* name) {
  struct stat open, named;
  return fstat(fd, &open) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsStillAt(int fd, MString const& correctedPath) {
  std::string path;
  // Only the last step is kept from being followed here; links in the parent folders are resolved
  // by the kernel.
  return ToSystemPath(correctedPath, path) && IsStillAt(fd, AT_FDCWD, path.c_str());
}

// Slashes at the end are skipped first: "/a/../" ends with a dot step, "/a/..b" does not, and
// neither does "/" or an empty path, whose last step has length 0.
bool EndsWithDotStep(MString const& correctedPath) {
  int end = correctedPath.GetLength();
  while (end > 0 && correctedPath[end - 1].code == '/') --end;
  int start = end;
  while (start > 0 && correctedPath[start - 1].code != '/') --start;
  int const length = end - start;
  return (length == 1 && correctedPath[start].code == '.') ||
         (length == 2 && correctedPath[start].code == '.' && correctedPath[start + 1].code == '.');
}

namespace {

// A folder whose links the system put there: owned by root and writable by no one else.
bool IsSystemFolder(int fd) { return MRootOwnership::IsRootOnly(fd); }

std::vector<std::string> SplitSteps(std::string const& normalized) {
  std::vector<std::string> steps;
  // Starts behind the leading '/': "/usr/lib" gives "usr" from 1 to 4 and "lib" from 5 to 8, and
  // "/" gives no steps. A doubled slash would give an empty step, so the input has to be
  // normalized.
  std::size_t i = 1;
  while (i < normalized.size()) {
    std::size_t j = normalized.find('/', i);
    if (j == std::string::npos) j = normalized.size();
    steps.push_back(normalized.substr(i, j - i));
    i = j + 1;
  }
  return steps;
}

// Opens step in the folder fd (trusted: a link there is the system's). Folders only.
int OpenStep(int fd, std::string const& step, bool trusted, int flags) {
  // Tried first without following anything. A link then shows up as ELOOP or ENOTDIR, and only
  // these two errors lead to a closer look.
  int next = openat(fd, step.c_str(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next >= 0 || (errno != ELOOP && errno != ENOTDIR)) return next;
  // fstatat may overwrite errno, and a plain file at the step should still be reported with the
  // first error.
  int const saved = errno;
  struct stat st;
  if (fstatat(fd, step.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
    errno = saved;
    return -1;
  }
  if (!trusted) {
    errno = ELOOP;
    return -1;
  }
  // The kernel resolves the link's whole target in one go; WalkFrom judges the folder reached
  // afterwards.
  return openat(fd, step.c_str(), flags | O_DIRECTORY | O_CLOEXEC);
}

// Walks the first count steps from the open folder start at path base (taking it over); trusted
// tells, on entry, whether start is one whose links the system put there, and on return the same
// of the folder reached.
int WalkFrom(Descriptor fd, std::string path, std::vector<std::string> const& steps, std::size_t count, bool create,
             std::size_t* reached, bool& trusted) {
  for (std::size_t i = 0; i < count; ++i) {
    // Set before the step is tried, so after a failure it is the index of the step that failed;
    // after success it equals count.
    if (reached) *reached = i;
    path += "/" + steps[i];
    int next = OpenStep(fd.Get(), steps[i], trusted, O_PATH);
    if (next < 0 && errno == ENOENT && create) {
      // EEXIST means that something appeared at the name since the first try; the second OpenStep
      // decides whether it is a folder that may be entered.
      if (!MakeFolderAt(fd.Get(), steps[i], path, nullptr) && errno != EEXIST) return -1;
      next = OpenStep(fd.Get(), steps[i], trusted, O_PATH);
    }
    if (next < 0) return -1;
    fd.Reset(next);
    // In "/home/u/data", "/" and "home" normally belong to root and keep the trust, so a link at
    // "u" is followed. "u" belongs to its user and ends the trust, so a link at "data" is refused.
    trusted = trusted && IsSystemFolder(fd.Get());
  }
  if (reached) *reached = count;
  return fd.Release();
}

// Walks the first count steps from the root.
int Walk(std::vector<std::string> const& steps, std::size_t count, bool create, std::size_t* reached, bool& trusted) {
  // O_PATH needs no read permission, so the walk can pass folders that may be searched but not
  // listed.
  Descriptor fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return -1;
  trusted = IsSystemFolder(fd.Get());
  return WalkFrom(std::move(fd), std::string(), steps, count, create, reached, trusted);
}

}  // namespace

// Unlike the walk's O_PATH descriptors, one opened for reading can be listed, locked with flock
// and changed with fchmod. A link at name is followed.
int OpenReadableFolder(int at, char const* name) { return openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

int OpenReadableFolderNoFollow(int at, char const* name) {
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int CreateFolderPath(std::string const& normalized, bool& trusted, std::string* failed) {
  Descriptor root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0) return -1;
  trusted = IsSystemFolder(root.Get());
  // normalized must begin with '/', which is cut off here. For "/" nothing is left, and the root
  // itself is returned.
  return CreateFolderBelow(root.Get(), trusted, "/", normalized.substr(1), failed);
}

int CreateFolderBelow(int folder, bool& trusted, std::string const& base, std::string const& relative,
                      std::string* failed) {
  // WalkFrom takes over the descriptor it starts from and closes it on the way; the duplicate
  // leaves the caller's folder open.
  Descriptor start(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (start.Get() < 0) return -1;
  // Each step is added with a '/' in front, so a base of "/" has to become empty or the paths
  // would start with "//".
  std::string const prefix = base == "/" ? std::string() : base;
  std::vector<std::string> const steps = SplitSteps("/" + relative);
  std::size_t reached = 0;
  int const fd = WalkFrom(std::move(start), prefix, steps, steps.size(), true, &reached, trusted);
  if (fd < 0 && failed) {
    *failed = prefix;
    // With base "/opt" and relative "a/b/c", a failure at "b" leaves reached at 1 and gives
    // "/opt/a/b".
    for (std::size_t i = 0; i <= reached && i < steps.size(); ++i) *failed += "/" + steps[i];
  }
  return fd;
}

int OpenParent(std::string const& normalized, std::string& name, bool* trusted) {
  std::vector<std::string> const steps = SplitSteps(normalized);
  if (steps.empty()) {
    // The root has no parent and no name of its own.
    errno = EINVAL;
    return -1;
  }
  // Set before the walk, so the caller has the name even when the parent cannot be opened.
  name = steps.back();
  bool systemFolder = false;
  int const fd = Walk(steps, steps.size() - 1, false, nullptr, systemFolder);
  if (trusted) *trusted = systemFolder;
  return fd;
}

int OpenFolder(std::string const& normalized, bool& trusted) {
  std::vector<std::string> const steps = SplitSteps(normalized);
  return Walk(steps, steps.size(), false, nullptr, trusted);
}

int OpenFolderPath(std::string const& normalized, bool create, bool refuseLink, std::string* failed) {
  std::vector<std::string> const steps = SplitSteps(normalized);
  // The root has no last step to make or open, so it is opened directly.
  if (steps.empty()) return OpenReadableFolder(AT_FDCWD, "/");
  bool trusted = false;
  std::size_t reached = 0;
  Descriptor parent(Walk(steps, steps.size() - 1, create, &reached, trusted));
  if (parent.Get() < 0 && failed) {
    failed->clear();
    for (std::size_t i = 0; i <= reached && i < steps.size(); ++i) *failed += "/" + steps[i];
  }
  if (parent.Get() < 0) return -1;
  // The parent is open, so a failure from here on concerns the last step. The text is set on
  // success too; only a negative result gives it meaning.
  if (failed) *failed = normalized;
  std::string const& name = steps.back();
  if (create && !MakeFolderAt(parent.Get(), name, normalized, nullptr) && errno != EEXIST) return -1;
  // Opened for reading, where OpenFolder returns a descriptor that only names the folder.
  // refuseLink turns down a link at the last step even inside a trusted folder.
  return OpenStep(parent.Get(), name, trusted && !refuseLink, O_RDONLY);
}

// With existing given, a folder already at the name is a success, and its mode and owner are left
// alone. Without it the same case fails with EEXIST, which the walk accepts on its own terms.
bool MakeFolderAt(int parent, std::string const& name, std::string const& path, bool* existing) {
  if (existing) *existing = false;
  if (mkdirat(parent, name.c_str(), 0755) != 0) {
    int const error = errno;
    struct stat st;
    if (error == EEXIST && existing && fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode)) {
      *existing = true;
      return true;
    }
    errno = error;
    return false;
  }
  // The mode through the new folder's own descriptor, never by a path a link could replace.
  Descriptor made(OpenReadableFolderNoFollow(parent, name.c_str()));
  if (made.Get() < 0) return false;
  // mkdirat applies the umask and fchmod does not: under a umask of 077 the folder starts as 0700
  // and becomes 0755 here.
  fchmod(made.Get(), 0755);
  HandOver(made.Get(), path);
  return true;
}

int CreateFileAt(int folder, std::string const& name, std::string const& path, int access, int mode, bool replace) {
  // Exclusive: what the call makes is a new regular file, never a link's target or a FIFO.
  int const flags = access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  // A negative mode selects 0644. The umask still applies to files: 0666 under 022 gives 0644.
  mode_t const made = mode >= 0 ? static_cast<mode_t>(mode) & 07777 : 0644;
  Descriptor fd(openat(folder, name.c_str(), flags, made));
  if (fd.Get() < 0 && errno == EEXIST && replace) {
    // Never truncate what is there: it may be a link planted to redirect the write.
    struct stat st;
    // Only the name is removed, so a link's target stays untouched. A folder is left in place, and
    // the second open then fails with EEXIST, as it does when something new takes the name in
    // between.
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      unlinkat(folder, name.c_str(), 0);
    fd.Reset(openat(folder, name.c_str(), flags, made));
  }
  if (fd.Get() < 0) return -1;
  HandOver(fd.Get(), path);
  return fd.Release();
}

// umask() can only tell the mask by setting another, which would change the mode of files other
// threads make at that moment; the process's status text tells it without that. mask is set only
// on success.
bool GetUmask(mode_t& mask) {
  Descriptor status(open("/proc/self/status", O_RDONLY | O_CLOEXEC));
  if (status.Get() < 0) return false;
  char text[4096];
  ssize_t const got = read(status.Get(), text, sizeof text - 1);
  if (got <= 0) return false;
  text[got] = 0;
  // The newline in front ties the match to the start of a line. The 7 characters of the pattern
  // are skipped and the rest is read as octal, so "0022" gives 022.
  char const* at = std::strstr(text, "\nUmask:");
  if (!at) return false;
  char* end = nullptr;
  unsigned long const value = std::strtoul(at + 7, &end, 8);
  if (end == at + 7 || value > 0777) return false;
  mask = static_cast<mode_t>(value);
  return true;
}

int OpenFileForWriting(std::string const& normalized, int access, bool create, int mode) {
  std::string name;
  Descriptor parent(OpenParent(normalized, name));
  if (parent.Get() < 0) return -1;
  if (create) return CreateFileAt(parent.Get(), name, normalized, access, mode);
  // Without O_TRUNC the content stays and is overwritten in place.
  Descriptor fd(openat(parent.Get(), name.c_str(), access | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) return -1;
  struct stat st;
  if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // fstat succeeds on a FIFO or device and sets no errno, so a reason is supplied for everything
    // that is no regular file.
    errno = EISDIR;
    return -1;
  }
  // O_NONBLOCK only kept a FIFO at the path from blocking the open.
  fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

namespace {

// A field of a mount table line with its octal escapes ("\040" for a blank) decoded.
std::string DecodeMountField(std::string const& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte: "\377" is 255, and "\040" is 4 *
    // 8 = 32, a blank. A backslash without three such digits behind it is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// These mounts name a server instead of a "/dev/" source, so ParseMountInfo has to know them by
// type.
bool IsNetworkFileSystem(std::string const& type) {
  return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs";
}

}  // namespace

namespace {

// Whether a mount point lies below one of the folders where volumes a user picks are mounted.
bool IsVolumeFolder(std::string const& point) {
  for (char const* folder : {"/media/", "/mnt/", "/run/media/"}) {
    std::size_t const length = std::strlen(folder);
    // The point must be longer than the prefix: "/mnt/usb" counts, "/mnt" and "/mnt/" do not.
    if (point.size() > length && point.compare(0, length, folder) == 0) return true;
  }
  return false;
}

}  // namespace

// Adds "/" first, whatever the text holds, then each accepted volume once, in the order of the
// lines. Entries already in mountPoints are kept.
void ParseMountInfo(std::string const& text, MStringList& mountPoints) {
  std::vector<std::string> seenPoints, seenDevices;
  auto seen = [](std::vector<std::string> const& list, std::string const& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  mountPoints.Add(MString("/"));
  seenPoints.push_back("/");
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string const line = text.substr(start, end - start);
    start = end + 1;
    fields.clear();
    for (std::size_t pos = 0; pos < line.size();) {
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      // On the last field the search finds nothing, and min turns that into the line's length.
      std::size_t const stop = std::min(line.find_first_of(" \t", pos), line.size());
      if (stop > pos) fields.push_back(line.substr(pos, stop - pos));
      pos = stop;
    }
    // id, parent, device, root, mount point, options, optional fields, "-", type, source, ...
    auto const dash = std::find(fields.begin(), fields.end(), "-");
    // In "36 25 8:17 / /media/usb rw shared:1 - ext4 /dev/sdb1 rw" the dash is field 7, with the
    // type and source behind it. Six fields must come before the dash and two after it; shorter
    // lines are skipped, so the indexes below stay in range.
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3 || dash - fields.begin() < 6) continue;
    std::string const& device = fields[2];
    std::string const root = DecodeMountField(fields[3]);
    std::string const point = DecodeMountField(fields[4]);
    std::string const& type = dash[1];
    std::string const& source = dash[2];
    if (point == "/") {
      // "/" is listed already; its device is remembered so that a second mount of the same file
      // system is not taken for a volume.
      seenDevices.push_back(device);
      continue;
    }
    // A bind mount shows part of a file system that is mounted elsewhere: its root is not "/", or
    // its device was met before. Pseudo file systems have no device.
    if (root != "/" || seen(seenDevices, device) || point.find('\0') != std::string::npos) continue;
    if (source.compare(0, 5, "/dev/") != 0 && !IsNetworkFileSystem(type)) continue;
    // Recorded before the folder test on purpose: a device mounted first at "/data" and again at
    // "/media/x" is then known at the second line and is not listed.
    seenDevices.push_back(device);
    if (!IsVolumeFolder(point) || seen(seenPoints, point)) continue;
    seenPoints.push_back(point);
    mountPoints.Add(FromSystemPath(point.c_str()));
  }
}

}  // namespace MFileSystem

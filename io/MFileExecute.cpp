// Running programs and opening addresses and folders: MFile::ExecuteFile and MFile::ExecuteWWW.
//
// Everything a child needs (argument vector, candidate paths, groups) is built before fork, so
// the child itself only makes async-signal-safe calls. Children that nobody waits for are started
// through a short-lived intermediate process that the caller reaps at once, so they never linger
// as zombies of ours.
#include "io/MFile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MError.h"
#include "core/MTestSeam.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"

using MFileSystem::ToSystemPath;

namespace {

// 'quor': the exit code of a child that could not start its program. A wait status carries only
// its low byte, 0x72 (114).
constexpr int kFailureCode = 0x71756F72;

// The program that opens addresses and folders (empty: /usr/bin/xdg-open).
struct OpenerProgram : MTestSeam<OpenerProgram, MString> {};

// What the child does, decided before fork.
struct ChildPlan {
  std::vector<std::string> candidates;  // paths tried with execv, in order
  std::vector<std::string> arguments;   // argv[0] first
  std::vector<char*> argv;
  std::string workingFolder;
  bool changeFolder = false;
  bool dropRights = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  int statusPipe = -1;  // write end: the child reports a failed exec here

  void Seal() {
    argv.clear();
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
  }
};

[[noreturn]] void ThrowCannotExecute(MString const& path) { MThrow(0, "Could not execute file \"{0}\".", path); }

// The paths execvp would try for the program: the text itself when it holds '/', otherwise each
// absolute PATH entry in turn. An empty or relative entry would run whatever lies in the working
// folder (a folder the user may have filled), so it is passed over.
void AddCandidates(std::string const& program, ChildPlan& plan) {
  if (program.empty()) return;
  if (program.find('/') != std::string::npos) {
    plan.candidates.push_back(program);
    return;
  }
  char const* value = std::getenv("PATH");
  std::string const path = value ? value : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t const end = path.find(':', start);
    std::string const folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && folder[0] == '/') plan.candidates.push_back(folder + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// An elevated process opens addresses as the user who asked for the elevation, never as root.
// False when that user is named but cannot be prepared: then nothing is started.
bool PrepareInvokingUser(ChildPlan& plan) {
  if (geteuid() != 0) return true;
  char const* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return true;
  char* end = nullptr;
  errno = 0;
  unsigned long const value = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != 0 || text[0] == '-' || value > 0xFFFFFFFEul) return false;
  if (value == 0) return true;
  std::vector<char> buffer(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(static_cast<uid_t>(value), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  plan.dropRights = true;
  plan.uid = found->pw_uid;
  plan.gid = found->pw_gid;
  plan.groups = std::move(groups);
  return true;
}

// Marks every descriptor above standard error close-on-exec, so the program sees only standard
// input, output and error whatever the rest of the process (or a library) left open.
void CloseOtherDescriptorsOnExec(long fallbackLimit) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (long fd = 3; fd < fallbackLimit; ++fd) {
    int const flags = fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

[[noreturn]] void RunChild(ChildPlan const& plan, long descriptorLimit) {
  // The caller's thread may block signals or ignore SIGPIPE; the program starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard;
  std::memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);

  int error = ENOENT;
  if (plan.dropRights &&
      (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 || setuid(plan.uid) != 0)) {
    error = EPERM;
  } else {
    CloseOtherDescriptorsOnExec(descriptorLimit);
    bool denied = false;
    // A working folder that cannot be entered is a failure to start, not another folder to run in.
    bool const entered = !plan.changeFolder || chdir(plan.workingFolder.c_str()) == 0;
    if (!entered) error = errno;
    for (auto const& candidate : plan.candidates) {
      if (!entered) break;
      execv(candidate.c_str(), plan.argv.data());
      error = errno;
      // The same PATH walk as execvp, without its fallback of running the file through a shell.
      if (error == EACCES) {
        denied = true;
        continue;
      }
      if (error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT ||
          error == ELOOP || error == ENAMETOOLONG)
        continue;
      break;
    }
    if (denied && error != ENOEXEC) error = EACCES;
  }
  if (plan.statusPipe >= 0) {
    ssize_t written;
    do written = write(plan.statusPipe, &error, sizeof error);
    while (written < 0 && errno == EINTR);
  }
  _exit(kFailureCode);
}

long DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 1048576)
    return static_cast<long>(limit.rlim_cur);
  return 1048576;
}

int WaitFor(pid_t pid, bool& ok) {
  int status = 0;
  pid_t result;
  do result = waitpid(pid, &status, 0);
  while (result < 0 && errno == EINTR);
  ok = result == pid;
  return status;
}

// Starts the child through an intermediate process that ends at once, so the child is adopted
// and reaped by the system. False when no process could be created.
bool StartDetached(ChildPlan const& plan) {
  long const limit = DescriptorLimit();
  pid_t const middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    pid_t const child = _Fork();
    if (child == 0) RunChild(plan, limit);
    _exit(child < 0 ? 1 : 0);
  }
  bool ok = false;
  int const status = WaitFor(middle, ok);
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the child and waits for its end: its raw wait status (0 when it could not be waited for).
// A child that could not start the program throws.
int RunAndWait(ChildPlan const& plan, MString const& path) {
  long const limit = DescriptorLimit();
  pid_t const child = fork();
  if (child < 0) ThrowCannotExecute(path);
  if (child == 0) RunChild(plan, limit);
  bool ok = false;
  int const status = WaitFor(child, ok);
  if (!ok) return 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == (kFailureCode & 0xFF)) ThrowCannotExecute(path);
  return status;
}

// StartDetached, then whether the program itself started (its exec went through). The errno of a
// failed exec arrives through a pipe that a successful exec closes.
bool StartDetachedAndConfirm(ChildPlan& plan) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  plan.statusPipe = ends[1];
  bool const started = StartDetached(plan);
  close(ends[1]);
  plan.statusPipe = -1;
  int error = 0;
  ssize_t got;
  do got = read(ends[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  close(ends[0]);
  return started && got == 0;
}

// The opener for an address or a folder, as the invoking user.
bool PrepareOpener(std::string const& target, ChildPlan& plan) {
  MString program = OpenerProgram::Get();
  if (program.IsEmpty()) program = MString("/usr/bin/xdg-open");
  std::string p;
  if (!ToSystemPath(program, p) || !PrepareInvokingUser(plan)) return false;
  plan.candidates.push_back(p);
  plan.arguments = {p, target};
  plan.Seal();
  return true;
}

bool IsExecutableFile(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// The program of a bundle: Contents/MacOS/<bundle name without extension>, else the one
// executable file there. Empty when there is none or the choice is not clear.
MString FindBundleProgram(MString const& bundle, MString const& macos) {
  MString const named = MPathFormat<0>::AppendPath(macos, MPathFormat<0>::ExtractFileNameNoExt(bundle));
  std::string s;
  if (ToSystemPath(named, s) && IsExecutableFile(s)) return named;
  MStringList files;
  MFile::GetFileList(0, 1, MString(), macos, 0, files);
  MString only;
  for (int i = 0; i < files.GetCount(); ++i) {
    if (!ToSystemPath(files[i], s) || !IsExecutableFile(s)) continue;
    if (!only.IsEmpty()) return MString();
    only = files[i];
  }
  return only;
}

int OpenFolder(MString const& path, MString const& corrected) {
  std::string folder;
  if (!ToSystemPath(corrected, folder)) return 0;
  ChildPlan plan;
  MString const macos = MPathFormat<0>::AppendPath(corrected, MString("Contents/MacOS"));
  if (MFile::IsDirectory(macos)) {
    MString const program = FindBundleProgram(corrected, macos);
    std::string p;
    if (program.IsEmpty() || !ToSystemPath(program, p)) ThrowCannotExecute(path);
    plan.candidates.push_back(p);
    plan.arguments.push_back(p);
    plan.Seal();
  } else if (!PrepareOpener(folder, plan)) {
    ThrowCannotExecute(path);
  }
  if (!StartDetachedAndConfirm(plan)) ThrowCannotExecute(path);
  return 0;
}

// The resolved path of a file that root alone can change: it and every folder above it belong
// to root and give no write permission to the group or others.
bool IsRootOnly(std::string const& resolved) {
  std::string path = resolved;
  for (;;) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != 0 || (st.st_mode & 022) != 0) return false;
    if (path == "/") return true;
    std::size_t const slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    path.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace

#if M_TEST_SEAMS
void MSetURLOpenerForTests(MString const& program) { OpenerProgram::Set(program); }
#endif

int MFile::ExecuteFile(MString const& path, MStringList const* arguments, MString const& workingFolder, char wait) {
  MString const corrected = GetCorrectPath(path);
  if (IsDirectory(corrected)) return OpenFolder(path, corrected);

  ChildPlan plan;
  std::string program;
  bool usable = ToSystemPath(path, program);
  plan.arguments.push_back(program);
  for (int i = 0; usable && arguments && i < arguments->GetCount(); ++i) {
    std::string argument;
    usable = ToSystemPath((*arguments)[i], argument);
    plan.arguments.push_back(std::move(argument));
  }
  if (!workingFolder.IsEmpty()) {
    plan.changeFolder = true;
    usable = usable && ToSystemPath(workingFolder, plan.workingFolder);
  }
  // A text with a zero character names nothing the child could start.
  if (!usable) {
    if (wait) ThrowCannotExecute(path);
    return 0;
  }
  AddCandidates(program, plan);
  plan.Seal();

  if (!wait) {
    if (!StartDetached(plan)) ThrowCannotExecute(path);
    return 0;
  }
  return RunAndWait(plan, path);
}

void MFile::ExecuteWWW(MString const& address) {
  // A text starting with '-' would reach the opener as an option; xdg-open takes no "--" to stop
  // them, and no address or path starts so.
  if (address.IsEmpty() || address[0].code == '-') return;
  MString text = address;
  if (text[0].code == '/') {
    text = MString("file://");
    text << address;
  }
  std::string target;
  ChildPlan plan;
  if (!ToSystemPath(text, target) || !PrepareOpener(target, plan)) return;
  StartDetached(plan);
}

bool MFile::ExecuteUntrustedFile(MString const& path, MString const& workingFolder, char wait) {
  std::string program;
  if (!ToSystemPath(GetCorrectPath(path), program)) ThrowCannotExecute(path);
  ChildPlan plan;
  // The resolved path is what runs: no link on the way can be changed between the check and the
  // start once every step belongs to root alone.
  char* resolved = realpath(program.c_str(), nullptr);
  bool const trusted = resolved && IsRootOnly(resolved);
  std::string const target = trusted ? std::string(resolved) : program;
  free(resolved);
  if (!trusted && !PrepareInvokingUser(plan)) ThrowCannotExecute(path);
  if (!workingFolder.IsEmpty()) {
    plan.changeFolder = true;
    if (!ToSystemPath(workingFolder, plan.workingFolder)) ThrowCannotExecute(path);
  }
  plan.candidates.push_back(target);
  plan.arguments.push_back(program);
  plan.Seal();
  if (!wait) {
    if (!StartDetachedAndConfirm(plan)) ThrowCannotExecute(path);
    return plan.dropRights;
  }
  RunAndWait(plan, path);
  return plan.dropRights;
}

#include "io/MProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace MProcess {

namespace {

// Marks every descriptor above standard error close-on-exec.
void CloseOtherDescriptorsOnExec(long fallbackLimit) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (long fd = 3; fd < fallbackLimit; ++fd) {
    int const flags = fcntl(static_cast<int>(fd), F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
  }
}

// The errors on which execvp goes on with the next PATH entry.
bool TriesNextCandidate(int error) {
  return error == ENOENT || error == ENOTDIR || error == ESTALE || error == ENODEV || error == ETIMEDOUT ||
         error == ELOOP || error == ENAMETOOLONG;
}

// Standard input from /dev/null, in the child: async-signal-safe calls only.
bool OpenNullInput() {
  int const fd = open("/dev/null", O_RDONLY);
  if (fd < 0) return false;
  if (fd == 0) return true;
  bool const moved = dup2(fd, 0) == 0;
  close(fd);
  return moved;
}

[[noreturn]] void RunChild(Plan const& plan, long descriptorLimit) {
  // The caller's thread may block signals or ignore SIGPIPE; the program starts clean.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard;
  std::memset(&standard, 0, sizeof standard);
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);

  int error = ENOENT;
  // Groups first, then the group, then the user: each later step needs the rights the one
  // before it gives up.
  if (plan.dropRights &&
      (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(plan.gid) != 0 || setuid(plan.uid) != 0)) {
    error = EPERM;
  } else if (plan.nullInput && !OpenNullInput()) {
    error = errno;
  } else if (plan.output >= 0 && plan.output != 1 && dup2(plan.output, 1) < 0) {
    error = errno;
  } else {
    // A descriptor that already is standard output keeps it across the exec.
    if (plan.output == 1) fcntl(1, F_SETFD, 0);
    CloseOtherDescriptorsOnExec(descriptorLimit);
    bool denied = false;
    // A working folder that cannot be entered is a failure to start, not another folder to run in.
    bool const entered = !plan.changeFolder || chdir(plan.workingFolder.c_str()) == 0;
    if (!entered) error = errno;
    for (auto const& candidate : plan.candidates) {
      if (!entered) break;
      if (plan.setEnvironment)
        execve(candidate.c_str(), plan.argv.data(), plan.envp.data());
      else
        execv(candidate.c_str(), plan.argv.data());
      error = errno;
      // The same PATH walk as execvp, without its fallback of running the file through a shell.
      if (error == EACCES) {
        denied = true;
        continue;
      }
      if (TriesNextCandidate(error)) continue;
      break;
    }
    if (denied && error != ENOEXEC) error = EACCES;
  }
  if (plan.statusPipe >= 0) {
    ssize_t written;
    do written = write(plan.statusPipe, &error, sizeof error);
    while (written < 0 && errno == EINTR);
  }
  _exit(StartFailureStatus);
}

long DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 1048576)
    return static_cast<long>(limit.rlim_cur);
  return 1048576;
}

// Reads what the child reported through the status pipe once the write end is closed here:
// 0 when the pipe closed on a successful exec, the errno of a failed one otherwise.
int ReadStartError(MFileSystem::Descriptor const& read) {
  int error = 0;
  ssize_t got;
  do got = ::read(read.Get(), &error, sizeof error);
  while (got < 0 && errno == EINTR);
  if (got < 0) return errno;
  if (got == 0) return 0;
  return error != 0 ? error : ENOEXEC;
}

}  // namespace

std::vector<std::string> Candidates(std::string const& name, Search search) {
  std::vector<std::string> found;
  if (name.empty()) return found;
  if (name.find('/') != std::string::npos) {
    found.push_back(name);
    return found;
  }
  char const* value = std::getenv("PATH");
  std::string const path = value ? value : search == Search::Program ? "/bin:/usr/bin" : "";
  if (path.empty()) return found;
  std::size_t start = 0;
  for (;;) {
    std::size_t const end = path.find(':', start);
    std::string const folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!folder.empty() && (folder[0] == '/' || search == Search::StartedName))
      found.push_back(folder + (folder.back() == '/' ? "" : "/") + name);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return found;
}

std::string Find(std::string const& name, Search search, bool (*accept)(std::string const&)) {
  for (std::string const& candidate : Candidates(name, search)) {
    if (accept(candidate)) return candidate;
  }
  return std::string();
}

bool IsExecutableFile(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

void Plan::Seal() {
  argv.clear();
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  envp.clear();
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
}

void BecomeUser(Plan& plan, MInvokingUser::Account const& account) {
  plan.dropRights = true;
  plan.uid = account.uid;
  plan.gid = account.gid;
  plan.groups = account.groups;
  // The user's own names and home, never the ones root's run was given (root's, or a folder the
  // caller named); the elevation and whom it was for are no business of the user's program.
  static char const* const replaced[] = {
      "HOME=",     "USER=",      "LOGNAME=",      "SHELL=",     "PKEXEC_UID=", "SUDO_UID=",
      "SUDO_GID=", "SUDO_USER=", "SUDO_COMMAND=", "SUDO_HOME=", "DOAS_USER="};
  plan.setEnvironment = true;
  plan.environment.clear();
  for (char** entry = environ; entry && *entry; ++entry) {
    bool keep = true;
    for (char const* name : replaced) keep = keep && std::strncmp(*entry, name, std::strlen(name)) != 0;
    if (keep) plan.environment.push_back(*entry);
  }
  plan.environment.push_back("HOME=" + account.home);
  plan.environment.push_back("USER=" + account.name);
  plan.environment.push_back("LOGNAME=" + account.name);
  plan.environment.push_back("SHELL=" + account.shell);
  plan.nullInput = true;
}

pid_t Start(Plan& plan, int* error) {
  long const limit = DescriptorLimit();
  MFileSystem::Descriptor statusRead, statusWrite;
  if (error) {
    *error = 0;
    if (!OpenPipe(statusRead, statusWrite)) {
      *error = errno;
      return -1;
    }
    plan.statusPipe = statusWrite.Get();
  }
  pid_t const child = fork();
  if (child == 0) RunChild(plan, limit);
  plan.statusPipe = -1;
  statusWrite.Reset();
  if (child > 0 && error) *error = ReadStartError(statusRead);
  return child;
}

int Wait(pid_t pid) {
  int status = 0;
  pid_t result;
  do result = waitpid(pid, &status, 0);
  while (result < 0 && errno == EINTR);
  return result == pid ? status : -1;
}

bool StartDetached(Plan& plan, bool confirm) {
  long const limit = DescriptorLimit();
  MFileSystem::Descriptor statusRead, statusWrite;
  if (confirm) {
    if (!OpenPipe(statusRead, statusWrite)) return false;
    plan.statusPipe = statusWrite.Get();
  }
  pid_t const middle = fork();
  if (middle == 0) {
    pid_t const child = _Fork();
    if (child == 0) RunChild(plan, limit);
    _exit(child < 0 ? 1 : 0);
  }
  plan.statusPipe = -1;
  statusWrite.Reset();
  if (middle < 0) return false;
  int const status = Wait(middle);
  bool const started = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return started && (!confirm || ReadStartError(statusRead) == 0);
}

bool OpenPipe(MFileSystem::Descriptor& read, MFileSystem::Descriptor& write) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  read.Reset(ends[0]);
  write.Reset(ends[1]);
  return true;
}

}  // namespace MProcess

#include "installer/MExecuteAsRoot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/MError.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"

namespace {

[[noreturn]] void ThrowCannotRun(MString const& path) {
  MString text = MTranslator::TranslateMessage(MString("Cannot run "));
  MThrowText(text << path, 0);
}

bool IsExecutableFile(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first executable "pkexec" along the absolute entries of PATH; empty when there is none.
std::string FindPkexec() {
  char const* variable = std::getenv("PATH");
  std::string const entries = variable ? variable : "";
  std::size_t start = 0;
  while (start <= entries.size()) {
    std::size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string const entry = entries.substr(start, end - start);
    if (!entry.empty() && entry[0] == '/') {
      std::string const candidate = entry + (entry.back() == '/' ? "" : "/") + "pkexec";
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

class Descriptor {
public:
  Descriptor() = default;
  ~Descriptor() { Close(); }
  Descriptor(Descriptor const&) = delete;
  Descriptor& operator=(Descriptor const&) = delete;
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fd = -1;
};

bool MakePipe(Descriptor& read, Descriptor& write) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  read.fd = fds[0];
  write.fd = fds[1];
  return true;
}

// SIGPIPE is ignored while the output is relayed: a closed descriptor 1 must not end the launcher.
class IgnoreSigpipe {
public:
  IgnoreSigpipe() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old_, nullptr); }
  IgnoreSigpipe(IgnoreSigpipe const&) = delete;
  IgnoreSigpipe& operator=(IgnoreSigpipe const&) = delete;

private:
  struct sigaction old_ = {};
};

void Relay(int from) {
  char buffer[128];
  for (;;) {
    ssize_t const n = read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    ssize_t done = 0;
    while (done < n) {
      ssize_t const w = write(1, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;  // the relay's writes are not checked further
      done += w;
    }
  }
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

void ExecuteAsRoot(MString const& path, char const* argument) {
  std::string program;
  if (!MFileSystem::ToSystemPath(MFile::GetCorrectPath(path), program) || !IsExecutableFile(program))
    ThrowCannotRun(path);
  std::string const pkexec = FindPkexec();
  if (pkexec.empty()) ThrowCannotRun(path);

  // env reads every leading argument holding "=" as an assignment, so a program path with one is
  // started from its own folder as "./name".
  std::vector<std::string> args{pkexec, "/usr/bin/env"};
  std::string target = program;
  if (program.find('=') != std::string::npos) {
    std::size_t const slash = program.rfind('/');
    std::string const name = program.substr(slash + 1);
    if (name.find('=') != std::string::npos) ThrowCannotRun(path);
    args.push_back("-C");
    args.push_back(slash == 0 ? "/" : program.substr(0, slash));
    target = "./" + name;
  }
  for (char const* name : {"DISPLAY", "XAUTHORITY"}) {
    if (char const* value = std::getenv(name)) args.push_back(std::string(name) + "=" + value);
  }
  char const* home = std::getenv("HOME");
  args.push_back(std::string("HOME=") + (home ? home : ""));
  args.push_back(target);
  args.push_back(argument ? argument : "");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Descriptor outputRead, outputWrite, failRead, failWrite;
  if (!MakePipe(outputRead, outputWrite) || !MakePipe(failRead, failWrite))
    MThrow(0, "Cannot create authorization rights.");

  pid_t const pid = fork();
  if (pid < 0) MThrow(0, "Cannot create authorization rights.");
  if (pid == 0) {
    // The child: only async-signal-safe calls until exec.
    if (dup2(outputWrite.fd, 1) < 0) _exit(127);
    execv(argv[0], argv.data());
    int const error = errno;
    ssize_t const written = write(failWrite.fd, &error, sizeof error);
    (void)written;
    _exit(127);
  }
  outputWrite.Close();
  failWrite.Close();

  // The failure pipe closes on a successful exec; bytes in it tell that pkexec never started.
  int error = 0;
  ssize_t got;
  do {
    got = read(failRead.fd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    Reap(pid);
    ThrowCannotRun(path);
  }
  {
    IgnoreSigpipe ignore;
    Relay(outputRead.fd);
  }
  int const status = Reap(pid);
  if (status >= 0 && WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    MThrow(0, "Cannot get admin rights.");
}

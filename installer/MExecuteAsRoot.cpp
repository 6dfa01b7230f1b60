/*
 * Builds a pkexec command line that starts the program through env, runs it with its output on a
 * pipe, and copies that pipe to descriptor 1. The child is reaped only after the pipe has ended,
 * so a long output cannot leave it blocked while this process waits. Failures before or at the
 * start throw at once; afterwards only the exit status is judged.
 */
#include "installer/MExecuteAsRoot.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/MError.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MProcess.h"

namespace {

[[noreturn]] void ThrowCannotRun(MString const& path) {
  MString text = MTranslated("Cannot run ");
  MThrowText(text << path, 0);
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
      // Leaves only the inner loop: the rest of this block is dropped, but reading goes on, so the
      // child never stalls on a full pipe.
      if (w <= 0) break;  // the relay's writes are not checked further
      done += w;
    }
  }
}

}  // namespace

void ExecuteAsRoot(MString const& path, char const* argument) {
  std::string program;
  if (!MFileSystem::ToSystemPath(MFile::GetCorrectPath(path), program) || !MProcess::IsExecutableFile(program))
    ThrowCannotRun(path);
  std::string const pkexec = MProcess::Find("pkexec", MProcess::Search::Program, MProcess::IsExecutableFile);
  if (pkexec.empty()) ThrowCannotRun(path);

  // env reads every leading argument holding "=" as an assignment, so a program path with one is
  // started from its own folder as "./name".
  MProcess::Plan plan;
  plan.candidates.push_back(pkexec);
  std::vector<std::string>& args = plan.arguments;
  args = {pkexec, "/usr/bin/env"};
  std::string target = program;
  // For example, "/opt/a=b/setup" becomes "-C /opt/a=b" followed by "./setup".
  if (program.find('=') != std::string::npos) {
    std::size_t const slash = program.rfind('/');
    std::string const name = program.substr(slash + 1);
    // Changing folder cannot help here: "./a=b" would still hold "=" and be read as an assignment.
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
  // A null argument is passed on as an empty one, so the program still receives one argument.
  args.push_back(argument ? argument : "");
  plan.Seal();

  MFileSystem::Descriptor outputRead, outputWrite;
  if (!MProcess::OpenPipe(outputRead, outputWrite)) MThrow(0, "Cannot create authorization rights.");
  plan.output = outputWrite.Get();
  int error = 0;
  pid_t const pid = MProcess::Start(plan, &error);
  if (pid < 0) MThrow(0, "Cannot create authorization rights.");
  // While this process holds a write end, Relay would never see the end of the output.
  outputWrite.Reset();
  // The start is confirmed: an error tells that pkexec never started.
  if (error != 0) {
    MProcess::Wait(pid);
    ThrowCannotRun(path);
  }
  {
    // Set after the start, because an ignored signal stays ignored across exec and the child would
    // inherit it.
    IgnoreSigpipe ignore;
    Relay(outputRead.Get());
  }
  int const status = MProcess::Wait(pid);
  // A program that itself exits with 126 or 127 is reported the same way; an end by signal passes
  // silently.
  if (status != -1 && WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    MThrow(0, "Cannot get admin rights.");
}

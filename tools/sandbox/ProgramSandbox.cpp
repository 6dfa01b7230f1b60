// Linked into every benchmark, fuzz target and tool that the tests or a user start: before main
// runs, HOME becomes a fresh temporary folder and, where the program has the file layer, the fixed
// system folders ("/Library/...") lie below another, so that nothing the program writes (font
// caches, logs, data and preset folders) reaches the user's or the machine's own folders. Both go
// when the program ends, also when SIGINT, SIGTERM or SIGHUP ends it.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#if M_SANDBOX_SYSTEM_ROOT
#include "core/MString.h"
#include "io/MSystemPathTestSeam.h"
#endif

namespace {

// The folder as the signal handler reads it: no allocation there.
char sandboxFolder[4096];

// Empties the open folder with calls that are safe in a signal handler. Entries are read again
// after each pass, since removing while reading may skip some; a folder that cannot be emptied
// ends the walk after a pass that removed nothing.
void RemoveBelow(int folder, int depth) {
  alignas(dirent64) char entries[4096];
  for (bool removed = true; removed;) {
    removed = false;
    if (lseek(folder, 0, SEEK_SET) != 0) return;
    ssize_t size;
    while ((size = getdents64(folder, entries, sizeof entries)) > 0) {
      for (ssize_t at = 0; at < size;) {
        auto const* entry = reinterpret_cast<dirent64 const*>(entries + at);
        at += entry->d_reclen;
        char const* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(folder, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno != EISDIR || depth >= 64) continue;
        int const child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        RemoveBelow(child, depth + 1);
        close(child);
        if (unlinkat(folder, name, AT_REMOVEDIR) == 0) removed = true;
      }
    }
  }
}

void RemoveSandboxAndEnd(int signal) {
  int const folder = open(sandboxFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    RemoveBelow(folder, 0);
    close(folder);
  }
  rmdir(sandboxFolder);
  // The action is the default again (SA_RESETHAND): once the handler returns, the program ends as
  // the signal asks, and its parent sees that.
  raise(signal);
}

// Only where the signal would end the program: a caller that ignores or handles it keeps that.
void RemoveSandboxOnSignals() {
  for (int const signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveSandboxAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

class ProgramSandboxFolders {
public:
  ProgramSandboxFolders() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/program-sandbox-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("program sandbox");
      std::abort();
    }
    folder_ = pattern;
    if (folder_.size() >= sizeof sandboxFolder) {
      std::fprintf(stderr, "program sandbox: the temporary folder's path is too long\n");
      std::abort();
    }
    std::memcpy(sandboxFolder, folder_.c_str(), folder_.size() + 1);
    std::string const home = folder_ + "/home", root = folder_ + "/root";
    if (mkdir(home.c_str(), 0700) != 0 || mkdir(root.c_str(), 0755) != 0) {
      std::perror("program sandbox");
      std::abort();
    }
    // Xlib finds the display's key in HOME unless told where it is: a window opened by hand on
    // the user's display keeps it.
    char const* oldHome = std::getenv("HOME");
    if (!std::getenv("XAUTHORITY") && oldHome && *oldHome) {
      std::string const key = std::string(oldHome) + "/.Xauthority";
      if (access(key.c_str(), R_OK) == 0) setenv("XAUTHORITY", key.c_str(), 1);
    }
    setenv("HOME", home.c_str(), 1);
#if M_SANDBOX_SYSTEM_ROOT
    MSetSystemPathRootForTests(MString(root));
#endif
    RemoveSandboxOnSignals();
  }
  ~ProgramSandboxFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProgramSandboxFolders(ProgramSandboxFolders const&) = delete;
  ProgramSandboxFolders& operator=(ProgramSandboxFolders const&) = delete;

private:
  std::string folder_;
};

ProgramSandboxFolders const programSandboxFolders;

}  // namespace

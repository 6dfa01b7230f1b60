// Linked into every benchmark, fuzz target and tool that the tests or a user start: before main
// runs, HOME becomes a fresh temporary folder and, where the program has the file layer, the fixed
// system folders ("/Library/...") lie below another, so that nothing the program writes (font
// caches, logs, data and preset folders) reaches the user's or the machine's own folders. Both go
// when the program ends.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if M_SANDBOX_SYSTEM_ROOT
#include "core/MString.h"
#include "io/MSystemPathTestSeam.h"
#endif

namespace {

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

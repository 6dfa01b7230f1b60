// Linked into every benchmark: before main runs, HOME becomes a fresh temporary folder and, where
// the program has the file layer, the fixed system folders ("/Library/...") lie below another, so
// that nothing a benchmark writes (font caches, logs, data folders) reaches the user's or the
// machine's own folders. Both go when the program ends.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if M_BENCH_SYSTEM_ROOT
#include "core/MString.h"
#include "io/MSystemPathTestSeam.h"
#endif

namespace {

class BenchSandboxFolders {
public:
  BenchSandboxFolders() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-sandbox-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("bench sandbox");
      std::abort();
    }
    folder_ = pattern;
    std::string const home = folder_ + "/home", root = folder_ + "/root";
    if (mkdir(home.c_str(), 0700) != 0 || mkdir(root.c_str(), 0755) != 0) {
      std::perror("bench sandbox");
      std::abort();
    }
    setenv("HOME", home.c_str(), 1);
#if M_BENCH_SYSTEM_ROOT
    MSetSystemPathRootForTests(MString(root));
#endif
  }
  ~BenchSandboxFolders() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchSandboxFolders(BenchSandboxFolders const&) = delete;
  BenchSandboxFolders& operator=(BenchSandboxFolders const&) = delete;

private:
  std::string folder_;
};

BenchSandboxFolders const benchSandboxFolders;

}  // namespace

// Fixture of the sandbox's test (tools/sandbox/check_cleanup.py): fills its sandbox's HOME as its
// arguments ask, prints HOME, then waits until its standard input ends, so that the test can end
// it by a signal or normally. Arguments:
//   deep=N             a folder N levels deep, a file on each level, its path longer than a path may be
//   readonly           folders with entries that their owner may not write (0500) nor read (0000)
//   writers=N          N threads writing new files in a loop by their path, making their folder
//                      again when it is gone, as a program's cache would; each removes its
//                      oldest file past the last hundred, so that what the removal meets does
//                      not grow with how long the signal takes to come on a busy machine
//   blocked-writers=N  the same, blocking every signal
//   pause-in-removal   once its input has ended, prints "removing" as the sandbox's removal starts
//                      and waits there (2 s at most) for the test's signal
//   linger-after-removal  once a signal's removal is done, the program lingers 0.3 s before it ends,
//                      so that a thread that goes on has time to make the sandbox again
// HOME is printed once every writer has written its first file.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace {

[[noreturn]] void Fail(char const* what) {
  std::perror(what);
  std::exit(2);
}

std::atomic<int> writing{0};
constexpr unsigned long keptPerWriter = 100;
bool pauseInRemoval = false;
bool lingerAfterRemoval = false;

bool WriteFile(int folder, char const* name) {
  int const file = openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return false;
  static char const text[] = "written by a thread of the sandbox fixture\n";
  bool const written = write(file, text, sizeof text - 1) > 0;
  close(file);
  return written;
}

void WriteByPath(std::string const& folder, bool blockSignals) {
  if (blockSignals) {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
  }
  bool started = false;
  for (unsigned long count = 0;; ++count) {
    if (access(folder.c_str(), F_OK) != 0) {
      std::error_code ignored;
      std::filesystem::create_directories(folder, ignored);
    }
    if (WriteFile(AT_FDCWD, (folder + "/" + std::to_string(count)).c_str()) && !started) {
      started = true;
      ++writing;
    }
    // Removed, not rewritten: a file cut short and written again is flushed to the disk at once.
    if (count >= keptPerWriter) unlink((folder + "/" + std::to_string(count - keptPerWriter)).c_str());
  }
}

void MakeDeep(std::string const& home, int levels) {
  int folder = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string const name(40, 'd');
  for (int level = 0; level < levels && folder >= 0; ++level) {
    WriteFile(folder, "file");
    if (mkdirat(folder, name.c_str(), 0700) != 0) Fail("deep folder");
    int const child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = child;
  }
  if (folder < 0) Fail("deep folder");
  close(folder);
}

void MakeReadOnly(std::string const& home) {
  for (auto const& [name, mode] : {std::pair{"readonly", 0500}, std::pair{"unreadable", 0}}) {
    std::string const folder = home + "/" + name;
    if (mkdir(folder.c_str(), 0700) != 0 || mkdir((folder + "/inner").c_str(), 0700) != 0)
      Fail("read-only folder");
    WriteFile(AT_FDCWD, (folder + "/file").c_str());
    WriteFile(AT_FDCWD, (folder + "/inner/file").c_str());
    if (chmod((folder + "/inner").c_str(), mode) != 0 || chmod(folder.c_str(), mode) != 0)
      Fail("read-only folder");
  }
}

}  // namespace

extern "C" void MSandboxRemovalStartsForTests() {
  if (!pauseInRemoval) return;
  static char const said[] = "removing\n";
  if (write(STDOUT_FILENO, said, sizeof said - 1) <= 0) return;
  // The removal holds the signal back: it shows as pending.
  for (int waited = 0; waited < 2000; ++waited) {
    sigset_t pending;
    sigpending(&pending);
    for (int const signal : {SIGINT, SIGTERM, SIGHUP})
      if (sigismember(&pending, signal)) return;
    usleep(1000);
  }
}

// In the signal handler: nanosleep only.
extern "C" void MSandboxSignalRemovalDoneForTests() {
  if (!lingerAfterRemoval) return;
  timespec rest{0, 300'000'000};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

int main(int argc, char** argv) {
  char const* home = std::getenv("HOME");
  std::string const folder = home ? home : "";
  int writers = 0;
  for (int index = 1; index < argc; ++index) {
    std::string const argument = argv[index];
    auto const number = [&] { return std::atoi(argument.c_str() + argument.find('=') + 1); };
    if (argument.starts_with("deep=")) {
      MakeDeep(folder, number());
    } else if (argument == "readonly") {
      MakeReadOnly(folder);
    } else if (argument == "pause-in-removal") {
      pauseInRemoval = true;
    } else if (argument == "linger-after-removal") {
      lingerAfterRemoval = true;
    } else if (argument.starts_with("writers=") || argument.starts_with("blocked-writers=")) {
      std::string const kind = argument.substr(0, argument.find('='));
      for (int thread = 0; thread < number(); ++thread, ++writers)
        std::thread(WriteByPath, folder + "/" + kind + "/" + std::to_string(thread), kind == "blocked-writers").detach();
    } else {
      std::fprintf(stderr, "sandboxfixture: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  while (writing < writers) std::this_thread::yield();
  std::printf("%s\n", folder.c_str());
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}

// Linked into every benchmark, fuzz target and tool that the tests or a user start: before main
// runs, HOME becomes a fresh temporary folder and, where the program has the file layer, the fixed
// system folders ("/Library/...") lie below another, so that nothing the program writes (font
// caches, logs, data and preset folders) reaches the user's or the machine's own folders. Both go
// when the program ends, also when SIGINT, SIGTERM or SIGHUP ends it: then its other threads are
// stopped first; a thread that cannot be stopped (it blocks signals) may go on, but no longer make
// files or folders, so that nothing it does comes back after the removal. The removal ends in a
// few seconds whatever such a thread keeps writing, naming on standard error what is left, and the
// sandbox where such a thread may still make something (a call begun before it was stopped from
// making them). Such a signal during the removal at the normal end lets that removal finish, then
// ends the program.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <signal.h>
#include <stddef.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#if M_SANDBOX_SYSTEM_ROOT
#include "core/MString.h"
#include "io/MSystemPathTestSeam.h"
#endif

// Defined by the sandbox's own test fixture only: called as the normal ending's removal starts,
// and in the signal handler once its removal is done, before the program ends.
extern "C" void MSandboxRemovalStartsForTests() __attribute__((weak));
extern "C" void MSandboxSignalRemovalDoneForTests() __attribute__((weak));

namespace {

// The folder as the signal handler reads it: no allocation there.
char sandboxFolder[4096];

// The removal gives up after this long, whatever the program's other threads keep writing, so
// that a signal ends the program within a few seconds; what is left is named on standard error.
// Removing a sandbox of a hundred thousand files takes about a second on a quiet machine; on a busy
// one, and under the sanitizers, the walk alone can take several.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr time_t removalSeconds = 12;
#else
constexpr time_t removalSeconds = 6;
#endif
// Folders deeper than this below the sandbox folder are left (and named).
constexpr int maxDepth = 4096;
// Open folders of the walk at most besides the top one, whatever the depth: a folder above them
// is opened again by its names from the top when the walk returns to it.
constexpr int openLevels = 16;

// The walk's state, static since it is too large for the stack of any thread that the signal
// may interrupt; one removal at a time uses it (removalOwner).
struct Level {
  int fd;          // -1 while closed
  size_t nameAt;   // the folder's name in names
  off_t resume;    // where reading the folder goes on after the entry the walk went into
};
struct Walk {
  Level levels[maxDepth];
  char names[1 << 20];
  alignas(dirent64) char entries[8192];
  timespec deadline;
  bool removed;
} walk;

// The thread of the removal under way, or 0: the signal handler and the normal ending remove the
// sandbox once.
std::atomic<pid_t> removalOwner{0};

timespec Later(time_t seconds, long nanoseconds) {
  timespec moment;
  clock_gettime(CLOCK_MONOTONIC, &moment);
  moment.tv_sec += seconds;
  moment.tv_nsec += nanoseconds;
  if (moment.tv_nsec >= 1'000'000'000) {
    moment.tv_nsec -= 1'000'000'000;
    ++moment.tv_sec;
  }
  return moment;
}

bool Reached(timespec const& moment) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec > moment.tv_sec || (now.tv_sec == moment.tv_sec && now.tv_nsec >= moment.tv_nsec);
}

// Opens a folder to empty it, first making it readable, writable and searchable as its owner may:
// a folder that the program made read-only keeps its entries otherwise. Never through a link.
int OpenFolder(int parent, char const* name) {
  int const flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int folder = openat(parent, name, flags);
  if (folder < 0 && errno == EACCES) {
    // Not readable: its mode changes through a handle that reads nothing, /proc's name of it.
    int const handle = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return -1;
    char path[32] = "/proc/self/fd/";
    char digits[12];
    int count = 0;
    for (int rest = handle; count == 0 || rest > 0; rest /= 10) digits[count++] = char('0' + rest % 10);
    size_t at = std::strlen(path);
    while (count > 0) path[at++] = digits[--count];
    path[at] = 0;
    int const changed = chmod(path, S_IRWXU);
    close(handle);
    if (changed != 0) return -1;
    folder = openat(parent, name, flags);
  }
  struct stat status;
  if (folder >= 0 && fstat(folder, &status) == 0 && (status.st_mode & S_IRWXU) != S_IRWXU)
    fchmod(folder, (status.st_mode & 07777) | S_IRWXU);
  return folder;
}

// Opens the closed folder of that level again through the names below the nearest open one.
bool Reopen(int depth) {
  int open = depth;
  while (walk.levels[open].fd < 0) --open;
  for (int at = open + 1; at <= depth; ++at) {
    walk.levels[at].fd = OpenFolder(walk.levels[at - 1].fd, walk.names + walk.levels[at].nameAt);
    if (walk.levels[at].fd < 0) return false;
    if (at - 1 > 0 && at - 1 <= depth - openLevels) {
      close(walk.levels[at - 1].fd);
      walk.levels[at - 1].fd = -1;
    }
  }
  return true;
}

// One walk through the open folder top: removes every entry it can, a folder after its entries,
// with calls that are safe in a signal handler, without recursion. Returns false when the time
// ran out.
bool RemoveBelow(int top) {
  walk.levels[0] = {top, 0, 0};
  if (lseek(top, 0, SEEK_SET) != 0) return true;
  int depth = 0;
  size_t namesEnd = 0;
  bool inTime = true;
  for (;;) {
    if (Reached(walk.deadline)) {
      inTime = false;
      break;
    }
    Level& level = walk.levels[depth];
    ssize_t const size = getdents64(level.fd, walk.entries, sizeof walk.entries);
    if (size <= 0) {
      // Read through: back to the parent, which removes the folder when it is empty.
      if (depth == 0) break;
      close(level.fd);
      level.fd = -1;
      namesEnd = level.nameAt;
      Level& parent = walk.levels[--depth];
      if (parent.fd < 0 && !Reopen(depth)) break;
      if (unlinkat(parent.fd, walk.names + level.nameAt, AT_REMOVEDIR) == 0) walk.removed = true;
      if (lseek(parent.fd, parent.resume, SEEK_SET) < 0) break;
      continue;
    }
    for (ssize_t at = 0; at < size;) {
      auto const* entry = reinterpret_cast<dirent64 const*>(walk.entries + at);
      at += entry->d_reclen;
      char const* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (unlinkat(level.fd, name, 0) == 0 ||
          (errno == EISDIR && unlinkat(level.fd, name, AT_REMOVEDIR) == 0)) {
        walk.removed = true;
        continue;
      }
      if (errno != ENOTEMPTY && errno != EEXIST) continue;
      size_t const length = std::strlen(name) + 1;
      if (depth + 1 >= maxDepth || namesEnd + length > sizeof walk.names) continue;
      int const child = OpenFolder(level.fd, name);
      if (child < 0) continue;
      // Into the folder; the rest of this one is read again after it.
      level.resume = entry->d_off;
      std::memcpy(walk.names + namesEnd, name, length);
      walk.levels[++depth] = {child, namesEnd, 0};
      namesEnd += length;
      if (depth - openLevels > 0) {
        close(walk.levels[depth - openLevels].fd);
        walk.levels[depth - openLevels].fd = -1;
      }
      break;
    }
  }
  for (; depth > 0; --depth)
    if (walk.levels[depth].fd >= 0) close(walk.levels[depth].fd);
  return inTime;
}

// Removes the folder and everything below it, walking again while a walk removed something:
// removing while reading may skip entries. Returns whether it is gone.
bool RemoveFolder(char const* path) {
  for (;;) {
    int const top = OpenFolder(AT_FDCWD, path);
    if (top < 0) return errno == ENOENT;
    walk.removed = false;
    bool const inTime = RemoveBelow(top);
    close(top);
    if (rmdir(path) == 0) return true;
    if (!inTime || !walk.removed) return false;
  }
}

void Write(char const* text) {
  for (size_t length = std::strlen(text); length > 0;) {
    ssize_t const written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= size_t(written);
  }
}

// Removes the sandbox within the time bound, naming on standard error what is left.
void RemoveSandbox() {
  walk.deadline = Later(removalSeconds, 0);
  if (!RemoveFolder(sandboxFolder)) {
    Write("program sandbox: could not remove ");
    Write(sandboxFolder);
    Write("\n");
  }
}

// The other threads of a program that a signal ends wait here until it has ended, so that none
// writes to the sandbox while it is removed, or makes one of its folders again after.
// How long they get to stop: a thread that blocks the signal never does, and goes on.
constexpr long parkNanoseconds = 500'000'000;
constexpr int maxParked = 4096;
pid_t signalled[maxParked];
std::atomic<int> parked{0};

void Park(int) {
  ++parked;
  for (;;) pause();
}

// The decimal number the text starts with; 0 when it starts with none. Signal-safe.
long LeadingNumber(char const* text) {
  long number = 0;
  for (char const* digit = text; *digit >= '0' && *digit <= '9'; ++digit) number = number * 10 + (*digit - '0');
  return number;
}

// The thread id a /proc/self/task entry names; 0 for "." and "..".
pid_t TaskId(char const* name) { return static_cast<pid_t>(LeadingNumber(name)); }

// Each thread of the program but this one, as /proc lists them, gets the signal that parks it;
// again for threads started meanwhile, until no new one is found. Returns whether all of them are
// parked.
bool ParkOtherThreads() {
  struct sigaction action {};
  action.sa_handler = Park;
  sigfillset(&action.sa_mask);
  int const signal = SIGRTMAX;
  if (sigaction(signal, &action, nullptr) != 0) return false;
  timespec const until = Later(0, parkNanoseconds);
  pid_t const process = getpid(), self = gettid();
  int count = 0;
  bool overflow = false;
  for (bool found = true; found;) {
    found = false;
    int const tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return false;
    ssize_t size;
    while ((size = getdents64(tasks, walk.entries, sizeof walk.entries)) > 0) {
      for (ssize_t at = 0; at < size;) {
        auto const* entry = reinterpret_cast<dirent64 const*>(walk.entries + at);
        at += entry->d_reclen;
        pid_t const thread = TaskId(entry->d_name);
        if (thread <= 0 || thread == self) continue;
        bool known = false;
        for (int index = 0; index < count && !known; ++index) known = signalled[index] == thread;
        if (known) continue;
        if (count == maxParked) {
          // Beyond the table: it goes on like a thread that blocks the signal.
          overflow = true;
          continue;
        }
        if (tgkill(process, thread, signal) != 0) continue;
        signalled[count++] = thread;
        found = true;
      }
    }
    close(tasks);
    timespec const step{0, 1'000'000};
    for (; parked < count; nanosleep(&step, nullptr))
      if (Reached(until)) return false;
  }
  return !overflow;
}

// The calls that make an entry in a folder, besides open and openat with O_CREAT.
constexpr long makingCalls[] = {
#ifdef __NR_mkdir
    __NR_mkdir, __NR_mknod, __NR_link, __NR_symlink, __NR_rename, __NR_creat,
#endif
#ifdef __NR_renameat
    __NR_renameat,
#endif
    __NR_mkdirat, __NR_mknodat, __NR_linkat, __NR_symlinkat, __NR_renameat2, __NR_openat2};

// Makes every thread of the program unable to make an entry in any folder (a file, folder, link
// or node, or one renamed into it): what a thread that blocks signals keeps doing cannot bring back
// what the removal took, so that what it reports holds when the program has ended. Writing to
// files that are open goes on; the removal unlinks them. Returns false where the kernel has no
// such filter for all threads.
bool StopMakingEntries() {
#if defined(__x86_64__)
  constexpr __u32 architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr __u32 architecture = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  static sock_filter program[96];
  unsigned length = 0;
  auto const add = [&](sock_filter instruction) { program[length++] = instruction; };
  constexpr __u32 refuse = SECCOMP_RET_ERRNO | EPERM;
  constexpr __u32 numberAt = offsetof(seccomp_data, nr);
  // Both architectures are little-endian: an argument's low half, where the open flags are, first.
  constexpr auto argumentAt = [](int index) { return __u32(offsetof(seccomp_data, args) + 8 * index); };
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0));
  add(BPF_STMT(BPF_RET | BPF_K, refuse));
  add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, numberAt));
#if defined(__x86_64__)
  // The x32 numbers.
  add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
  add(BPF_STMT(BPF_RET | BPF_K, refuse));
#endif
  for (long const call : makingCalls) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, refuse));
  }
  // Opening goes on, unless it would make the file.
  for (auto const& [call, flags] : {
#ifdef __NR_open
           std::pair{long(__NR_open), 1},
#endif
           std::pair{long(__NR_openat), 2}}) {
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 4));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argumentAt(flags)));
    add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 1));
    add(BPF_STMT(BPF_RET | BPF_K, refuse));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, numberAt));
  }
  add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog const filter{static_cast<unsigned short>(length), program};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // With TSYNC, the filter holds for every thread of the process, or for none.
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
#endif
}

// Whether the thread, seen after StopMakingEntries, has no call that makes an entry under way: a
// call that began before the filter may still make one. Only a thread that sleeps in another
// call, or has ended, shows that; a running thread shows nothing.
bool Settled(int tasks, char const* thread) {
  char path[64];
  size_t const length = std::strlen(thread);
  if (length + sizeof "/syscall" > sizeof path) return false;
  std::memcpy(path, thread, length);
  std::memcpy(path + length, "/syscall", sizeof "/syscall");
  int const file = openat(tasks, path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return errno == ENOENT || errno == ESRCH;
  char text[256];
  ssize_t const size = read(file, text, sizeof text - 1);
  close(file);
  if (size <= 0) return size < 0 && errno == ESRCH;
  text[size] = 0;
  // "running", or the call's number ("-1" outside any call) and its arguments.
  if (text[0] == '-') return true;
  if (text[0] < '0' || text[0] > '9') return false;
  long const call = LeadingNumber(text);
  if (call == __NR_openat) return false;
#ifdef __NR_open
  if (call == __NR_open) return false;
#endif
  for (long const making : makingCalls)
    if (call == making) return false;
  return true;
}

// Waits a while for every other thread to be settled. Returns whether they all are.
bool AwaitSettledThreads() {
  timespec const until = Later(0, parkNanoseconds);
  pid_t const self = gettid();
  int const tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0) return false;
  bool settled = true;
  ssize_t size;
  while (settled && (size = getdents64(tasks, walk.entries, sizeof walk.entries)) > 0) {
    for (ssize_t at = 0; at < size && settled;) {
      auto const* entry = reinterpret_cast<dirent64 const*>(walk.entries + at);
      at += entry->d_reclen;
      pid_t const thread = TaskId(entry->d_name);
      if (thread <= 0 || thread == self) continue;
      timespec const step{0, 1'000'000};
      while (!Settled(tasks, entry->d_name)) {
        if (Reached(until)) {
          settled = false;
          break;
        }
        nanosleep(&step, nullptr);
      }
    }
  }
  close(tasks);
  return settled;
}

// A signal that came while the program's normal ending removed the sandbox: that removal
// finishes, then the program ends as the signal asks.
std::atomic<int> endingSignal{0};
std::atomic<bool> normalRemovalDone{false};

// Whether this thread is to remove the sandbox; false when it is being or has been removed.
bool OwnRemoval(pid_t& owner) {
  owner = 0;
  return removalOwner.compare_exchange_strong(owner, gettid());
}

void RemoveSandboxAndEnd(int signal) {
  // The interrupted code finds errno as it left it until the program ends.
  int const interruptedErrno = errno;
  pid_t owner;
  if (OwnRemoval(owner)) {
    bool const stopped = ParkOtherThreads() || (StopMakingEntries() && AwaitSettledThreads());
    RemoveSandbox();
    if (MSandboxSignalRemovalDoneForTests) MSandboxSignalRemovalDoneForTests();
    if (!stopped) {
      // A thread that goes on may make the folder again after the removal, up to the end.
      Write("program sandbox: a thread that blocks signals may still write in ");
      Write(sandboxFolder);
      Write("\n");
    }
  } else if (owner != gettid()) {
    // Another thread removes it, then ends the program: with its own signal, or with this one
    // after the normal ending's removal.
    endingSignal = signal;
    if (!normalRemovalDone)
      for (;;) pause();
  }
  // The action is the default again (SA_RESETHAND): once the handler returns, the program ends as
  // the signal asks, and its parent sees that.
  raise(signal);
  errno = interruptedErrno;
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
    // The other threads go on here: one stopped while holding a lock would block the rest of the
    // exit. What they keep writing is named.
    pid_t owner;
    if (!OwnRemoval(owner)) return;
    // A signal that comes meanwhile does not cut the removal off half way: it waits here, or in
    // the handler of the thread it reached, until the removal (bounded as ever) is done, and then
    // ends the program, whose parent sees that signal.
    sigset_t endings, previous;
    sigemptyset(&endings);
    for (int const signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&endings, signal);
    pthread_sigmask(SIG_BLOCK, &endings, &previous);
    if (MSandboxRemovalStartsForTests) MSandboxRemovalStartsForTests();
    RemoveSandbox();
    normalRemovalDone = true;
    if (int const signal = endingSignal) raise(signal);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ProgramSandboxFolders(ProgramSandboxFolders const&) = delete;
  ProgramSandboxFolders& operator=(ProgramSandboxFolders const&) = delete;

private:
  std::string folder_;
};

ProgramSandboxFolders const programSandboxFolders;

}  // namespace

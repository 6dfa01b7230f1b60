#pragma once

// Checks that must not touch the test process: they run in a forked child and hand back a text
// (empty when the check passes, else what went wrong).
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

// A child that has not ended after this long is taken as hung: it is killed and the check fails
// with a text naming the hang, rather than the whole suite running into ctest's time-out. Far past
// what any check takes on a loaded machine under the sanitizers; it only bounds a fault.
inline constexpr int MChildHangSeconds = 240;

// The threads of this process, or -1 when /proc cannot tell.
inline int MThreadCount() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  int threads = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, "Threads:", 8) == 0 && std::sscanf(line + 8, "%d", &threads) != 1) threads = -1;
  std::fclose(status);
  return threads;
}

// Runs prepare and then check in a forked child. prepare returns an empty text when it succeeded.
// The text gets " (child failed)" when the child did not exit with 0, and " (child hung: ...)" when
// it was killed for not ending.
inline std::string MRunInChild(std::function<std::string()> const& check,
                               std::function<std::string()> const& prepare = {}, int hangSeconds = MChildHangSeconds) {
  int pipeEnds[2];
  // Close-on-exec: a program the child or another thread starts must not hold the pipe open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return "pipe failed";
  // A thread inside the sanitizers' allocator at the fork leaves its lock held in the child, whose
  // first allocation that needs it then waits for ever: the hang's text says how many there were.
  int const threads = MThreadCount();
  pid_t const pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return "fork failed";
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    std::string result = prepare ? prepare() : std::string();
    if (result.empty()) {
      try {
        result = check();
      } catch (...) {
        result = "unexpected exception";
      }
    }
    if (!result.empty() && write(pipeEnds[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeEnds[1]);
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  std::string out;
  bool pipeOpen = true;
  auto const drain = [&] {
    char buffer[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) pipeOpen = false;
  };
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
  // Readable once the child has ended; without it the wait looks again every few milliseconds.
  int const ending = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  int status = 0;
  // The child's end, not the pipe's: a process it left behind may hold the pipe open.
  for (;;) {
    pid_t const ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    auto const left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
      drain();
      close(pipeEnds[0]);
      if (ending >= 0) close(ending);
      return out + " (child hung: killed after " + std::to_string(hangSeconds) + " s; the test process had " +
             std::to_string(threads) + " threads at the fork)";
    }
    // Read as it comes, so that a long text never fills the pipe and stops the child.
    pollfd watched[2] = {{ending, POLLIN, 0}, {pipeOpen ? pipeEnds[0] : -1, POLLIN, 0}};
    long long const leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    int const timeout = ending >= 0 ? static_cast<int>(std::min(leftMs, 1000LL)) : 5;
    if (poll(watched, 2, timeout) > 0 && watched[1].revents) drain();
  }
  if (ending >= 0) close(ending);
  drain();
  close(pipeEnds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child failed)";
  return out;
}

// Sanitizers reserve terabytes of address space, so an address-space cap means nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool MAddressSpaceCapWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool MAddressSpaceCapWorks = false;
#else
inline constexpr bool MAddressSpaceCapWorks = true;
#endif
#else
inline constexpr bool MAddressSpaceCapWorks = true;
#endif

// Caps the process's address space at what it holds now plus extraBytes; an empty text when done.
inline std::string MCapAddressSpace(std::size_t extraBytes) {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return "no /proc/self/statm";
  int const got = std::fscanf(statm, "%lu", &pages);
  std::fclose(statm);
  if (got != 1) return "unreadable /proc/self/statm";
  rlimit const cap{pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + extraBytes, RLIM_INFINITY};
  if (setrlimit(RLIMIT_AS, &cap) != 0) return "setrlimit failed";
  return std::string();
}

// Runs check in a child whose address space may grow by at most extraBytes over what it holds
// when it starts.
inline std::string MRunWithAddressSpaceCap(std::size_t extraBytes, std::function<std::string()> const& check) {
  return MRunInChild(check, [extraBytes] { return MCapAddressSpace(extraBytes); });
}

// Takes every block malloc still hands out, halving the size down to a pointer's, and keeps them
// linked through their first words; gives them back when it goes. Under an address-space cap
// this leaves the process nothing to allocate.
class MMemoryHog {
public:
  MMemoryHog() {
    for (std::size_t size = std::size_t(1) << 24; size >= sizeof(void*); size /= 2) {
      while (void* block = std::malloc(size)) {
        *static_cast<void**>(block) = head_;
        head_ = block;
      }
    }
  }
  ~MMemoryHog() {
    while (head_) {
      void* next = *static_cast<void**>(head_);
      std::free(head_);
      head_ = next;
    }
  }
  MMemoryHog(MMemoryHog const&) = delete;
  MMemoryHog& operator=(MMemoryHog const&) = delete;

private:
  void* head_ = nullptr;
};

// A memory field of the process's status in bytes ("VmRSS:", "VmHWM:"), or -1 when /proc cannot
// tell.
inline long long MStatusBytes(char const* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  std::size_t const length = std::strlen(field);
  long long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, length) == 0 && std::sscanf(line + length, "%lld", &kib) != 1) kib = -1;
  }
  std::fclose(status);
  return kib < 0 ? -1 : kib * 1024;
}

// The process's peak resident memory in bytes (VmHWM), or -1 when /proc cannot tell.
inline long long MPeakResidentBytes() { return MStatusBytes("VmHWM:"); }

// Starts the peak of MPeakResidentBytes afresh at what the process holds now; false when the
// kernel does not let it (then the peak counts from the start of the process).
inline bool MResetPeakResident() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (!refs) return false;
  bool const written = std::fputs("5", refs) >= 0;
  return std::fclose(refs) == 0 && written;
}

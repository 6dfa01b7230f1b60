#pragma once

// Checks that must not touch the test process: they run in a forked child and hand back a text
// (empty when the check passes, else what went wrong).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

// Runs prepare and then check in a forked child. prepare returns an empty text when it succeeded.
inline std::string MRunInChild(std::function<std::string()> const& check,
                               std::function<std::string()> const& prepare = {}) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "pipe failed";
  pid_t const pid = fork();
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
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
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

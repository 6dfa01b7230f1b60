#pragma once

// Runs a program as the installer runs on a user's machine, without touching this machine: in a
// forked child with private mount and network namespaces (root only), chrooted into a private
// root built in the test's temporary folder:
//   - the host's top-level folders bound read-only (links such as /bin -> usr/bin kept), /dev,
//     /proc and /sys bound;
//   - an empty /tmp holding only the test's temporary folder (at its own path, read-write) and
//     /tmp/.X11-unix;
//   - empty /Library, /Applications, /System and /Users of the test's own;
//   - /etc/passwd and /etc/group with the test user 4321 (home /Users/tester, which exists and is
//     owned by it);
//   - a network of the test's own with the loopback interface up, shared by the servers the test
//     starts through Listen, so they may take any port (80 too) and the program reaches them.
// The environment is exactly the one given. A run is killed with its process group after the
// time limit. The four folders stay in the test's folder for the listing afterwards.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MTempFolder.h"

namespace e2e {

constexpr unsigned TesterUid = 4321;

// The PATH of a run that finds the fake pkexec first.
constexpr char const* PathWithPkexec = "PATH=/harness/bin:/usr/bin:/bin";

// Window-script rules that take the demo product's wizard past the pages a definition without
// choices shows.
inline std::string PastTheChoices() {
  return "window Demo Product installer @ components | click | Next\n"
         "window Demo Product installer @ directories | click | Next\n";
}

// A run's limit (the harness's, in real time) catches a hang, never a slow machine: under the
// sanitizers a program runs several times slower, more so on two loaded cores, so it stretches
// there. The script's own limit counts the player's time, which a dry script skips.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int LimitScale = 4;
#else
inline constexpr int LimitScale = 1;
#endif

// The opening lines of a run's window script: headless windows, the transcript file, and a limit
// that lets a worker's real work take seconds on a loaded machine (a script that runs dry without
// a worker still ends at once, in virtual time).
inline std::string ScriptHead(std::string const& transcript) {
  return "headless\ntranscript " + transcript + "\nlimit 30000\n";
}

// How often the text holds what (a transcript's lines, for example).
inline int Occurrences(std::string const& text, std::string const& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the fake pkexec does after recording its call: refuse as pkexec does (126: not authorised,
// 127: dialog dismissed), or run the rest as the invoking user's root with PKEXEC_UID=4321.
enum class Pkexec { Refuse126, Refuse127, Grant };

struct Result {
  int status = -1;        // exit status, or 128 + signal
  bool timedOut = false;  // killed at the limit
  std::string output;     // standard output
  std::string errors;     // standard error
};

class Harness {
public:
  // Skip reason: empty when runs are possible (root with namespaces).
  static std::string Unavailable();

  explicit Harness(MTempFolder& temp);
  ~Harness();
  Harness(Harness const&) = delete;
  Harness& operator=(Harness const&) = delete;

  // A listening socket on 127.0.0.1 at the port in the test's network (for LoopbackServer); -1
  // when it cannot be had.
  int Listen(unsigned short port);

  // Path of an object inside the private root, as the host sees it ("/Library/x" -> ...).
  std::string Host(std::string const& inside) const { return root_ + inside; }

  // Runs program (a path inside the private root) with the arguments and environment. What the
  // program leaves running in its process group is killed when it ends, or with the harness after
  // KeepLeftoversUntilEnd (a test that checks a program the run started and did not wait for).
  void KeepLeftoversUntilEnd() { keepLeftovers_ = true; }
  Result Run(std::string const& program, std::vector<std::string> const& arguments,
             std::vector<std::string> const& environment, int limitMs = 60000);
  // Run in two halves, for runs side by side or a run signalled half way: Start returns as the
  // program starts, Wait gives its result (killed at the limit counted from Start).
  struct Running {
    int pid = -1;
    std::string out, err;
    long long deadlineMs = 0;  // steady clock
  };
  Running Start(std::string const& program, std::vector<std::string> const& arguments,
                std::vector<std::string> const& environment, int limitMs = 60000);
  Result Wait(Running const& running);
  // Sends the signal to the run's process group.
  void Signal(Running const& running, int signal);

  // Puts the fake pkexec at /harness/bin/pkexec. It appends its arguments (one a line, then an
  // empty line) to /harness/pkexec.argv and its environment to /harness/pkexec.env, writes output
  // to its standard output, then answers. It keeps its environment (a test's MSETUP_SCRIPT reaches
  // the relaunched program only this way).
  void InstallFakePkexec(Pkexec answer, std::string const& output = std::string());
  // Copies the host's program to <folder>/<name>.app/Contents/MacOS/setup.bin inside the root
  // (mode 0755; a copy, as the program finds its bundle by following links); the inside path of
  // the bundle.
  std::string MakeBundle(std::string const& folder, std::string const& name, std::string const& program);

  // DISPLAY and XAUTHORITY for a run that opens windows on this process's display (the X
  // authority file copied into the test's folder, where the run can read it); empty without a
  // display.
  std::vector<std::string> DisplayEnvironment();

  // One line per object below the four folders, sorted by path: path, type (d, f, l), octal mode,
  // owner uid, size of a file or target of a link.
  std::string Listing() const;
  // Listing() without the objects below /Users, each file's line followed by its bytes: what a
  // user's run must leave of root's as it was.
  std::string RootsObjects() const;

private:
  // The test's network namespace (made on first use), held open by this descriptor.
  int Network();

  MTempFolder& temp_;
  std::string root_;
  int network_ = -1;
  bool keepLeftovers_ = false;
  int runs_ = 0;
  std::vector<int> leftoverGroups_;
};

}  // namespace e2e

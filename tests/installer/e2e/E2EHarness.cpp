/*
 * A run forks a child that joins the harness's network, lays its own mounts over the private root,
 * chroots and execs, while the parent keeps a pid, two output paths and a deadline. Start makes
 * that child, and Wait reaps it and gathers its output. Runs of one harness share the root folder
 * on disk, so what one writes is there for the next and for Listing. The mounts belong to the
 * child's namespace and go with its last process, which leaves plain files and folders for the
 * host side to read.
 */
#include "E2EHarness.h"

#include "tests/support/LoopbackServer.h"
#include "tests/support/MFileBytes.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

namespace {

// EnterRoot leaves these out of the host's folders it binds, the constructor makes them empty and
// Listing walks them, so a change here reaches all three.
char const* const OwnFolders[] = {"Library", "Applications", "System", "Users"};

// In the child, before exec: any failure ends it with status 125 and the step on stderr.
[[noreturn]] void Fail(char const* step) {
  // Reads errno, so it must directly follow the call that failed. Start has already pointed stderr
  // at the run's file, so the text ends up in Result::errors.
  std::fprintf(stderr, "harness: %s: %s\n", step, std::strerror(errno));
  _exit(125);
}

void Bind(std::string const& from, std::string const& to, bool readOnly, bool recursive) {
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND | (recursive ? MS_REC : 0), nullptr) != 0) Fail(to.c_str());
  // The kernel ignores MS_RDONLY on the call that makes a bind mount, so read-only takes a second,
  // remounting call.
  if (readOnly &&
      mount(nullptr, to.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | (recursive ? MS_REC : 0), nullptr) != 0)
    Fail(to.c_str());
}

bool LoopbackUp() {
  int const s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  struct ifreq request = {};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  // The flags read above are kept and IFF_UP is added, as SIOCSIFFLAGS sets the whole word.
  request.ifr_flags |= IFF_UP;
  ok = ok && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  close(s);
  return ok;
}

// The private root's mount table in the test's network, then the chroot. Runs in the child.
void EnterRoot(std::string const& root, std::string const& testFolder, int network) {
  if (setns(network, CLONE_NEWNET) != 0) Fail("setns");
  if (unshare(CLONE_NEWNS) != 0) Fail("unshare");
  // Must come before the first Bind: where the host's mounts are shared, the binds below would
  // otherwise spread back to the host.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) Fail("private mounts");
  for (auto const& entry : fs::directory_iterator("/")) {
    std::string const name = entry.path().filename().string();
    if (name == "tmp" || name == "dev" || name == "proc" || name == "sys" ||
        std::find(std::begin(OwnFolders), std::end(OwnFolders), name) != std::end(OwnFolders))
      continue;
    std::string const target = root + "/" + name;
    // Links are tested first because is_directory follows them: /bin -> usr/bin would be bound as
    // a folder. The link may remain from an earlier run in this root, and creating it again would
    // throw. Plain files directly under "/" are left out.
    if (entry.is_symlink()) {
      if (!fs::is_symlink(target)) fs::create_symlink(fs::read_symlink(entry.path()), target);
    } else if (entry.is_directory()) {
      fs::create_directories(target);
      Bind(entry.path().string(), target, true, true);
    }
  }
  for (char const* name : {"dev", "proc", "sys"}) {
    fs::create_directories(root + "/" + name);
    Bind(std::string("/") + name, root + "/" + name, false, true);
  }
  fs::create_directories(root + "/tmp");
  // create_directories obeys the umask and sets no sticky bit, so the usual mode of /tmp is set by
  // hand.
  chmod((root + "/tmp").c_str(), 01777);
  fs::create_directories(root + testFolder);
  // The test's folder contains the root itself. A bind that is not recursive leaves out the mounts
  // just made below that root. The same path works inside and outside, so scripts and transcripts
  // can be named alike on both sides.
  Bind(testFolder, root + testFolder, false, false);
  if (fs::is_directory("/tmp/.X11-unix")) {
    fs::create_directories(root + "/tmp/.X11-unix");
    Bind("/tmp/.X11-unix", root + "/tmp/.X11-unix", false, false);
  }
  // These cover two files of the /etc bound in the loop above, so they must follow it. Mounting
  // over a file does not write to it, so a read-only /etc is no obstacle.
  Bind(testFolder + "/etc/passwd", root + "/etc/passwd", true, false);
  Bind(testFolder + "/etc/group", root + "/etc/group", true, false);
  if (chroot(root.c_str()) != 0) Fail("chroot");
  // chroot leaves the working directory where it was, outside the new root; relative paths would
  // still start there.
  if (chdir("/") != 0) Fail("chdir");
}

std::string ReadAll(std::string const& path) {
  return ReadFileBytes(path);
}

}  // namespace

std::string Harness::Unavailable() {
  if (geteuid() != 0) return "the end-to-end runs need root (private namespaces, chroot)";
  pid_t const pid = fork();
  // Tried in a child, since unshare would move the test process itself into the new namespaces.
  // The exit status carries the answer, and a child ended by a signal counts as a no.
  if (pid == 0) _exit(unshare(CLONE_NEWNS | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "private namespaces are not available";
  return std::string();
}

Harness::Harness(MTempFolder& temp) : temp_(temp), root_(temp.At("root")) {
  fs::create_directories(root_);
  for (char const* name : OwnFolders) fs::create_directories(root_ + "/" + name);
  fs::create_directories(root_ + "/Users/tester");
  chown((root_ + "/Users/tester").c_str(), TesterUid, TesterUid);
  // Written beside the root, not in it: EnterRoot mounts the two files over the host's. The host's
  // own entries stay, so its other owners still resolve to names.
  temp_.WriteFile("etc/passwd", ReadAll("/etc/passwd") + "tester:x:4321:4321:Tester:/Users/tester:/bin/sh\n");
  temp_.WriteFile("etc/group", ReadAll("/etc/group") + "tester:x:4321:\n");
}

void Harness::InstallFakePkexec(Pkexec answer, std::string const& output) {
  fs::create_directories(root_ + "/harness/bin");
  {
    // Kept in a file for cat, because a shell string cannot hold a zero byte. A second call
    // replaces this output and the script, while the argv and env records go on growing.
    std::ofstream(root_ + "/harness/pkexec.output", std::ios::binary) << output;
  }
  // exec puts the program in the script's place, so its exit status becomes that of pkexec.
  std::string const answerLine = answer == Pkexec::Refuse126   ? "exit 126\n"
                                 : answer == Pkexec::Refuse127 ? "exit 127\n"
                                                               : "PKEXEC_UID=4321 exec \"$@\"\n";
  // printf repeats its format for every argument, and the added empty one ends the record: the
  // arguments a and b give "a", "b" and a blank line.
  std::string const script = "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" '' >> /harness/pkexec.argv\n"
                             "env >> /harness/pkexec.env\n"
                             "cat /harness/pkexec.output\n" +
                             answerLine;
  std::string const path = root_ + "/harness/bin/pkexec";
  {
    std::ofstream(path, std::ios::binary) << script;
  }
  chmod(path.c_str(), 0755);
}

std::string Harness::MakeBundle(std::string const& folder, std::string const& name, std::string const& program) {
  std::string const bundle = folder + "/" + name + ".app";
  std::string const target = root_ + bundle + "/Contents/MacOS/setup.bin";
  fs::create_directories(fs::path(target).parent_path());
  fs::copy_file(program, target, fs::copy_options::overwrite_existing);
  chmod(target.c_str(), 0755);
  return bundle;
}

std::vector<std::string> Harness::DisplayEnvironment() {
  char const* display = std::getenv("DISPLAY");
  if (!display || !*display) return {};
  std::vector<std::string> environment{std::string("DISPLAY=") + display};
  char const* authority = std::getenv("XAUTHORITY");
  // A missing authority file leaves DISPLAY alone in the result. The copy is needed because the
  // original may lie in the host's /tmp, which a run does not see.
  if (authority && *authority && fs::exists(authority)) {
    std::string const copy = temp_.At("Xauthority");
    fs::copy_file(authority, copy, fs::copy_options::overwrite_existing);
    environment.push_back("XAUTHORITY=" + copy);
  }
  return environment;
}

Harness::~Harness() {
  // A negative pid addresses the process group. The list is empty unless KeepLeftoversUntilEnd was
  // called before a Wait.
  for (int group : leftoverGroups_) kill(-group, SIGKILL);
  if (network_ >= 0) close(network_);
}

int Harness::Network() {
  if (network_ < 0) {
    // A namespace belongs to the thread that makes it: a thread of its own makes it and leaves.
    std::thread([this] {
      // thread-self names this thread's namespace, where /proc/self would give the main thread's.
      // The open descriptor keeps the namespace alive once the thread is gone. On failure network_
      // stays -1 and the next call tries again.
      if (unshare(CLONE_NEWNET) == 0 && LoopbackUp()) network_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    }).join();
  }
  return network_;
}

int Harness::Listen(unsigned short port) {
  int const network = Network();
  if (network < 0) return -1;
  int listener = -1;
  // A socket stays in the namespace it was created in, whichever thread uses it later, so just its
  // creation happens in there.
  std::thread([&] {
    if (setns(network, CLONE_NEWNET) == 0) listener = LoopbackServer::Listen(port);
  }).join();
  return listener;
}

Result Harness::Run(std::string const& program, std::vector<std::string> const& arguments,
                    std::vector<std::string> const& environment, int limitMs) {
  return Wait(Start(program, arguments, environment, limitMs));
}

void Harness::Signal(Running const& running, int signal) { kill(-running.pid, signal); }

Harness::Running Harness::Start(std::string const& program, std::vector<std::string> const& arguments,
                                std::vector<std::string> const& environment, int limitMs) {
  Running running;
  std::string const run = "run" + std::to_string(++runs_);
  running.out = temp_.At(run + ".stdout");
  running.err = temp_.At(run + ".stderr");
  std::string const& out = running.out;
  std::string const& err = running.err;
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of args and env, so neither vector may change from here
  // until exec.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Made before the fork, so that the parent holds the descriptor and later runs and listeners
  // share the same network.
  int const network = Network();
  std::fflush(nullptr);
  pid_t const pid = fork();
  if (pid == 0) {
    // Parent and child both set the group, whichever gets there first: the program is in it before
    // exec, and Signal finds it as soon as Start returns.
    setpgid(0, 0);
    int const o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(125);
    // An exception leaving this block would carry the child on as a second copy of the test
    // process.
    try {
      if (network < 0) Fail("network namespace");
      EnterRoot(root_, temp_.Path(), network);
    } catch (std::exception const& x) {
      std::fprintf(stderr, "harness: %s\n", x.what());
      _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    Fail("exec");
  }
  setpgid(pid, pid);
  running.pid = pid;
  // Counted from after the fork, so the child's mounting is part of the limit. A limit of 300 with
  // LimitScale 4 gives 1200 ms.
  running.deadlineMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch()).count() +
                        static_cast<long long>(limitMs) * LimitScale;
  return running;
}

Result Harness::Wait(Running const& running) {
  pid_t const pid = running.pid;
  Result result;
  auto const deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(running.deadlineMs));
  int status = 0;
  for (;;) {
    // Asked before the clock is read, so a program that ended in time keeps its own status even if
    // Wait is called after the deadline.
    pid_t const done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timedOut = true;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // What the program left running in its group goes with it.
  if (keepLeftovers_)
    leftoverGroups_.push_back(pid);
  else
    kill(-pid, SIGKILL);
  // An exit with 18 gives 18 and a SIGKILL gives 128 + 9 = 137; timedOut tells whether the limit
  // caused it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = ReadAll(running.out);
  result.errors = ReadAll(running.err);
  return result;
}

std::string Harness::Listing() const {
  std::vector<std::string> lines;
  for (char const* name : OwnFolders) {
    std::string const top = root_ + "/" + name;
    // The iterator does not enter linked folders, so a link is listed as itself and nothing beyond
    // it is walked.
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      std::string const path = it->path().string();
      struct stat st;
      // An object removed since the iterator found it, as by a program still running, is skipped.
      if (lstat(path.c_str(), &st) != 0) continue;
      std::ostringstream line;
      line << path.substr(root_.size()) << ' ' << (S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'f') << ' '
           << std::oct << (st.st_mode & 07777) << std::dec << ' ' << st.st_uid;
      if (S_ISREG(st.st_mode)) line << ' ' << st.st_size;
      if (S_ISLNK(st.st_mode)) line << " -> " << fs::read_symlink(path).string();
      lines.push_back(line.str());
    }
  }
  // Folder order is unspecified; sorting makes two listings comparable as text.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (std::string const& line : lines) text += line + "\n";
  return text;
}

std::string Harness::RootsObjects() const {
  std::istringstream lines(Listing());
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("/Users/", 0) == 0) continue;
    text += line + "\n";
    // The last match is taken because a file's path may hold " f " too, while the fields after its
    // type are numbers: "/Library/a f b f 644 0 5" gives "/Library/a f b".
    std::size_t const file = line.rfind(" f ");
    if (file == std::string::npos) continue;
    text += ReadAll(Host(line.substr(0, file)));
    text += "\n";
  }
  return text;
}

}  // namespace e2e

// Starts a copy of a program built like setup.bin inside a bundle and reads what its module got.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "InstallerTestSupport.h"

namespace {

struct Outcome {
  std::string output;
  int status = -1;  // exit status, or -1 when the program did not exit normally
};

// Each test begins with one installed copy, under x. A test calls Install for further copies, runs
// one with Start, and compares the captured output with Report.
class MStartupBundleTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    Install("x/setup.app/Contents/MacOS/setup.bin");
  }

  void Install(std::string const& relative) {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    // copy_file without options fails when the target exists, so a path can be installed only once
    // per test.
    std::filesystem::copy_file(M_STARTUP_FIXTURE, At(relative));
  }

  // Runs the program file with the given argv (argv[0] included), PATH and working folder.
  Outcome Start(std::string const& program, std::vector<std::string> const& args, std::string const& path,
                std::string const& folder) {
    // The pointers refer to the strings in args and environment, which must stay alive and
    // unchanged until execve; a null pointer has to end both arrays.
    std::vector<char*> argv;
    for (std::string const& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The environment is built from nothing, so the test runner's own PATH and HOME cannot affect
    // the lookup. Only sanitizer options are passed on.
    std::vector<std::string> environment{"PATH=" + path, "HOME=" + At("home")};
    for (char const* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (char const* value = std::getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string const& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    Outcome outcome;
    int pipeEnds[2];
    // Both ends close on exec, but the copy dup2 makes at descriptor 1 stays open, so the program
    // holds the pipe only as its standard output.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
    pid_t const pid = fork();
    if (pid == 0) {
      dup2(pipeEnds[1], 1);
      // 120 and 121 tell a failed chdir or execve from the statuses the tests expect (3, 4 and
      // 255). _exit skips the exit handlers and stdio buffers inherited from the test process.
      if (chdir(folder.c_str()) != 0) _exit(120);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(121);
    }
    // While the parent keeps its write end open, read never reports the end and the loop below
    // would hang.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t n;
    // Reading to the end comes before waitpid, since a program that fills the pipe would block and
    // never exit.
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
      outcome.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
  }

  std::string Report(std::string const& bundle, std::string const& name, std::string const& args) const {
    return "path=" + At(bundle) + "\nname=" + name + "\nargs=" + args + "\ndestroyed\n";
  }
};

TEST_F(MStartupBundleTest, BareNameIsFoundThroughPath) {
  Install("y/setup.app/Contents/MacOS/setup.bin");
  // An empty PATH entry, here between the two colons, means the current folder. x stands before y,
  // so the report must name x although the file executed is the one in y: the search for argv[0]
  // decides, not the running file.
  std::string const path =
      At("none") + "::" + At("x/setup.app/Contents/MacOS") + ":" + At("y/setup.app/Contents/MacOS");
  Outcome const o =
      Start(At("y/setup.app/Contents/MacOS/setup.bin"), {"setup.bin", "one", "two words"}, path, At("home"));
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.output, Report("x/setup.app", "setup", "one|two words"));
}

TEST_F(MStartupBundleTest, ChainsOfLinksLeadToTheBundle) {
  std::string const program = At("x/setup.app/Contents/MacOS/setup.bin");
  std::filesystem::create_directories(At("links"));
  // Absolute link texts: started through the chain itself.
  std::filesystem::create_symlink(At("links/second"), At("links/first"));
  std::filesystem::create_symlink(program, At("links/second"));
  Outcome o = Start(At("links/first"), {At("links/first"), "a"}, "/usr/bin", At("home"));
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.output, Report("x/setup.app", "setup", "a"));

  // Relative link texts are read from the current folder, not from the link's folder.
  std::filesystem::create_symlink("links/relative2", At("links/relative1"));
  std::filesystem::create_symlink("x/setup.app/Contents/MacOS/setup.bin", At("links/relative2"));
  // The program is started by its real path, because the kernel would resolve these texts from the
  // links folder and find nothing. Read from the working folder, links/relative1 leads to
  // links/relative2 and then to x/setup.app.
  o = Start(program, {"links/relative1"}, "/usr/bin", At(""));
  EXPECT_EQ(o.output, Report("x/setup.app", "setup", ""));
}

TEST_F(MStartupBundleTest, UnresolvedPathsFallBackToTheRunningBundle) {
  std::filesystem::create_directories(At("links"));
  std::filesystem::create_symlink(At("links/loop2"), At("links/loop1"));
  std::filesystem::create_symlink(At("links/loop1"), At("links/loop2"));
  std::string const program = At("x/setup.app/Contents/MacOS/setup.bin");
  // An empty name, a loop of links that never ends at a file, and a bare name absent from PATH.
  for (std::string const& argv0 : {std::string(), At("links/loop1"), std::string("missing.bin")}) {
    Outcome const o = Start(program, {argv0, "b"}, At("none"), At("home"));
    EXPECT_EQ(o.status, 3) << argv0;
    EXPECT_EQ(o.output, Report("x/setup.app", "setup", "b")) << argv0;
  }
}

TEST_F(MStartupBundleTest, CapitalisedBundleIsCutTheSameWay) {
  Install("Z/SETUP.APP/CONTENTS/MACOS/setup.bin");
  std::string const program = At("Z/SETUP.APP/CONTENTS/MACOS/setup.bin");
  Outcome const o = Start(program, {program}, "/usr/bin", At("home"));
  EXPECT_EQ(o.output, Report("Z/SETUP.APP", "SETUP", ""));
}

TEST_F(MStartupBundleTest, FailuresExitWithMinusOne) {
  std::string const program = At("x/setup.app/Contents/MacOS/setup.bin");
  Outcome o = Start(program, {program, "throw-initialize"}, "/usr/bin", At("home"));
  // An exit status keeps only the low eight bits, so -1 arrives as 255.
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.output, "MESSAGE:setup.bin: Initialize failed\ndestroyed\n");
  o = Start(program, {program, "throw-main"}, "/usr/bin", At("home"));
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.output, "MESSAGE:setup.bin: Main failed\ndestroyed\n");
}

// A module still alive when the process exits is destroyed at exit, without waiting for
// ModuleLock; after a normal run it was destroyed once, by the program itself.
TEST_F(MStartupBundleTest, ModuleAliveAtExitIsDestroyedThen) {
  std::string const program = At("x/setup.app/Contents/MacOS/setup.bin");
  for (char const* mode : {"exit-in-main", "exit-holding-lock"}) {
    Outcome const o = Start(program, {program, mode}, "/usr/bin", At("home"));
    EXPECT_EQ(o.status, 4) << mode;
    // The exact text also shows that destruction happens once. A program stuck waiting for the
    // lock would keep the pipe open and hang Start, which has no time limit.
    EXPECT_EQ(o.output, "destroyed\n") << mode;
  }
}

}  // namespace

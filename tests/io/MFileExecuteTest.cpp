#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileTestSupport.h"
#include "IOTestSupport.h"
#include "core/MException.h"
#include "io/MFile.h"
#include "io/MFileServicesTestSeam.h"
#include "tests/support/MInputWaiting.h"
#include "tests/support/MTestText.h"

namespace {

// One record of the probe program: its arguments, working folder, user and open descriptors.
struct ProbeRecord {
  std::vector<std::string> args;
  std::string cwd;
  std::string uid;
  std::vector<int> fds;
};

std::vector<ProbeRecord> ParseRecords(std::string const& text) {
  std::vector<ProbeRecord> records;
  ProbeRecord current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string const line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("arg=", 0) == 0) {
      current.args.push_back(line.substr(4));
    } else if (line.rfind("cwd=", 0) == 0) {
      current.cwd = line.substr(4);
    } else if (line.rfind("uid=", 0) == 0) {
      current.uid = line.substr(4);
    } else if (line.rfind("fds=", 0) == 0) {
      std::string list = line.substr(4);
      std::size_t p = 0;
      while (p < list.size()) {
        std::size_t q = list.find(',', p);
        if (q == std::string::npos) q = list.size();
        current.fds.push_back(std::stoi(list.substr(p, q - p)));
        p = q + 1;
      }
    } else if (line == "end") {
      records.push_back(current);
      current = ProbeRecord();
    }
  }
  return records;
}

class MFileExecuteTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    out_ = std::make_unique<ScopedEnvironment>("M_PROBE_OUT", At("probe.txt").c_str());
  }
  void TearDown() override {
    MSetURLOpenerForTests(MString());
    out_.reset();
    TempFolderTest::TearDown();
  }

  std::vector<ProbeRecord> Records() const { return ParseRecords(ReadFile("probe.txt")); }

  // Waits (up to five seconds) until a detached probe has written `count` records.
  std::vector<ProbeRecord> AwaitRecords(std::size_t count) const {
    for (int i = 0; i < 500; ++i) {
      auto records = Records();
      if (records.size() >= count) return records;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Records();
  }

  static MStringList List(std::vector<std::string> const& items) {
    MStringList list;
    for (auto const& s : items) list.Add(Utf8(s));
    return list;
  }

  std::unique_ptr<ScopedEnvironment> out_;
};

MString const kProbe = Utf8(M_EXEC_PROBE);

TEST_F(MFileExecuteTest, WaitReturnsTheRawStatusAfterTheChildEnded) {
  ScopedEnvironment code("M_PROBE_EXIT", "3");
  MStringList arguments = List({"one", "two words", "\xC3\xA4\xE2\x82\xAC"});
  int const status = MFile::ExecuteFile(kProbe, &arguments, MString(), 1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(status, 3 << 8);

  auto const records = Records();
  ASSERT_EQ(records.size(), 1u);
  // The path as passed comes first; the arguments follow in order, in UTF-8.
  EXPECT_EQ(records[0].args, (std::vector<std::string>{M_EXEC_PROBE, "one", "two words", "\xC3\xA4\xE2\x82\xAC"}));
  EXPECT_EQ(records[0].cwd, std::filesystem::current_path().string());

  // A child ended by a signal: the status says so, it is not folded into an exit code.
  MStringList shell = List({"-c", "kill -TERM $$"});
  int const killed = MFile::ExecuteFile(Utf8("/bin/sh"), &shell, MString(), 1);
  ASSERT_TRUE(WIFSIGNALED(killed));
  EXPECT_EQ(WTERMSIG(killed), SIGTERM);
}

TEST_F(MFileExecuteTest, ProgramsThatCannotStartAreReportedOnlyWhenWaitedFor) {
  MString const missing = M("no-such-program");
  ExpectMException([&] { MFile::ExecuteFile(missing, nullptr, MString(), 1); },
                   ("Could not execute file \"" + At("no-such-program") + "\".").c_str(), 0);
  EXPECT_EQ(MFile::ExecuteFile(missing, nullptr, MString(), 0), 0);

  // A program that ends with 114 looks exactly like one that could not be started.
  ScopedEnvironment code("M_PROBE_EXIT", "114");
  ExpectMException([&] { MFile::ExecuteFile(kProbe, nullptr, MString(), 1); },
                   (std::string("Could not execute file \"") + M_EXEC_PROBE + "\".").c_str(), 0);
  EXPECT_EQ(Records().size(), 1u);

  // A file without a "#!" line is not handed to a shell.
  WriteFile("script", "touch " + At("ran") + "\n");
  chmod(At("script").c_str(), 0755);
  ExpectMException([&] { MFile::ExecuteFile(M("script"), nullptr, MString(), 1); },
                   ("Could not execute file \"" + At("script") + "\".").c_str(), 0);
  EXPECT_FALSE(Present("ran"));
}

TEST_F(MFileExecuteTest, WorkingFolderAndPathSearch) {
  std::filesystem::create_directories(At("work dir/\xC3\xA9"));
  MFile::ExecuteFile(kProbe, nullptr, M("work dir/\xC3\xA9"), 1);
  // A folder that cannot be entered is a failure to start, not a run in the inherited folder.
  ExpectMException([&] { MFile::ExecuteFile(kProbe, nullptr, M("missing"), 1); },
                   ("Could not execute file \"" + std::string(M_EXEC_PROBE) + "\".").c_str(), 0);

  // A bare name is searched along PATH; entries that do not hold it (or cannot run it) are passed.
  std::filesystem::create_directories(At("bin1"));
  std::filesystem::create_directories(At("bin2"));
  WriteFile("bin1/mexecprobe", "not a program");
  chmod(At("bin1/mexecprobe").c_str(), 0644);
  std::filesystem::copy_file(M_EXEC_PROBE, At("bin2/mexecprobe"));
  {
    ScopedEnvironment path("PATH", (At("nothing") + ":" + At("bin1") + ":" + At("bin2")).c_str());
    MFile::ExecuteFile(Utf8("mexecprobe"), nullptr, MString(), 1);
  }
  auto const records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].cwd, At("work dir/\xC3\xA9"));
  EXPECT_EQ(records[1].args, std::vector<std::string>{"mexecprobe"});
}

// A bare name never runs from the working folder through an empty or relative PATH entry.
TEST_F(MFileExecuteTest, RelativePathEntriesAreSkipped) {
  std::filesystem::create_directories(At("work/bin"));
  std::filesystem::copy_file(M_EXEC_PROBE, At("work/mexecprobe"));
  std::filesystem::copy_file(M_EXEC_PROBE, At("work/bin/mexecprobe"));
  ScopedWorkingFolder here(At("work"));
  for (char const* entries : {"", ":", ".", "bin", "./bin:.", "/nonexistent::bin"}) {
    SCOPED_TRACE(entries);
    ScopedEnvironment path("PATH", entries);
    ExpectMException([&] { MFile::ExecuteFile(Utf8("mexecprobe"), nullptr, MString(), 1); },
                     "Could not execute file \"mexecprobe\".", 0);
  }
  EXPECT_TRUE(Records().empty());
}

TEST_F(MFileExecuteTest, ChildSeesOnlyStandardDescriptors) {
  // A descriptor that the process left inheritable, well above the standard ones.
  int const raw = open(At("").c_str(), O_RDONLY);
  ASSERT_GE(raw, 0);
  int const leaked = fcntl(raw, F_DUPFD, 20);
  ASSERT_GE(leaked, 20);
  close(raw);
  MFile::ExecuteFile(kProbe, nullptr, MString(), 1);
  close(leaked);
  auto const records = Records();
  ASSERT_EQ(records.size(), 1u);
  for (int fd : records[0].fds) EXPECT_LE(fd, 2) << "descriptor " << fd << " reached the child";
}

TEST_F(MFileExecuteTest, ChildrenThatNobodyWaitsForAreReaped) {
  // The child sleeps far longer than the bound, so a loaded machine cannot make the start look
  // like a wait.
  ScopedEnvironment slow("M_PROBE_SLEEP_MS", "1500");
  MStringList arguments = List({"detached"});
  auto const before = std::chrono::steady_clock::now();
  EXPECT_EQ(MFile::ExecuteFile(kProbe, &arguments, MString(), 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
  // Nothing of ours is left to reap: no zombie now, none later.
  int status;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  auto const records = AwaitRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args.back(), "detached");
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(MFileExecuteTest, BundlesRunTheirProgramWithoutWaiting) {
  std::filesystem::create_directories(At("Tool.app/Contents/MacOS"));
  std::filesystem::copy_file(M_EXEC_PROBE, At("Tool.app/Contents/MacOS/tool.bin"));
  ScopedEnvironment slow("M_PROBE_SLEEP_MS", "200");
  MStringList arguments = List({"ignored"});
  // Arguments, working folder and wait play no part; 0 comes back before the program is done.
  EXPECT_EQ(MFile::ExecuteFile(M("Tool.app"), &arguments, M(""), 1), 0);
  EXPECT_TRUE(Records().empty());
  auto const records = AwaitRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].args, std::vector<std::string>{At("Tool.app/Contents/MacOS/tool.bin")});

  // A bundle whose program cannot be told or started.
  std::filesystem::create_directories(At("Empty.app/Contents/MacOS"));
  ExpectMException([&] { MFile::ExecuteFile(M("Empty.app"), nullptr, MString(), 0); },
                   ("Could not execute file \"" + At("Empty.app") + "\".").c_str(), 0);
  std::filesystem::create_directories(At("Broken.app/Contents/MacOS"));
  WriteFile("Broken.app/Contents/MacOS/Broken", "no program");
  chmod(At("Broken.app/Contents/MacOS/Broken").c_str(), 0755);
  ExpectMException([&] { MFile::ExecuteFile(M("Broken.app"), nullptr, MString(), 0); },
                   ("Could not execute file \"" + At("Broken.app") + "\".").c_str(), 0);
}

TEST_F(MFileExecuteTest, AddressesAndPlainFoldersGoToTheOpener) {
  MSetURLOpenerForTests(kProbe);
  MFile::ExecuteWWW(MString());
  MFile::ExecuteWWW(Utf8("/Users/me/page.html"));
  MFile::ExecuteWWW(Utf8("http://example.com/a?b=1"));
  std::filesystem::create_directories(At("plain"));
  EXPECT_EQ(MFile::ExecuteFile(M("plain"), nullptr, MString(), 1), 0);
  auto records = AwaitRecords(3);
  ASSERT_EQ(records.size(), 3u);
  std::vector<std::string> targets;
  for (auto const& r : records) {
    ASSERT_EQ(r.args.size(), 2u);
    EXPECT_EQ(r.args[0], M_EXEC_PROBE);
    targets.push_back(r.args[1]);
  }
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{At("plain"), "file:///Users/me/page.html", "http://example.com/a?b=1"}));

  // A text that the opener would take for an option is not handed on.
  MFile::ExecuteWWW(Utf8("--help"));
  MFile::ExecuteWWW(Utf8("-x"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Records().size(), 3u);

  // A missing opener is not reported for an address, but is for a folder.
  MSetURLOpenerForTests(M("no-opener"));
  MFile::ExecuteWWW(Utf8("http://example.com/"));
  ExpectMException([&] { MFile::ExecuteFile(M("plain"), nullptr, MString(), 0); },
                   ("Could not execute file \"" + At("plain") + "\".").c_str(), 0);
}

TEST_F(MFileExecuteTest, ElevatedProcessOpensAddressesAsTheInvokingUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  // The user's probe and output live where that user can reach them.
  chmod(At("").c_str(), 0777);
  std::filesystem::copy_file(M_EXEC_PROBE, At("probe"));
  chmod(At("probe").c_str(), 0755);
  MSetURLOpenerForTests(M("probe"));
  {
    ScopedEnvironment invoker("PKEXEC_UID", "65534");
    MFile::ExecuteWWW(Utf8("http://example.com/"));
  }
  {
    ScopedEnvironment invoker("PKEXEC_UID", "not a number");
    MFile::ExecuteWWW(Utf8("http://example.com/refused"));
  }
  auto const records = AwaitRecords(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(records[0].uid, "65534");
  EXPECT_EQ(records[0].args.back(), "http://example.com/");
}

}  // namespace

namespace {

// A program of an installed product, waited for in its folder: started as the user the caller
// names, whatever the environment says (here root's own run), never as root.
TEST_F(MFileExecuteTest, AnUntrustedProgramWaitedForRunsInItsFolderAsTheUserNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  chmod(At("").c_str(), 0777);
  std::filesystem::create_directories(At("product"));
  std::filesystem::copy_file(M_EXEC_PROBE, At("product/post"));
  chmod(At("product/post").c_str(), 0755);
  {
    ScopedEnvironment own("PKEXEC_UID", nullptr);
    EXPECT_TRUE(MFile::ExecuteUntrustedFile(M("product/post"), 65534, M("product"), 1));
    // Waited for: its record is there at once.
    auto const records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].uid, "65534");
    EXPECT_EQ(records[0].cwd, At("product"));
    EXPECT_EQ(records[0].args, std::vector<std::string>{At("product/post")});
    // A working folder that cannot be entered is a program that cannot be started.
    ExpectMException([&] { MFile::ExecuteUntrustedFile(M("product/post"), 65534, M("missing"), 1); },
                     ("Could not execute file \"" + At("product/post") + "\".").c_str(), 0);
    // A user the system does not name has no rights to take: nothing starts.
    uid_t unnamed = 54321;
    while (getpwuid(unnamed)) ++unnamed;
    ExpectMException([&] { MFile::ExecuteUntrustedFile(M("product/post"), unnamed, M("product"), 1); },
                     ("Could not execute file \"" + At("product/post") + "\".").c_str(), 0);
    EXPECT_EQ(Records().size(), 1u);
  }
}

}  // namespace

namespace {

// Root acting for itself alone starts a program only when root alone can change it and every step
// of the way to it; otherwise it is refused, naming the first object others could change. Links in
// root's folders are followed, and what runs is where they lead. Whom it acts for is the caller's
// word: a PKEXEC_UID left in the environment changes nothing.
TEST_F(MFileExecuteTest, RootsOwnRunStartsOnlyWhatRootAloneCanChange) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ScopedEnvironment stale("PKEXEC_UID", "65534");
  chmod(At("").c_str(), 0755);
  uid_t const other = 65534;
  for (char const* folder : {"root", "open", "user", "sticky"}) std::filesystem::create_directories(At(folder));
  chmod(At("open").c_str(), 0777);
  chmod(At("sticky").c_str(), 01777);
  ASSERT_EQ(lchown(At("user").c_str(), other, other), 0);
  for (char const* program : {"root/prog", "root/groupw", "open/prog", "sticky/theirs"}) {
    std::filesystem::copy_file(M_EXEC_PROBE, At(program));
    chmod(At(program).c_str(), 0755);
  }
  chmod(At("root/groupw").c_str(), 0775);
  ASSERT_EQ(lchown(At("sticky/theirs").c_str(), other, other), 0);
  std::filesystem::create_symlink("prog", At("root/link"));
  std::filesystem::create_symlink(At("root/prog"), At("user/link"));

  struct Row {
    char const* path;
    char const* changeable;  // empty: runs as root
  } const rows[] = {
      {"root/prog", ""},
      {"root/link", ""},
      {"open/prog", "open"},
      {"root/groupw", "root/groupw"},
      {"user/link", "user"},
      {"sticky/theirs", "sticky/theirs"},
  };
  std::size_t runs = 0;
  for (Row const& row : rows) {
    SCOPED_TRACE(row.path);
    if (*row.changeable == 0) {
      EXPECT_FALSE(MFile::ExecuteUntrustedFile(M(row.path), 0, MString(), 1));
      auto const records = Records();
      ASSERT_EQ(records.size(), ++runs);
      EXPECT_EQ(records.back().uid, "0");
      EXPECT_EQ(records.back().args, std::vector<std::string>{At(row.path)});
    } else {
      ExpectMException([&] { MFile::ExecuteUntrustedFile(M(row.path), 0, MString(), 1); },
                       ("Could not execute file \"" + At(row.path) + "\", as others than root may change " +
                        At(row.changeable) + ".")
                           .c_str(),
                       0);
      EXPECT_EQ(Records().size(), runs);
    }
  }
}

// A program or bundle started for a user has that user's ids, groups, home and names (from the
// password entry, as su gives them, not what root's run was given), no word of the elevation, and
// reads nothing of what waits on the caller's standard input.
TEST_F(MFileExecuteTest, AProgramForTheUserGetsTheirRightsHomeAndNamesAndNoInput) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct passwd const* user = getpwuid(65534);
  if (!user) GTEST_SKIP() << "no user 65534";
  std::string const name = user->pw_name, home = user->pw_dir;
  std::string const shell = user->pw_shell && *user->pw_shell ? user->pw_shell : "/bin/sh";
  gid_t const group = user->pw_gid;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  ASSERT_GE(getgrouplist(name.c_str(), group, groups.data(), &count), 0);
  std::string expectedGroups;
  for (int i = 0; i < count; ++i) expectedGroups += (i ? " " : "") + std::to_string(groups[static_cast<std::size_t>(i)]);

  chmod(At("").c_str(), 0777);
  std::string const tell =
      "#!/bin/sh\n{ id -u; id -G; echo \"$HOME $USER $LOGNAME $SHELL $KEPT\"; /usr/bin/env | grep -E "
      "'^(PKEXEC|SUDO|DOAS)_'; cat; } > " +
      At("told.tmp") + "\nmv " + At("told.tmp") + " " + At("told") + "\n";
  WriteFile("tell", tell);
  WriteFile("Tell.app/Contents/MacOS/Tell", tell);
  chmod(At("tell").c_str(), 0755);
  chmod(At("Tell.app/Contents/MacOS/Tell").c_str(), 0755);
  WriteFile("input", "echo as root\n");
  // What pkexec or sudo leave to root's run: none of it tells the user's program of the elevation.
  ScopedEnvironment invoker("PKEXEC_UID", "65534");
  ScopedEnvironment sudoUid("SUDO_UID", "65534");
  ScopedEnvironment sudoGid("SUDO_GID", "65534");
  ScopedEnvironment sudoUser("SUDO_USER", "nobody");
  ScopedEnvironment sudoCommand("SUDO_COMMAND", "/Applications/Demo.app/Contents/MacOS/setup root");
  ScopedEnvironment sudoHome("SUDO_HOME", "/Users/tester");
  ScopedEnvironment doasUser("DOAS_USER", "nobody");
  ScopedEnvironment passedOn("HOME", "/root");
  ScopedEnvironment rootsUser("USER", "root");
  ScopedEnvironment rootsLogin("LOGNAME", "root");
  ScopedEnvironment rootsShell("SHELL", "/bin/bash");
  ScopedEnvironment kept("KEPT", "kept");
  // A bundle is not waited for: its record is awaited.
  for (char const* path : {"tell", "Tell.app"}) {
    SCOPED_TRACE(path);
    std::filesystem::remove(At("told"));
    {
      InputWaiting input(At("input"));
      EXPECT_TRUE(MFile::ExecuteUntrustedFile(M(path), 65534, MString(), 1));
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(At("told")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile("told"),
              "65534\n" + expectedGroups + "\n" + home + " " + name + " " + name + " " + shell + " kept\n");
  }
}

}  // namespace

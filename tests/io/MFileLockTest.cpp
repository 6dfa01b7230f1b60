// The lock of one run at a time: held against other processes, shared within this one, gone
// with a killed holder, never through a link planted at the lock file, and never removed from
// under another run (one that ends, one the starter may not open, one linked elsewhere).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MFileLock.h"
#include "tests/support/MTempFolder.h"

namespace {

constexpr MFileLock::Outcome Held = MFileLock::Outcome::Held;

// Whether another process could take the lock file's lock now (a child of this one made
// after the lock was taken shares it, so the child opens the file anew).
bool FreeForAnotherProcess(std::string const& path) {
  pid_t const pid = fork();
  if (pid == 0) {
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process of its own that takes the lock and holds it until killed.
class Holder {
public:
  explicit Holder(std::string const& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      MFileLock lock;
      char const held = lock.TryLock(Utf8(path)) == Held ? 1 : 0;
      if (write(ready[1], &held, 1) == 1) pause();
      _exit(0);
    }
    char held = 0;
    held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() { Kill(); }
  bool Holds() const { return held_; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(MFileLockTest, OneProcessAtATimeSharedWithinItAndNothingLeftBehind) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  {
    MFileLock first;
    ASSERT_EQ(first.TryLock(Utf8(path)), Held);
    EXPECT_FALSE(FreeForAnotherProcess(path));
    {
      MFileLock second;
      EXPECT_EQ(second.TryLock(Utf8(path)), Held) << "the same process shares its lock";
    }
    EXPECT_FALSE(FreeForAnotherProcess(path)) << "held until the last one lets go";
    // Removed early, the lock stays held on the open file.
    first.RemoveFile();
    EXPECT_FALSE(temp.Present("state.lock"));
  }
  EXPECT_FALSE(temp.Present("state.lock"));
  EXPECT_TRUE(FreeForAnotherProcess(path));

  MFileLock again;
  ASSERT_EQ(again.TryLock(Utf8(path)), Held);
  EXPECT_TRUE(temp.Present("state.lock"));
  again.Unlock();
  EXPECT_FALSE(temp.Present("state.lock"));
}

TEST(MFileLockTest, AKilledHolderBlocksNothing) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  Holder holder(path);
  ASSERT_TRUE(holder.Holds());
  MFileLock lock;
  EXPECT_EQ(lock.TryLock(Utf8(path)), MFileLock::Outcome::Busy);
  holder.Kill();
  EXPECT_TRUE(temp.Present("state.lock")) << "the killed holder could not remove it";
  EXPECT_EQ(lock.TryLock(Utf8(path)), Held);
}

TEST(MFileLockTest, WhatStandsAtTheLockFileIsReplacedNotUsed) {
  MTempFolder temp;
  temp.WriteFile("target", "keep");
  struct Row {
    char const* name;
    void (*plant)(MTempFolder&);
  } const rows[] = {
      {"a link", [](MTempFolder& t) { std::filesystem::create_symlink(t.At("target"), t.At("state.lock")); }},
      {"a hard link", [](MTempFolder& t) { std::filesystem::create_hard_link(t.At("target"), t.At("state.lock")); }},
      {"a pipe", [](MTempFolder& t) { ASSERT_EQ(mkfifo(t.At("state.lock").c_str(), 0600), 0); }},
  };
  for (Row const& row : rows) {
    row.plant(temp);
    {
      MFileLock lock;
      EXPECT_EQ(lock.TryLock(temp.M("state.lock")), Held) << row.name;
      EXPECT_FALSE(temp.IsLink("state.lock")) << row.name;
      EXPECT_EQ(std::filesystem::hard_link_count(temp.At("state.lock")), 1u) << row.name;
      // The target is not what is locked.
      int const fd = open(temp.At("target").c_str(), O_RDONLY);
      EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << row.name;
      close(fd);
    }
    EXPECT_EQ(temp.ReadFile("target"), "keep") << row.name;
  }
  // A folder at the name cannot be replaced: the lock cannot be had.
  std::filesystem::create_directories(temp.At("state.lock/inside"));
  MFileLock lock;
  EXPECT_THROW(lock.TryLock(temp.M("state.lock")), MException);
}

// Processes taking and letting go one lock as fast as they can: a starter that meets a holder
// ending (its file gone between the starter's open and its look at the file) tries again and
// never removes the file a third run has just made and locked. Each holder marks its time inside
// with an exclusive file; a second holder inside finds the mark.
TEST(MFileLockTest, ProcessesTakingTurnsNeverHoldItTogether) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  std::string const mark = temp.At("inside");
  constexpr int Processes = 4;
  struct Count {
    int taken = 0, together = 0, failed = 0;
  };
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < Processes; ++p) {
    pid_t const pid = fork();
    if (pid == 0) {
      Count count;
      auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < end) {
        MFileLock lock;
        try {
          if (lock.TryLock(Utf8(path)) != Held) continue;
        } catch (MException&) {
          ++count.failed;
          continue;
        }
        ++count.taken;
        int const fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
          ++count.together;
          continue;
        }
        close(fd);
        unlink(mark.c_str());
      }
      _exit(write(results[1], &count, sizeof count) == sizeof count ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(results[1]);
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  Count count;
  int reports = 0, taken = 0, together = 0, failed = 0;
  while (read(results[0], &count, sizeof count) == sizeof count) {
    ++reports;
    taken += count.taken;
    together += count.together;
    failed += count.failed;
    EXPECT_GT(count.taken, 0) << "every process had its turn";
  }
  close(results[0]);
  EXPECT_EQ(reports, Processes);
  EXPECT_GT(taken, 100);
  EXPECT_EQ(together, 0) << "of " << taken << " turns";
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(temp.Present("state.lock"));
}

// A file at the lock's name that is linked elsewhere as well is no lock file a run made, but it
// is removed only once its lock is this run's: locked by another process, it is left alone.
TEST(MFileLockTest, AFileLinkedElsewhereIsReplacedOnlyWhenNobodyHoldsIt) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  Holder holder(path);
  ASSERT_TRUE(holder.Holds());
  std::filesystem::create_hard_link(path, temp.At("elsewhere"));
  struct stat before {}, after {};
  stat(path.c_str(), &before);
  MFileLock::Outcome outcome = Held;
  {
    MFileLock lock;
    outcome = lock.TryLock(Utf8(path));
  }
  bool const stays = stat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino;
  holder.Kill();
  EXPECT_EQ(outcome, MFileLock::Outcome::Busy);
  EXPECT_TRUE(stays) << "the live lock stays";
  MFileLock lock;
  ASSERT_EQ(lock.TryLock(Utf8(path)), Held);
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a lock file of its own";
  EXPECT_EQ(temp.ReadFile("elsewhere"), "");
}

// A run without root's rights (a user's run after elevation was declined) meets root's 0600 lock
// file in a folder the user owns: whether root's run holds it or ended killed, the run may not
// open it, so it is held elsewhere and stays. Where the user may not make the file, the run is
// told so and nothing is made.
TEST(MFileLockTest, AUsersRunLeavesRootsLockAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t nobody = 65534;
  MTempFolder temp;
  ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
  std::filesystem::create_directories(temp.At("users"));
  std::filesystem::create_directories(temp.At("roots"));
  ASSERT_EQ(chown(temp.At("users").c_str(), nobody, nobody), 0);
  struct Case {
    char const* what;
    char const* folder;
    bool rootHolds;
    bool file;
    MFileLock::Outcome outcome = Held;
  } const cases[] = {
      {"root's run holds it", "users", true, true, MFileLock::Outcome::Busy},
      {"root's run ended killed", "users", false, true, MFileLock::Outcome::Busy},
      {"root's folder without a lock file", "roots", false, false, MFileLock::Outcome::NotPermitted},
  };
  for (Case const& c : cases) {
    std::string const path = temp.At(std::string(c.folder) + "/state.lock");
    // Root's lock file made as a run makes it; a killed run leaves it without its lock. Held here
    // by hand: an MFileLock of this process would be shared with the forked child.
    int root = -1;
    if (c.file) {
      root = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      ASSERT_GE(root, 0) << c.what;
      if (c.rootHolds) {
        ASSERT_EQ(flock(root, LOCK_EX), 0) << c.what;
      }
    }
    struct stat before {};
    stat(path.c_str(), &before);
    std::string const answer = MRunInChild(
        [&] {
          MFileLock lock;
          return lock.TryLock(Utf8(path)) == c.outcome ? std::string() : std::string("another outcome");
        },
        [] {
          return setgid(nobody) == 0 && setuid(nobody) == 0 ? std::string() : std::string("cannot become nobody");
        });
    EXPECT_EQ(answer, "") << c.what;
    struct stat after {};
    EXPECT_EQ(stat(path.c_str(), &after) == 0, c.file) << c.what;
    if (c.file) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
      EXPECT_EQ(after.st_uid, 0u) << c.what;
      EXPECT_EQ(FreeForAnotherProcess(path), !c.rootHolds) << c.what;
    }
    if (root >= 0) close(root);
    std::filesystem::remove(path);
  }
}

}  // namespace

// The lock of one run at a time: held against other processes, shared within this one, gone
// with a killed holder, never through a link planted at the lock file, never removed from under
// another run (one that ends, one the starter may not open, one linked elsewhere), never held
// twice by starters replacing what stands at the name or by a folder owner swapping it, and
// another user's item at the name is told as such.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileLock.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MTempFolder.h"

namespace {

constexpr MFileLock::Outcome Held = MFileLock::Outcome::Held;
constexpr uid_t Nobody = 65534;

bool BecomeNobody() { return setgid(Nobody) == 0 && setuid(Nobody) == 0; }

// What starters report of their turns.
struct Count {
  int taken = 0, together = 0, failed = 0;
  void Add(Count const& c) {
    taken += c.taken;
    together += c.together;
    failed += c.failed;
  }
};

// One start as a run makes it: take the lock, and while it is held make an exclusive mark, which a
// second holder at the same time finds there; hold it a moment and let go.
void TakeTurn(std::string const& path, std::string const& mark, Count& count) {
  MFileLock lock;
  MFileLock::Outcome outcome = Held;
  try {
    outcome = lock.TryLock(Utf8(path));
  } catch (MException&) {
    ++count.failed;
    return;
  }
  if (outcome != Held) return;
  ++count.taken;
  int const fd = open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    ++count.together;
    return;
  }
  usleep(300);
  close(fd);
  unlink(mark.c_str());
}

// Reads exactly size bytes, waiting at most ten seconds for each part.
bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return false;
    ssize_t const n = read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Runs body in a process of its own until it returns or is stopped (killed) on destruction.
class Process {
public:
  explicit Process(std::function<void()> const& body) {
    pid_ = fork();
    if (pid_ == 0) {
      alarm(60);  // a starter stuck on a pipe ends instead of hanging the suite
      body();
      _exit(0);
    }
  }
  ~Process() { Stop(); }
  Process(Process const&) = delete;
  Process& operator=(Process const&) = delete;
  // True when it ended of itself with status 0.
  bool Wait() {
    int status = 0;
    bool const ok = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    return ok;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
};

// Starters taking turns at the lock for a while, each in a process of its own, as fast as they can.
struct Turns {
  Count total;
  int reports = 0;  // starters that reported and ended well (none hung)
  int without = 0;  // starters that never held it
};
Turns TakeTurnsFor(std::string const& path, std::string const& mark, int starters, std::chrono::milliseconds duration) {
  Turns turns;
  int results[2];
  if (pipe(results) != 0) return turns;
  std::vector<std::unique_ptr<Process>> processes;
  for (int i = 0; i < starters; ++i) {
    processes.push_back(std::make_unique<Process>([&] {
      Count count;
      // On a busy machine a process may not win a turn in the time given: it goes on until it
      // had one, within ten times that.
      auto const start = std::chrono::steady_clock::now();
      for (auto now = start; now < start + duration || (count.taken == 0 && now < start + 10 * duration);
           now = std::chrono::steady_clock::now())
        TakeTurn(path, mark, count);
      if (write(results[1], &count, sizeof count) != sizeof count) _exit(1);
    }));
  }
  close(results[1]);
  Count count;
  int read = 0;
  while (ReadAll(results[0], &count, sizeof count)) {
    ++read;
    if (count.taken == 0) ++turns.without;
    turns.total.Add(count);
  }
  close(results[0]);
  int ended = 0;
  for (auto& process : processes) ended += process->Wait() ? 1 : 0;
  turns.reports = std::min(read, ended);
  return turns;
}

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

// A process of its own that takes a lock and holds it until killed.
class Holder {
public:
  explicit Holder(std::function<bool()> const& take) {
    int ready[2];
    if (pipe(ready) != 0) return;
    process_ = std::make_unique<Process>([&] {
      char const held = take() ? 1 : 0;
      if (write(ready[1], &held, 1) == 1) pause();
    });
    char held = 0;
    held_ = read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    close(ready[1]);
  }
  // The program's lock of path (the process ends without letting it go).
  explicit Holder(std::string const& path) : Holder([path] { return (new MFileLock)->TryLock(Utf8(path)) == Held; }) {}
  bool Holds() const { return held_; }
  void Kill() { process_.reset(); }

private:
  std::unique_ptr<Process> process_;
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
  constexpr int Processes = 4;
  Turns const turns = TakeTurnsFor(temp.At("state.lock"), temp.At("inside"), Processes, std::chrono::seconds(1));
  EXPECT_EQ(turns.reports, Processes);
  EXPECT_EQ(turns.without, 0) << "every process had its turn";
  EXPECT_GT(turns.total.taken, 100);
  EXPECT_EQ(turns.total.together, 0) << "of " << turns.total.taken << " turns";
  EXPECT_EQ(turns.total.failed, 0);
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

// Starters released at once, round after round, on an object planted at the lock's name (a
// dangling link, a pipe, a hard link to another file): they replace it, and never two of them hold
// the lock together, in a folder of root's and in another user's folder (where the folder's lock
// keeps the runs apart for good). The link's target is never made, the linked file never changed.
TEST(MFileLockTest, StartersReleasedAtOnceOnAnObjectAtTheNameNeverHoldItTogether) {
  constexpr int Starters = 8;
  struct Row {
    char const* name;
    bool (*plant)(MTempFolder& t, std::string const& at);
  } const rows[] = {
      {"a dangling link",
       [](MTempFolder& t, std::string const& at) { return symlink(t.At("missing").c_str(), at.c_str()) == 0; }},
      {"a pipe", [](MTempFolder&, std::string const& at) { return mkfifo(at.c_str(), 0600) == 0; }},
      {"a hard link",
       [](MTempFolder& t, std::string const& at) { return link(t.At("target").c_str(), at.c_str()) == 0; }},
  };
  // In another user's folder the starters wait their turns on the folder's lock, so a round takes
  // longer there.
  std::vector<std::pair<std::string, int>> folders = {{"root's", 1000}};
  if (geteuid() == 0) folders.emplace_back("user's", 60);
  for (auto const& [folder, Rounds] : folders) {
    for (Row const& row : rows) {
      std::string const what = std::string(row.name) + " in a folder of " + folder;
      MTempFolder temp;
      ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
      std::filesystem::create_directories(temp.At("lock"));
      if (folder == "user's") {
        ASSERT_EQ(chown(temp.At("lock").c_str(), Nobody, Nobody), 0);
      }
      temp.WriteFile("target", "keep");
      std::string const path = temp.At("lock/state.lock");
      std::string const mark = temp.At("inside");
      int go[2], results[2];
      ASSERT_EQ(pipe(go), 0);
      ASSERT_EQ(pipe(results), 0);
      std::vector<std::unique_ptr<Process>> starters;
      for (int i = 0; i < Starters; ++i) {
        starters.push_back(std::make_unique<Process>([&] {
          close(go[1]);
          close(results[0]);
          char c;
          while (read(go[0], &c, 1) == 1) {
            Count count;
            TakeTurn(path, mark, count);
            if (write(results[1], &count, sizeof count) != sizeof count) _exit(1);
          }
        }));
      }
      close(go[0]);
      close(results[1]);
      Count total;
      bool planted = true, reported = true;
      std::string const release(Starters, 'g');
      for (int round = 0; round < Rounds && planted && reported; ++round) {
        planted = row.plant(temp, path);
        reported = planted && write(go[1], release.data(), release.size()) == Starters;
        for (int i = 0; i < Starters && reported; ++i) {
          Count count;
          reported = ReadAll(results[0], &count, sizeof count);
          total.Add(count);
        }
      }
      close(go[1]);
      for (auto& starter : starters) EXPECT_TRUE(starter->Wait()) << what;
      close(results[0]);
      EXPECT_TRUE(planted) << what << ": the name was free after each round";
      EXPECT_TRUE(reported) << what << ": every starter answered";
      EXPECT_EQ(total.together, 0) << what << ", of " << total.taken << " holds";
      EXPECT_EQ(total.failed, 0) << what;
      EXPECT_GE(total.taken, Rounds) << what;
      EXPECT_FALSE(temp.Present("missing")) << what;
      EXPECT_EQ(temp.ReadFile("target"), "keep") << what;
      EXPECT_EQ(std::filesystem::hard_link_count(temp.At("target")), 1u) << what;
    }
  }
}

// The folder's owner swaps objects over the lock's name as fast as they can (a link to a file of
// root's, a pipe, a hard link to a file of their own) and moves whatever stands there away, while
// root's starters take the lock in turn, on their own or elevated for that owner (whose folder it
// is, and to whom the lock file is handed over): no two of them ever hold it together, none
// follows the link or waits on the pipe (each would hang or change root's file), and root's file
// stays as it was.
TEST(MFileLockTest, AFolderOwnerSwappingTheNameNeverLetsTwoRunsIn) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr int Starters = 4;
  auto const duration = std::chrono::milliseconds(1000);
  for (bool const forTheOwner : {false, true}) {
    char const* const what = forTheOwner ? "elevated for the owner" : "root's own";
    MTempFolder temp;
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    std::filesystem::create_directories(temp.At("users"));
    ASSERT_EQ(chown(temp.At("users").c_str(), Nobody, Nobody), 0);
    temp.WriteFile("roots", "root's");
    ASSERT_EQ(chmod(temp.At("roots").c_str(), 0644), 0);
    temp.WriteFile("users/mine", "theirs");
    ASSERT_EQ(chown(temp.At("users/mine").c_str(), Nobody, Nobody), 0);
    std::string const path = temp.At("users/state.lock");
    Process swapper([&] {
      if (!BecomeNobody()) _exit(1);
      std::string const swap = temp.At("users/swap");
      auto const end = std::chrono::steady_clock::now() + duration;
      for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        unlink(swap.c_str());
        switch (i % 4) {
          case 0:
            (void)!symlink(temp.At("roots").c_str(), swap.c_str());
            break;
          case 1:
            (void)!mkfifo(swap.c_str(), 0600);
            break;
          case 2:
            (void)!link(temp.At("users/mine").c_str(), swap.c_str());
            break;
          case 3:
            (void)!rename(path.c_str(), temp.At("users/moved").c_str());
            continue;
        }
        (void)!rename(swap.c_str(), path.c_str());
      }
    });
    if (forTheOwner) MSetElevationForTests(Nobody, Nobody, temp.M("users"));
    Turns const turns = TakeTurnsFor(path, temp.At("inside"), Starters, duration);
    MClearElevationForTests();
    EXPECT_TRUE(swapper.Wait()) << what;
    EXPECT_EQ(turns.reports, Starters) << what << ": no starter hung";
    EXPECT_EQ(turns.total.together, 0) << what << ", of " << turns.total.taken << " holds";
    EXPECT_GT(turns.total.taken, 0) << what;
    EXPECT_EQ(temp.ReadFile("roots"), "root's") << what;
    struct stat st {};
    ASSERT_EQ(stat(temp.At("roots").c_str(), &st), 0) << what;
    EXPECT_EQ(st.st_uid, 0u) << what;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << what;
  }
}

// Another user's item at the lock's name in a shared folder, which root's run may not take for its
// lock, is told as such, not as a run under way, and stays: their folder, a file of theirs they
// hold locked. Their file that nobody holds is replaced by a lock file of root's own.
TEST(MFileLockTest, AnotherUsersItemAtTheNameIsToldAsSuch) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  struct Row {
    char const* name;
    bool folder;
    bool theyHold;
    MFileLock::Outcome outcome;
  } const rows[] = {
      {"their folder", true, false, MFileLock::Outcome::Occupied},
      {"their file they hold", false, true, MFileLock::Outcome::Occupied},
      {"their file nobody holds", false, false, Held},
  };
  for (Row const& row : rows) {
    MTempFolder temp;
    ASSERT_EQ(chmod(temp.At("").c_str(), 0755), 0);
    std::filesystem::create_directories(temp.At("shared"));
    ASSERT_EQ(chmod(temp.At("shared").c_str(), 01777), 0);
    std::string const path = temp.At("shared/state.lock");
    if (row.folder)
      std::filesystem::create_directories(path);
    else
      temp.WriteFile("shared/state.lock", "");
    ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0) << row.name;
    std::unique_ptr<Holder> holder;
    if (row.theyHold) {
      holder = std::make_unique<Holder>([&] {
        int const fd = BecomeNobody() ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        return fd >= 0 && flock(fd, LOCK_EX) == 0;
      });
      ASSERT_TRUE(holder->Holds()) << row.name;
    }
    {
      MFileLock lock;
      EXPECT_EQ(lock.TryLock(Utf8(path)), row.outcome) << row.name;
      struct stat st {};
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << row.name;
      EXPECT_EQ(st.st_uid, row.outcome == Held ? 0u : Nobody) << row.name;
      EXPECT_EQ(S_ISDIR(st.st_mode), row.folder) << row.name;
    }
    EXPECT_EQ(temp.Present("shared/state.lock"), row.outcome != Held) << row.name;
  }
}

}  // namespace

// The lock of one run at a time: held against other processes, shared within this one, gone
// with a killed holder, and never through a link planted at the lock file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/MException.h"
#include "io/MFileLock.h"
#include "tests/support/MTempFolder.h"

namespace {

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

TEST(MFileLockTest, OneProcessAtATimeSharedWithinItAndNothingLeftBehind) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  {
    MFileLock first;
    ASSERT_TRUE(first.TryLock(Utf8(path)));
    EXPECT_FALSE(FreeForAnotherProcess(path));
    {
      MFileLock second;
      EXPECT_TRUE(second.TryLock(Utf8(path))) << "the same process shares its lock";
    }
    EXPECT_FALSE(FreeForAnotherProcess(path)) << "held until the last one lets go";
    // Removed early, the lock stays held on the open file.
    first.RemoveFile();
    EXPECT_FALSE(temp.Present("state.lock"));
  }
  EXPECT_FALSE(temp.Present("state.lock"));
  EXPECT_TRUE(FreeForAnotherProcess(path));

  MFileLock again;
  ASSERT_TRUE(again.TryLock(Utf8(path)));
  EXPECT_TRUE(temp.Present("state.lock"));
  again.Unlock();
  EXPECT_FALSE(temp.Present("state.lock"));
}

TEST(MFileLockTest, AKilledHolderBlocksNothing) {
  MTempFolder temp;
  std::string const path = temp.At("state.lock");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t const holder = fork();
  if (holder == 0) {
    MFileLock lock;
    char const held = lock.TryLock(Utf8(path)) ? 1 : 0;
    if (write(ready[1], &held, 1) == 1) pause();
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 1);
  MFileLock lock;
  EXPECT_FALSE(lock.TryLock(Utf8(path)));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(temp.Present("state.lock")) << "the killed holder could not remove it";
  EXPECT_TRUE(lock.TryLock(Utf8(path)));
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
  };
  for (Row const& row : rows) {
    row.plant(temp);
    {
      MFileLock lock;
      EXPECT_TRUE(lock.TryLock(temp.M("state.lock"))) << row.name;
      EXPECT_FALSE(temp.IsLink("state.lock")) << row.name;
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

}  // namespace

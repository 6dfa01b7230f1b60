#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/MString.h"

inline MString Utf8(std::string const& text) {
  MString s;
  s.SetUTF8(text.c_str());
  return s;
}

// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it afterwards.
// Paths are handed out both as std::string (for checking with the standard library) and MString.
class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::canonical(pattern).string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // The absolute path of a relative name below the folder.
  std::string At(std::string const& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }
  MString M(std::string const& relative) const { return MUtf8(At(relative)); }
  static MString MUtf8(std::string const& text) { return Utf8(text); }

  void WriteFile(std::string const& relative, std::string const& content) const {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary) << content;
  }
  std::string ReadFile(std::string const& relative) const {
    std::ifstream in(At(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Present(std::string const& relative) const {
    struct stat st;
    return lstat(At(relative).c_str(), &st) == 0;
  }
  bool IsLink(std::string const& relative) const {
    struct stat st;
    return lstat(At(relative).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  int Mode(std::string const& relative) const {
    struct stat st;
    return lstat(At(relative).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  }

  // Runs the check in a child process without root's rights (as nobody when the tests run as
  // root), in a folder below this one that the child owns. The check returns an empty text when
  // it passes, else what went wrong. Root ignores file modes, so this is how refusals are seen.
  std::string RunUnprivileged(std::string const& folder, std::function<std::string()> const& check) const {
    std::filesystem::create_directories(At(folder));
    bool const root = geteuid() == 0;
    if (root) {
      chmod(root_.c_str(), 0755);
      if (chown(At(folder).c_str(), 65534, 65534) != 0) return "chown failed";
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "pipe failed";
    pid_t const pid = fork();
    if (pid == 0) {
      close(pipeEnds[0]);
      std::string result;
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) {
        result = "could not drop rights";
      } else {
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

  std::string root_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
  ScopedEnvironment(char const* name, char const* value) : name_(name) {
    if (char const* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// Changes the working folder for the life of the object.
class ScopedWorkingFolder {
public:
  explicit ScopedWorkingFolder(std::string const& folder) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }

private:
  std::string old_;
};

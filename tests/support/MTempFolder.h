#pragma once

// The one temporary place of the tests: MTempFolder for a scope, TempFolderTest for a fixture
// (tests/support/MSandboxFolder.h adds HOME and the fixed system folders).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/MString.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/MFileBytes.h"

// A text given as UTF-8.
inline MString Utf8(std::string const& text) {
  MString s;
  s.SetUTF8(text.c_str());
  return s;
}

// Sets an environment variable for a scope and restores it afterwards.
class ScopedEnvironment {
public:
  ScopedEnvironment(char const* name, char const* value) : name_(name) {
    if (char const* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnvironment(ScopedEnvironment const&) = delete;
  ScopedEnvironment& operator=(ScopedEnvironment const&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when the object goes.
// Paths come both as std::string (for checking with the standard library) and as MString.
class MTempFolder {
public:
  MTempFolder() {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mtest-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    root_ = std::filesystem::canonical(pattern).string();
  }
  ~MTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  MTempFolder(MTempFolder const&) = delete;
  MTempFolder& operator=(MTempFolder const&) = delete;

  std::string const& Path() const { return root_; }
  // The absolute path of a relative name below the folder ("" is the folder).
  std::string At(std::string const& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }
  MString M(std::string const& relative) const { return Utf8(At(relative)); }

  void WriteFile(std::string const& relative, std::string const& content) const {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative), std::ios::binary) << content;
  }
  std::string ReadFile(std::string const& relative) const {
    return ReadFileBytes(At(relative));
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
  // The names directly inside a folder below this one, sorted.
  std::vector<std::string> Names(std::string const& relative = std::string()) const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator(At(relative), ignored))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string root_;
};

// A fixture with a fresh temporary folder per test; the folder's helpers are the fixture's own.
class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_.emplace();
    root_ = folder_->Path();
  }
  void TearDown() override { folder_.reset(); }

  std::string At(std::string const& relative) const { return folder_->At(relative); }
  MString M(std::string const& relative) const { return folder_->M(relative); }
  static MString MUtf8(std::string const& text) { return Utf8(text); }
  void WriteFile(std::string const& relative, std::string const& content) const {
    folder_->WriteFile(relative, content);
  }
  std::string ReadFile(std::string const& relative) const { return folder_->ReadFile(relative); }
  bool Present(std::string const& relative) const { return folder_->Present(relative); }
  bool IsLink(std::string const& relative) const { return folder_->IsLink(relative); }
  int Mode(std::string const& relative) const { return folder_->Mode(relative); }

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
    return MRunInChild(check, [root]() -> std::string {
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) return "could not drop rights";
      return std::string();
    });
  }

  std::string root_;

private:
  std::optional<MTempFolder> folder_;
};

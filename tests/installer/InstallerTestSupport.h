#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/MString.h"
#include "io/MSystemPathTestSeam.h"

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

// Changes the working folder for a scope.
class ScopedCurrentFolder {
public:
  explicit ScopedCurrentFolder(std::string const& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }
  ScopedCurrentFolder(ScopedCurrentFolder const&) = delete;
  ScopedCurrentFolder& operator=(ScopedCurrentFolder const&) = delete;

private:
  std::filesystem::path old_;
};

// A fresh folder under $TMPDIR (or /tmp) for one test, removed afterwards. HOME points into it and
// the fixed system folders ("/Library/...") lie below its "root" folder while the test runs.
class TempFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mstartup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::canonical(pattern).string();
    std::filesystem::create_directories(At("home"));
    std::filesystem::create_directories(At("root"));
    home_.emplace("HOME", At("home").c_str());
    MSetSystemPathRootForTests(M("root"));
  }
  void TearDown() override {
    MSetSystemPathRootForTests(MString());
    home_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string At(std::string const& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }
  MString M(std::string const& relative) const { return Utf8(At(relative)); }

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

  // The user and global data folders as the test sees them.
  static constexpr char const* UserData = "home/Library/Application Support/Quorvant";
  static constexpr char const* GlobalData = "root/Library/Application Support/Quorvant";

private:
  std::string root_;
  std::optional<ScopedEnvironment> home_;
};

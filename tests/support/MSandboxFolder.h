#pragma once

#include <optional>

#include "io/MSystemPathTestSeam.h"
#include "tests/support/MTempFolder.h"

// A temporary folder that stands for the machine: HOME points to its "home" folder and the fixed
// system folders ("/Library/...") lie below its "root" folder while the test runs.
class SandboxFolderTest : public TempFolderTest {
protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directories(At("home"));
    std::filesystem::create_directories(At("root"));
    home_.emplace("HOME", At("home").c_str());
    MSetSystemPathRootForTests(M("root"));
  }
  void TearDown() override {
    MSetSystemPathRootForTests(MString());
    home_.reset();
    TempFolderTest::TearDown();
  }

  // The user and global data folders as the test sees them.
  static constexpr char const* UserData = "home/Library/Application Support/Quorvant";
  static constexpr char const* GlobalData = "root/Library/Application Support/Quorvant";

private:
  std::optional<ScopedEnvironment> home_;
};

#pragma once

#include <filesystem>
#include <string>

#include "tests/support/MTempFolder.h"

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

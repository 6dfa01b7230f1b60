/*
 * Remembers the process-wide current path before switching it and puts it back on destruction, so
 * nested scopes must end in reverse order.
 */
#pragma once

#include <filesystem>

#include "tests/support/MSandboxFolder.h"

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

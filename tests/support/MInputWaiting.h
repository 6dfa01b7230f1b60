#pragma once

// Commands waiting on this process's standard input for a scope, as on a terminal: a run the
// test starts inherits them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

class InputWaiting {
public:
  explicit InputWaiting(std::string const& file) : saved_(dup(0)) {
    int const fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << file;
    EXPECT_EQ(dup2(fd, 0), 0);
    close(fd);
  }
  ~InputWaiting() {
    dup2(saved_, 0);
    close(saved_);
  }
  InputWaiting(InputWaiting const&) = delete;
  InputWaiting& operator=(InputWaiting const&) = delete;

private:
  int saved_;
};

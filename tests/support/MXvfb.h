#pragma once

// An Xvfb of a test's own on a free display (-displayfd), ended with the test; a test may end it
// first, as a display that goes away.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class MXvfb {
public:
  // The server's arguments after the display's: the screen, extensions to leave out, ...
  explicit MXvfb(std::vector<std::string> const& arguments = {"-screen", "0", "640x480x24"}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string const fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes the number and then a newline; it stops when it cannot write both.
    std::string number;
    char c = 0;
    while (pid_ && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~MXvfb() { End(SIGTERM); }
  MXvfb(MXvfb const&) = delete;
  MXvfb& operator=(MXvfb const&) = delete;

  // ":<number>"; empty when the server did not start.
  std::string const& Display() const { return display_; }

  // Ends the server with the signal and waits for it.
  void End(int signal) {
    if (!pid_) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

private:
  pid_t pid_ = 0;
  std::string display_;
};

// Fixture of the sandbox's test (tools/sandbox/check_cleanup.py): prints its sandbox's HOME, then
// waits until its standard input ends, so that the test can end it by a signal or normally.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main() {
  char const* home = std::getenv("HOME");
  std::printf("%s\n", home ? home : "");
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}

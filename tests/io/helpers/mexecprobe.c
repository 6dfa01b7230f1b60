/* A program for the tests of MFile::ExecuteFile and MFile::ExecuteWWW. It appends one record of
   what it was given (arguments, working folder, user, open descriptors) to the file named by
   M_PROBE_OUT, in a single write, then exits with the code in M_PROBE_EXIT. M_PROBE_SLEEP_MS
   delays the record. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char record[65536];
static size_t used;

static void add(char const* text) {
  size_t n = strlen(text);
  if (used + n >= sizeof record) n = sizeof record - 1 - used;
  memcpy(record + used, text, n);
  used += n;
}

int main(int argc, char** argv) {
  char line[4096];
  char const* sleepText = getenv("M_PROBE_SLEEP_MS");
  if (sleepText) {
    long ms = atol(sleepText);
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
  }
  snprintf(line, sizeof line, "argc=%d\n", argc);
  add(line);
  for (int i = 0; i < argc; ++i) {
    add("arg=");
    add(argv[i]);
    add("\n");
  }
  add("cwd=");
  add(getcwd(line, sizeof line) ? line : "?");
  add("\n");
  snprintf(line, sizeof line, "uid=%u\n", (unsigned)getuid());
  add(line);
  add("fds=");
  DIR* folder = opendir("/proc/self/fd");
  int first = 1;
  if (folder) {
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
      if (entry->d_name[0] == '.' || atoi(entry->d_name) == dirfd(folder)) continue;
      if (!first) add(",");
      add(entry->d_name);
      first = 0;
    }
    closedir(folder);
  }
  add("\nend\n");
  char const* out = getenv("M_PROBE_OUT");
  if (out) {
    int fd = open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (write(fd, record, used) != (ssize_t)used) return 99;
      close(fd);
    }
  }
  char const* code = getenv("M_PROBE_EXIT");
  return code ? atoi(code) : 0;
}

/*
 * Sets the file mask, then overwrites HOME only when its normalized form differs from the invoking
 * user's home.
 */
#include "installer/MElevatedProcess.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/MFileSystem.h"

void MPrepareElevatedProcess() {
  umask(022);
  std::string home;
  if (!MFileSystem::GetInvokingUserHome(home)) return;
  char const* given = std::getenv("HOME");
  std::string normalized;
  // An unset, empty or relative HOME fails before the comparison, so it is replaced just like a
  // wrong one.
  if (given && *given == '/' && MFileSystem::NormalizePath(MFileSystem::FromSystemPath(given), normalized) &&
      normalized == home)
    return;
  std::fprintf(stderr, "setup: HOME \"%s\" ignored; the invoking user's home is \"%s\".\n", given ? given : "",
               home.c_str());
  setenv("HOME", home.c_str(), 1);
}

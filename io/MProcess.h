#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "io/MFileSystem.h"
#include "io/MInvokingUser.h"

// Starting programs: the one road by which the framework and the installer search PATH, start a
// program without a shell, wait for it and read its exit status.
//
// Everything a child needs (argument vector, candidate paths, groups) is built before fork into a
// MProcess::Plan, so the child itself only makes async-signal-safe calls. It starts with no
// blocked signals, SIGPIPE at its default, and no descriptor but standard input, output and
// error, whatever the rest of the process (or a library) left open.
namespace MProcess {

// How a bare name is searched along PATH.
enum class Search {
  // A program to run: the absolute entries only, as an empty or relative entry would run whatever
  // lies in the working folder (a folder the user may have filled). Without PATH, /bin:/usr/bin.
  Program,
  // The file a shell started under a bare name: every non-empty entry, relative ones from the
  // working folder, as the shell looked. Without PATH, nothing.
  StartedName,
};

// The paths a search tries for name, in order: the name itself when it holds '/', otherwise each
// entry the search walks joined with the name. None for an empty name.
std::vector<std::string> Candidates(std::string const& name, Search search);
// The first candidate that accept takes; empty when there is none.
std::string Find(std::string const& name, Search search, bool (*accept)(std::string const&));
// A regular file this process may execute (links followed).
bool IsExecutableFile(std::string const& path);

// What a child does, decided before fork.
struct Plan {
  std::vector<std::string> candidates;  // paths tried with execv in order, as execvp walks PATH
  std::vector<std::string> arguments;   // argv[0] first
  std::string workingFolder;            // entered first when changeFolder is set
  bool changeFolder = false;
  bool dropRights = false;  // become uid, gid and groups first
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  int output = -1;           // becomes the child's standard output when not -1
  bool nullInput = false;    // standard input from /dev/null, never the caller's terminal
  bool setEnvironment = false;
  std::vector<std::string> environment;  // the child's whole environment when setEnvironment

  std::vector<char*> argv;  // built by Seal, after the last change of arguments
  std::vector<char*> envp;  // built by Seal from environment
  int statusPipe = -1;      // set by Start: the child reports the errno of a failed exec here

  void Seal();
};

// The child becomes the user of the account, as su and runuser make a login of them: their uid,
// gid and groups, HOME, USER, LOGNAME and SHELL from the account, no variable of the elevation
// (PKEXEC_UID, SUDO_UID, SUDO_USER, ...) passed on, and standard input from /dev/null (never the
// terminal of root's run).
void BecomeUser(Plan& plan, MInvokingUser::Account const& account);

// The exit status of a child whose program could not be started, as the wait status carries it.
inline constexpr int StartFailureStatus = 0x72;

// Starts the child and returns its process id; -1 when no process could be made. With error
// given, returns only once the program has started (error 0) or its start failed (error the
// errno of the failure; the child then ends with StartFailureStatus and must still be waited for).
pid_t Start(Plan& plan, int* error = nullptr);
// Waits for the child's end, retrying when a signal interrupts: its raw wait status, or -1 when
// it cannot be waited for (not our child, reaped elsewhere).
int Wait(pid_t pid);
// Starts the child through an intermediate process that ends at once, so that the child is
// adopted and reaped by the system and never lingers as a zombie of ours. False when no process
// could be made, or, with confirm, when the program itself could not be started.
bool StartDetached(Plan& plan, bool confirm);

// A pipe whose ends are closed on exec; false with errno when none can be made.
bool OpenPipe(MFileSystem::Descriptor& read, MFileSystem::Descriptor& write);

}  // namespace MProcess

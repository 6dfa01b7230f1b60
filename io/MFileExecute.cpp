// Running programs and opening addresses and folders: MFile::ExecuteFile, MFile::ExecuteWWW and
// MFile::ExecuteUntrustedFile, all started through MProcess. Children that nobody waits for are
// started detached, so they never linger as zombies of ours.
#include "io/MFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/MError.h"
#include "core/MTestSeam.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MFileSystem.h"
#include "io/MPathFormat.h"
#include "io/MProcess.h"
#include "io/MRootOwnership.h"

using MFileSystem::ToSystemPath;

namespace {

// The program that opens addresses and folders (empty: /usr/bin/xdg-open).
struct OpenerProgram : MTestSeam<OpenerProgram, MString> {};

using ChildPlan = MProcess::Plan;

[[noreturn]] void ThrowCannotExecute(MString const& path) { MThrow(0, "Could not execute file \"{0}\".", path); }

// Runs the child and waits for its end: its raw wait status (0 when it could not be waited for).
// A child that could not start the program throws.
int RunAndWait(ChildPlan& plan, MString const& path) {
  pid_t const child = MProcess::Start(plan);
  if (child < 0) ThrowCannotExecute(path);
  int const status = MProcess::Wait(child);
  if (status == -1) return 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == MProcess::StartFailureStatus) ThrowCannotExecute(path);
  return status;
}

// The opener for an address or a folder, as the invoking user.
bool PrepareOpener(std::string const& target, ChildPlan& plan) {
  MString program = OpenerProgram::Get();
  if (program.IsEmpty()) program = MString("/usr/bin/xdg-open");
  std::string p;
  if (!ToSystemPath(program, p) || !MProcess::PrepareInvokingUser(plan)) return false;
  // Root's own run has no user to hand the terminal to either.
  if (MProcess::IsRootsOwnRun()) plan.nullInput = true;
  plan.candidates.push_back(p);
  plan.arguments = {p, target};
  plan.Seal();
  return true;
}

bool HasExecuteBit(std::string const& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// The program of a bundle: Contents/MacOS/<bundle name without extension>, else the one
// executable file there. Empty when there is none or the choice is not clear.
MString FindBundleProgram(MString const& bundle, MString const& macos) {
  MString const named = MPathFormat<0>::AppendPath(macos, MPathFormat<0>::ExtractFileNameNoExt(bundle));
  std::string s;
  if (ToSystemPath(named, s) && HasExecuteBit(s)) return named;
  MStringList files;
  MFile::GetFileList(0, 1, MString(), macos, 0, files);
  MString only;
  for (int i = 0; i < files.GetCount(); ++i) {
    if (!ToSystemPath(files[i], s) || !HasExecuteBit(s)) continue;
    if (!only.IsEmpty()) return MString();
    only = files[i];
  }
  return only;
}

// Walks path from "/" as the system would, following links, and holds root to the ownership rule
// at every step: each folder only root can change, or sticky and root's with root's object in it
// (nobody else may remove or rename that), every link root's in such a folder, and at the end a
// regular file only root can change. True with resolved, the path the links lead to: what runs
// there is what was checked. False with changeable, the first object others than root could
// change, or with changeable empty when the path names no program.
bool FindRootOnlyWay(std::string const& path, std::string& resolved, std::string& changeable) {
  changeable.clear();
  struct Folder {
    std::string path;
    bool sticky;  // passes only as a sticky folder of root's
  };
  std::vector<Folder> folders;
  struct stat st;
  if (path.empty() || path[0] != '/' || lstat("/", &st) != 0) return false;
  if (!MRootOwnership::IsRootOnly(st)) {
    changeable.push_back('/');
    return false;
  }
  folders.push_back({"/", false});
  // The names still to walk, the next one last.
  std::vector<std::string> pending;
  auto push = [&pending](std::string const& text) {
    std::size_t end = text.size();
    for (;;) {
      std::size_t const slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
      std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
      if (end > start) pending.push_back(text.substr(start, end - start));
      if (slash == std::string::npos || slash == 0) break;
      end = slash;
    }
  };
  push(path);
  int links = 0;
  while (!pending.empty()) {
    std::string const name = pending.back();
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      if (folders.size() > 1) folders.pop_back();
      continue;
    }
    Folder const& in = folders.back();
    std::string const next = (in.path == "/" ? std::string() : in.path) + "/" + name;
    if (lstat(next.c_str(), &st) != 0) return false;
    if (in.sticky && st.st_uid != 0) {
      changeable = next;
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0) {
        changeable = next;
        return false;
      }
      if (++links > 40) return false;
      std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
      ssize_t const n = readlink(next.c_str(), text.data(), text.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return false;
      std::string const target(text.data(), static_cast<std::size_t>(n));
      if (target[0] == '/') folders.resize(1);
      push(target);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      bool const rootOnly = MRootOwnership::IsRootOnly(st);
      if (!rootOnly && !((st.st_mode & S_ISVTX) && st.st_uid == 0)) {
        changeable = next;
        return false;
      }
      folders.push_back({next, !rootOnly});
      continue;
    }
    if (!pending.empty()) return false;
    if (!S_ISREG(st.st_mode)) return false;
    if (!MRootOwnership::IsRootOnly(st)) {
      changeable = next;
      return false;
    }
    resolved = next;
    return true;
  }
  return false;
}

int OpenFolder(MString const& path, MString const& corrected) {
  std::string folder;
  if (!ToSystemPath(corrected, folder)) return 0;
  ChildPlan plan;
  MString const macos = MPathFormat<0>::AppendPath(corrected, MString("Contents/MacOS"));
  if (MFile::IsDirectory(macos)) {
    MString const program = FindBundleProgram(corrected, macos);
    std::string p;
    if (program.IsEmpty() || !ToSystemPath(program, p)) ThrowCannotExecute(path);
    plan.candidates.push_back(p);
    plan.arguments.push_back(p);
    plan.Seal();
  } else if (!PrepareOpener(folder, plan)) {
    ThrowCannotExecute(path);
  }
  if (!MProcess::StartDetached(plan, true)) ThrowCannotExecute(path);
  return 0;
}

}  // namespace

#if M_TEST_SEAMS
void MSetURLOpenerForTests(MString const& program) { OpenerProgram::Set(program); }
#endif

int MFile::ExecuteFile(MString const& path, MStringList const* arguments, MString const& workingFolder, char wait) {
  MString const corrected = GetCorrectPath(path);
  if (IsDirectory(corrected)) return OpenFolder(path, corrected);

  ChildPlan plan;
  std::string program;
  bool usable = ToSystemPath(path, program);
  plan.arguments.push_back(program);
  for (int i = 0; usable && arguments && i < arguments->GetCount(); ++i) {
    std::string argument;
    usable = ToSystemPath((*arguments)[i], argument);
    plan.arguments.push_back(std::move(argument));
  }
  if (!workingFolder.IsEmpty()) {
    plan.changeFolder = true;
    usable = usable && ToSystemPath(workingFolder, plan.workingFolder);
  }
  // A text with a zero character names nothing the child could start.
  if (!usable) {
    if (wait) ThrowCannotExecute(path);
    return 0;
  }
  plan.candidates = MProcess::Candidates(program, MProcess::Search::Program);
  plan.Seal();

  if (!wait) {
    if (!MProcess::StartDetached(plan, false)) ThrowCannotExecute(path);
    return 0;
  }
  return RunAndWait(plan, path);
}

void MFile::ExecuteWWW(MString const& address) {
  // A text starting with '-' would reach the opener as an option; xdg-open takes no "--" to stop
  // them, and no address or path starts so.
  if (address.IsEmpty() || address[0].code == '-') return;
  MString text = address;
  if (text[0].code == '/') {
    text = MString("file://");
    text << address;
  }
  std::string target;
  ChildPlan plan;
  if (!ToSystemPath(text, target) || !PrepareOpener(target, plan)) return;
  MProcess::StartDetached(plan, false);
}

bool MFile::ExecuteUntrustedFile(MString const& path, MString const& workingFolder, char wait) {
  MString const corrected = GetCorrectPath(path);
  std::string program;
  if (!ToSystemPath(corrected, program)) ThrowCannotExecute(path);
  ChildPlan plan;
  bool opened = false;
  if (IsDirectory(corrected)) {
    MString const macos = MPathFormat<0>::AppendPath(corrected, MString("Contents/MacOS"));
    // A plain folder goes to the desktop's opener, as the invoking user.
    if (!IsDirectory(macos)) {
      if (!PrepareOpener(program, plan) || !MProcess::StartDetached(plan, true)) ThrowCannotExecute(path);
      return plan.dropRights;
    }
    // A bundle is opened as the desktop opens it: its program, not waited for.
    MString const inside = FindBundleProgram(corrected, macos);
    if (inside.IsEmpty() || !ToSystemPath(inside, program)) ThrowCannotExecute(path);
    opened = true;
  }
  std::string target = program;
  if (MProcess::IsRootsOwnRun()) {
    std::string changeable;
    if (!FindRootOnlyWay(program, target, changeable)) {
      if (changeable.empty()) ThrowCannotExecute(path);
      MThrow(0, "Could not execute file \"{0}\", as others than root may change {1}.", path,
             MFileSystem::FromSystemPath(changeable.c_str()));
    }
    plan.nullInput = true;
  } else if (!MProcess::PrepareInvokingUser(plan)) {
    ThrowCannotExecute(path);
  }
  if (!workingFolder.IsEmpty() && !opened) {
    plan.changeFolder = true;
    if (!ToSystemPath(workingFolder, plan.workingFolder)) ThrowCannotExecute(path);
  }
  plan.candidates.push_back(target);
  plan.arguments.push_back(program);
  plan.Seal();
  if (!wait || opened) {
    if (!MProcess::StartDetached(plan, true)) ThrowCannotExecute(path);
    return plan.dropRights;
  }
  RunAndWait(plan, path);
  return plan.dropRights;
}

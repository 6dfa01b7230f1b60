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
#include "io/MInvokingUser.h"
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

// The child for the user a root process acts for (0: root alone, whose child gets no terminal
// input either); a process of a user's own starts it as itself. False when root acts for a user
// the system does not name: nothing may be started.
bool PrepareUser(uid_t user, ChildPlan& plan) {
  if (geteuid() != 0) return true;
  if (user == 0) {
    plan.nullInput = true;
    return true;
  }
  MInvokingUser::Account account;
  if (!MInvokingUser::LookUp(user, account)) return false;
  MProcess::BecomeUser(plan, account);
  return true;
}

// Whom this process acts for when it opens something for its user: the user of its elevation, or
// root alone in root's own run. False when PKEXEC_UID cannot be read.
bool ProcessUser(uid_t& user) {
  MInvokingUser::Reading const reading = MInvokingUser::ReadProcess();
  user = reading.named == MInvokingUser::Named::User ? reading.uid : 0;
  return reading.named != MInvokingUser::Named::Invalid;
}

// The opener for an address or a folder, as the user.
bool PrepareOpener(std::string const& target, uid_t user, ChildPlan& plan) {
  MString program = OpenerProgram::Get();
  if (program.IsEmpty()) program = MString("/usr/bin/xdg-open");
  std::string p;
  if (!ToSystemPath(program, p) || !PrepareUser(user, plan)) return false;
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

// Walks a path from "/" as the system would, following links, and holds root to the ownership
// rule at every step: each folder only root can change, or sticky and root's with root's object in
// it (nobody else may remove or rename that), every link root's in such a folder, and at the end a
// regular file only root can change. Found: resolved is the path the links lead to, so what runs
// there is what was checked. Refused: changeable is the first object others than root could
// change, or empty when the path names no program.
class RootOnlyWalk {
public:
  enum class Outcome { Found, Refused };
  Outcome Walk(std::string const& path, std::string& resolved, std::string& changeable);

private:
  enum class Step { Next, Found, Refused };
  struct Folder {
    std::string path;
    bool sticky;  // passes only as a sticky folder of root's
  };
  // The components of text onto the names still to walk, the first one last.
  void Push(std::string const& text);
  Step Enter(std::string const& name);
  Step FollowLink(std::string const& next, struct stat const& st);
  Step Refuse(std::string const& at) {
    changeable_ = at;
    return Step::Refused;
  }

  std::vector<Folder> folders_;
  std::vector<std::string> pending_;
  int links_ = 0;
  std::string resolved_;
  std::string changeable_;
};

void RootOnlyWalk::Push(std::string const& text) {
  std::size_t end = text.size();
  for (;;) {
    std::size_t const slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
    std::size_t const start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) pending_.push_back(text.substr(start, end - start));
    if (slash == std::string::npos || slash == 0) break;
    end = slash;
  }
}

RootOnlyWalk::Outcome RootOnlyWalk::Walk(std::string const& path, std::string& resolved, std::string& changeable) {
  changeable.clear();
  struct stat st;
  if (path.empty() || path[0] != '/' || lstat("/", &st) != 0) return Outcome::Refused;
  if (!MRootOwnership::IsRootOnly(st)) {
    changeable.push_back('/');
    return Outcome::Refused;
  }
  folders_ = {{"/", false}};
  Push(path);
  while (!pending_.empty()) {
    std::string const name = pending_.back();
    pending_.pop_back();
    Step const step = Enter(name);
    if (step == Step::Next) continue;
    if (step == Step::Found) {
      resolved = resolved_;
      return Outcome::Found;
    }
    changeable = changeable_;
    return Outcome::Refused;
  }
  return Outcome::Refused;
}

RootOnlyWalk::Step RootOnlyWalk::Enter(std::string const& name) {
  if (name == ".") return Step::Next;
  if (name == "..") {
    if (folders_.size() > 1) folders_.pop_back();
    return Step::Next;
  }
  Folder const& in = folders_.back();
  std::string const next = (in.path == "/" ? std::string() : in.path) + "/" + name;
  struct stat st;
  if (lstat(next.c_str(), &st) != 0) return Step::Refused;
  if (in.sticky && st.st_uid != 0) return Refuse(next);
  if (S_ISLNK(st.st_mode)) return FollowLink(next, st);
  if (S_ISDIR(st.st_mode)) {
    bool const rootOnly = MRootOwnership::IsRootOnly(st);
    if (!rootOnly && !((st.st_mode & S_ISVTX) && st.st_uid == 0)) return Refuse(next);
    folders_.push_back({next, !rootOnly});
    return Step::Next;
  }
  if (!pending_.empty() || !S_ISREG(st.st_mode)) return Step::Refused;
  if (!MRootOwnership::IsRootOnly(st)) return Refuse(next);
  resolved_ = next;
  return Step::Found;
}

RootOnlyWalk::Step RootOnlyWalk::FollowLink(std::string const& next, struct stat const& st) {
  if (st.st_uid != 0) return Refuse(next);
  if (++links_ > 40) return Step::Refused;
  std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
  ssize_t const n = readlink(next.c_str(), text.data(), text.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return Step::Refused;
  std::string const target(text.data(), static_cast<std::size_t>(n));
  if (target[0] == '/') folders_.resize(1);
  Push(target);
  return Step::Next;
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
  } else if (uid_t user; !ProcessUser(user) || !PrepareOpener(folder, user, plan)) {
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
  uid_t user;
  if (!ToSystemPath(text, target) || !ProcessUser(user) || !PrepareOpener(target, user, plan)) return;
  MProcess::StartDetached(plan, false);
}

bool MFile::ExecuteUntrustedFile(MString const& path, uid_t user, MString const& workingFolder, char wait) {
  MString const corrected = GetCorrectPath(path);
  std::string program;
  if (!ToSystemPath(corrected, program)) ThrowCannotExecute(path);
  ChildPlan plan;
  bool opened = false;
  if (IsDirectory(corrected)) {
    MString const macos = MPathFormat<0>::AppendPath(corrected, MString("Contents/MacOS"));
    // A plain folder goes to the desktop's opener, as the user.
    if (!IsDirectory(macos)) {
      if (!PrepareOpener(program, user, plan) || !MProcess::StartDetached(plan, true)) ThrowCannotExecute(path);
      return plan.dropRights;
    }
    // A bundle is opened as the desktop opens it: its program, not waited for.
    MString const inside = FindBundleProgram(corrected, macos);
    if (inside.IsEmpty() || !ToSystemPath(inside, program)) ThrowCannotExecute(path);
    opened = true;
  }
  std::string target = program;
  if (!PrepareUser(user, plan)) ThrowCannotExecute(path);
  // Root acting for itself alone runs only what nobody else could have put in its way.
  if (geteuid() == 0 && user == 0) {
    std::string changeable;
    if (RootOnlyWalk().Walk(program, target, changeable) != RootOnlyWalk::Outcome::Found) {
      if (changeable.empty()) ThrowCannotExecute(path);
      MThrow(0, "Could not execute file \"{0}\", as others than root may change {1}.", path,
             MFileSystem::FromSystemPath(changeable.c_str()));
    }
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

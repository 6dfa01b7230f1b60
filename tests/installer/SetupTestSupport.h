#pragma once

// Runs the installer's module in this process on the headless window system: bundles in a
// temporary folder that also holds HOME and the fixed system folders, message boxes answered by
// the script and recorded.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/MException.h"
#include "InstallerTestSupport.h"
#include "installer/MSetupApplication.h"
#include "io/MModuleInstance.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace setuptest {

struct Box {
  std::string caption;
  std::string text;
};

// The module comes first and goes last: it starts and ends the font library the style's font uses.
struct ModuleHolder {
  MSetupApplication app;
};

// The program's lock of a download or an installation (the lock file beside its state file) held
// by another process, as a run of the program started earlier holds it, until Release or
// destruction.
class LockHeldElsewhere {
public:
  explicit LockHeldElsewhere(std::string const& stateFile)
      : LockHeldElsewhere([path = stateFile + ".lock"] {
          int const fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
          return fd >= 0 && flock(fd, LOCK_EX) == 0;
        }) {}
  // The lock that take takes in the other process (with the program's own functions); what it
  // holds must outlive the call, the process ends without unwinding.
  explicit LockHeldElsewhere(std::function<bool()> const& take) {
    int ready[2], release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      char const locked = take() ? 1 : 0;
      char c;
      if (write(ready[1], &locked, 1) == 1) (void)!read(release[0], &c, 1);  // until let go
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char locked = 0;
    held_ = read(ready[0], &locked, 1) == 1 && locked == 1;
    close(ready[0]);
  }
  ~LockHeldElsewhere() { Release(); }
  LockHeldElsewhere(LockHeldElsewhere const&) = delete;
  LockHeldElsewhere& operator=(LockHeldElsewhere const&) = delete;
  bool Held() const { return held_; }
  // The other process lets go and ends.
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

// Whether some run holds the lock of the lock file at path: another descriptor of it gets the
// lock only while none does.
inline bool LockFileHeld(std::string const& path) {
  int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool const held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

// What a second run on a download or an installation tells the user.
constexpr char const* AlreadyUnderWay = "This is already under way in another window. Please wait until it has finished.";

class SetupFixture : protected ModuleHolder, public guitest::HeadlessFixture<rttest::FontStyle> {
protected:
  SetupFixture() {
    RegisterWidgets();
    RegisterXmlKeywords();
    std::filesystem::create_directories(temp.At("home"));
    home_.emplace("HOME", temp.At("home").c_str());
    MSetSystemPathRootForTests(temp.M("root"));
  }
  ~SetupFixture() override {
    MModuleInstance = savedModule_;
    MSetSystemPathRootForTests(MString());
  }

  // The module as the program's entry leaves it, running from the bundle: the processing page
  // copies that bundle into the installed folder.
  void RunFromBundle(std::string const& bundle) {
    app.path = Utf8(bundle);
    MModuleInstance = &app;
  }

  // Answers the next message box with its button number (Yes 0, No 1, Close/Ok 0), recording it.
  void Answer(int button) {
    // For a box only: a progress window awaiting a server turns its loop before the box shows.
    auto const inBox = [](MControl& window) { return dynamic_cast<MMessageDialogWindow*>(&window) != nullptr; };
    MWindowSystemHeadless::Action record;
    record.when = inBox;
    record.callback = [this] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      boxes.push_back({Text(box->Caption), Text(box->InfoStatic->GetContent().GetText())});
    };
    system.AddAction(std::move(record));
    MWindowSystemHeadless::Action click;
    click.kind = MWindowSystemHeadless::Action::Click;
    click.when = inBox;
    click.control = Utf8("Button" + std::to_string(button));
    system.AddAction(std::move(click));
  }

  // A bundle folder/<name>.app holding a program file; its path.
  std::string MakeBundle(std::string const& folder, std::string const& name = "setup",
                         std::string const& program = "program") {
    std::string const bundle = folder + "/" + name + ".app";
    temp.WriteFile(bundle + "/Contents/MacOS/setup.bin", program);
    return temp.At(bundle);
  }

  // Main of the module for the bundle with the parameters; with descriptor 1 going to `output`.
  int Run(std::string const& bundle, std::vector<char const*> const& parameters, std::string* output = nullptr) {
    app.path = Utf8(bundle);
    app.parameters.Clear();
    app.setupStream = nullptr;
    for (char const* p : parameters) app.parameters.Add(Utf8(p));
    std::fflush(stdout);
    int const saved = dup(1);
    int const capture = open(temp.At("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 1);
    close(capture);
    int result = 0;
    std::string thrown;
    try {
      result = app.Main();
    } catch (MException& e) {
      thrown = Text(e.message);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (!thrown.empty()) {
      ADD_FAILURE() << "Main threw " << thrown;
      result = -1000;
    }
    if (output) *output = temp.ReadFile("stdout");
    EXPECT_EQ(system.GetPendingActionCount(), 0) << "every scripted answer was used";
    return result;
  }

  static constexpr char const* GeneralFailure =
      "There are no installer data availble. The installer is probably corrupt, please download it again.";

  MTempFolder temp;
  std::vector<Box> boxes;

private:
  MModule* const savedModule_ = MModuleInstance;
  std::optional<ScopedEnvironment> home_;
  // Main changes the working folder.
  ScopedCurrentFolder folder_{std::filesystem::current_path().string()};
};

}  // namespace setuptest

/*
 * Drives the installer's start-up from outside, through its two replaceable hooks (module factory
 * and message box) and through the path lookup for the running executable. The start-up tests put
 * in a module that notes what happens to it and can throw at a chosen step, then compare the exit
 * code, the messages shown and the module's fate. Module and hooks reach the running test's record
 * through file-level pointers, so these must be set before a run starts. The path tests build
 * small folder trees with bundles, plain files and symbolic links, and compare the resolved path
 * relative to the temporary folder.
 */
#include "installer/MProgram.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "InstallerTestSupport.h"
#include "core/MException.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "tests/support/MTestText.h"

namespace {

// Picks the step of RecordingModule that throws and the kind of object thrown: an MException, a
// standard exception, or a plain int that no handler for exception classes can catch.
enum class Failure { None, InitializeMException, InitializeOther, MainMException, MainOther, MainInt };

struct Observed {
  std::vector<std::string> messages;
  std::vector<std::string> parameters;
  bool initialized = false;
  bool destroyed = false;
};

// Points at the running fixture's run_. The module's destructor writes through it, so a module has
// to be gone before TearDown sets it back to null.
Observed* current = nullptr;
Failure failure = Failure::None;

class RecordingModule : public MModule {
public:
  ~RecordingModule() override { current->destroyed = true; }

  void Initialize() override {
    MModule::Initialize();
    // Noted before the throws below, so it tells that the step was entered, not that it succeeded.
    current->initialized = true;
    if (failure == Failure::InitializeMException) throw MException(MString("context"), MString("Initialize failed"), 7);
    if (failure == Failure::InitializeOther) throw std::logic_error("Initialize failed");
  }

  int Main() override {
    // Copied out as text because the module does not outlive the run, while the test reads the
    // values afterwards.
    for (int i = 0; i < parameters.GetCount(); ++i) current->parameters.push_back(Text(parameters[i]));
    if (failure == Failure::MainMException) throw MException(MString(), MString("Main failed"), 0);
    if (failure == Failure::MainOther) throw std::runtime_error("Main failed");
    if (failure == Failure::MainInt) throw 5;
    return 12;
  }
};

// Runs the program's start-up with the recording module and message box.
class MProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    current = &run_;
    failure = Failure::None;
    MModuleFactoryFunction = [] { return static_cast<MModule*>(new RecordingModule()); };
    MShowMessageBoxFunction = [](MString const& text) { current->messages.push_back(Text(text)); };
  }
  void TearDown() override {
    MModuleFactoryFunction = savedFactory_;
    MShowMessageBoxFunction = savedMessageBox_;
    current = nullptr;
  }

  // Builds an argv as main would get it: the closing null is in the array but not counted, so
  // {"setup.bin", "x"} gives a count of 2 and three pointers.
  int Start(std::vector<char const*> args) {
    std::vector<char*> argv;
    for (char const* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    return MRunProgram(static_cast<int>(args.size()), argv.data());
  }

  Observed run_;

private:
  // Initialized when the fixture is constructed, which is before SetUp replaces the hooks, so
  // TearDown puts back the values from before the test.
  MModuleFactory savedFactory_ = MModuleFactoryFunction;
  MMessageBoxFunction savedMessageBox_ = MShowMessageBoxFunction;
};

TEST_F(MProgramTest, MainsResultIsTheProgramsResult) {
  // The first argument is the program itself and is not among the parameters; the empty one in the
  // middle must survive as a parameter of its own. The program's path need not exist for the run
  // to succeed.
  EXPECT_EQ(Start({"/nonexistent/setup.bin", "one", "", "two"}), 12);
  EXPECT_EQ(run_.parameters, (std::vector<std::string>{"one", "", "two"}));
  EXPECT_TRUE(run_.initialized);
  EXPECT_TRUE(run_.destroyed);
  EXPECT_TRUE(run_.messages.empty());
  EXPECT_EQ(MModuleInstance, nullptr);
  EXPECT_EQ(MApplicationInstance, nullptr);
}

TEST_F(MProgramTest, FailuresEndWithMinusOneAndShowTheProgramAndTheReason) {
  struct Case {
    Failure failure;
    std::vector<std::string> messages;
  };
  // Only the message of an MException is shown, not its context or its number 7. An int carries no
  // text, so a fixed one stands in.
  Case const cases[] = {
      {Failure::InitializeMException, {"setup.bin: Initialize failed"}},
      {Failure::InitializeOther, {"setup.bin: Initialize failed"}},
      {Failure::MainMException, {"setup.bin: Main failed"}},
      {Failure::MainOther, {"setup.bin: Main failed"}},
      {Failure::MainInt, {"setup.bin: unknown exception"}},
  };
  for (Case const& c : cases) {
    // Assigning keeps run_ at the same address, so current stays valid while the previous case's
    // messages and flags are dropped.
    run_ = Observed();
    failure = c.failure;
    EXPECT_EQ(Start({"/somewhere/setup.app/Contents/MacOS/setup.bin"}), -1) << static_cast<int>(c.failure);
    EXPECT_EQ(run_.messages, c.messages) << static_cast<int>(c.failure);
    EXPECT_TRUE(run_.destroyed) << static_cast<int>(c.failure);
    EXPECT_EQ(MModuleInstance, nullptr);
  }
}

TEST_F(MProgramTest, NoModuleMeansMinusOne) {
  struct Case {
    MModuleFactory factory;
    char const* message;
  };
  // Here no module ever exists: the factory returns null or throws itself. The last text is what
  // the standard library's bad_alloc gives from what().
  Case const cases[] = {
      {[] { return static_cast<MModule*>(nullptr); }, "setup.bin: no application module was made"},
      {[]() -> MModule* { throw MException(MString(), MString("no module"), 0); }, "setup.bin: no module"},
      {[]() -> MModule* { throw std::bad_alloc(); }, "setup.bin: std::bad_alloc"},
  };
  for (Case const& c : cases) {
    run_ = Observed();
    MModuleFactoryFunction = c.factory;
    EXPECT_EQ(Start({"setup.bin", "x"}), -1);
    EXPECT_EQ(run_.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(MModuleInstance, nullptr);
  }
}

// The executable's path as start-up resolves it.
class MResolveModulePathTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    WriteFile("x/setup.app/Contents/MacOS/setup.bin", "program");
    WriteFile("y/setup.app/Contents/MacOS/setup.bin", "program");
    WriteFile("plain/tool", "program");
  }

  // The resolved path relative to the temporary folder, "-" when none.
  std::string Resolve(std::string const& argv0) {
    MString path;
    if (!MResolveModulePath(Utf8(argv0), path)) return "-";
    std::string const text = Text(path);
    // At("") ends without a slash, which is why expected results begin with one, as in
    // "/plain/tool".
    std::string const prefix = At("");
    if (text.rfind(prefix, 0) == 0) return text.substr(prefix.size());
    return text;
  }
  // The link's place is below the temporary folder, but the target is stored exactly as given, so
  // a test can write relative, dangling or overlong texts.
  void Link(std::string const& target, std::string const& link) {
    std::filesystem::create_directories(std::filesystem::path(At(link)).parent_path());
    std::filesystem::create_symlink(target, At(link));
  }
};

TEST_F(MResolveModulePathTest, BareNamesAreSearchedInPath) {
  std::string const x = At("x/setup.app/Contents/MacOS");
  std::string const y = At("y/setup.app/Contents/MacOS");
  struct Case {
    std::string path;
    char const* argv0;
    char const* expected;
  };
  // Found in a bundle, the result is the ".app" folder, not the executable. In the "tool" and
  // "./setup.bin" rows the current folder has no such file either, hence "-".
  Case const cases[] = {
      {At("none") + "::" + x + ":" + y, "setup.bin", "/x/setup.app"},  // empty entry skipped
      {y + ":" + x, "setup.bin", "/y/setup.app"},                      // first entry holding it wins
      {"", "setup.bin", "-"},
      {x, "tool", "-"},
      {x, "./setup.bin", "-"},  // a "/" in the name: no search
  };
  for (Case const& c : cases) {
    ScopedEnvironment path("PATH", c.path.c_str());
    EXPECT_EQ(Resolve(c.argv0), c.expected) << c.path << " " << c.argv0;
  }
  {
    ScopedEnvironment path("PATH", nullptr);
    EXPECT_EQ(Resolve("setup.bin"), "-");
  }
  // Without a match the bare name stands for a file in the current folder.
  ScopedEnvironment path("PATH", At("none").c_str());
  ScopedCurrentFolder folder(At("plain"));
  EXPECT_EQ(Resolve("tool"), "/plain/tool");
}

TEST_F(MResolveModulePathTest, BundlePathsAreCutIgnoringCase) {
  WriteFile("Z/SETUP.APP/CONTENTS/MACOS/setup.bin", "program");
  EXPECT_EQ(Resolve(At("x/setup.app/Contents/MacOS/setup.bin")), "/x/setup.app");
  EXPECT_EQ(Resolve(At("Z/SETUP.APP/CONTENTS/MACOS/setup.bin")), "/Z/SETUP.APP");
  EXPECT_EQ(Resolve(At("plain/tool")), "/plain/tool");
  EXPECT_EQ(Resolve(At("x/setup.app/Contents/MacOS/missing.bin")), "-");
  // Linux names are case-sensitive: the capitals must exist as spelled.
  EXPECT_EQ(Resolve(At("X/SETUP.APP/CONTENTS/MACOS/setup.bin")), "-");
  // A relative path is put below the current folder as it stands ("." steps stay).
  ScopedCurrentFolder folder(At("x"));
  EXPECT_EQ(Resolve("./setup.app/Contents/MacOS/setup.bin"), "/x/./setup.app");
}

TEST_F(MResolveModulePathTest, LinksAreFollowedWithTheirTextAsItStands) {
  // Absolute texts: a chain of two.
  Link(At("links/second"), "links/first");
  // The chain runs from first to second to the executable, and only then is the bundle part cut
  // off.
  Link(At("x/setup.app/Contents/MacOS/setup.bin"), "links/second");
  EXPECT_EQ(Resolve(At("links/first")), "/x/setup.app");

  // A relative text replaces the whole path and is made absolute from the current folder, not
  // from the link's folder (where "x/..." does not exist).
  Link("x/setup.app/Contents/MacOS/setup.bin", "links/relative");
  {
    ScopedCurrentFolder folder(At(""));
    EXPECT_EQ(Resolve(At("links/relative")), "/x/setup.app");
  }
  {
    ScopedCurrentFolder folder(At("links"));
    EXPECT_EQ(Resolve(At("links/relative")), "-");
  }

  // A link that leads nowhere, and a cycle, give no path; the cycle must not hold start-up.
  Link(At("nothing"), "links/dangling");
  EXPECT_EQ(Resolve(At("links/dangling")), "-");
  Link(At("links/loop2"), "links/loop1");
  Link(At("links/loop1"), "links/loop2");
  EXPECT_EQ(Resolve(At("links/loop1")), "-");
}

TEST_F(MResolveModulePathTest, LongLinkTextsAreCutTo1023Bytes) {
  // An existing file whose absolute path is exactly 1023 bytes long.
  std::string target = At("deep");
  while (target.size() + 201 < 1023) target += "/" + std::string(200, 'd');
  target += "/" + std::string(1023 - target.size() - 1, 'f');
  ASSERT_EQ(target.size(), 1023u);
  std::filesystem::create_directories(std::filesystem::path(target).parent_path());
  std::ofstream(target) << "program";
  // The text goes on past byte 1023 to a path below a regular file, which cannot exist, so the
  // lookup succeeds only if the text is cut exactly at the target's end.
  Link(target + "/ignored/beyond/the/cut", "links/long");
  EXPECT_EQ(Resolve(At("links/long")), target.substr(At("").size()));
}

}  // namespace

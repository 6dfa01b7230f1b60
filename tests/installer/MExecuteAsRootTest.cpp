/*
 * Runs ExecuteAsRoot for real, but against shell scripts in a temporary folder, and judges it by
 * the files they leave, the bytes that reach descriptor 1 and the message of any MException. The
 * fixture sets the scripts' environment, Run makes the call with the output captured, and the
 * tests then read the recorded arguments. Children are counted too, since the call has to reap
 * what it starts.
 */
#include "installer/MExecuteAsRoot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/MException.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

// A fake pkexec first on PATH: records its arguments and environment, exits with the status in
// "status" when that file exists, else runs the rest as pkexec would (with PKEXEC_UID set). The
// program it runs records its own arguments and working folder and writes "output".
class ExecuteAsRootTest : public ::testing::Test {
protected:
  void SetUp() override {
    temp_.WriteFile("bin/pkexec",
                    "#!/bin/sh\n"
                    "d=\"$FAKE_PKEXEC_DIR\"\n"
                    "printf '%s\\n' \"$@\" > \"$d/pkexec-argv\"\n"
                    "[ -f \"$d/status\" ] && exit \"$(cat \"$d/status\")\"\n"
                    "PKEXEC_UID=4321 exec \"$@\"\n");
    chmod(temp_.At("bin/pkexec").c_str(), 0755);
    // The system folders stay behind the fake because the scripts call cat by its bare name.
    path_.emplace("PATH", (temp_.At("bin") + ":/usr/bin:/bin").c_str());
    dir_.emplace("FAKE_PKEXEC_DIR", temp_.Path().c_str());
  }

  // A program in a bundle below folder; returns its path.
  std::string MakeProgram(std::string const& folder, int status = 0) {
    std::string const relative = folder + "/setup.app/Contents/MacOS/setup.bin";
    temp_.WriteFile(relative, "#!/bin/sh\n"
                              "printf '%s\\n' \"$@\" > \"$FAKE_PKEXEC_DIR/program-argv\"\n"
                              "printf '%s\\n' \"$PKEXEC_UID\" > \"$FAKE_PKEXEC_DIR/program-uid\"\n"
                              "cat \"$FAKE_PKEXEC_DIR/output\"\n"
                              "exit " +
                                  std::to_string(status) + "\n");
    chmod(temp_.At(relative).c_str(), 0755);
    return temp_.At(relative);
  }

  // Runs the call with descriptor 1 going to a file; the bytes written there.
  std::string Run(std::string const& program, std::string* error = nullptr) {
    // Text still buffered in stdout would otherwise land in the capture file if it were flushed
    // during the call.
    std::fflush(stdout);
    int const saved = dup(1);
    int const capture = open(temp_.At("captured").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(capture, 1);
    close(capture);
    // The exception must not leave here, or descriptor 1 would stay on the file for the rest of
    // the run. Without one, *error is left as it was, so an empty string afterwards means nothing
    // was thrown.
    try {
      ExecuteAsRoot(Utf8(program), "root");
    } catch (MException& e) {
      if (error) *error = Text(e.message);
    }
    dup2(saved, 1);
    close(saved);
    return temp_.ReadFile("captured");
  }

  // Takes only lines ended by a line feed: "a\nb" gives just "a".
  static std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  // ECHILD means no child at all; a running child would give 0, and an ended but unreaped one its
  // process id.
  static bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  MTempFolder temp_;
  // Declared after temp_, so they are destroyed before the folder they name.
  std::optional<ScopedEnvironment> path_, dir_;
};

TEST_F(ExecuteAsRootTest, RelaunchesThroughPkexecAndRelaysTheOutputUnchanged) {
  std::string const program = MakeProgram("Ünïcode");
  std::string output;
  // 7 is odd, so the first 256 products modulo 256 give each byte value once, zero and line feed
  // included. The 7 overwritten at index 1 comes back at index 257 (1799 - 1792).
  for (int i = 0; i < 300; ++i) output.push_back(static_cast<char>(i * 7));
  output[0] = '\0';
  output[1] = '\xFF';
  temp_.WriteFile("output", output);
  ScopedEnvironment display("DISPLAY", ":77");
  ScopedEnvironment xauthority("XAUTHORITY", nullptr);
  ScopedEnvironment home("HOME", "/home/someone");

  std::string error;
  EXPECT_EQ(Run(program, &error), output);
  EXPECT_EQ(error, "");
  EXPECT_EQ(Lines(temp_.ReadFile("pkexec-argv")),
            (std::vector<std::string>{"/usr/bin/env", "DISPLAY=:77", "HOME=/home/someone", program, "root"}))
      << "the path in UTF-8, display variables only when set";
  EXPECT_EQ(temp_.ReadFile("program-argv"), "root\n");
  EXPECT_EQ(temp_.ReadFile("program-uid"), "4321\n");
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ExecuteAsRootTest, PkexecStatuses) {
  // 255 is seen only after the loop: while "status" exists the fake exits before it starts the
  // program.
  std::string const program = MakeProgram("bundle", 255);
  temp_.WriteFile("output", "");
  struct Row {
    int status;
    char const* error;
  };
  for (Row const& row : {Row{126, "Cannot get admin rights."}, Row{127, "Cannot get admin rights."}, Row{0, ""},
                         Row{1, ""}, Row{255, ""}}) {
    temp_.WriteFile("status", std::to_string(row.status));
    std::string error;
    Run(program, &error);
    EXPECT_EQ(error, row.error) << row.status;
    EXPECT_TRUE(NoChildLeft());
  }
  // The relaunched program's own status is not reported.
  std::remove(temp_.At("status").c_str());
  std::string error;
  Run(program, &error);
  EXPECT_EQ(error, "");
  // No run in the loop got as far as the program, so this file proves that the last one did.
  EXPECT_EQ(temp_.ReadFile("program-argv"), "root\n");
}

TEST_F(ExecuteAsRootTest, WhatCannotRunNeverReachesPkexec) {
  std::string const program = MakeProgram("bundle");
  temp_.WriteFile("plain/setup.bin", "not executable");
  std::filesystem::create_directories(temp_.At("folder/setup.bin"));
  // The folder is a case of its own because folders usually carry execute bits, so a check of
  // those bits alone would accept it.
  for (std::string const& target :
       {temp_.At("missing/setup.bin"), temp_.At("plain/setup.bin"), temp_.At("folder/setup.bin")}) {
    std::string error;
    Run(target, &error);
    EXPECT_EQ(error, "Cannot run " + target);
  }
  {
    ScopedEnvironment noPkexec("PATH", temp_.At("plain").c_str());
    std::string error;
    Run(program, &error);
    EXPECT_EQ(error, "Cannot run " + program) << "no pkexec along PATH";
  }
  // The fake writes this file before anything else, so its absence covers the runs above.
  EXPECT_FALSE(std::filesystem::exists(temp_.At("pkexec-argv")));

  // A pkexec the system cannot start.
  temp_.WriteFile("broken/pkexec", "#!/nonexistent/interpreter\n");
  chmod(temp_.At("broken/pkexec").c_str(), 0755);
  // This pkexec is found and has its execute bit, so the failure comes only when the system tries
  // to start it.
  ScopedEnvironment broken("PATH", temp_.At("broken").c_str());
  std::string error;
  Run(program, &error);
  EXPECT_EQ(error, "Cannot run " + program);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ExecuteAsRootTest, AProgramPathHoldingAnEqualsSignStillReachesEnvAsTheProgram) {
  std::string const program = MakeProgram("a=b");
  temp_.WriteFile("output", "child\n");
  ScopedEnvironment display("DISPLAY", nullptr);
  ScopedEnvironment xauthority("XAUTHORITY", "/tmp/auth");
  ScopedEnvironment home("HOME", "/home/x=y");
  EXPECT_EQ(Run(program), "child\n");
  // env reads leading operands that hold "=" as variables, so the full path would be taken for an
  // assignment and "root" for the program. Entering the folder with -C lets the program be named
  // "./setup.bin", which has no "=".
  std::string const folder = temp_.At("a=b/setup.app/Contents/MacOS");
  EXPECT_EQ(Lines(temp_.ReadFile("pkexec-argv")),
            (std::vector<std::string>{"/usr/bin/env", "-C", folder, "XAUTHORITY=/tmp/auth", "HOME=/home/x=y",
                                      "./setup.bin", "root"}));
  EXPECT_EQ(temp_.ReadFile("program-argv"), "root\n") << "only the one argument";
}

}  // namespace

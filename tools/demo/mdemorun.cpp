// mdemorun: starts the demo's setup.app (built by the demo_bundle target) with "root" and a
// private HOME.
//
//   mdemorun [--walk SHOTS] DEMO_FOLDER
//
// Without --walk the user drives the installer's windows on DISPLAY. With --walk the window
// script walk.script runs the installer and saves every window and box as a PNG (and its
// transcript) into SHOTS; each rule of the script is a step that must happen, and a walk that
// misses one (a window that never appeared, a picture not written) names it and ends with 4
// unless the installer's status is already a failure. As root the installer runs inside the end-to-end harness's private
// root, so it creates nothing in the machine's /Library, /Applications or /Users; as another user
// HOME is DEMO_FOLDER/home and folders it may not create are left out. The exit status is the
// installer's.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2EHarness.h"
#include "WalkSteps.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadText(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// walk.script with its screenshot folder put in.
std::string WalkScript(std::string const& shots) {
  std::string text = ReadText(M_DEMO_SCRIPT);
  for (std::size_t at; (at = text.find("@SHOTS@")) != std::string::npos;) text.replace(at, 7, shots);
  return text;
}

int Usage() {
  std::fputs("usage: mdemorun [--walk SHOTS] DEMO_FOLDER\n", stderr);
  return 2;
}

int RunInPrivateRoot(std::string const& demo, std::string const& shots) {
  MTempFolder temp;
  e2e::Harness harness(temp);
  std::string const bundle =
      harness.MakeBundle("/Users/tester/Downloads", "setup", demo + "/setup.app/Contents/MacOS/setup.bin");
  fs::copy(demo + "/setup.app/Contents/Resources", harness.Host(bundle + "/Contents/Resources"),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::vector<std::string> environment = harness.DisplayEnvironment();
  if (environment.empty()) {
    std::fputs("mdemorun: no display (DISPLAY is not set)\n", stderr);
    return 2;
  }
  environment.push_back("PATH=/usr/bin:/bin");
  environment.push_back("HOME=/Users/tester");
  int limitMs = 24 * 3600 * 1000;
  if (!shots.empty()) {
    // The temporary folder is at its own path inside the private root.
    fs::create_directories(temp.At("shots"));
    temp.WriteFile("walk.script", WalkScript(temp.At("shots")));
    environment.push_back("MSETUP_SCRIPT=" + temp.At("walk.script"));
    limitMs = 120000;
  }
  e2e::Result const result = harness.Run(bundle + "/Contents/MacOS/setup.bin", {"root"}, environment, limitMs);
  std::fputs(result.output.c_str(), stdout);
  std::fputs(result.errors.c_str(), stderr);
  if (!shots.empty()) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    fs::copy(temp.At("shots"), shots, fs::copy_options::recursive);
  }
  if (result.timedOut) std::fputs("mdemorun: the installer did not end in time\n", stderr);
  return result.status;
}

int RunAsUser(std::string const& demo, std::string const& shots) {
  std::string const home = demo + "/home";
  fs::create_directories(home);
  std::vector<std::string> environment = {"HOME=" + home, "PATH=/usr/bin:/bin"};
  for (char const* name : {"DISPLAY", "XAUTHORITY"})
    if (char const* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  if (!shots.empty()) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    std::string const script = demo + "/walk.script";
    std::ofstream(script, std::ios::binary) << WalkScript(fs::absolute(shots).string());
    environment.push_back("MSETUP_SCRIPT=" + script);
  }
  std::vector<char*> env;
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string program = demo + "/setup.app/Contents/MacOS/setup.bin";
  char root[] = "root";
  char* argv[] = {program.data(), root, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
    std::perror(program.c_str());
    return 2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string shots;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--walk") == 0) {
    if (i + 1 >= argc) return Usage();
    shots = fs::absolute(argv[i + 1]).string();
    i += 2;
  }
  if (argc - i != 1) return Usage();
  std::string const demo = fs::absolute(argv[i]).string();
  if (!fs::exists(demo + "/setup.app/Contents/Resources/setup.dat")) {
    std::fprintf(stderr, "mdemorun: %s holds no assembled setup.app (build the target demo_bundle)\n", demo.c_str());
    return 2;
  }
  bool const privateRoot = geteuid() == 0 && e2e::Harness::Unavailable().empty();
  int status = privateRoot ? RunInPrivateRoot(demo, shots) : RunAsUser(demo, shots);
  if (!shots.empty()) {
    std::printf("Screenshots: %s\n", shots.c_str());
    std::vector<std::string> const missed =
        walksteps::MissedSteps(ReadText(M_DEMO_SCRIPT), ReadText(shots + "/transcript.txt"), shots);
    for (std::string const& step : missed) std::fprintf(stderr, "mdemorun: %s\n", step.c_str());
    if (!missed.empty() && status == 0) status = 4;
  }
  return status;
}

// Uninstalling a product of 100,000 files of 1 KiB in 1,000 folders through the uninstaller's
// window on the headless window system: Uninstall clicked, the removal (the engine with its log
// lines and progress steps per file, the shortcuts, the registry, the state file, the installer
// copy and the folder), the closing box answered, the modal run ended. Against `rm -r` of the same
// folder. Three roads: as it is; elevated for a user, the product outside their home (only inside
// the folder the registry records); elevated, the product in their home (with their rights). The
// installed folder is copied again from a template (untimed) before every run. Real time, since
// rm runs in a child process. Prints rm time / uninstaller time (above 1: the uninstaller is
// faster). The elevated roads need root; without it they are skipped.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/InstallerBenchSupport.h"
#include "core/MEventBase.h"
#include "installer/MSetupApplication.h"
#include "installer/MUninstallWindow.h"
#include "io/MElevationTestSeam.h"
#include "io/MFile.h"
#include "io/MSystemPathTestSeam.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

namespace {

using installerbench::Run;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
// The user the elevated roads remove for.
constexpr uid_t kUser = 65534;

std::string Root() { return installerbench::ProcessRoot("uninstall-bench"); }
std::string Home() { return Root() + "/home"; }
std::string Outside() { return Root() + "/Applications/Demo"; }
std::string InHome() { return Home() + "/Demo"; }
std::string Template() { return Root() + "/template"; }
std::string TemplateOf(std::string const& target) { return Template() + (target == InHome() ? "/home" : "/outside"); }

void WriteFile(std::string const& path, std::string const& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), out);
  std::fclose(out);
}

// The installed product as the installer leaves it in target: its files in "Files", the state
// naming them, the installer copy.
void MakeTemplate(std::string const& target) {
  std::string const folder = TemplateOf(target);
  std::string state = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup name=\"Bench\" adminrights=\"0\" mainpath=\"" +
                      target + "\"><files enabled=\"1\" currentpath=\"" + target + "/Files\">";
  std::string const content(1024, 'x');
  for (int d = 0; d < kFolders; ++d) {
    std::string const name = "folder" + std::to_string(d);
    state += "<dir name=\"" + name + "\" op=\"create\">";
    for (int f = 0; f < kFilesPerFolder; ++f) {
      std::string const file = "file" + std::to_string(f) + ".dat";
      WriteFile(folder + "/Files/" + name + "/" + file, content);
      state += "<file name=\"" + file + "\" op=\"create\"/>";
    }
    state += "</dir>";
  }
  state += "</files></setup>\n";
  WriteFile(folder + "/setup.state", state);
  WriteFile(folder + "/setup.app/Contents/MacOS/setup.bin", "program");
}

// The product as installed again, and the registry recording it, as root wrote them.
void Restore(benchmark::State& s, std::string const& target) {
  s.PauseTiming();
  std::filesystem::remove_all(target);
  Run("cp -a '" + TemplateOf(target) + "' '" + target + "' && sync");
  std::string const registry = Text(MFile::GetSystemInstallationFile());
  WriteFile(registry, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Installations><Bench path=\"" + target +
                          "\"/></Installations>\n");
  s.ResumeTiming();
}

void Rm(benchmark::State& s) {
  for (auto _ : s) {
    Restore(s, Outside());
    Run("rm -r '" + Outside() + "'");
  }
}

void Uninstall(benchmark::State& s, std::string const& target, bool elevated) {
  if (elevated && geteuid() != 0) {
    s.SkipWithError("needs root");
    return;
  }
  installerbench::SteadyMachine machine;
  for (auto _ : s) {
    Restore(s, target);
    s.PauseTiming();
    std::filesystem::current_path(target);
    if (elevated) MSetElevationForTests(kUser, kUser, Utf8(Home()));
    auto window = std::make_unique<MUninstallWindow>(nullptr);
    s.ResumeTiming();
    machine.system.ScriptClick(MString("uninstaller"), MString("Uninstall"));
    machine.system.ScriptCall([] { MEventProcessor::Global.ExecuteEvents(); });
    machine.system.ScriptClick(MString(), MString("Button0"));
    window->RunModal();
    s.PauseTiming();
    if (elevated) MClearElevationForTests();
    if (std::filesystem::exists(target)) std::fprintf(stderr, "the folder was not removed\n");
    std::filesystem::current_path(Root());
    window.reset();
    s.ResumeTiming();
  }
}

void Uninstaller(benchmark::State& s) { Uninstall(s, Outside(), false); }
void Elevated(benchmark::State& s) { Uninstall(s, Outside(), true); }
void ElevatedHome(benchmark::State& s) { Uninstall(s, InHome(), true); }

}  // namespace

int main(int argc, char** argv) {
  RegisterWidgets();
  std::filesystem::create_directories(Home());
  std::filesystem::create_directories(Root() + "/Applications");
  // The user's home is theirs, and so is what the product put there.
  if (geteuid() == 0 && chown(Home().c_str(), kUser, kUser) != 0) std::fprintf(stderr, "chown failed\n");
  setenv("HOME", Home().c_str(), 1);
  MSetSystemPathRootForTests(Utf8(Root() + "/system"));
  MakeTemplate(Outside());
  MakeTemplate(InHome());
  if (geteuid() == 0) Run("chown -R " + std::to_string(kUser) + ":" + std::to_string(kUser) + " '" + TemplateOf(InHome()) + "'");
  MSetupApplication module;  // starts the font library of the style's font
  for (auto [name, body] : {std::pair{"uninstall/rm", &Rm}, std::pair{"uninstall/uninstaller", &Uninstaller},
                            std::pair{"uninstall/elevated", &Elevated}, std::pair{"uninstall/elevated_home", &ElevatedHome}})
    benchmark::RegisterBenchmark(name, body)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter rep("rm");
  benchmark::RunSpecifiedBenchmarks(&rep);
  rep.PrintRatios();
  benchmark::Shutdown();
  MSetSystemPathRootForTests(MString());
  std::filesystem::remove_all(Root());
  return 0;
}

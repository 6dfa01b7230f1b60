// Uninstalling a product of 20,000 files of 4 KiB in 200 folders through the uninstaller's removal
// (MUninstallWindow::PerformUninstallation on the headless window system: the engine with its log
// line and progress step per file, the shortcuts, the registry, the state file, the installer
// copy and the folder), against `rm -r` of the same folder. The installed folder is copied again
// from a template (untimed) before every run. Real time, since rm runs in a child process. Prints
// rm time / uninstaller time (above 1: the uninstaller is faster).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/InstallerBenchSupport.h"
#include "installer/MSetupApplication.h"
#include "installer/MUninstallWindow.h"
#include "io/MSystemPathTestSeam.h"

namespace {

using installerbench::kFilesPerFolder;
using installerbench::kFolders;
using installerbench::Run;

std::string Root() { return installerbench::ProcessRoot("uninstall-bench"); }

std::string Target() { return Root() + "/Applications/Demo"; }
std::string Template() { return Root() + "/template"; }

void WriteFile(std::string const& path, std::string const& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), out);
  std::fclose(out);
}

// The installed product as the installer leaves it: its files in "Files", the state naming them,
// the installer copy.
void MakeTemplate() {
  std::string state = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup name=\"Bench\" adminrights=\"0\" mainpath=\"" +
                      Target() + "\"><files enabled=\"1\" currentpath=\"" + Target() + "/Files\">";
  std::string const content(4096, 'x');
  for (int d = 0; d < kFolders; ++d) {
    std::string const folder = "folder" + std::to_string(d);
    state += "<dir name=\"" + folder + "\" op=\"create\">";
    for (int f = 0; f < kFilesPerFolder; ++f) {
      std::string const file = "file" + std::to_string(f) + ".dat";
      WriteFile(Template() + "/Files/" + folder + "/" + file, content);
      state += "<file name=\"" + file + "\" op=\"create\"/>";
    }
    state += "</dir>";
  }
  state += "</files></setup>\n";
  WriteFile(Template() + "/setup.state", state);
  WriteFile(Template() + "/setup.app/Contents/MacOS/setup.bin", "program");
}

void Restore(benchmark::State& s) {
  s.PauseTiming();
  std::filesystem::remove_all(Target());
  Run("cp -a '" + Template() + "' '" + Target() + "' && sync");
  s.ResumeTiming();
}

void Rm(benchmark::State& s) {
  for (auto _ : s) {
    Restore(s);
    Run("rm -r '" + Target() + "'");
  }
}

void Uninstaller(benchmark::State& s) {
  guitest::HeadlessMachine<rttest::FontStyle> machine;
  for (auto _ : s) {
    Restore(s);
    s.PauseTiming();
    std::filesystem::current_path(Target());
    auto window = std::make_unique<MUninstallWindow>(nullptr);
    s.ResumeTiming();
    window->PerformUninstallation();
    s.PauseTiming();
    if (std::filesystem::exists(Target())) std::fprintf(stderr, "the folder was not removed\n");
    std::filesystem::current_path(Root());
    window.reset();
    s.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterWidgets();
  std::filesystem::create_directories(Root() + "/home");
  std::filesystem::create_directories(Root() + "/Applications");
  setenv("HOME", (Root() + "/home").c_str(), 1);
  MString system;
  system.SetUTF8((Root() + "/system").c_str());
  MSetSystemPathRootForTests(system);
  MakeTemplate();
  MSetupApplication module;  // starts the font library of the style's font
  for (auto [name, body] : {std::pair{"uninstall/rm", &Rm}, std::pair{"uninstall/uninstaller", &Uninstaller}})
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

// Shared by the installer's benchmarks: their scratch folders below $TMPDIR (or /tmp), the tree
// the install benchmark works on, and the run of the loopback download benchmarks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/BenchRatio.h"
#include "gui/MEventLoop.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "widgets/RegisterWidgets.h"

namespace installerbench {

// The installed tree of the install benchmark: 200 folders of 100 files each.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

inline std::string TempBase() {
  char const* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// The benchmark's own folder, "<name>-<pid>", so that runs side by side do not meet.
inline std::string ProcessRoot(char const* name) { return TempBase() + "/" + name + "-" + std::to_string(getpid()); }

// A new empty folder "<prefix>XXXXXX".
inline std::string MakeTempFolder(char const* prefix) {
  std::string folder = TempBase() + "/" + prefix + "XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  return folder;
}

// A shell command; a failure is said on stderr and the run goes on.
inline void Run(std::string const& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// The tests' headless machine on the steady clock: the window repaints on real time.
struct SteadyMachine : guitest::HeadlessMachine<rttest::FontStyle> {
  SteadyMachine() {
    MClock::SetSource(nullptr);
    RegisterWidgets();
  }
};

// A connected blocking socket to the loopback server that has the request sent.
inline int SendRequest(unsigned short port, std::string const& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) std::abort();
  return fd;
}

// The main of a download benchmark: serves the routes on a loopback port (published in `server`
// while the runs last), runs the bare baseline and the measured download three times each, and
// prints bare time / measured time.
inline int DownloadBenchMain(int argc, char** argv, std::map<std::string, LoopbackServer::Step> routes,
                             LoopbackServer*& server, char const* bareName, void (*bare)(benchmark::State&),
                             char const* measuredName, void (*measured)(benchmark::State&)) {
  LoopbackServer running(LoopbackServer::Listen(0), std::move(routes));
  server = &running;
  for (auto [name, body] : {std::pair{bareName, bare}, std::pair{measuredName, measured}})
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter("bare");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  server = nullptr;
  return 0;
}

}  // namespace installerbench

// The update manager's download: a 256 MiB body with Content-Length from a loopback server into
// an unnamed temporary file, as a package goes, with the file bar following (headless window
// system), against a bare blocking recv loop that writes each piece it receives to an unnamed file
// in the same folder. After the runs the ratio bare time / DownloadFile time is printed (median
// of the repetitions, with their spread); 1.0 means the download costs nothing beyond the
// transfer. The download also reports how much its run raised the process's peak memory.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "bench/InstallerBenchSupport.h"
#include "installer/MPrivateCopy.h"
#include "installer/MSetupTestSeam.h"
#include "installer/MUpdateInstallerWindow.h"
#include "io/MFileStream.h"

namespace {

constexpr std::size_t kBodyBytes = 256u << 20;

LoopbackServer* server = nullptr;

std::map<std::string, LoopbackServer::Step> Routes() {
  std::string body(kBodyBytes, '\0');
  uint32_t x = 12345;
  for (auto& b : body) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  LoopbackServer::Step step;
  step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return {{"/u/?op=getupdate&updatename=big", step}};
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Bare(benchmark::State& s) {
  std::vector<char> buffer(64 << 10);
  for (auto _ : s) {
    // The same folder (and disk) the download's file is made in.
    MFileStream file;
    MOpenInstallerTemporaryFile(file);
    int const out = file.GetDescriptor();
    int fd = installerbench::SendRequest(
        server->Port(), "GET /u/?op=getupdate&updatename=big HTTP/1.0\nHost: 127.0.0.1:80\nConnection: Close\n\n");
    std::size_t got = 0;
    for (;;) {
      ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got < kBodyBytes) std::abort();
  }
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kBodyBytes));
}

void Download(benchmark::State& s) {
  installerbench::SteadyMachine machine;
  std::string const folder = installerbench::MakeTempFolder("update_bench_");
  std::ofstream(folder + "/setup.state") << "<s name=\"P\" mainpath=\"" << folder << "\" updateaddress=\"127.0.0.1/u\" "
                                         << "updateaddressmac=\"127.0.0.1/u\"/>";
  auto const previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  MSetUpdateServerPortForTests(server->Port());
  {
    MUpdateInstallerWindow window(nullptr);
    window.DeriveAddress();
    long const peakBefore = PeakKiB();
    for (auto _ : s) {
      MFileStream stream;
      MOpenInstallerTemporaryFile(stream);
      window.DownloadFile(MString("op=getupdate&updatename=big"), stream, window.fileProgress);
      if (stream.GetSize() != static_cast<long long>(kBodyBytes)) s.SkipWithError("the download did not complete");
    }
    s.counters["peak_growth_KiB"] = static_cast<double>(PeakKiB() - peakBefore);
  }
  MSetUpdateServerPortForTests(0);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kBodyBytes));
}

}  // namespace

int main(int argc, char** argv) {
  return installerbench::DownloadBenchMain(argc, argv, Routes(), server, "update/bare", Bare, "update/DownloadFile",
                                           Download);
}

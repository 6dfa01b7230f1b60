// The downloader: 256 MiB in 64 parts of 4 MiB from one loopback mirror through the whole run
// (headless window system, progress window on the steady clock, the final box answered), against
// a bare loop that fetches the same parts over blocking sockets and hashes each with MMD5Stream.
// The run also writes the file, hashes it once more and keeps its state file, as the downloader
// must. After the runs the ratio bare time / downloader time is printed (median of the
// repetitions, with their spread); 1.0 means the downloader costs nothing beyond the transfer.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/InstallerBenchSupport.h"
#include "installer/MDownloader.h"
#include "io/MMD5Stream.h"
#include "io/MMemoryStream.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"
#include "tests/support/ZlibText.h"

namespace {

constexpr int kParts = 64;
constexpr std::size_t kPartBytes = 4u << 20;

// The product's bytes and the mirror's routes below /m/P/: the index and every part.
struct Product {
  Product() : bytes(kPartBytes * kParts) {
    uint32_t x = 12345;
    for (auto& b : bytes) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<char>(x >> 24);
    }
    std::string index = "<i Size=\"" + std::to_string(bytes.size()) + "\"><File ID=\"F\" md5=\"" + Hash(bytes.data(), bytes.size()) +
                        "\">f.bin";
    for (int i = 0; i < kParts; ++i) {
      index += "<Part md5=\"" + Hash(Part(i), kPartBytes) + "\">" + std::to_string(i + 1) + "</Part>";
      routes["/m/P/F." + std::to_string(i + 1) + ".zip"] = Reply(std::string(Part(i), kPartBytes));
    }
    routes["/m/P/INDEX.ZIP"] = Reply(ZlibCompress(index + "</File></i>"));
  }
  static std::string Hash(char const* data, std::size_t size) {
    MCHARBuffer const text = MMD5Stream::Get(data, static_cast<int>(size)).GetUTF8(true);
    return text.GetPointer();
  }
  static LoopbackServer::Step Reply(std::string const& body) {
    LoopbackServer::Step step;
    step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return step;
  }
  char const* Part(int i) const { return bytes.data() + static_cast<std::size_t>(i) * kPartBytes; }

  std::vector<char> bytes;
  std::map<std::string, LoopbackServer::Step> routes;
};

LoopbackServer* mirror = nullptr;

// One part over a blocking socket: the body after the head, hashed.
std::string FetchAndHash(int part, std::vector<char>& buffer) {
  int fd = installerbench::SendRequest(
      mirror->Port(), "GET /m/P/F." + std::to_string(part + 1) + ".zip HTTP/1.0\nHost: 127.0.0.1\nConnection: Close\n\n");
  std::size_t got = 0;
  for (;;) {
    if (got == buffer.size()) buffer.resize(buffer.size() * 2);
    ssize_t n = ::recv(fd, buffer.data() + got, buffer.size() - got, 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view const all(buffer.data(), got);
  std::size_t const body = all.find("\r\n\r\n") + 4;
  MMD5Stream md5;
  md5.Write(buffer.data() + body, static_cast<int>(got - body));
  md5.Finalize();
  MCHARBuffer const text = md5.GetHash().GetUTF8(true);
  return text.GetPointer();
}

void Bare(benchmark::State& s) {
  std::vector<char> buffer(kPartBytes + 4096);
  for (auto _ : s)
    for (int i = 0; i < kParts; ++i) benchmark::DoNotOptimize(FetchAndHash(i, buffer));
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPartBytes) * kParts);
}

void Downloader(benchmark::State& s) {
  installerbench::SteadyMachine machine;
  std::string const folder = installerbench::MakeTempFolder("downloader_bench_");
  std::string const definition =
      "<d ID=\"P\"><Mirror>http://127.0.0.1:" + std::to_string(mirror->Port()) + "/m</Mirror></d>";
  MString bundle;
  bundle.SetUTF8((folder + "/dl.app").c_str());
  for (auto _ : s) {
    s.PauseTiming();
    std::filesystem::remove_all(folder + "/dl");
    MMemoryStream stream;
    stream.Write(definition.data(), static_cast<int>(definition.size()));
    stream.Seek(0, MStream::Begin);
    // The final box: the progress window's loop turns first whenever a part outlasts the grace.
    MWindowSystemHeadless::Action ok;
    ok.kind = MWindowSystemHeadless::Action::Click;
    ok.when = [](MControl& window) { return dynamic_cast<MMessageDialogWindow*>(&window) != nullptr; };
    ok.control = MString("Button0");
    MWindowSystemHeadless::Action rec; rec.when = ok.when; rec.callback = [&machine] { auto* b = dynamic_cast<MMessageDialogWindow*>(machine.system.GetInnermostModalWindow()); MCHARBuffer t = b->InfoStatic->GetContent().GetText().GetUTF8(true); fprintf(stderr, "BOX %s\n", t.GetPointer()); };
    machine.system.AddAction(std::move(rec));
    machine.system.AddAction(std::move(ok));
    s.ResumeTiming();
    MPerformDownloading(stream, bundle);
  }
  if (std::filesystem::file_size(folder + "/dl/f.bin") != kPartBytes * kParts)
    s.SkipWithError("the download did not complete");
  std::filesystem::remove_all(folder);
  s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(kPartBytes) * kParts);
}

}  // namespace

int main(int argc, char** argv) {
  return installerbench::DownloadBenchMain(argc, argv, Product().routes, mirror, "download/bare", Bare,
                                           "download/downloader", Downloader);
}

// A 256 MiB download from a loopback server through MHTTPStream against libcurl on the same
// server. After the runs the ratio curl time / MHTTPStream time is printed (1.0 = as fast); with
// --benchmark_repetitions, the median with the spread of the repetitions.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRatio.h"
#include "io/MHTTPStream.h"

namespace {

constexpr long long kBodyBytes = 256LL << 20;

// Serves every connection with the same reply: a head with "Content-Length" and 256 MiB of body.
class DownloadServer {
public:
  // One mebibyte is sent over and over, so the body never exists in memory as a whole.
  DownloadServer() : chunk_(1 << 20, 'x') {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    // sin_port stays zero from the initialisation, so the system picks a free port, and
    // getsockname reads it back for port_. The thread starts last, when every member it uses is
    // ready.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~DownloadServer() {
    // The thread is joined before the listener closes, because Run polls that descriptor until it
    // sees stop_.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  unsigned short Port() const { return port_; }

private:
  void Run() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // Wakes at least every 50 ms to look at stop_. Connections are served one after another on
      // this thread.
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Serve(fd);
      ::close(fd);
    }
  }

  void Serve(int fd) {
    std::string request;
    char buffer[4096];
    // Searching the whole text after each read also finds an end of head that was split over two
    // reads. What the request asks for is not looked at, and a client silent for 5 s is dropped.
    while (request.find("\n\n") == std::string::npos && request.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return;
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n";
    if (!SendAll(fd, head.data(), head.size())) return;
    for (long long left = kBodyBytes; left > 0 && !stop_;) {
      std::size_t piece = left < static_cast<long long>(chunk_.size()) ? static_cast<std::size_t>(left) : chunk_.size();
      if (!SendAll(fd, chunk_.data(), piece)) return;
      left -= static_cast<long long>(piece);
    }
  }

  static bool SendAll(int fd, char const* data, std::size_t size) {
    while (size > 0) {
      // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that
      // would end the process. send may take only part of the data, so the loop goes on from where
      // it stopped.
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  std::vector<char> chunk_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// The benchmarks are plain functions and reach the server through this pointer, which main sets
// before running them.
DownloadServer* server = nullptr;

void DownloadMHTTP(benchmark::State& state) {
  int const piece = static_cast<int>(state.range(0));
  std::vector<char> buffer(static_cast<std::size_t>(piece));
  for (auto _ : state) {
    // A new stream for each iteration puts the connection and the request into the measured time;
    // DownloadCurl likewise makes a new handle each time.
    MHTTPStream http;
    http.InitGET(MString("127.0.0.1"), MString("/data.bin"), nullptr, server->Port());
    if (!http.Process(5)) state.SkipWithError("request failed");
    long long total = 0;
    for (;;) {
      int n = http.Read(buffer.data(), piece);
      // The end of the data and a failure both leave the loop here; the byte count below tells a
      // complete download from a broken one.
      if (n <= 0) break;
      total += n;
    }
    if (total != kBodyBytes) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBodyBytes);
}

size_t Discard(char*, size_t size, size_t count, void* total) {
  *static_cast<long long*>(total) += static_cast<long long>(size * count);
  // libcurl takes any other count as a write error and aborts the transfer.
  return size * count;
}

void DownloadCurl(benchmark::State& state) {
  std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/data.bin";
  for (auto _ : state) {
    CURL* curl = curl_easy_init();
    long long total = 0;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("curl failed");
    curl_easy_cleanup(curl);
    if (total != kBodyBytes) state.SkipWithError("short download");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBodyBytes);
}

}  // namespace

int main(int argc, char** argv) {
  // libcurl's global state is set up while the server thread does not exist yet.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  DownloadServer running;
  server = &running;
  std::vector<int> const pieces = {1024, 16384, 65536};
  auto* mhttp = benchmark::RegisterBenchmark("download_mhttp", DownloadMHTTP);
  for (int p : pieces) mhttp->Arg(p);
  // Measured in real time, because time spent waiting for the server thread does not show in the
  // CPU time of this one.
  mhttp->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
  benchmark::RegisterBenchmark("download_curl", DownloadCurl)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
  benchmark::Initialize(&argc, argv);
  benchratio::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n256 MiB over loopback, by read size of MHTTPStream");
  benchratio::Reporter::PrintHeading("curl");
  for (int p : pieces) {
    char label[48];
    std::snprintf(label, sizeof label, "MHTTPStream, read size %5d", p);
    // The argument is part of the run's name, as in download_mhttp/16384.
    reporter.PrintRatio(label, "download_curl", "download_mhttp/" + std::to_string(p));
  }
  benchmark::Shutdown();
  server = nullptr;
  curl_global_cleanup();
  return 0;
}

#pragma once

// A scripted TCP server on 127.0.0.1 for the socket and HTTP tests. It listens on a free port (or
// on a listening socket it is given: any port, in another network namespace) and
// serves one connection per script step, in order, on its own thread: it reads the request (an HTTP
// head and as many body bytes as its Content-Length says, or a fixed byte count, or nothing),
// records the raw bytes, sends the step's reply (at once, or in pieces with pauses between them)
// and then closes, holds the connection open for a while, or resets it. Every blocking call has a
// time-out, so a test that goes wrong fails instead of hanging.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
  struct Step {
    enum class Read { HttpRequest, Bytes, Nothing };
    // Hold: close after holdMilliseconds; HoldUntilReleased: close after Release (or the stop).
    enum class End { Close, Hold, Reset, HoldUntilReleased };

    std::string reply;
    Read read = Read::HttpRequest;
    int readBytes = 0;  // with Read::Bytes: read at least this many bytes first
    End end = End::Close;
    int holdMilliseconds = 0;  // keep the connection open this long after the reply, then end it
    // When not empty, the reply goes out in pieces of these sizes (what is left after them is one
    // last piece), each sent on its own after a pause of pauseMilliseconds.
    std::vector<std::size_t> pieces;
    int pauseMilliseconds = 0;
    bool replyAfterRelease = false;  // the reply waits for Release (or the stop)
    // After the reply, generatedSize more bytes made as they are sent: generate fills count
    // bytes of the body from offset on. For bodies too large to hold (called from the serving
    // thread; it must not touch the test's state).
    unsigned long long generatedSize = 0;
    std::function<void(unsigned long long offset, char* out, std::size_t count)> generate;
  };

  // Time a blocking call of the server waits at most.
  static constexpr int kWaitMilliseconds = 5000;

  // Listens on a free port.
  explicit LoopbackServer(std::vector<Step> script) : LoopbackServer(Listen(0), std::move(script)) {}

  // As above, waiting up to connectMilliseconds for each connection of the script: for a client
  // that works long between its requests (a large reply under the sanitizers).
  LoopbackServer(std::vector<Step> script, int connectMilliseconds)
      : script_(std::move(script)), connectMilliseconds_(connectMilliseconds), listener_(Listen(0)) {
    Start(&LoopbackServer::Run);
  }

  // Serves on a listening socket made elsewhere (Listen, or one in another network namespace);
  // takes it over. A negative descriptor gives a server that serves nothing (port 0).
  LoopbackServer(int listener, std::vector<Step> script) : script_(std::move(script)), listener_(listener) {
    Start(&LoopbackServer::Run);
  }

  // Serves by path until destroyed, every connection on a thread of its own: the request's target
  // (the second word of its first line, the query included) picks its step; an unknown target gets
  // "404 Not Found". Steps read the HTTP request whatever their Read says.
  LoopbackServer(int listener, std::map<std::string, Step> routes) : routes_(std::move(routes)), listener_(listener) {
    Start(&LoopbackServer::RunRoutes);
  }

  // Ends the connections held until released and sends the replies held back until then.
  void Release() { released_ = true; }

  // A listening socket on 127.0.0.1 at the port (0: a free one) in the calling thread's network
  // namespace; -1 when the port cannot be had.
  static int Listen(unsigned short port) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
      ::close(listener);
      return -1;
    }
    return listener;
  }

  LoopbackServer(LoopbackServer const&) = delete;
  LoopbackServer& operator=(LoopbackServer const&) = delete;

  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : connections_) t.join();
    if (listener_ >= 0) ::close(listener_);
  }

  unsigned short Port() const { return port_; }

  // Waits until every step has been served (or the server gave up); false on time-out.
  bool WaitDone(int milliseconds = kWaitMilliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; });
  }

  // The raw bytes received on each connection so far, in order of the connections.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // Waits until `count` connections have each sent a whole HTTP head: an accepted connection
  // whose request has not arrived yet does not count. False on time-out.
  bool WaitHeads(std::size_t count, int milliseconds = kWaitMilliseconds) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      std::vector<std::string> const requests = Requests();
      if (std::count_if(requests.begin(), requests.end(),
                        [](std::string const& r) { return HeadEnd(r) != std::string::npos; }) >= static_cast<long>(count))
        return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // A port on 127.0.0.1 where nothing listens (bound briefly, then released).
  static unsigned short UnusedPort() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
  }

private:
  // Learns the port and starts serving on the listener, when there is one.
  void Start(void (LoopbackServer::*run)()) {
    if (listener_ < 0) return;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, run] { (this->*run)(); });
  }

  // Waits for the descriptor to be readable in short slices so that a stop is noticed quickly.
  bool WaitReadable(int fd, int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) return true;
    }
    return false;
  }

  // Receives what has arrived and appends it to the record of the connection; false when the
  // peer closed, failed or went quiet.
  bool ReceiveSome(int fd, std::size_t index) {
    if (!WaitReadable(fd, kWaitMilliseconds)) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    requests_[index].append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  std::string Snapshot(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[index];
  }

  static std::size_t HeadEnd(std::string const& bytes) {
    std::size_t lf = bytes.find("\n\n");
    std::size_t crlf = bytes.find("\r\n\r\n");
    if (lf == std::string::npos && crlf == std::string::npos) return std::string::npos;
    if (crlf == std::string::npos || (lf != std::string::npos && lf < crlf)) return lf + 2;
    return crlf + 4;
  }

  static std::size_t ContentLength(std::string const& head) {
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t at = lower.find("\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 16, nullptr, 10));
  }

  bool RequestComplete(Step const& step, std::string const& bytes) {
    if (step.read == Step::Read::Nothing) return true;
    if (step.read == Step::Read::Bytes) return bytes.size() >= static_cast<std::size_t>(step.readBytes);
    std::size_t end = HeadEnd(bytes);
    return end != std::string::npos && bytes.size() >= end + ContentLength(bytes.substr(0, end));
  }

  void Serve(int fd, Step const& step, std::size_t index) {
    timeval timeout{kWaitMilliseconds / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    while (!RequestComplete(step, Snapshot(index)) && ReceiveSome(fd, index)) {}
    Reply(fd, step);
  }

  void Reply(int fd, Step const& step) {
    while (step.replyAfterRelease && !stop_ && !released_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (step.pieces.empty()) {
      SendAll(fd, step.reply.data(), step.reply.size());
    } else {
      // No coalescing of small pieces: each leaves as its own segment.
      int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::size_t at = 0;
      for (std::size_t i = 0; at < step.reply.size() && !stop_; ++i) {
        if (i > 0) Pause(step.pauseMilliseconds);
        std::size_t rest = step.reply.size() - at;
        std::size_t size = i < step.pieces.size() ? std::min(step.pieces[i], rest) : rest;
        if (!SendAll(fd, step.reply.data() + at, size)) break;
        at += size;
      }
    }
    if (step.generatedSize > 0) {
      std::vector<char> block(1 << 18);
      for (unsigned long long at = 0; at < step.generatedSize && !stop_;) {
        std::size_t const count = static_cast<std::size_t>(std::min<unsigned long long>(block.size(), step.generatedSize - at));
        step.generate(at, block.data(), count);
        if (!SendAll(fd, block.data(), count)) break;
        at += count;
      }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.holdMilliseconds);
    while (!stop_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (step.end == Step::End::HoldUntilReleased && !stop_ && !released_)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (step.end == Step::End::Reset) {
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
  }

  static bool SendAll(int fd, char const* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
      ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void Pause(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop_ && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::size_t NewRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.emplace_back();
    return requests_.size() - 1;
  }

  void ServeRoute(int fd, std::size_t index) {
    timeval timeout{kWaitMilliseconds / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Step const request;
    while (!RequestComplete(request, Snapshot(index)) && ReceiveSome(fd, index)) {}
    std::string const bytes = Snapshot(index);
    std::size_t const start = bytes.find(' ');
    std::size_t const end = start == std::string::npos ? start : bytes.find_first_of(" \r\n", start + 1);
    std::string const target = end == std::string::npos ? std::string() : bytes.substr(start + 1, end - start - 1);
    auto const route = routes_.find(target);
    Step notFound;
    notFound.reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    Reply(fd, route == routes_.end() ? notFound : route->second);
  }

  void RunRoutes() {
    while (!stop_) {
      if (!WaitReadable(listener_, 50)) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::size_t const index = NewRequest();
      connections_.emplace_back([this, fd, index] { ServeRoute(fd, index); });
    }
  }

  // A connection waits on the listener within connectMilliseconds_; false at the time-out or the
  // stop, which is seen within 50 ms.
  bool WaitForConnection() {
    auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectMilliseconds_);
    while (!stop_) {
      if (WaitReadable(listener_, 50)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
    }
    return false;
  }

  void Run() {
    for (std::size_t i = 0; i < script_.size() && !stop_; ++i) {
      if (!WaitForConnection()) break;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) break;
      Serve(fd, script_[i], NewRequest());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    done_changed_.notify_all();
  }

  std::vector<Step> script_;
  std::map<std::string, Step> routes_;
  int connectMilliseconds_ = kWaitMilliseconds;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
  std::atomic<bool> released_{false};
};

namespace loopback {

// A step that sends the reply as it stands.
inline LoopbackServer::Step Reply(std::string const& reply) {
  LoopbackServer::Step step;
  step.reply = reply;
  return step;
}

// An HTTP/1.0 "200 OK" reply with its Content-Length.
inline std::string Ok(std::string const& body) {
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace loopback

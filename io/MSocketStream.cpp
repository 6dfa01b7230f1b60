#include "io/MSocketStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

sockaddr_in SocketAddress(MIPADDRESS address, MPORT port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = address.address;
  return a;
}

}  // namespace

MSocketStream::~MSocketStream() { Close(); }

void MSocketStream::InitTCP() {
  protoent entry{};
  protoent* found = nullptr;
  char scratch[1024];
  if (getprotobyname_r("tcp", &entry, scratch, sizeof scratch, &found) != 0 || found == nullptr)
    MThrow(512, "Could not retrieve TCP protocol info.");
  protocol_ = found->p_proto;

  Close();
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol_);
  if (socket_ < 0) {
    socket_ = -1;
    MThrow(512, "Could not create TCP socket.");
  }
  cancelSocket_.store(socket_);
  // A cancel that came while the socket was made must still end this connection.
  if (cancelled_.load()) ::shutdown(socket_, SHUT_RDWR);
  timeval timeout{};
  timeout.tv_sec = receiveTimeoutMilliseconds_ / 1000;
  timeout.tv_usec = (receiveTimeoutMilliseconds_ % 1000) * 1000;
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  disconnected_ = 1;
  lastReadEnd_ = ReadEnd::None;
  received_ = 0;
  pendingError_ = 0;
  // The local name is looked up only when asked for (GetLocalHost): on a host whose name the
  // name service must answer, a lookup per connection would cost a round trip (or its time-out).
  localHostAsked_ = false;
  datagram_ = 0;
}

MNetEntity const& MSocketStream::GetLocalHost() {
  if (!localHostAsked_) {
    localHostAsked_ = true;
    // It only describes this end: a host whose own name does not resolve still reaches servers.
    try {
      ResolveHost();
    } catch (MException const&) {}
  }
  return *this;
}

void MSocketStream::Cancel() {
  cancelled_.store(true);
  // Wakes a receive or a connect under way on the socket.
  int const fd = cancelSocket_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void MSocketStream::Close() {
  cancelSocket_.store(-1);
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  // Bytes of this connection must never be read as those of the next one.
  receiveBegin_ = receiveEnd_ = 0;
}

void MSocketStream::EnsureInitialized() const {
  if (socket_ < 0) MThrow(512, "The network socket stream has not been initialized.");
}

void MSocketStream::Write(void const* data, int size) {
  if (datagram_) {
    if (SendTo(data, size, peerAddress_, peerPort_, 0) < size) MThrow(512, "Not all data have been sent.");
    return;
  }
  if (socket_ < 0) MThrow(512, "Could not write to socket stream.");
  if (size <= 0) return;

  char const* bytes = static_cast<char const*>(data);
  int sent = 0;
  while (sent < size) {
    ssize_t n = ::send(socket_, bytes + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || WouldBlock(errno)) break;
    disconnected_ = 1;
    if (sent == 0) MThrow(512, "All data were not sent before target disconnected.");
    break;
  }
  if (sent < size) MThrow(512, "Not all data have been sent.");
}

int MSocketStream::SendTo(void const* data, int size, MIPADDRESS address, MPORT port, int flags) {
  EnsureInitialized();
  sockaddr_in target = SocketAddress(address, port);
  for (;;) {
    ssize_t n = ::sendto(socket_, data, size > 0 ? static_cast<size_t>(size) : 0, flags | MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr const*>(&target), sizeof target);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    return WouldBlock(errno) ? 0 : -1;
  }
}

int MSocketStream::Read(void* data, int size) {
  EnsureInitialized();
  if (size <= 0) return 0;
  if (cancelled_.load()) {
    lastReadEnd_ = ReadEnd::Cancelled;
    return 0;
  }
  char* bytes = static_cast<char*>(data);
  int got = 0;
  while (got < size) {
    if (receiveBegin_ < receiveEnd_) {
      int take = std::min(size - got, receiveEnd_ - receiveBegin_);
      std::memcpy(bytes + got, receiveBuffer_.get() + receiveBegin_, static_cast<std::size_t>(take));
      receiveBegin_ += take;
      got += take;
      received_ += take;
      continue;
    }
    // The buffer is empty. A rest at least as large as the buffer goes straight to the caller;
    // a smaller one takes whatever has arrived, up to a whole buffer, for the reads to come.
    bool direct = size - got >= kReceiveBufferSize;
    if (!direct && !receiveBuffer_) receiveBuffer_ = std::make_unique<char[]>(kReceiveBufferSize);
    char* target = direct ? bytes + got : receiveBuffer_.get();
    std::size_t room = static_cast<std::size_t>(direct ? size - got : kReceiveBufferSize);
    if (pendingError_ != 0) {
      pendingError_ = 0;
      disconnected_ = 1;
      lastReadEnd_ = ReadEnd::Failed;
      return got > 0 ? got : -1;
    }
    if (hasReadDeadline_) {
      auto const left =
          std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - std::chrono::steady_clock::now());
      pollfd p{socket_, POLLIN, 0};
      int const ready =
          left.count() > 0 ? ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1 << 30))) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        lastReadEnd_ = ReadEnd::TimedOut;
        return got;
      }
    }
    ssize_t n = ::recv(socket_, target, room, 0);
    if (n > 0) {
      if (direct) {
        got += static_cast<int>(n);
        received_ += n;
      } else {
        receiveBegin_ = 0;
        receiveEnd_ = static_cast<int>(n);
      }
      continue;
    }
    if (cancelled_.load()) {
      lastReadEnd_ = ReadEnd::Cancelled;
      return got;
    }
    if (n == 0) {
      lastReadEnd_ = ReadEnd::Closed;
      return got;
    }
    if (errno == EINTR) continue;
    if (WouldBlock(errno)) {
      lastReadEnd_ = ReadEnd::TimedOut;
      return got;
    }
    disconnected_ = 1;
    lastReadEnd_ = ReadEnd::Failed;
    return got > 0 ? got : -1;
  }
  lastReadEnd_ = ReadEnd::Filled;
  return got;
}

MTCPClient::~MTCPClient() = default;

void MTCPClient::Connect(MPORT port) {
  EnsureInitialized();
  if (port != 0) server.port = port;
  sockaddr_in target = SocketAddress(server.address, server.port);
  // Without blocking, so that a peer whose queue is full cannot hold the caller for minutes.
  int const flags = fcntl(socket_, F_GETFL);
  bool connected = false;
  if (flags >= 0 && !cancelled_.load() && fcntl(socket_, F_SETFL, flags | O_NONBLOCK) == 0) {
    int result = ::connect(socket_, reinterpret_cast<sockaddr const*>(&target), sizeof target);
    if (result == 0) {
      connected = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
      auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(connectTimeoutMilliseconds_);
      for (;;) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || cancelled_.load()) break;
        // Short slices: a cancel from another thread is seen within a tenth of a second.
        pollfd p{socket_, POLLOUT, 0};
        int const ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        connected = getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && !cancelled_.load() &&
                    (error == 0 || error == ECONNRESET || error == EPIPE);
        // A reset can only follow an accepted connection: it is connected, and the first read
        // reports the reset, as after a blocking connect.
        if (connected && error != 0) pendingError_ = error;
        break;
      }
    }
    fcntl(socket_, F_SETFL, flags);
  }
  if (!connected) {
    MThrow(512, "Could not connect to a TCP server (host {0}, port {1}, code {2}).", server.address.GetString(),
           static_cast<int>(server.port), -1);
  }
  disconnected_ = 0;
}

#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "io/MSocketAddress.h"
#include "io/MStream.h"

// A blocking IPv4 TCP socket as a stream. Reads wait at most the receive time-out (5 seconds) for
// more data; a short or empty read means the peer closed, the time-out passed or the connection
// broke, and GetLastReadEnd says which. Sends never raise SIGPIPE: a send to a closed peer fails
// with an MException (code 512) instead. The MNetEntity part describes the local host once
// GetLocalHost has looked it up and the local name resolved (it is not needed to connect). The
// stream owns its socket.
// Reads go through a receive buffer, so that a caller reading in small pieces does not pay one
// receive call per piece: what has arrived beyond a read waits there for the next one and is
// dropped with the socket (Close, InitTCP). Callers therefore read only through Read, never with
// recv on GetSocket. One thread at a time, except Cancel.
class MSocketStream : public MStream, public MNetEntity {
public:
  // How the most recent Read ended.
  enum class ReadEnd {
    None,       // no read has ended yet on this socket
    Filled,     // every byte asked for arrived
    Closed,     // the peer closed the connection (orderly)
    TimedOut,   // the receive time-out passed
    Failed,     // a receive error (connection reset and the like); the stream is disconnected
    Cancelled,  // Cancel was called
  };

  MSocketStream() = default;
  ~MSocketStream() override;

  // A new TCP socket with the receive time-out, replacing (and closing) any previous one.
  // Throws "Could not retrieve TCP protocol info." or "Could not create TCP socket." (512).
  void InitTCP();
  void Close();
  // Throws "The network socket stream has not been initialized." (512) when there is no socket.
  void EnsureInitialized() const;
  // The MNetEntity part, looked up as the local host at the first call after InitTCP; unresolved
  // (resolved 0) when the local name does not resolve. Never throws.
  MNetEntity const& GetLocalHost();

  // Sends every byte (blocking). Throws "Could not write to socket stream." without a socket,
  // "All data were not sent before target disconnected." when the first send fails, and "Not all
  // data have been sent." when the data went out only in part (all code 512).
  void Write(void const* data, int size) override;
  // One sendto to the address and port: bytes sent, 0 when it would block, -1 on failure.
  int SendTo(void const* data, int size, MIPADDRESS address, MPORT port, int flags);
  // Reads until size bytes arrived, the peer closed, the time-out passed or an error occurred;
  // returns the bytes read, or -1 on an error before any byte arrived. Never throws for those.
  int Read(void* data, int size) override;

  // Ends the transfer for good, from any thread: a read or connect under way returns at once (a
  // read with what it has, ending Cancelled), and every later connect fails and read gives 0.
  // Meant for a Cancel button while a worker thread transfers; it must not race with InitTCP,
  // Close or the destruction of the stream.
  void Cancel();
  bool IsCancelled() const { return cancelled_.load(); }

  int GetSocket() const { return socket_; }
  bool IsDisconnected() const { return disconnected_ != 0; }
  ReadEnd GetLastReadEnd() const { return lastReadEnd_; }
  // Bytes Read has delivered from the current socket since InitTCP (bytes still waiting in the
  // receive buffer do not count).
  long long GetReceivedCount() const { return received_; }

protected:
  int socket_ = -1;
  int protocol_ = 0;
  MIPADDRESS peerAddress_;
  MPORT peerPort_ = 0;
  // Non-zero sends every Write to the peer address and port through SendTo.
  int datagram_ = 0;
  int disconnected_ = 1;
  // The receive time-out InitTCP sets on each new socket.
  int receiveTimeoutMilliseconds_ = 5000;
  // How long MTCPClient::Connect waits for the peer to accept.
  int connectTimeoutMilliseconds_ = 15000;
  // When set, reads that would wait beyond this moment end TimedOut (whatever the receive
  // time-out), so that a peer trickling bytes cannot hold a reader longer.
  bool hasReadDeadline_ = false;
  std::chrono::steady_clock::time_point readDeadline_;
  std::atomic<bool> cancelled_{false};
  // An error the connection met before any read (a reset right after the peer accepted), kept
  // for the first read to report.
  int pendingError_ = 0;
  // The socket as Cancel sees it from another thread.
  std::atomic<int> cancelSocket_{-1};
  // GetLocalHost has looked the local name up since InitTCP.
  bool localHostAsked_ = false;

private:
  // Large enough that one receive takes what loopback and fast links deliver at once.
  static constexpr int kReceiveBufferSize = 64 * 1024;

  ReadEnd lastReadEnd_ = ReadEnd::None;
  long long received_ = 0;
  // Received bytes no Read has taken yet: receiveBuffer_[receiveBegin_, receiveEnd_). Allocated at
  // the first read that needs it.
  std::unique_ptr<char[]> receiveBuffer_;
  int receiveBegin_ = 0;
  int receiveEnd_ = 0;
};

// The client side of a TCP connection: InitTCP, server.Resolve(host text), Connect(port), then
// Write and Read. One thread at a time.
class MTCPClient : public MSocketStream {
public:
  MTCPClient() = default;
  ~MTCPClient() override;

  // Connects to the resolved server; a port other than 0 replaces the server's stored port. Waits
  // at most the connect time-out (15 s) for the peer to accept, and not at all once cancelled.
  // Throws "Could not connect to a TCP
  // server (host {0}, port {1}, code {2})." (512).
  void Connect(MPORT port);

  MNetEntity server;
};

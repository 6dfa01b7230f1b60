// MHTTPStream::Process on arbitrary reply bytes: the bytes come from the other end of a socket
// pair (then that end closes for writing), the request goes unread into the pair, and the body is
// read to its end in pieces of varying size. No redirect is followed (it would connect).
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MException.h"
#include "io/MHTTPStream.h"

namespace {

// An HTTP stream over a descriptor the fuzzer made, as if connected.
class PairedHTTPStream : public MHTTPStream {
public:
  explicit PairedHTTPStream(int fd) {
    socket_ = fd;
    disconnected_ = 0;
    headTimeoutMilliseconds_ = 2000;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  // The whole reply must fit in the pair's buffer: nothing reads it concurrently.
  if (size > 100000) return 0;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  int const big = 1 << 20;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  std::size_t sent = 0;
  while (sent < size) {
    ssize_t const n = write(ends[0], data + sent, size - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  shutdown(ends[0], SHUT_WR);
  {
    PairedHTTPStream http(ends[1]);
    try {
      http.Process(0);
      http.GetBodyEnd();
      std::vector<char> buffer(4096);
      int piece = 1;
      for (;;) {
        int const n = http.Read(buffer.data(), piece);
        if (n <= 0) break;
        piece = piece * 3 % 4096 + 1;
      }
      http.GetBodyEnd();
      http.GetSize();
    } catch (MException const&) {}
  }
  close(ends[0]);
  return 0;
}

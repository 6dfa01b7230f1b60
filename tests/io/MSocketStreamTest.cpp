#include "io/MSocketStream.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "IOTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StuckNameLookup.h"

namespace {

using Step = LoopbackServer::Step;

// A client whose receive time-out is short, so that the time-out paths run quickly.
class QuickClient : public MTCPClient {
public:
  explicit QuickClient(int milliseconds) { receiveTimeoutMilliseconds_ = milliseconds; }
};

void ConnectTo(MTCPClient& client, unsigned short port) {
  client.InitTCP();
  client.server.Resolve(MString("127.0.0.1"));
  client.Connect(port);
}

// Bytes of every value in an order without short repeats, so that a lost, doubled or swapped
// piece shows.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 23);
  }
  return bytes;
}

TEST(MIPADDRESSTest, ParsesAndPrintsDottedAddresses) {
  struct Case {
    char const* text;
    bool notAnAddress;
    char const* printed;
  } const cases[] = {
      {"10.0.0.1", false, "10.0.0.1"},
      {"127.0.0.1", false, "127.0.0.1"},
      {"192.168.200.254", false, "192.168.200.254"},
      {"server", true, "255.255.255.255"},
      {"255.255.255.255", true, "255.255.255.255"},
  };
  for (Case const& c : cases) {
    MIPADDRESS ip;
    EXPECT_EQ(ip.ParseString(MString(c.text)), c.notAnAddress) << c.text;
    EXPECT_EQ(Narrow(ip.GetString()), c.printed) << c.text;
  }
  MIPADDRESS ip;
  ip.ParseString(MString("10.0.0.1"));
  unsigned char const* octets = reinterpret_cast<unsigned char const*>(&ip.address);
  EXPECT_EQ(octets[0], 10);  // network order: the first octet comes first
  EXPECT_EQ(octets[3], 1);
}

TEST(MNetEntityTest, ResolvesAddressesAndNames) {
  MNetEntity dotted;
  EXPECT_EQ(dotted.resolved, 0);
  dotted.Resolve(MString("10.1.2.3"));
  EXPECT_EQ(dotted.resolved, 1);
  EXPECT_EQ(Narrow(dotted.address.GetString()), "10.1.2.3");
  EXPECT_TRUE(dotted.name.IsEmpty());  // taken as it is, no reverse query

  MNetEntity named;
  named.Resolve(MString("localhost"));
  EXPECT_EQ(named.resolved, 1);
  EXPECT_EQ(Narrow(named.address.GetString()), "127.0.0.1");
  EXPECT_FALSE(named.name.IsEmpty());

  // A name with a space is refused by the resolver without asking the network.
  MNetEntity bad;
  ExpectMException([&] { bad.Resolve(MString("no such host")); }, "Could not resolve network name \"no such host\".",
                   512);
  EXPECT_EQ(bad.resolved, 0);
}

TEST(MSocketStreamTest, OperationsWithoutSocket) {
  MSocketStream stream;
  char byte = 0;
  EXPECT_EQ(stream.GetSocket(), -1);
  EXPECT_TRUE(stream.IsDisconnected());
  ExpectMException([&] { stream.Write(&byte, 1); }, "Could not write to socket stream.", 512);
  ExpectMException([&] { stream.Write(&byte, 0); }, "Could not write to socket stream.", 512);
  ExpectMException([&] { stream.Read(&byte, 1); }, "The network socket stream has not been initialized.", 512);
  MIPADDRESS ip;
  ip.ParseString(MString("127.0.0.1"));
  ExpectMException([&] { stream.SendTo(&byte, 1, ip, 9, 0); }, "The network socket stream has not been initialized.",
                   512);
}

// The local name describes only this end: it is looked up when asked for, once, and never for a
// connection (on a host whose name the name service answers, each would cost a round trip).
TEST(MSocketStreamTest, InitTCPSetsFiveSecondReceiveTimeOutAndLooksTheLocalHostUpOnlyWhenAsked) {
  StuckNameLookup lookups("never.example");
  Step step;
  step.read = Step::Read::Nothing;
  LoopbackServer server({step, step, step});
  MTCPClient stream;
  for (int i = 0; i < 3; ++i) ConnectTo(stream, server.Port());
  ASSERT_GE(stream.GetSocket(), 0);
  timeval timeout{};
  socklen_t length = sizeof timeout;
  ASSERT_EQ(getsockopt(stream.GetSocket(), SOL_SOCKET, SO_RCVTIMEO, &timeout, &length), 0);
  EXPECT_EQ(timeout.tv_sec, 5);
  EXPECT_EQ(timeout.tv_usec, 0);
  EXPECT_EQ(lookups.Count(), 0) << "a lookup for a connection";
  EXPECT_EQ(stream.resolved, 0);

  char local[256] = {};
  gethostname(local, sizeof local - 1);
  MNetEntity expected;
  bool const resolves = [&] {
    try {
      expected.ResolveName(MString(local));
      return true;
    } catch (MException const&) {
      return false;
    }
  }();
  int const before = lookups.Count();
  MNetEntity const& host = stream.GetLocalHost();
  stream.GetLocalHost();
  EXPECT_EQ(lookups.Count() - before, 1) << "one lookup, when asked for";
  EXPECT_EQ(&host, static_cast<MNetEntity*>(&stream));
  EXPECT_EQ(host.resolved, resolves ? 1 : 0);
  if (resolves) {
    EXPECT_EQ(host.address.address, expected.address.address);
  }

  stream.Close();
  EXPECT_EQ(stream.GetSocket(), -1);
}

TEST(MSocketStreamTest, WritesAndReadsOverLoopback) {
  std::string payload(100, 'x');
  for (int i = 0; i < 100; ++i) payload[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
  Step step;
  step.read = Step::Read::Bytes;
  step.readBytes = 5;
  step.reply = payload;
  LoopbackServer server({step});
  MTCPClient client;
  ConnectTo(client, server.Port());
  EXPECT_FALSE(client.IsDisconnected());
  EXPECT_EQ(client.server.port, server.Port());

  client.Write("hello", 0);  // nothing at all
  client.Write("hello", 5);
  char buffer[1024];
  EXPECT_EQ(client.Read(buffer, 1024), 100);  // the server closed after 100 bytes
  EXPECT_EQ(std::string(buffer, 100), payload);
  EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::Closed);
  EXPECT_EQ(client.Read(buffer, 1024), 0);
  EXPECT_EQ(client.Read(buffer, 0), 0);
  EXPECT_EQ(client.GetReceivedCount(), 100);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Requests().at(0), "hello");
}

TEST(MSocketStreamTest, ReadEndsQuietlyAtTheReceiveTimeOut) {
  Step step;
  step.read = Step::Read::Nothing;
  step.reply = "0123456789";
  step.end = Step::End::Hold;
  step.holdMilliseconds = 2000;
  LoopbackServer server({step});
  QuickClient client(150);
  ConnectTo(client, server.Port());
  char buffer[64];
  EXPECT_EQ(client.Read(buffer, 64), 10);
  EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::TimedOut);
  EXPECT_EQ(client.Read(buffer, 64), 0);
  EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::TimedOut);
  EXPECT_FALSE(client.IsDisconnected());
}

TEST(MSocketStreamTest, ReadAfterResetReportsTheFailure) {
  Step step;
  step.read = Step::Read::Nothing;
  step.end = Step::End::Reset;
  LoopbackServer server({step});
  MTCPClient client;
  ConnectTo(client, server.Port());
  ASSERT_TRUE(server.WaitDone());
  char buffer[64];
  EXPECT_EQ(client.Read(buffer, 64), -1);
  EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::Failed);
  EXPECT_TRUE(client.IsDisconnected());
}

// Reads are served from a receive buffer: whatever the sizes of the reads and of the segments the
// bytes arrive in, every read gets exactly the next bytes, waits until its count is complete,
// and the received count covers what the reads delivered and nothing still waiting.
TEST(MSocketStreamTest, ReadsDeliverTheExactStreamWhateverTheReadAndSegmentSizes) {
  std::string const payload = Noise(200000);
  struct Segments {
    char const* name;
    std::vector<std::size_t> pieces;
  } const segmentations[] = {
      {"one send", {}},
      {"odd pieces", {1, 2, 5, 1000, 70001, 3, 65536, 17, 4099}},
  };
  struct Reads {
    char const* name;
    std::vector<int> sizes;  // repeated until the end
  } const readings[] = {
      {"1", {1}},
      {"7", {7}},
      {"1024", {1024}},
      {"mixed, some beyond the buffer", {1, 7, 1024, 65536, 100000, 3, 65535}},
  };
  for (Segments const& seg : segmentations) {
    for (Reads const& r : readings) {
      SCOPED_TRACE(std::string(seg.name) + ", reads of " + r.name);
      Step step;
      step.read = Step::Read::Nothing;
      step.reply = payload;
      step.pieces = seg.pieces;
      step.pauseMilliseconds = 2;
      LoopbackServer server({step});
      MTCPClient client;
      ConnectTo(client, server.Port());
      std::string got;
      std::vector<char> buffer(100000);
      bool exact = true;
      for (std::size_t i = 0; got.size() < payload.size(); ++i) {
        int want = r.sizes[i % r.sizes.size()];
        int n = client.Read(buffer.data(), want);
        std::size_t expected = std::min(static_cast<std::size_t>(want), payload.size() - got.size());
        if (n != static_cast<int>(expected)) {
          ADD_FAILURE() << "read " << i << " of " << want << " gave " << n << " after " << got.size();
          exact = false;
          break;
        }
        got.append(buffer.data(), static_cast<std::size_t>(n));
        if (client.GetReceivedCount() != static_cast<long long>(got.size())) {
          ADD_FAILURE() << "received count " << client.GetReceivedCount() << " after " << got.size();
          exact = false;
          break;
        }
      }
      if (!exact) continue;
      EXPECT_TRUE(got == payload);
      EXPECT_EQ(client.Read(buffer.data(), 10), 0);
      EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::Closed);
      EXPECT_EQ(client.GetReceivedCount(), static_cast<long long>(payload.size()));
    }
  }
}

// Bytes that arrived on one socket and were not read yet are never served on the next.
TEST(MSocketStreamTest, ANewSocketDropsWhatTheOldOneLeftUnread) {
  Step old;
  old.read = Step::Read::Nothing;
  old.reply = "old connection bytes";
  old.end = Step::End::Hold;
  old.holdMilliseconds = 300;
  Step fresh;
  fresh.read = Step::Read::Nothing;
  fresh.reply = "new";
  LoopbackServer first({old});
  LoopbackServer second({fresh});
  MTCPClient client;
  ConnectTo(client, first.Port());
  char buffer[64];
  ASSERT_EQ(client.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "old ");

  ConnectTo(client, second.Port());
  EXPECT_EQ(client.GetReceivedCount(), 0);
  EXPECT_EQ(client.Read(buffer, 64), 3);
  EXPECT_EQ(std::string(buffer, 3), "new");
  EXPECT_EQ(client.GetLastReadEnd(), MSocketStream::ReadEnd::Closed);
  EXPECT_EQ(client.GetReceivedCount(), 3);

  client.Close();
  ExpectMException([&] { client.Read(buffer, 1); }, "The network socket stream has not been initialized.", 512);
}

TEST(MSocketStreamTest, ConnectToAPortWithoutListenerNamesHostPortAndCode) {
  unsigned short port = LoopbackServer::UnusedPort();
  MTCPClient client;
  client.InitTCP();
  client.server.Resolve(MString("127.0.0.1"));
  std::string expected =
      "Could not connect to a TCP server (host 127.0.0.1, port " + std::to_string(port) + ", code -1).";
  ExpectMException([&] { client.Connect(port); }, expected.c_str(), 512);
  EXPECT_TRUE(client.IsDisconnected());
}

// Without MSG_NOSIGNAL the first send to a reset peer would raise SIGPIPE and end the process.
TEST(MSocketStreamTest, PeerThatResetsWhileWeWriteGivesAnError) {
  struct sigaction previous {};
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, &previous);

  struct Case {
    char const* name;
    int readBytes;  // the server resets after this many bytes (0: at once)
  } const cases[] = {{"before the write", 0}, {"during the write", 100000}};
  std::vector<char> data(32 << 20, 'd');
  for (Case const& c : cases) {
    Step step;
    step.read = c.readBytes ? Step::Read::Bytes : Step::Read::Nothing;
    step.readBytes = c.readBytes;
    step.end = Step::End::Reset;
    LoopbackServer server({step});
    MTCPClient client;
    ConnectTo(client, server.Port());
    if (c.readBytes == 0) {
      ASSERT_TRUE(server.WaitDone());
    }
    // The first failing send reports the reset; later ones find the pipe broken (EPIPE), which
    // is where a signal would strike.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        client.Write(data.data(), static_cast<int>(data.size()));
        ADD_FAILURE() << c.name << ": write " << attempt << " did not fail";
      } catch (MException const& e) {
        std::string message = Narrow(e.message);
        EXPECT_TRUE(message == "All data were not sent before target disconnected." ||
                    message == "Not all data have been sent.")
            << c.name << ": " << message;
        EXPECT_EQ(e.code, 512);
      }
    }
    EXPECT_TRUE(client.IsDisconnected()) << c.name;
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// The local name describes only this end of a connection. A machine whose own name does not
// resolve must still reach servers: run in a child with its own host name (a name with a space,
// which the resolver refuses without asking the network).
TEST(MSocketStreamTest, UnresolvableLocalHostNameDoesNotPreventConnecting) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  unsigned short port = ntohs(address.sin_port);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    if (unshare(CLONE_NEWUTS) != 0) _exit(77);
    char const name[] = "unresolvable local host";
    if (sethostname(name, sizeof name - 1) != 0) _exit(77);
    try {
      MNetEntity local;
      try {
        local.ResolveHost();
        _exit(78);  // the name resolved after all: the case cannot be shown here
      } catch (MException const&) {}
      MTCPClient client;
      ConnectTo(client, port);
      client.Write("ok", 2);
      _exit(0);
    } catch (MException const&) {
      _exit(1);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::close(listener);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private UTS namespace here (needs root)";
  if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the test host name resolved";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

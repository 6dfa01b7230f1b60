// The HTTP client facing peers that lie, stall or never stop talking.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "IOTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StuckNameLookup.h"
#include "io/MHTTPStream.h"

namespace {

using Step = LoopbackServer::Step;
using Clock = std::chrono::steady_clock;

// A client with short time-outs, so that the hostile cases end quickly.
class ShortHTTPStream : public MHTTPStream {
public:
  ShortHTTPStream(int receive, int head, int connect = 15000, int bodyWindow = 30000) {
    receiveTimeoutMilliseconds_ = receive;
    headTimeoutMilliseconds_ = head;
    connectTimeoutMilliseconds_ = connect;
    bodyWindowMilliseconds_ = bodyWindow;
  }
};

Step Reply(std::string reply) {
  Step step;
  step.reply = std::move(reply);
  return step;
}

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(MHTTPHostileTest, ReplyHeadsAreBounded) {
  std::string many = "HTTP/1.0 200 OK\n";
  for (int i = 0; i < 150; ++i) many += "X-Line-" + std::to_string(i) + ": v\n";
  std::string wide = "HTTP/1.0 200 OK\n";
  for (int i = 0; i < 40; ++i) wide += "X-" + std::to_string(i) + ": " + std::string(2000, 'w') + "\n";
  struct Case {
    char const* name;
    std::string reply;
    char const* message;  // null: accepted
  } const cases[] = {
      {"endless header line", "HTTP/1.0 200 OK\nX-Long: " + std::string(200000, 'a'), "HTTP reply header is too long."},
      {"endless status line", "HTTP/1.0 200 " + std::string(200000, 'b') + "\n\n", "HTTP reply header is too long."},
      {"too many lines", many + "\n", "HTTP reply header is too long."},
      {"too many bytes", wide + "\n", "HTTP reply header is too long."},
      {"long but within bounds", "HTTP/1.0 200 OK\nX-Long: " + std::string(8000, 'c') + "\r\n\r\nbody", nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server({Reply(c.reply)});
    ShortHTTPStream http(2000, 5000);
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    if (c.message) {
      ExpectMException([&] { http.Process(0); }, c.message, 513);
    } else {
      EXPECT_TRUE(http.Process(0));
      EXPECT_EQ(http.GetHeader(MString("X-Long")).GetLength(), 8000);
    }
  }
}

TEST(MHTTPHostileTest, ContentLengthMustBeAPlainNumber) {
  struct Case {
    char const* value;
    long long size;  // -1: refused
  } const cases[] = {
      {"-5", -1},  {"12abc", -1}, {"99999999999999999999999", -1},
      {"+5", -1},  {"0x10", -1},  {"", -1},
      {"1 2", -1}, {"5", 5},      {" 007 ", 7},
      {"0", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.value);
    LoopbackServer server({Reply(std::string("HTTP/1.0 200 OK\nContent-Length: ") + c.value + "\n\nhello")});
    ShortHTTPStream http(2000, 5000);
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    if (c.size < 0) {
      ExpectMException([&] { http.Process(0); }, "Invalid HTTP content length.", 513);
    } else {
      EXPECT_TRUE(http.Process(0));
      EXPECT_EQ(http.GetSize(), c.size);
    }
  }
}

TEST(MHTTPHostileTest, RedirectsStayOnPlainHTTP) {
  for (char const* location : {"https://127.0.0.1/x", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
    SCOPED_TRACE(location);
    LoopbackServer server({Reply(std::string("HTTP/1.0 302 Found\nLocation: ") + location + "\n\n")});
    ShortHTTPStream http(2000, 5000);
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    ExpectMException([&] { http.Process(3); }, "HTTP redirect to an address that is not http://.", 513);
  }
  LoopbackServer target({Reply("HTTP/1.0 200 OK\n\nok")});
  LoopbackServer origin(
      {Reply("HTTP/1.0 302 Found\nLocation: HTTP://127.0.0.1:" + std::to_string(target.Port()) + "/y\n\n")});
  ShortHTTPStream http(2000, 5000);
  http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, origin.Port());
  EXPECT_TRUE(http.Process(3));
}

// One byte every 40 ms keeps each gap far below the receive time-out; only the head's own
// deadline ends it.
TEST(MHTTPHostileTest, TricklingHeadMeetsItsDeadline) {
  Step step = Reply("HTTP/1.0 200 OK\nX-Slow: " + std::string(100, 's') + "\n\n");
  step.pieces.assign(1, 16);
  step.pieces.resize(120, 1);
  step.pauseMilliseconds = 40;
  LoopbackServer server({step});
  ShortHTTPStream http(2000, 400);
  http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
  auto const start = Clock::now();
  ExpectMException([&] { http.Process(0); }, "MHTTPStream reading HTTP reply header.", 513);
  EXPECT_LT(MillisecondsSince(start), 2000);
}

// Bodies must keep 1 KiB/s over each window (300 ms: 307 bytes), or bring the rest of their
// Content-length within it; gaps stay far below the receive time-out, so only the pace decides.
TEST(MHTTPHostileTest, BodiesMustKeepTheirPace) {
  auto trickle = [](std::string head, std::size_t bytes, std::size_t piece, int pause) {
    Step step = Reply(head + std::string(bytes, 'b'));
    step.pieces.assign(1, head.size());
    step.pieces.resize(1 + bytes / piece, piece);
    step.pauseMilliseconds = pause;
    return step;
  };
  // A body that falls behind must end within its window; one that keeps its pace must come whole
  // even when this machine is busy, so those windows leave a wide margin.
  struct Case {
    char const* name;
    Step step;
    std::size_t bodySize;  // what a complete read gives
    MHTTPStream::BodyEnd end;
    int window;  // milliseconds
  } const cases[] = {
      {"trickle without Content-length", trickle("HTTP/1.0 200 OK\n\n", 200, 1, 40), 0,
       MHTTPStream::BodyEnd::TimedOut, 300},
      {"trickle below its Content-length", trickle("HTTP/1.0 200 OK\nContent-length: 5000\n\n", 200, 1, 40), 0,
       MHTTPStream::BodyEnd::TimedOut, 300},
      {"small rest, slowly but within a window", trickle("HTTP/1.0 200 OK\nContent-length: 6\n\n", 6, 1, 30), 6,
       MHTTPStream::BodyEnd::Complete, 2000},
      {"steady body over several windows", trickle("HTTP/1.0 200 OK\n\n", 24000, 400, 20), 24000,
       MHTTPStream::BodyEnd::Complete, 1000},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server({c.step});
    ShortHTTPStream http(2000, 2000, 15000, c.window);
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    ASSERT_TRUE(http.Process(0));
    auto const start = Clock::now();
    std::string body;
    char buffer[4096];
    for (;;) {
      int const n = http.Read(buffer, sizeof buffer);
      if (n <= 0) break;
      body.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(http.GetBodyEnd(), c.end);
    if (c.end == MHTTPStream::BodyEnd::Complete) {
      EXPECT_EQ(body, std::string(c.bodySize, 'b'));
    } else {
      EXPECT_LT(MillisecondsSince(start), 2000);
      EXPECT_EQ(http.Read(buffer, sizeof buffer), 0) << "a body that fell behind stays ended";
    }
  }
}

// A listener whose queue is full: the system drops further connection requests, and a blocking
// connect would wait for minutes.
class FullListener {
public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      int const s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~FullListener() {
    for (int s : fillers_) ::close(s);
    ::close(listener_);
  }
  unsigned short Port() const { return port_; }

private:
  int listener_ = -1;
  unsigned short port_ = 0;
  std::vector<int> fillers_;
};

TEST(MHTTPHostileTest, ConnectGivesUpAfterItsTimeOut) {
  FullListener full;
  ShortHTTPStream http(2000, 5000, 300);
  auto const start = Clock::now();
  std::string const expected =
      "Could not connect to a TCP server (host 127.0.0.1, port " + std::to_string(full.Port()) + ", code -1).";
  ExpectMException([&] { http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, full.Port()); }, expected.c_str(),
                   512);
  EXPECT_LT(MillisecondsSince(start), 3000);
}

// The transfer runs on a worker thread, as behind a Cancel button; cancelling ends a body read
// that would otherwise wait for the peer, and a connect that waits for a full queue.
TEST(MHTTPHostileTest, CancelEndsAWaitingTransfer) {
  Step step = Reply("HTTP/1.0 200 OK\nContent-Length: 100\n\n0123456789");
  step.end = Step::End::Hold;
  step.holdMilliseconds = 4000;
  LoopbackServer server({step});
  ShortHTTPStream http(10000, 5000);
  http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
  ASSERT_TRUE(http.Process(0));
  std::string body;
  long long elapsed = 0;
  std::thread worker([&] {
    auto const start = Clock::now();
    char buffer[100];
    int const n = http.Read(buffer, sizeof buffer);
    if (n > 0) body.assign(buffer, static_cast<std::size_t>(n));
    elapsed = MillisecondsSince(start);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  http.Cancel();
  worker.join();
  EXPECT_EQ(body, "0123456789");
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Cancelled);
  char more;
  EXPECT_EQ(http.Read(&more, 1), 0);

  FullListener full;
  ShortHTTPStream waiting(2000, 5000, 10000);
  auto const start = Clock::now();
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    waiting.Cancel();
  });
  EXPECT_THROW(waiting.InitGET(MString("127.0.0.1"), MString("/"), nullptr, full.Port()), MException);
  canceller.join();
  EXPECT_LT(MillisecondsSince(start), 3000);
}

// A server named by a host whose name server never answers: the lookup cannot be interrupted, so
// it runs on a thread of its own, and Cancel gives it up at once with the lookup's failure. The
// lookup, left alone, ends when its answer comes.
TEST(MHTTPHostileTest, CancelGivesUpANameLookupThatNeverAnswers) {
  StuckNameLookup lookup("stuck.example");
  MHTTPStream http;
  long long ms = -1;
  std::thread canceller([&] {
    if (!lookup.AwaitHeld()) return;
    auto const start = Clock::now();
    http.Cancel();
    ms = MillisecondsSince(start);
  });
  std::string thrown;
  auto const start = Clock::now();
  try {
    http.InitGET(MString("stuck.example"), MString("/"), nullptr, 80);
  } catch (MException& e) {
    thrown = Text(e.message);
  }
  long long const total = MillisecondsSince(start);
  canceller.join();
  EXPECT_EQ(thrown, "Could not resolve network name \"stuck.example\".");
  ASSERT_GE(ms, 0) << "the lookup was never asked";
  EXPECT_LT(total - ms, 1000) << "InitGET went on after the cancel";
  EXPECT_EQ(lookup.Held(), 1) << "the lookup is left to finish on its own";
}

}  // namespace

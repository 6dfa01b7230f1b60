/*
 * Runs MHTTPStream against a loopback server that plays scripted replies, one step for each
 * connection it is to answer. A test opens the connection with InitGET or InitPOST, lets Process
 * send the request, read the reply's head and follow redirects, and then takes the body through
 * Read. Two sides are compared: what the client reports (status, headers, counts, how the body
 * ended) and the exact text of the requests the server recorded. The address and encoding helpers
 * are static and are tested from tables without a connection. The time-out tests depend on the
 * client's receive time-out being well below the server's pauses and holds.
 */
#include "io/MHTTPStream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "IOTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"

namespace mhttpstreamtest {
namespace {

using Step = LoopbackServer::Step;

// A client whose receive time-out is short, so that the time-out paths run quickly.
class QuickHTTPStream : public MHTTPStream {
public:
  // Assigned in the body, after the base constructor, so it replaces whatever that set, and before
  // InitGET connects, so the whole exchange runs with it.
  explicit QuickHTTPStream(int milliseconds) { receiveTimeoutMilliseconds_ = milliseconds; }
};

// Keeps the pairs in the order given. The tests need that, because they compare the query and the
// form as exact text.
MHTTPStream::FieldList Fields(std::initializer_list<std::pair<MString, MString>> pairs) {
  MHTTPStream::FieldList list;
  for (auto const& p : pairs) list.Add(new MAttribute(p.first, p.second));
  return list;
}

// Leaves the step's other members at their defaults. Tests that use the result as it is count on
// the server closing the connection after the reply: a body without a length would otherwise end
// as TimedOut, not Complete.
Step Reply(std::string reply) {
  Step step;
  step.reply = std::move(reply);
  return step;
}

// Brings its own line feed, so expected heads are built by plain joining. The port is known only
// once the server runs, hence a function and not a constant.
std::string Host(LoopbackServer const& server) { return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\n"; }

// The body in reads of the given size, up to the first read that gives 0 or less.
std::string ReadBody(MStream& stream, int piece) {
  std::string body;
  std::vector<char> buffer(static_cast<std::size_t>(piece));
  for (;;) {
    int n = stream.Read(buffer.data(), piece);
    // A short read does not end the loop, only one that gives nothing does. "hello" read by 1024
    // takes two calls: 5 bytes, then the end. A time-out without data stops it too, so callers
    // check GetBodyEnd to learn which it was.
    if (n <= 0) break;
    body.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return body;
}

MString Utf16(std::u16string const& units) { return Wide(units); }

// Bytes of every value (line feeds and carriage returns among them) in an order without short
// repeats, so that a lost, doubled or swapped piece shows.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 777;
  for (char& b : bytes) {
    // Unsigned arithmetic wraps without undefined behaviour, and the fixed seed gives the same
    // bytes on each run. The shift takes high bits, since the low bits of such a generator repeat
    // after a few steps. The first state is 2732865806; shifted by 23 it is 325, and the cast
    // keeps 325 - 256 = 69.
    state = state * 1103515245u + 12345u;
    b = static_cast<char>(state >> 23);
  }
  return bytes;
}

TEST(MHTTPStreamTest, ParseURLSplitsHostPathAndPort) {
  struct Case {
    char const* address;
    char const* host;
    char const* path;
    MPORT port;
  } const cases[] = {
      {"http://server:8080/a", "server", "/a", 8080},
      {"server:8080/a", "server", "/a", 8080},
      {"https://secure.example/x/y.php?q=1", "secure.example", "/x/y.php?q=1", 80},
      {"ftp://host", "host", "/", 80},
      {"host", "host", "/", 80},
      {"host:0/p", "host", "/p", 80},
      {"host:/p", "host", "/p", 80},
      {"10.0.0.1:81", "10.0.0.1", "/", 81},
      {"a://b://c/d", "b", "//c/d", 80},
  };
  for (Case const& c : cases) {
    MString host, path;
    // No row expects 1, so a ParseURL that left the port unset would fail here.
    MPORT port = 1;
    MHTTPStream::ParseURL(MString(c.address), host, path, port);
    EXPECT_EQ(Text(host), c.host) << c.address;
    EXPECT_EQ(Text(path), c.path) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
  }
}

// For single values inside a query: ASCII letters and digits pass, and the other characters in the
// table are escaped, even "-._~". Up to U+00FF a character gives one byte, above that its UTF-8
// bytes: U+0141 has the bits 101 000001, which become C5 81.
TEST(MHTTPStreamTest, GetHTTPStringEncodesQueryValues) {
  struct Case {
    // A string object and not a pointer, because one row holds a zero character in its middle; its
    // length of 3 is given explicitly so that the text does not stop there.
    std::u16string text;
    char const* encoded;
  } const cases[] = {
      {u"abcXYZ019", "abcXYZ019"},
      {u"a b", "a%20b"},
      {u"x&y=z?%+/", "x%26y%3Dz%3F%25%2B%2F"},
      {u"-._~", "%2D%2E%5F%7E"},
      {u"\u00e9\u00ff\u0080", "%E9%FF%80"},  // Latin-1 keeps its single byte
      {u"\u20ac", "%E2%82%AC"},              // above U+00FF: the UTF-8 bytes
      {u"\u0141\u0100", "%C5%81%C4%80"},     // not just the low byte (41, 00)
      {u"\U0001F600", "%F0%9F%98%80"},       // a surrogate pair is one character
      {std::u16string(u"\n\0\t", 3), "%0A%00%09"},
      {u"", ""},
  };
  for (Case const& c : cases) EXPECT_EQ(Text(MHTTPStream::GetHTTPString(Utf16(c.text))), c.encoded) << c.encoded;
}

// For whole addresses: unlike GetHTTPString, this leaves the separators and "%" alone, so "%41"
// stays as it is and does not become "%2541". Spaces, control characters and characters above
// ASCII are still escaped, by the same one byte or UTF-8 rule.
TEST(MHTTPStreamTest, GetHTTPAddressStringEncodesPaths) {
  struct Case {
    std::u16string text;
    char const* encoded;
  } const cases[] = {
      {u"/dir/file.php?x=1&y=%41", "/dir/file.php?x=1&y=%41"},
      {u"/a b/\tc", "/a%20b/%09c"},
      {u"/caf\u00e9", "/caf%E9"},
      {u"/\u0080\u00ff~!", "/%80%FF~!"},
      {u"/\u20ac/\u0141", "/%E2%82%AC/%C5%81"},
  };
  for (Case const& c : cases) EXPECT_EQ(Text(MHTTPStream::GetHTTPAddressString(Utf16(c.text))), c.encoded) << c.encoded;
}

TEST(MHTTPStreamTest, GetSendsTheExactHeadAndReadsTheBody) {
  LoopbackServer server({Reply("HTTP/1.0 200 OK\nContent-length: 5\nServer: test\n\nhello")});
  MHTTPStream http;
  EXPECT_EQ(http.GetStatus(), -1);
  auto fields = Fields({{"op", "getindex"}, {"name", "a b"}});
  // Connects and builds the query, but reads no reply yet: the status stays -1 until Process.
  http.InitGET(MString("127.0.0.1"), MString("/index.php"), &fields, server.Port());
  EXPECT_EQ(http.GetStatus(), -1);
  EXPECT_EQ(Text(http.GetQuery()), "op=getindex&name=a%20b");
  ASSERT_TRUE(http.Process(5));
  EXPECT_EQ(http.GetStatus(), 200);
  EXPECT_EQ(Text(http.GetReason()), "OK");
  EXPECT_EQ(http.GetSize(), 5);
  // The server wrote "Server"; the lookup ignores letter case.
  EXPECT_EQ(Text(http.GetHeader(MString("server"))), "test");
  // Process stops after the blank line that ends the head. The five body bytes are still to be
  // taken, even if they have already arrived.
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Reading);
  EXPECT_EQ(ReadBody(http, 1024), "hello");
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Requests().at(0),
            "GET /index.php?op=getindex&name=a%20b HTTP/1.0\n" + Host(server) + "Connection: Close\n\n");
}

// One stream object makes two requests in turn, so this also covers starting again after a
// finished reply. A query that comes within the address is taken as already encoded: "a%20b" is
// not escaped a second time.
TEST(MHTTPStreamTest, GetOfAFullAddressSendsItsQueryUnchanged) {
  LoopbackServer server({Reply("HTTP/1.0 200 OK\n\nbody"), Reply("HTTP/1.0 200 OK\n\n")});
  MHTTPStream http;
  std::string port = std::to_string(server.Port());
  http.InitGET(MString("http://127.0.0.1:" + port + "/dir/get.php?x=1&y=a%20b"));
  EXPECT_EQ(Text(http.GetHost()), "127.0.0.1");
  EXPECT_EQ(Text(http.GetPath()), "/dir/get.php");
  EXPECT_EQ(Text(http.GetQuery()), "x=1&y=a%20b");
  EXPECT_EQ(http.GetPort(), server.Port());
  ASSERT_TRUE(http.Process(0));
  EXPECT_EQ(http.GetSize(), 0);  // no "Content-length"
  EXPECT_EQ(ReadBody(http, 2), "body");
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);  // a close is the normal end

  // A path with characters that need escaping, no query; extra request headers follow.
  http.GetRequestHeaders().Add(new MAttribute(MString("X-Extra"), MString("1")));
  // Takes a new connection, answered by the second reply. The header added before this call is
  // kept and sent after "Connection", while the query of the first request is gone.
  http.InitGET(MString("127.0.0.1"), Wide(u"/caf\u00e9 menu"), nullptr, server.Port());
  ASSERT_TRUE(http.Process(0));
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Requests().at(0),
            "GET /dir/get.php?x=1&y=a%20b HTTP/1.0\n" + Host(server) + "Connection: Close\n\n");
  EXPECT_EQ(server.Requests().at(1),
            "GET /caf%E9%20menu HTTP/1.0\n" + Host(server) + "Connection: Close\nX-Extra: 1\n\n");
}

// Names are encoded as well as values: "a&b" becomes "a%26b", otherwise it would read as two
// fields. A null list and an empty list give the same request, with a length of 0 and no body.
TEST(MHTTPStreamTest, PostSendsTheExactHeadAndAnEncodedForm) {
  LoopbackServer server(
      {Reply("HTTP/1.0 200 OK\n\n"), Reply("HTTP/1.0 201 Created\n\n"), Reply("HTTP/1.0 200 OK\n\n")});
  {
    MHTTPStream http;
    auto fields =
        Fields({{"reason", "too slow"}, {"a&b", "x=1&y=2"}, {"text", Wide(u"caf\u00e9 \u20ac")}, {"id", "42"}});
    http.InitPOST(MString("127.0.0.1"), MString("/note.php"), &fields, server.Port());
    EXPECT_EQ(http.GetMethod(), MHTTPStream::POST);
    ASSERT_TRUE(http.Process(1));
  }
  {
    MHTTPStream http;
    http.InitPOST(MString("127.0.0.1"), MString("/empty"), nullptr, server.Port());
    ASSERT_TRUE(http.Process(1));
    // Any row of the 2xx kind used in these tests counts as success for Process, not just 200.
    EXPECT_EQ(http.GetStatus(), 201);
    EXPECT_EQ(Text(http.GetReason()), "Created");
  }
  {
    MHTTPStream http;
    MHTTPStream::FieldList none;
    http.InitPOST(MString("127.0.0.1"), MString("/"), &none, server.Port());
    ASSERT_TRUE(http.Process(1));
  }
  ASSERT_TRUE(server.WaitDone());
  std::string form = "reason=too%20slow&a%26b=x%3D1%26y%3D2&text=caf%E9%20%E2%82%AC&id=42";
  std::vector<std::string> requests = server.Requests();
  // Stops the test here if a request is absent, since the lines below index the vector.
  ASSERT_EQ(requests.size(), 3u);
  // The length counts the encoded form, 67 bytes here, not the characters of the field values.
  EXPECT_EQ(requests[0], "POST /note.php HTTP/1.0\nContent-Type: application/x-www-form-urlencoded\nContent-Length: " +
                             std::to_string(form.size()) + "\n" + Host(server) + "Connection: Close\n\n" + form);
  std::string emptyHead =
      "Content-Type: application/x-www-form-urlencoded\nContent-Length: 0\n" + Host(server) + "Connection: Close\n\n";
  EXPECT_EQ(requests[1], "POST /empty HTTP/1.0\n" + emptyHead);
  EXPECT_EQ(requests[2], "POST / HTTP/1.0\n" + emptyHead);
}

TEST(MHTTPStreamTest, RedirectReplacesTheLastPathComponentOverANewConnection) {
  LoopbackServer server(
      {Reply("HTTP/1.0 302 Found\nLocation: /new\n\n"), Reply("HTTP/1.0 200 OK\nContent-Length: 2\n\nok")});
  MHTTPStream http;
  auto fields = Fields({{"q", "1"}});
  http.InitGET(MString("127.0.0.1"), MString("/dir/old"), &fields, server.Port());
  ASSERT_TRUE(http.Process(1));
  EXPECT_EQ(http.GetStatus(), 200);
  // The slash at the start of "/new" does not lead back to the root: "old" is cut from "/dir/old"
  // and "new" put in its place.
  EXPECT_EQ(Text(http.GetPath()), "/dir/new");
  EXPECT_EQ(ReadBody(http, 1024), "ok");
  ASSERT_TRUE(server.WaitDone());
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "GET /dir/old?q=1 HTTP/1.0\n" + Host(server) + "Connection: Close\n\n");
  EXPECT_EQ(requests[1], "GET /dir/new HTTP/1.0\n" + Host(server) + "Connection: Close\n\n");  // query dropped
}

// A relative target is resolved against the folder of the old path. For "../c" from "/a/b/old",
// "old" goes first, ".." then removes "b", and "/a/c" is left. A full address replaces host, port,
// path and query together.
TEST(MHTTPStreamTest, RedirectTargetsAndDepth) {
  struct Case {
    char const* name;
    char const* path;
    char const* location;  // a full address names the second server, whose port follows
    // How many redirects Process may follow. At 0 it returns false and leaves the 301 reply, with
    // its "Location", for the caller to look at.
    int depth;
    char const* secondRequestLine;  // null: not followed
  } const cases[] = {
      {"relative name", "/a/b/old.php", "new.php?x=1", 1, "GET /a/b/new.php?x=1 HTTP/1.0\n"},
      {"climbing", "/a/b/old", "../c", 1, "GET /a/c HTTP/1.0\n"},
      {"at the root", "/old", "/new", 1, "GET /new HTTP/1.0\n"},
      {"full address", "/x/old", "http://127.0.0.1:", 1, "GET /other/p?k=v HTTP/1.0\n"},
      {"depth 0 is not followed", "/dir/old", "/new", 0, nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Made for each row, though only the full address leads to it: its port has to be known before
    // the origin's reply can be written.
    LoopbackServer other({Reply("HTTP/1.0 200 OK\n\n")});
    std::string location = c.location;
    bool toOther = location.find("://") != std::string::npos;
    if (toOther) location += std::to_string(other.Port()) + "/other/p?k=v";
    LoopbackServer origin({Reply("HTTP/1.0 301 Moved\nLocation: " + location + "\n\n"), Reply("HTTP/1.0 200 OK\n\n")});
    MHTTPStream http;
    http.InitGET(MString("127.0.0.1"), MString(c.path), nullptr, origin.Port());
    bool followed = c.secondRequestLine != nullptr;
    EXPECT_EQ(http.Process(c.depth), followed);
    EXPECT_EQ(http.GetStatus(), followed ? 200 : 301);
    if (!followed) {
      EXPECT_EQ(Text(http.GetHeader(MString("location"))), location);
      // The origin's second reply is not asked for in this case, so the record is read without
      // waiting for the script to end.
      EXPECT_EQ(origin.Requests().size(), 1u);
      continue;
    }
    LoopbackServer& second = toOther ? other : origin;
    ASSERT_TRUE(second.WaitDone());
    std::vector<std::string> requests = second.Requests();
    // The second server sees only the followed request, the origin sees both; either way the last
    // one recorded is the followed one.
    ASSERT_EQ(requests.size(), toOther ? 1u : 2u);
    EXPECT_EQ(requests.back(), std::string(c.secondRequestLine) + Host(second) + "Connection: Close\n\n");
    EXPECT_EQ(Text(http.GetHost()), "127.0.0.1");
    EXPECT_EQ(http.GetPort(), second.Port());
  }
}

// The method and the form survive the redirect; only the path changes. Both requests can share one
// tail because host, port and body ("a=1", 3 bytes) are the same.
TEST(MHTTPStreamTest, RedirectedPostIsSentAgainAsPost) {
  LoopbackServer server(
      {Reply("HTTP/1.0 307 Temporary Redirect\nLocation: moved.php\n\n"), Reply("HTTP/1.0 200 OK\n\n")});
  MHTTPStream http;
  auto fields = Fields({{"a", "1"}});
  http.InitPOST(MString("127.0.0.1"), MString("/f/form.php"), &fields, server.Port());
  ASSERT_TRUE(http.Process(1));
  ASSERT_TRUE(server.WaitDone());
  std::string tail = "Content-Type: application/x-www-form-urlencoded\nContent-Length: 3\n" + Host(server) +
                     "Connection: Close\n\na=1";
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0], "POST /f/form.php HTTP/1.0\n" + tail);
  EXPECT_EQ(server.Requests()[1], "POST /f/moved.php HTTP/1.0\n" + tail);
}

// Each reply's headers stand alone: a "Location" of an earlier reply is not found again, so a
// second redirect without one is an error instead of a loop back to the first target.
TEST(MHTTPStreamTest, HeadersOfEarlierRepliesAreForgotten) {
  LoopbackServer server(
      {Reply("HTTP/1.0 302 Found\nLocation: /b\nX-First: 1\n\n"), Reply("HTTP/1.0 302 Found\nX-Second: 2\n\n")});
  MHTTPStream http;
  http.InitGET(MString("127.0.0.1"), MString("/a"), nullptr, server.Port());
  // The first redirect uses up one of the three allowed, so it is the absent "Location" that stops
  // the second, not the depth.
  ExpectMException([&] { http.Process(3); }, "Requested HTTP header not found.", 513);
  // The exception leaves the second reply's status and headers readable.
  EXPECT_EQ(http.GetStatus(), 302);
  EXPECT_EQ(Text(http.GetHeader(MString("X-Second"))), "2");
  ExpectMException([&] { http.GetHeader(MString("X-First")); }, "Requested HTTP header not found.", 513);
  EXPECT_EQ(http.GetReplyHeaders().GetCount(), 1);
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Requests().size(), 2u);
}

// A failure status makes Process return false but does not throw, and the body of the error page
// can still be read. The reason is trimmed at both ends and keeps its inner spaces.
TEST(MHTTPStreamTest, RepliesAreReadWhateverTheirLineEndsAndLetterCase) {
  struct Case {
    char const* name;
    std::string reply;
    bool result;
    int status;
    char const* reason;
    // What the header claims, or 0 without one. It is not checked against the body: one row
    // announces 1234 and sends nothing.
    long long size;
    char const* body;
  } const cases[] = {
      {"CR LF lines", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Name:  spaced value \r\n\r\nabc", true, 200, "OK", 3,
       "abc"},
      {"names in any case", "HTTP/1.0 200 Fine\ncontent-LENGTH: 1234\nX-NAME:x\n\n", true, 200, "Fine", 1234, ""},
      {"404", "HTTP/1.0 404 Not Found\nX-Name: nf\n\n<html>missing</html>", false, 404, "Not Found", 0,
       "<html>missing</html>"},
      {"500 with long reason", "HTTP/1.0 500   Internal Server Error  \nX-Name: e\n\n", false, 500,
       "Internal Server Error", 0, ""},
      {"status without reason", "HTTP/1.0 204\nX-Name: n\n\n", true, 204, "", 0, ""},
  };
  for (Case const& c : cases) {
    LoopbackServer server({Reply(c.reply)});
    MHTTPStream http;
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    EXPECT_EQ(http.Process(5), c.result) << c.name;
    EXPECT_EQ(http.GetStatus(), c.status) << c.name;
    EXPECT_EQ(Text(http.GetReason()), c.reason) << c.name;
    EXPECT_EQ(http.GetSize(), c.size) << c.name;
    EXPECT_FALSE(http.GetHeader(MString("x-name")).IsEmpty()) << c.name;
    EXPECT_EQ(ReadBody(http, 7), c.body) << c.name;
  }
}

TEST(MHTTPStreamTest, MalformedRepliesGiveTheirTexts) {
  struct Case {
    char const* name;
    std::string reply;
    char const* message;
  } const cases[] = {
      {"nothing", "", "Invalid HTTP reply header."},
      {"status line without space", "HTTP/1.0200OK\n\n", "Invalid HTTP reply header line."},
      {"empty status line", "\r\nContent-Length: 1\n\n", "Invalid HTTP reply header line."},
      {"header without colon", "HTTP/1.0 200 OK\nContent-Length 5\n\nhello",
       "MHTTPStream invalid HTTP reply header line."},
      {"closed inside the head", "HTTP/1.0 200 OK\nContent-Length: 5\n", "MHTTPStream reading HTTP reply header."},
      {"closed after the status line", "HTTP/1.0 200 OK", "MHTTPStream reading HTTP reply header."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server({Reply(c.reply)});
    MHTTPStream http;
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    // The connection itself succeeds, so InitGET passes and the error comes from Process. Code 513
    // stands for a bad reply here; failures to connect or resolve carry 512.
    ExpectMException([&] { http.Process(1); }, c.message, 513);
  }
}

TEST(MHTTPStreamTest, ConnectionFailuresUseTheSocketTexts) {
  unsigned short port = LoopbackServer::UnusedPort();
  MHTTPStream http;
  std::string expected =
      "Could not connect to a TCP server (host 127.0.0.1, port " + std::to_string(port) + ", code -1).";
  // InitGET and InitPOST throw themselves, before any Process. The same object is used for all
  // three calls, so a failed start must leave it fit for another.
  ExpectMException([&] { http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, port); }, expected.c_str(), 512);
  ExpectMException([&] { http.InitPOST(MString("127.0.0.1"), MString("/"), nullptr, port); }, expected.c_str(), 512);
  // The host ends at the slash, so the message names only "no such host".
  ExpectMException([&] { http.InitGET(MString("no such host/x")); }, "Could not resolve network name \"no such host\".",
                   512);
}

// The head is taken exactly and the body comes out whole, whether head and body share a segment,
// the head is cut mid-line, or the body trickles in odd pieces, for every read size.
TEST(MHTTPStreamTest, BodyIsExactWhateverTheReadAndSegmentSizes) {
  // Larger than the largest read and the largest piece used below, so the body always takes
  // several of them.
  std::string const body = Noise(150000);
  std::string const head = "HTTP/1.0 200 OK\r\nContent-Length: 150000\r\nX-Name: v\r\n\r\n";
  std::string const reply = head + body;
  struct Segments {
    char const* name;
    // Sizes of the pieces the reply is sent in; what remains goes out last. The head has 54 bytes,
    // so in the second row 3 + 20 + 32 = 55 takes in the head and one body byte, with cuts inside
    // "HTTP" and inside "Content-Length".
    std::vector<std::size_t> pieces;
  } const segmentations[] = {
      {"head and body in one segment", {}},
      {"head cut mid-line, its end with the first body byte", {3, 20, head.size() - 23 + 1, 7, 65535, 2, 40000}},
      {"head alone, then odd body pieces", {head.size(), 1, 1023, 1025, 65537, 3}},
  };
  for (Segments const& seg : segmentations) {
    for (int piece : {1, 7, 1024, 65536}) {
      SCOPED_TRACE(std::string(seg.name) + ", reads of " + std::to_string(piece));
      Step step = Reply(reply);
      step.pieces = seg.pieces;
      step.pauseMilliseconds = 2;
      LoopbackServer server({step});
      MHTTPStream http;
      http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
      ASSERT_TRUE(http.Process(0));
      EXPECT_EQ(Text(http.GetHeader(MString("X-Name"))), "v");
      EXPECT_EQ(http.GetSize(), 150000);
      // Counts the bytes handed out, not those that arrived: 54 after the head, even when body
      // bytes already wait in the buffer, and 150054 at the end.
      EXPECT_EQ(http.GetReceivedCount(), static_cast<long long>(head.size()));
      std::string got = ReadBody(http, piece);
      EXPECT_EQ(got.size(), body.size());
      // Compared as a truth value so that a failure does not print 150000 bytes of noise.
      EXPECT_TRUE(got == body);
      EXPECT_EQ(http.GetReceivedCount(), static_cast<long long>(reply.size()));
      EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
    }
  }
}

// The whole reply sits in the receive buffer at once; the body counts as complete exactly when
// the caller has taken "Content-length" bytes, not when they arrived. Bytes a server sends beyond
// that length still come out of Read, as they always did.
TEST(MHTTPStreamTest, ContentLengthIsReachedByTheBytesReadNotTheBytesWaiting) {
  std::string const head = "HTTP/1.0 200 OK\nContent-Length: 10\n\n";
  Step step = Reply(head + "0123456789TRAILING");
  // Holding the connection open makes sure that Complete comes from the length and not from a
  // close. The hold of 1000 ms also outlasts the client's 150 ms, so the last read ends by its
  // time-out.
  step.end = Step::End::Hold;
  step.holdMilliseconds = 1000;
  LoopbackServer server({step});
  QuickHTTPStream http(150);
  http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
  ASSERT_TRUE(http.Process(0));
  char byte = 0;
  for (int i = 0; i < 10; ++i) {
    // Checked before each read: still Reading with nine bytes taken, Complete only after the
    // tenth.
    EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Reading) << i;
    ASSERT_EQ(http.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '0' + i);
  }
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
  EXPECT_EQ(http.GetReceivedCount(), static_cast<long long>(head.size() + 10));
  char rest[64];
  ASSERT_EQ(http.Read(rest, 64), 8);  // then the time-out: the peer holds the connection
  EXPECT_EQ(std::string(rest, 8), "TRAILING");
  EXPECT_EQ(http.GetLastReadEnd(), MSocketStream::ReadEnd::TimedOut);
  // Once the length is reached, a later time-out does not take Complete back.
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
}

// A read waits at most the receive time-out and returns what it has; what comes later is read
// afterwards, nothing lost or doubled.
TEST(MHTTPStreamTest, TimeOutReturnsWhatHasArrivedAndLosesNothing) {
  std::string const head = "HTTP/1.0 200 OK\nContent-Length: 16\n\n";
  Step step = Reply(head + "0123456789abcdef");
  // The first piece is the head with ten body bytes; the other six follow after the pause.
  step.pieces = {head.size() + 10};
  step.pauseMilliseconds = 800;  // well beyond the time-out, even on a loaded machine
  LoopbackServer server({step});
  QuickHTTPStream http(100);
  http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
  ASSERT_TRUE(http.Process(0));
  char buffer[1024];
  ASSERT_EQ(http.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  EXPECT_EQ(http.GetLastReadEnd(), MSocketStream::ReadEnd::Filled);
  // Six of the ten bytes are left after the first read. The call waits for more until the time-out
  // and then returns these instead of failing.
  ASSERT_EQ(http.Read(buffer, 1024), 6);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(http.GetLastReadEnd(), MSocketStream::ReadEnd::TimedOut);
  // TimedOut is not final: reading may go on, and the state becomes Complete below.
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::TimedOut);

  // Reads that come up empty while the peer pauses, then the rest.
  int n = 0;
  // At 100 ms for each empty read this allows about 5 seconds, far more than the pause. A negative
  // result ends the loop too, and the assertion then reports it.
  for (int attempt = 0; attempt < 50 && n == 0; ++attempt) n = http.Read(buffer, 1024);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(http.GetLastReadEnd(), MSocketStream::ReadEnd::Closed);
  EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
}

// The first reply's body arrives with its head, so it waits in the receive buffer when the
// redirect opens a new connection. It looks like a reply itself: were it served on the new
// connection, its head and body would be taken for the second reply's.
TEST(MHTTPStreamTest, RedirectLeavesNothingOfTheFirstReply) {
  std::string const second = "HTTP/1.0 200 OK\nContent-Length: 6\n\nsecond";
  for (int piece : {1, 1024}) {
    SCOPED_TRACE(piece);
    // The 38 bytes are the inner reply in full: 16 for its status line, 10 for "X-Leak", 1 for the
    // blank line and 11 for the text.
    LoopbackServer server({Reply("HTTP/1.0 302 Found\nLocation: /new\nContent-Length: 38\n\n"
                                 "HTTP/1.0 200 OK\nX-Leak: 1\n\nleaked body"),
                           Reply(second)});
    MHTTPStream http;
    http.InitGET(MString("127.0.0.1"), MString("/old"), nullptr, server.Port());
    ASSERT_TRUE(http.Process(1));
    EXPECT_EQ(http.GetStatus(), 200);
    EXPECT_EQ(http.GetSize(), 6);
    ExpectMException([&] { http.GetHeader(MString("X-Leak")); }, "Requested HTTP header not found.", 513);
    EXPECT_EQ(ReadBody(http, piece), "second");
    // The count starts again with the new connection: 41 bytes, without the first reply's head.
    EXPECT_EQ(http.GetReceivedCount(), static_cast<long long>(second.size()));
    EXPECT_EQ(http.GetBodyEnd(), MHTTPStream::BodyEnd::Complete);
  }
}

// The read results stay as they are (a short read, then 0 or -1); the stream tells why the body
// ended, so a caller can tell a cut download from a whole one.
TEST(MHTTPStreamTest, TellsHowTheBodyEnded) {
  using End = MHTTPStream::BodyEnd;
  // Rows with the same body text differ only in how the server ends and which length it announced.
  // Without a length a close is the normal end; with one, a close before it is ClosedEarly.
  struct Case {
    char const* name;
    std::string reply;
    Step::End end;
    char const* body;
    End bodyEnd;
  } const cases[] = {
      {"whole body, then close", "HTTP/1.0 200 OK\nContent-Length: 10\n\n0123456789", Step::End::Close, "0123456789",
       End::Complete},
      {"close without length", "HTTP/1.0 200 OK\n\n0123456789", Step::End::Close, "0123456789", End::Complete},
      {"close before the length", "HTTP/1.0 200 OK\nContent-Length: 100\n\n0123456789", Step::End::Close, "0123456789",
       End::ClosedEarly},
      {"silence before the length", "HTTP/1.0 200 OK\nContent-Length: 100\n\n0123456789", Step::End::Hold, "0123456789",
       End::TimedOut},
      {"silence without length", "HTTP/1.0 200 OK\n\n0123456789", Step::End::Hold, "0123456789", End::TimedOut},
      {"whole body, peer stays", "HTTP/1.0 200 OK\nContent-Length: 10\n\n0123456789", Step::End::Hold, "0123456789",
       End::Complete},
      {"reset before the body", "HTTP/1.0 200 OK\nContent-Length: 100\n\n", Step::End::Reset, "", End::ReceiveError},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Step step = Reply(c.reply);
    step.end = c.end;
    // Long enough for the client to read the head before a reset, or to time out while held.
    step.holdMilliseconds = c.end == Step::End::Reset ? 300 : c.end == Step::End::Hold ? 1500 : 0;
    LoopbackServer server({step});
    // A reset comes after 300 ms, so that case needs a time-out well above it, or the read would
    // end as TimedOut first. The held cases need one well below their 1500 ms.
    QuickHTTPStream http(c.end == Step::End::Reset ? 5000 : 150);
    http.InitGET(MString("127.0.0.1"), MString("/"), nullptr, server.Port());
    ASSERT_TRUE(http.Process(0));
    EXPECT_EQ(ReadBody(http, 4), c.body);
    EXPECT_EQ(http.GetBodyEnd(), c.bodyEnd);
  }
}

}  // namespace
}  // namespace mhttpstreamtest

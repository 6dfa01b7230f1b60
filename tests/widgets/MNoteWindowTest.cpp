/*
 * Sends notes by HTTP to scripted servers on the local machine and checks both the request that
 * arrives and how the reply is judged. A test gives a server its reply steps, sends a note to the
 * server's address and reads back the requests it recorded. A sending that returns was accepted; a
 * refusal, a bad status, a failed connection or a cancellation comes out as an MException. The
 * helpers at the top build the replies and cut the form out of a recorded request.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "io/MHTTPStream.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MNoteWindow.h"

namespace {

using Step = LoopbackServer::Step;

Step Reply(std::string reply) {
  Step step;
  step.reply = std::move(reply);
  return step;
}

// The length is counted in bytes from the body itself, so header and body cannot disagree.
Step Ok(std::string const& body) {
  return Reply("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// A refusal of 64 MiB of 'r', made as it is sent.
Step EndlessRefusal() {
  Step step;
  // 64 << 20 is 67,108,864 bytes. The header promises the same number that the generator is asked
  // to fill, piece by piece, so the whole reply is never held in memory.
  step.generatedSize = 64ull << 20;
  step.reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(step.generatedSize) + "\r\n\r\n";
  step.generate = [](unsigned long long, char* out, std::size_t count) { std::fill(out, out + count, 'r'); };
  return step;
}

// Points to another port and another path, so a request that followed it can be told by
// "/moved.php".
Step Redirect(unsigned short port) {
  return Reply("HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:" + std::to_string(port) +
               "/moved.php\r\nContent-Length: 0\r\n\r\n");
}

MString Address(LoopbackServer const& server) {
  return Utf8("http://127.0.0.1:" + std::to_string(server.Port()) + "/submitnoteprog.php");
}

// The head ends at whichever blank line comes first, "\n\n" (2 characters) or "\r\n\r\n" (4).
// Comparing the positions keeps a "\n\n" inside the body from being taken for the end of a head
// with "\r\n" lines. Without a blank line the body counts as empty.
std::string BodyOf(std::string const& request) {
  std::size_t const end = request.find("\n\n");
  std::size_t const crlf = request.find("\r\n\r\n");
  if (end != std::string::npos && (crlf == std::string::npos || end < crlf)) return request.substr(end + 2);
  return crlf == std::string::npos ? std::string() : request.substr(crlf + 4);
}

// The defaults make the hash easy to check: it is the MD5 of the key followed by the subject, here
// "a" + "bc" = "abc", which gives 900150983CD24FB0D6963F7D28E17F72.
struct Note {
  MString subject{"bc"}, key{"a"}, text{"Too slow."}, email, attachmentName, attachment{"AB"};
  char hex = 0;
};

void Send(MString const& url, Note const& n) {
  MNoteWindow::SendNoteToServer(url, n.subject, n.key, n.text, n.email, n.attachmentName, n.attachment, n.hex);
}

TEST(NoteWindowTest, PostsTheFieldsInOrderWithTheHash) {
  struct Row {
    char const* what;
    Note note;
    std::string body;
  };
  Note plain;  // an attachment without a name is not sent
  Note named;
  named.attachmentName = MString("log.txt");
  named.email = MString("me@example.com");
  named.subject = MString("Subject");
  named.key = MString("key");
  // Differs from `named` in the flag alone: the attachment "AB" goes out unchanged, but under the
  // field name attachementhex.
  Note hex = named;
  hex.hex = 1;
  Note accented;
  // The accented letter U+00E9 is sent as the single byte E9, so the subject becomes "Caf%E9", and
  // the hash is taken over that same 8-bit form.
  accented.subject = Wide(u"Caf\u00e9");
  Row const rows[] = {
      {"four fields", plain, "email=&text=Too%20slow%2E&subject=bc&hash=900150983CD24FB0D6963F7D28E17F72"},
      {"attachment", named,
       "email=me%40example%2Ecom&text=Too%20slow%2E&subject=Subject&hash=EF8B0B003D70589278569FB6300480BA"
       "&attachementname=log%2Etxt&attachement=AB"},
      {"hex attachment", hex,
       "email=me%40example%2Ecom&text=Too%20slow%2E&subject=Subject&hash=EF8B0B003D70589278569FB6300480BA"
       "&attachementname=log%2Etxt&attachementhex=AB"},
      // The MD5 of "aCafe", the 8-bit form; that of the UTF-8 bytes would be 0F7F5F6D...
      {"accented subject", accented, "email=&text=Too%20slow%2E&subject=Caf%E9&hash=678F40129C8C368BC286236919DF5DE8"},
  };
  for (Row const& row : rows) {
    LoopbackServer server({Ok("")});
    Send(Address(server), row.note);
    // The requests are read after the server has finished, so the recorded form is complete.
    ASSERT_TRUE(server.WaitDone()) << row.what;
    std::vector<std::string> const requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << row.what;
    // The line is cut at '\n', so a '\r' in front of it would stay in the text and fail the
    // comparison.
    EXPECT_EQ(requests[0].substr(0, requests[0].find('\n')), "POST /submitnoteprog.php HTTP/1.0") << row.what;
    EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded\n"), std::string::npos) << row.what;
    EXPECT_EQ(BodyOf(requests[0]), row.body) << row.what;
  }
}

TEST(NoteWindowTest, OnlyAnEmptySuccessfulReplyAccepts) {
  // The message of a refusal is cut at 4096 characters. The string has to outlive `rows`, which
  // keeps a pointer into it.
  std::string const longest(4096, 'r');
  struct Row {
    char const* what;
    Step reply;
    char const* error;  // null: accepted
  };
  // With a success status, text in the body is a refusal and becomes the message, even a friendly
  // "Thanks!". With an error status the body does not matter: the 404 page is not shown, and the
  // message names the status instead.
  Row const rows[] = {
      {"empty body", Ok(""), nullptr},
      {"closed without a length", Reply("HTTP/1.0 204 No Content\r\n\r\n"), nullptr},
      {"refusal", Ok("Bad hash"), "Bad hash"},
      {"acknowledgement", Ok("Thanks!\nSee you."), "Thanks!\nSee you."},
      // Read no further than a refusal could reasonably reach.
      {"endless refusal", EndlessRefusal(), longest.c_str()},
      {"error status, empty body", Reply("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"),
       "The note could not be delivered (HTTP status 500)."},
      {"error status with a page", Reply("HTTP/1.0 404 Not Found\r\n\r\n<html>gone</html>"),
       "The note could not be delivered (HTTP status 404)."},
  };
  for (Row const& row : rows) {
    LoopbackServer server({row.reply});
    try {
      Send(Address(server), Note());
      // Reached when the sending returned without an exception, which is right just for the rows
      // whose error is null.
      EXPECT_EQ(row.error, nullptr) << row.what << ": accepted";
    } catch (MException& e) {
      ASSERT_NE(row.error, nullptr) << row.what << ": " << Text(e.message);
      EXPECT_EQ(Text(e.message), row.error) << row.what;
      // A refusal carries code 0 and no context, which sets it apart from a failed connection,
      // whose code is 512 in the redirect test.
      EXPECT_EQ(e.code, 0) << row.what;
      EXPECT_EQ(Text(e.context), "") << row.what;
    }
  }
}

TEST(NoteWindowTest, FollowsOneRedirect) {
  // The target is created first because its port goes into the reply of the first server.
  LoopbackServer target({Ok("")});
  LoopbackServer first({Redirect(target.Port())});
  Send(Address(first), Note());
  ASSERT_TRUE(target.WaitDone());
  std::vector<std::string> const moved = target.Requests();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].substr(0, moved[0].find('\n')), "POST /moved.php HTTP/1.0");
  EXPECT_EQ(BodyOf(moved[0]), BodyOf(first.Requests().at(0))) << "the form goes again";

  // A second redirect is not followed and is no acceptance, whatever its body.
  LoopbackServer again({Redirect(LoopbackServer::UnusedPort())});
  LoopbackServer start({Redirect(again.Port())});
  try {
    Send(Address(start), Note());
    ADD_FAILURE() << "a second redirect was taken as accepted";
  } catch (MException& e) {
    EXPECT_EQ(Text(e.message), "The note could not be delivered (HTTP status 302).");
  }

  // Failures of the connection pass through unchanged.
  MString const nowhere = Utf8("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/n.php");
  try {
    Send(nowhere, Note());
    ADD_FAILURE() << "nothing listens there";
  } catch (MException& e) {
    EXPECT_EQ(e.code, 512) << Text(e.message);
  }
}

// Another thread ends a sending under way at once, and one cancelled before it begins never
// connects; a reply cut off by the cancellation is never taken as an acceptance.
TEST(NoteWindowTest, ACancellationEndsTheSendingAtOnce) {
  Step silent;
  // Sends no reply and keeps the connection open until Release, so the sender waits for the head
  // of the reply.
  silent.end = Step::End::HoldUntilReleased;
  // A reply head that promises a body, then nothing: the sending waits in its read.
  Step promising = Reply("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
  promising.end = Step::End::HoldUntilReleased;
  struct Row {
    char const* what;
    Step step;
    bool before;  // cancelled before the sending begins
  } const rows[] = {
      {"while the reply is awaited", silent, false},
      {"while the body is read", promising, false},
      {"before it begins", silent, true},
  };
  for (Row const& row : rows) {
    LoopbackServer server({row.step});
    MHTTPCancellation cancellation;
    if (row.before) cancellation.Cancel();
    // Cancels from a second thread, since the sending blocks this one. It waits until the server
    // has recorded the request, for at most 5 seconds so that a sending that never arrives cannot
    // hang the test. In the row cancelled beforehand it returns at once, but it still exists to be
    // joined.
    std::thread canceller([&] {
      if (row.before) return;
      auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Into the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      cancellation.Cancel();
    });
    auto const start = std::chrono::steady_clock::now();
    bool accepted = false;
    try {
      Note const n;
      MNoteWindow::SendNoteToServer(Address(server), n.subject, n.key, n.text, n.email, n.attachmentName, n.attachment,
                                    n.hex, &cancellation);
      // Skipped when the sending throws, so a cancelled sending leaves this false.
      accepted = true;
    } catch (MException&) {}
    auto const took = std::chrono::steady_clock::now() - start;
    // The thread uses the server and the cancellation by reference, so it has to end before they
    // go out of scope; destroying a thread that was not joined would also terminate the program.
    canceller.join();
    EXPECT_FALSE(accepted) << row.what;
    EXPECT_LT(took, std::chrono::seconds(3)) << row.what;
    // No request may arrive when the cancellation came first, and one must have arrived in the
    // other two rows.
    EXPECT_EQ(server.Requests().empty(), row.before) << row.what;
    // Lets go of the held connection before the server is destroyed at the end of the pass.
    server.Release();
  }
}

}  // namespace

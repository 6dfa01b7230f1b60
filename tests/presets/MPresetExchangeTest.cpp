/*
 * Runs the manager's online preset exchange against a scripted loopback server, then checks the
 * requests it got and the preset file left behind. A full run posts a receive request, merges the
 * reply, posts the user's own presets if there are some to offer, and saves. The server hands out
 * its scripted replies in order, so a test scripts the receive reply first and the send reply
 * second. Cancelling works by swapping the global framework tick function, which the fixture's
 * TearDown puts back. Most expectations compare whole XML trees, with the date of the run removed.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <zlib.h>

#include "gui/MInputGate.h"
#include "io/MMemoryStream.h"
#include "presets/MPresetManagerTImpl.h"
#include "tests/presets/PresetManagerTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MTestText.h"
#include "widgets/MProgressWindow.h"

namespace {

using presettest::Compact;
using presettest::Parse;

std::string ExchangeRequestBody(std::string const& request) {
  // The body starts after the first blank line, looked for as two bare newlines. A request without
  // one gives an empty string.
  std::size_t const end = request.find("\n\n");
  return end == std::string::npos ? std::string() : request.substr(end + 2);
}

std::string DeflatedDocument(std::string const& xml) {
  MXmlItem item;
  Parse(item, xml);
  MMemoryStream stream;
  item.SaveCompressed(stream, MString("utf-8"));
  // Built from pointer and length, because deflated data can contain zero bytes.
  return std::string(stream.GetBuffer().GetBytes(), static_cast<std::size_t>(stream.GetSize()));
}

// The tree a send request offered: its "data" field read back.
std::string OfferedTree(std::string const& request) {
  std::string const body = ExchangeRequestBody(request);
  // The marker is six characters long, hence the + 6 below.
  std::size_t const at = body.find("&data=");
  if (at == std::string::npos) return "no data";
  MMemoryStream bytes;
  bytes.WriteBinarizedHexaString(Utf8(body.substr(at + 6)));
  // Writing leaves the position behind the last byte, so the stream is rewound before it is read.
  bytes.Seek(0, MStream::Begin);
  MXmlItem offer;
  offer.LoadCompressed(bytes);
  // This attribute depends on the clock and would make the comparison differ from run to run.
  offer.DeleteAttribute(MString("LastOnlineExchange"));
  return Compact(offer);
}

// Cancels the progress window on a chosen framework tick: the first tick happens while the
// receive request is prepared, or inside the step before it once the window repaints.
MWindowSystemHeadless* ExchangeSystem = nullptr;
// Zero means that the next tick cancels; a negative value means that no tick does.
int ExchangeTicksBeforeCancel = -1;
MTickFunction ExchangeOriginalTick = nullptr;

void CancellingTick() {
  // Compares the value from before the decrement: starting at 0, the first tick matches and leaves
  // -1, so later ticks pass by without a second click.
  if (ExchangeTicksBeforeCancel-- == 0) {
    // Null when the active window is not a progress window. The chosen tick is then used up
    // without a click.
    auto* progress = dynamic_cast<MProgressWindow*>(ExchangeSystem->GetActiveWindow());
    if (progress) ExchangeSystem->ClickControl(*progress, MString("cancel"));
  }
  // The real tick runs every time, so the framework keeps working while this function stands in
  // for it.
  ExchangeOriginalTick();
}

class PresetExchangeTest : public presettest::PresetManagerTest {
protected:
  void TearDown() override {
    // Restored only if a test installed the cancelling tick. The pointer is global and would
    // otherwise reach into later tests, together with a pointer to this fixture's system.
    if (ExchangeOriginalTick) MFrameworkTickFunction = ExchangeOriginalTick;
    ExchangeOriginalTick = nullptr;
    PresetManagerTest::TearDown();
  }
  std::string FilePath() const { return std::string(UserData) + "/synth/TestSynthpresets.xml"; }
  // The preset file without its declaration and "LastOnlineExchange", which must be a local date
  // and time.
  std::string FileTree() {
    MXmlItem root;
    root.Load(M(FilePath()));
    MString const stamp = root.GetAttribute(MString("LastOnlineExchange"), MString());
    // Checked on every read, so each test that compares the tree also proves that the run wrote
    // its date.
    EXPECT_TRUE(std::regex_match(Text(stamp), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << Text(stamp);
    root.DeleteAttribute(MString("LastOnlineExchange"));
    return Compact(root);
  }
  std::string Address(LoopbackServer const& server) const {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/exchange.php";
  }
  // Returns the number of received presets that were merged.
  int Exchange(LoopbackServer const& server) { return manager.PerformOnlineExchange(MUtf8(Address(server)), &host); }
  // For runs that must fail with the server message. Both a normal return and a different message
  // fail the test.
  void ExpectUnreachable(LoopbackServer const& server, char const* why) {
    try {
      Exchange(server);
      ADD_FAILURE() << why << ": no exception";
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Could not access the preset exchange server.") << why;
    }
  }
  void CancelOnTick(int ticksBefore) {
    ExchangeSystem = &system;
    ExchangeTicksBeforeCancel = ticksBefore;
    // Saved only the first time. A second call in the same test would otherwise store
    // CancellingTick as its own successor, and it would call itself without end.
    if (!ExchangeOriginalTick) ExchangeOriginalTick = MFrameworkTickFunction;
    MFrameworkTickFunction = CancellingTick;
    // Clicking cancel raises this question, so the answer has to be scripted before the tick
    // comes.
    system.ScriptAnswerYesNo(true, MString("Are you sure you want to cancel the operation?"));
  }
};

TEST_F(PresetExchangeTest, ReceivedPresetsAreFilteredMergedAndOwnOnesOffered) {
  WriteFile(FilePath(),
            "<TestSynthpresets ExchangeIndex=\"5\"><preset name=\"Warm\" level=\"0.1\"/><preset name=\"Preset 2\"/>"
            "<Directory Name=\"F\"><preset name=\"Bass\"/><preset name=\"Old\" ExchangeIndex=\"4\"/></Directory>"
            "</TestSynthpresets>");
  // The reply tries each filter: "a" has index 3, below the file's 5; "warm" matches the user's
  // "Warm" despite its case; "c" has no index. Folder "f" is matched with the user's "F", so "b"
  // lands there.
  LoopbackServer server({loopback::Reply(loopback::Ok(DeflatedDocument(
                             "<presets><preset name=\"a\" ExchangeIndex=\"3\"/><preset name=\"warm\" ExchangeIndex=\"7\" "
                             "level=\"0.9\"/><Directory Name=\"f\"><preset name=\"b\" ExchangeIndex=\"7\"/></Directory>"
                             "<preset name=\"c\"/></presets>"))),
                         loopback::Reply(loopback::Ok("OK\r\nignored"))});
  EXPECT_EQ(Exchange(server), 1) << "b only: a is old, c has no index and Warm is the user's";
  std::vector<std::string> const requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(ExchangeRequestBody(requests[0]), "id=TestSynth&cmd=receive");
  // The first 25 characters stop after "HTTP/1", which leaves the minor version open.
  EXPECT_EQ(requests[0].substr(0, 25), "POST /exchange.php HTTP/1");
  EXPECT_EQ(ExchangeRequestBody(requests[1]).substr(0, 27), "id=TestSynth&cmd=send&data=");
  // The offer still has the old index 5 and holds nothing received. "Old" is left out because it
  // has an index already, and "Preset 2" is left out as well.
  EXPECT_EQ(OfferedTree(requests[1]),
            "<TestSynthpresets ExchangeIndex=\"5\"><preset level=\"0.1\" name=\"Warm\"/>"
            "<Directory Name=\"F\"><preset name=\"Bass\"/></Directory></TestSynthpresets>");
  // The new index is the highest received one plus one: 7 + 1 = 8, given to the root and to the
  // merged "b". The user's unmarked presets get 0, even "Preset 2", which was not offered; "Old"
  // keeps its 4.
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets ExchangeIndex=\"8\"><preset ExchangeIndex=\"0\" level=\"0.1\" name=\"Warm\"/>"
            "<preset ExchangeIndex=\"0\" name=\"Preset 2\"/><Directory Name=\"F\"><preset ExchangeIndex=\"0\" "
            "name=\"Bass\"/><preset ExchangeIndex=\"4\" name=\"Old\"/><preset ExchangeIndex=\"8\" name=\"b\"/>"
            "</Directory></TestSynthpresets>");
}

// Whatever keeps the receive from giving a document ends the run with the date saved alone.
TEST_F(PresetExchangeTest, AFailedReceiveSavesOnlyTheDateOfTheRun) {
  // Holds 17 MiB of one repeated letter. That deflates to a small body, so only the inflated size
  // goes over the bound.
  MXmlItem bomb;
  bomb.SetName(MString("presets"));
  (new MXmlItem(bomb, MString("preset")))->SetAttribute(MString("name"), MUtf8(std::string(17 << 20, 'a')));
  MMemoryStream deflatedBomb;
  bomb.SaveCompressed(deflatedBomb, MString("utf-8"));
  // A well-formed document with a usable preset, so the error status alone has to be the reason
  // for refusing it.
  std::string const errorBody = "<presets><preset name=\"a\" ExchangeIndex=\"1\"/></presets>";
  // Stored without compression, a document just under the bound takes just over it on the wire.
  std::string const padded = "<presets><preset name=\"a\" ExchangeIndex=\"1\" pad=\"" +
                             std::string((16 << 20) - 500, 'p') + "\"/></presets>";
  std::string stored(compressBound(padded.size()), '\0');
  // Passed in as the buffer's capacity and returned as the length written, which the resize below
  // trims to.
  uLongf storedSize = stored.size();
  compress2(reinterpret_cast<Bytef*>(stored.data()), &storedSize, reinterpret_cast<Bytef const*>(padded.data()),
            padded.size(), 0);
  stored.resize(storedSize);
  // These two checks keep the row meaningful: the body on the wire must pass 16 MiB while the
  // document itself stays within it.
  ASSERT_GT(stored.size(), 16u << 20);
  ASSERT_LE(padded.size(), 16u << 20);
  struct Row {
    char const* why;
    LoopbackServer::Step step;
  };
  Row const rows[] = {
      {"an empty root", loopback::Reply(loopback::Ok("<presets/>"))},
      {"an error status",
       loopback::Reply("HTTP/1.0 500 Oops\r\nContent-Length: " + std::to_string(errorBody.size()) + "\r\n\r\n" + errorBody)},
      {"a broken document", loopback::Reply(loopback::Ok("<presets><preset name=\"a\""))},
      {"a body over 16 MiB", loopback::Reply(loopback::Ok(stored))},
      {"a document inflating past 16 MiB",
       loopback::Reply(loopback::Ok(std::string(deflatedBomb.GetBuffer().GetBytes(),
                                                static_cast<std::size_t>(deflatedBomb.GetSize()))))},
  };
  for (Row const& row : rows) {
    // Written again for each row, because the previous run added its date to the file.
    WritePresets("<preset name=\"Mine\"/>");
    LoopbackServer server({row.step});
    ExpectUnreachable(server, row.why);
    // A single request shows that nothing is offered after a failed receive.
    EXPECT_EQ(server.Requests().size(), 1u) << row.why;
    EXPECT_EQ(FileTree(), "<TestSynthpresets><preset name=\"Mine\"/></TestSynthpresets>") << row.why;
  }
  std::filesystem::remove(At(FilePath()));
  // Nothing listens on this port, so the run fails at the connection, this time without a preset
  // file to start from.
  EXPECT_THROW(manager.PerformOnlineExchange(MUtf8("127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort())), &host),
               MException);
  EXPECT_EQ(FileTree(), "<presets/>") << "a missing file is made with the date";
}

TEST_F(PresetExchangeTest, AnUnnamedReceivedPresetEndsTheRunWithNothingSaved) {
  WritePresets("<preset name=\"Mine\"/>");
  std::string const before = ReadFile(FilePath());
  // "a" would be acceptable on its own, but the unnamed preset inside "D" discards the whole
  // reply.
  LoopbackServer server({loopback::Reply(loopback::Ok(
      "<presets><preset name=\"a\" ExchangeIndex=\"1\"/><Directory Name=\"D\"><preset ExchangeIndex=\"2\"/>"
      "</Directory></presets>"))});
  EXPECT_EQ(Exchange(server), 0);
  // Unlike a failed receive, this run throws nothing and does not even write its date: the file is
  // the same byte for byte.
  EXPECT_EQ(ReadFile(FilePath()), before);
  EXPECT_EQ(server.Requests().size(), 1u) << "nothing offered";
}

// A folder without a name cannot be merged or shown in the preset window; it is dropped with
// its contents, wherever it lies.
TEST_F(PresetExchangeTest, ReceivedFoldersWithoutNamesAreDropped) {
  // The index 0 marks the preset as already offered, so no send request follows and one scripted
  // reply is enough.
  WritePresets("<Directory Name=\"F\"><preset name=\"mine\" ExchangeIndex=\"0\"/></Directory>");
  // Nameless folders appear at the top level, inside a folder the user has and inside a new one.
  // What they hold has index 9, the rest 2, so the final 3 shows that dropped presets do not count
  // towards the highest index.
  LoopbackServer server({loopback::Reply(loopback::Ok(
      "<presets><Directory><preset name=\"x\" ExchangeIndex=\"9\"/></Directory>"
      "<Directory Name=\"F\"><Directory><preset name=\"y\" ExchangeIndex=\"9\"/></Directory>"
      "<preset name=\"z\" ExchangeIndex=\"2\"/></Directory>"
      "<Directory Name=\"G\"><Directory><preset name=\"w\" ExchangeIndex=\"9\"/></Directory>"
      "<preset name=\"v\" ExchangeIndex=\"2\"/></Directory></presets>"))});
  EXPECT_EQ(Exchange(server), 2);
  EXPECT_EQ(FileTree(),
            "<TestSynthpresets ExchangeIndex=\"3\"><Directory Name=\"F\"><preset ExchangeIndex=\"0\" name=\"mine\"/>"
            "<preset ExchangeIndex=\"3\" name=\"z\"/></Directory><Directory Name=\"G\"><preset ExchangeIndex=\"3\" "
            "name=\"v\"/></Directory></TestSynthpresets>");
}

TEST_F(PresetExchangeTest, WhatIsOfferedAndStamped) {
  std::string many, manyOffered;
  // Enough presets to show that they all travel in one request instead of being split up.
  for (int i = 0; i < 300; ++i) {
    many += "<preset name=\"n" + std::to_string(i) + "\"/>";
    manyOffered += "<preset name=\"n" + std::to_string(i) + "\"/>";
  }
  struct Row {
    std::string file;
    std::string offered;  // empty: nothing sent
    std::string saved;
  };
  // In the first row "my PRESET" is held back but still stamped 0, since the run offered "Lead".
  // In the second nothing qualifies, so there is no send and no stamp. In the third the index 0
  // means already offered. The last row leaves `saved` empty, which skips that comparison.
  Row const rows[] = {
      {"<preset name=\"my PRESET\"/><preset name=\"Lead\"/>", "<TestSynthpresets><preset name=\"Lead\"/></TestSynthpresets>",
       "<TestSynthpresets ExchangeIndex=\"2\"><preset ExchangeIndex=\"0\" name=\"my PRESET\"/>"
       "<preset ExchangeIndex=\"0\" name=\"Lead\"/><preset ExchangeIndex=\"2\" name=\"r\"/></TestSynthpresets>"},
      {"<preset name=\"my PRESET\"/><preset name=\"\"/>", "",
       "<TestSynthpresets ExchangeIndex=\"2\"><preset name=\"my PRESET\"/><preset name=\"\"/>"
       "<preset ExchangeIndex=\"2\" name=\"r\"/></TestSynthpresets>"},
      {"<preset name=\"Lead\" ExchangeIndex=\"0\"/>", "",
       "<TestSynthpresets ExchangeIndex=\"2\"><preset ExchangeIndex=\"0\" name=\"Lead\"/>"
       "<preset ExchangeIndex=\"2\" name=\"r\"/></TestSynthpresets>"},
      {many, "<TestSynthpresets>" + manyOffered + "</TestSynthpresets>", ""},
  };
  for (Row const& row : rows) {
    WritePresets(row.file);
    // The send reply is scripted for every row; the number of requests tells whether it was used.
    LoopbackServer server({loopback::Reply(loopback::Ok("<p><preset name=\"r\" ExchangeIndex=\"1\"/></p>")),
                           loopback::Reply(loopback::Ok("OK"))});
    EXPECT_EQ(Exchange(server), 1);
    std::vector<std::string> const requests = server.Requests();
    if (row.offered.empty()) {
      EXPECT_EQ(requests.size(), 1u) << row.file;
    } else {
      ASSERT_EQ(requests.size(), 2u) << "one request for all";
      EXPECT_EQ(OfferedTree(requests[1]), row.offered);
    }
    if (!row.saved.empty()) {
      EXPECT_EQ(FileTree(), row.saved);
    }
  }
}

TEST_F(PresetExchangeTest, TheSendReplyMustBeOk) {
  struct Row {
    char const* reply;
    bool accepted;
  };
  // Only the first line counts, with surrounding blanks and letter case ignored: " ok \nmore"
  // passes, while "OK but" has extra text on that line and fails.
  Row const rows[] = {{" ok \nmore", true}, {"NO", false}, {"", false}, {"OK but", false}};
  for (Row const& row : rows) {
    WritePresets("<preset name=\"Lead\"/>");
    std::string const before = ReadFile(FilePath());
    LoopbackServer server({loopback::Reply(loopback::Ok("<p><preset name=\"r\" ExchangeIndex=\"1\"/></p>")),
                           loopback::Reply(loopback::Ok(row.reply))});
    if (row.accepted) {
      EXPECT_EQ(Exchange(server), 1);
      EXPECT_NE(ReadFile(FilePath()), before);
    } else {
      ExpectUnreachable(server, row.reply);
      // The preset "r" had been received by then, so a refused send also throws away the merge.
      EXPECT_EQ(ReadFile(FilePath()), before) << "nothing saved";
    }
  }
}

TEST_F(PresetExchangeTest, ACancelDuringTheReceiveIsAFailedReceiveLaterItSavesNothing) {
  WritePresets("<preset name=\"Mine\"/>");
  std::string const before = ReadFile(FilePath());
  {
    LoopbackServer server({loopback::Reply(loopback::Ok("<p><preset name=\"r\" ExchangeIndex=\"1\"/></p>"))});
    // This tick comes while the receive request is being prepared, too late to stop it: the
    // request still goes out, and the cancel then ends the run without saving even the date.
    CancelOnTick(0);
    try {
      Exchange(server);
      ADD_FAILURE() << "no exception";
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Processing has been cancelled.");
    }
    EXPECT_EQ(server.Requests().size(), 1u) << "the receive went on";
    EXPECT_EQ(ReadFile(FilePath()), before);
  }
  // Once the window repaints, the first tick falls inside the receive's first step.
  system.AdvanceTime(1000);
  LoopbackServer server({loopback::Reply(loopback::Ok("<p><preset name=\"r\" ExchangeIndex=\"1\"/></p>"))});
  // Sets the used-up counter back to 0 and scripts another answer for the second question.
  CancelOnTick(0);
  ExpectUnreachable(server, "cancelled");
  // Here the cancel arrives before anything is sent. It is treated as a failed receive, so the
  // date is saved, as the next check shows.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(FileTree(), "<TestSynthpresets><preset name=\"Mine\"/></TestSynthpresets>");
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

// Replies of folders nested 10^5 deep (a few kilobytes deflated) merge into a new folder chain,
// then, a preset at every level, into the chain they made; the file they leave steps and
// compresses.
TEST_F(PresetExchangeTest, DeepFoldersInRepliesAreWalkedWithoutRecursion) {
  // 20,000 levels on 256 KiB of stack below the road's frame: a walk taking a call frame per level
  // overflows it from 14 bytes a frame (a return address and one saved register make 16).
  int const depth = 20000;
  // One preset every 20000 / 100 = 200 levels, which makes the 100 merged presets expected from
  // the first run.
  std::string first = presettest::DeepFolders(depth, depth / 100, " ExchangeIndex=\"7\"");
  // A preset on each level this time, so the second run merges 20000 into folders that already
  // exist.
  std::string const second = presettest::DeepFolders(depth, 1, " ExchangeIndex=\"9\"", "q");
  // A nameless folder at the bottom goes with what it holds.
  first.insert(first.find("</Directory>"), "<Directory><preset name=\"gone\" ExchangeIndex=\"7\"/></Directory>");
  WriteFile(FilePath(), "<TestSynthpresets><preset name=\"Mine\"/></TestSynthpresets>");
  // Runs in a child process because the lowered stack limit applies to the whole process and an
  // overflow would kill it.
  presettest::ExpectSurvivesInChild([&] {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
      // Only the main thread's stack mapping matters; the upper end of its address range is where
      // the stack begins.
      if (!line.ends_with("[stack]")) continue;
      unsigned long high = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%*[0-9a-f]-%lx", &high), 1);
      rlimit cap{};
      ASSERT_EQ(getrlimit(RLIMIT_STACK, &cap), 0);
      // The limit counts from the top of the stack, so what is already in use is added to the 256
      // KiB allowed. With 10 KiB in use the limit becomes 266 KiB. Only the soft limit changes.
      cap.rlim_cur = high - reinterpret_cast<unsigned long>(__builtin_frame_address(0)) + (256 << 10);
      ASSERT_EQ(setrlimit(RLIMIT_STACK, &cap), 0);
    }
    // Merging a reply this deep takes seconds under the sanitizers on a loaded machine.
    LoopbackServer server({loopback::Reply(loopback::Ok(DeflatedDocument("<presets>" + first + "</presets>"))),
                           loopback::Reply(loopback::Ok("OK")),
                           loopback::Reply(loopback::Ok(DeflatedDocument("<presets>" + second + "</presets>")))},
                          60000);
    EXPECT_EQ(Exchange(server), 100);
    EXPECT_EQ(Exchange(server), depth);
    // Receive, send, receive: after the first run "Mine" is marked as offered, so the second has
    // nothing to send.
    EXPECT_EQ(server.Requests().size(), 3u) << "Mine is offered once";
    MXmlItem root;
    ASSERT_EQ(MPresetManagerBase::LoadPresetFile(M(FilePath()), root), MPresetFileState::Loaded);
    // The highest index in the second reply is 9, and 9 + 1 = 10.
    EXPECT_EQ(Text(root.GetAttribute(MString("ExchangeIndex"), MString())), "10");
    MPointerList<MXmlItem> list;
    MPresetManagerBase::GetPresetList(root, list, 1);
    // "Mine", the 100 presets of the first reply and the 20000 of the second: 20101. The nameless
    // folder's "gone" is not among them.
    EXPECT_EQ(list.GetCount(), 101 + depth);
    EXPECT_EQ(MPresetManagerBase::Compress(root), 101 + depth);
  });
}

// The exchange over a file it cannot read starts an empty one, and the old bytes are kept aside.
TEST_F(PresetExchangeTest, AnUnreadableFileIsKeptAside) {
  // Cut off in the middle of a tag, so it cannot be parsed.
  WriteFile(FilePath(), "<TestSynthpresets><preset");
  // One reply is enough: the only preset after the merge is the received one, and that is not
  // offered back.
  LoopbackServer server({loopback::Reply(loopback::Ok("<p><preset name=\"r\" ExchangeIndex=\"1\"/></p>"))});
  EXPECT_EQ(Exchange(server), 1);
  EXPECT_EQ(ReadFile(FilePath() + ".unreadable"), "<TestSynthpresets><preset");
  // The replacement starts from a root called "presets" instead of the old name, and its index is
  // 1 + 1 = 2.
  EXPECT_EQ(FileTree(), "<presets ExchangeIndex=\"2\"><preset ExchangeIndex=\"2\" name=\"r\"/></presets>");
}

}  // namespace

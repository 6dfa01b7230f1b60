// The downloader through the program's start-up: a bundle whose setup.dat is a downloader
// definition, mirrors on 127.0.0.1 serving the index and the parts, the boxes answered by script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GeneratedBodyTestSupport.h"
#include "SetupTestSupport.h"
#include "core/MRand.h"
#include "gui/MSystemEventParams.h"
#include "installer/MSetupTestSeam.h"
#include "io/MHTTPTestSeam.h"
#include "core/MStringFormatter.h"
#include "io/MMD5Stream.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MChildProcess.h"
#include "tests/support/StuckNameLookup.h"
#include "tests/support/ZlibText.h"
#include "widgets/MButton.h"
#include "widgets/MProgressWindow.h"

namespace {

constexpr char const* NoMirrors = "No mirrors are available. Please check your internet connection.";
constexpr char const* NoServer = "Could not connect to any download server. Please check your internet connection.";
constexpr char const* Downloaded = "The software has successfully been downloaded.";
constexpr char const* Offer =
    "The software has successfully been downloaded. Do you want to run the installer now?";
constexpr char const* CancelQuestion = "Are you sure you want to cancel the operation?";

std::string Md5(std::string const& bytes) {
  return Text(MMD5Stream::Get(bytes.data(), static_cast<int>(bytes.size())));
}

std::string Reply(std::string const& body, std::string const& head = "HTTP/1.0 200 OK") {
  return head + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

LoopbackServer::Step Serve(std::string const& reply) {
  LoopbackServer::Step step;
  step.reply = reply;
  return step;
}

// One file of the index: its text, mirror ID and parts in order.
struct File {
  std::string name;
  std::string id;
  std::vector<std::string> parts;
  std::string attributes;  // further attributes, written as they are
};

std::string IndexXml(std::vector<File> const& files, std::string const& extra = std::string()) {
  long long size = 0;
  std::string body;
  for (File const& f : files) {
    std::string whole;
    std::string parts;
    for (std::size_t i = 0; i < f.parts.size(); ++i) {
      whole += f.parts[i];
      parts += "<Part md5=\"" + Md5(f.parts[i]) + "\">" + std::to_string(i + 1) + "</Part>";
    }
    size += static_cast<long long>(whole.size());
    body += "<File ID=\"" + f.id + "\" md5=\"" + Md5(whole) + "\"" + f.attributes + ">" + f.name + parts + "</File>";
  }
  return "<i Size=\"" + std::to_string(size) + "\">" + extra + body + "</i>";
}

// A mirror's routes for the index and every part of the files, below /m/P/.
std::map<std::string, LoopbackServer::Step> Routes(std::vector<File> const& files, std::string const& extra = {}) {
  std::map<std::string, LoopbackServer::Step> routes;
  routes["/m/P/INDEX.ZIP"] = Serve(Reply(ZlibCompress(IndexXml(files, extra))));
  for (File const& f : files)
    for (std::size_t i = 0; i < f.parts.size(); ++i)
      routes["/m/P/" + f.id + "." + std::to_string(i + 1) + ".zip"] = Serve(Reply(f.parts[i]));
  return routes;
}

// zlib data of prefix, mebibytes MiB of "a" and suffix, with the right checksum: about a KiB of
// body for each MiB of text, so that only a bound on the text stops the inflating.
std::string ZlibBomb(std::string const& prefix, int mebibytes, std::string const& suffix) {
  z_stream z{};
  deflateInit(&z, 9);
  auto deflated = [&z](std::string const& in, int flush) {
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char chunk[1 << 16];
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
    return out;
  };
  std::string const block(1 << 20, 'a');
  // A full flush leaves each piece on its own, so one deflated MiB can be repeated.
  std::string bomb = deflated(prefix, Z_FULL_FLUSH);
  std::string const piece = deflated(block, Z_FULL_FLUSH);
  std::string tail = deflated(suffix, Z_FINISH);
  deflateEnd(&z);
  auto adler = [](std::string const& bytes) {
    return adler32(adler32(0, Z_NULL, 0), reinterpret_cast<Bytef const*>(bytes.data()), static_cast<uInt>(bytes.size()));
  };
  uLong sum = adler(prefix);
  uLong const blockSum = adler(block);
  bomb.reserve(bomb.size() + piece.size() * static_cast<std::size_t>(mebibytes) + tail.size());
  for (int i = 0; i < mebibytes; ++i) {
    bomb += piece;
    sum = adler32_combine(sum, blockSum, static_cast<z_off_t>(block.size()));
  }
  sum = adler32_combine(sum, adler(suffix), static_cast<z_off_t>(suffix.size()));
  for (int i = 0; i < 4; ++i) tail[tail.size() - 4 + i] = static_cast<char>(sum >> (24 - 8 * i));
  return bomb + tail;
}

File const TheFile{"f.bin", "F", {"abc", "def"}, ""};

std::string Get(std::string const& path, unsigned short port) {
  return "GET " + path + " HTTP/1.0\nHost: 127.0.0.1:" + std::to_string(port) + "\nConnection: Close\n\n";
}

int Count(std::vector<std::string> const& requests, std::string const& path) {
  int n = 0;
  for (auto const& r : requests) n += r.rfind("GET " + path + " ", 0) == 0;
  return n;
}

// The clock the downloader reads: a test function answers every call.
std::function<double()> clock;
double ClockSeam() { return clock ? clock() : 0.0; }

class DownloaderTest : public setuptest::SetupFixture {
protected:
  DownloaderTest() {
    clock = nullptr;
    MSetAbsoluteTimeForTests(&ClockSeam);
  }
  ~DownloaderTest() override {
    MSetAbsoluteTimeForTests(nullptr);
    clock = nullptr;
    // The run reseeds the process's random state; other tests read the start-up's seed.
    MRand::Global = seed_;
  }

  // A mirror serving routes; the server goes with the test.
  LoopbackServer& Mirror(std::map<std::string, LoopbackServer::Step> routes) {
    servers_.push_back(std::make_unique<LoopbackServer>(LoopbackServer::Listen(0), std::move(routes)));
    return *servers_.back();
  }
  static std::string MirrorText(LoopbackServer const& server) {
    return "http://127.0.0.1:" + std::to_string(server.Port()) + "/m";
  }
  // dl.app with the data file; the bundle's path.
  std::string Bundle(std::string const& data) {
    temp.WriteFile("x/dl.app/Contents/Resources/setup.dat", data);
    return MakeBundle("x", "dl");
  }
  std::string BundleFor(std::vector<std::string> const& mirrors) {
    std::string definition = "<d ID=\"P\">";
    for (auto const& m : mirrors) definition += "<Mirror>" + m + "</Mirror>";
    return Bundle(ZlibCompress(definition + "</d>"));
  }
  int Download(std::string const& bundle) { return Run(bundle, {"root"}); }

  // The saved state, read anew.
  MXmlItem& State() {
    state_.LoadCompressed(temp.M("x/dl/downloader.dat"));
    return state_;
  }
  static MXmlItem& StateFile(MXmlItem& state) { return *state.GetExistingSubItem(MString("File")); }
  static std::string Attribute(MXmlItem const& item, char const* name) {
    return Text(item.GetAttribute(MString(name), MString("-")));
  }

  MProgressWindow* Progress() { return dynamic_cast<MProgressWindow*>(system.GetActiveWindow()); }

  // The progress window's question asked at once, as a close or a handled click on Cancel asks it.
  void AskToCancel() {
    MOnClickParams params;
    Progress()->OnCancel(params);
  }
  // Runs act on the progress window in its loop once the server has had `count` requests for the
  // path: the request is under way and the window awaits it.
  void ActWhileAwaited(LoopbackServer& server, std::string const& path, int count, std::function<void(MProgressWindow&)> act) {
    MWindowSystemHeadless::Action action;
    action.when = [&server, path, count](MControl&) { return Count(server.Requests(), path) >= count; };
    action.callback = [this, act] {
      auto* w = dynamic_cast<MProgressWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(w, nullptr) << "the progress window awaits the request";
      act(*w);
    };
    system.AddAction(std::move(action));
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (auto const& b : boxes) texts.push_back(b.text);
    return texts;
  }

  // The yes/no questions the window system answered.
  std::vector<std::string> Questions() {
    std::vector<std::string> texts;
    for (auto const& a : system.GetAlerts()) texts.push_back(Text(a));
    return texts;
  }

  std::vector<std::unique_ptr<LoopbackServer>> servers_;
  MXmlItem state_;
  unsigned int const seed_ = MRand::Global;
};

TEST_F(DownloaderTest, TheRoadFetchesTheIndexAndThePartsAndASecondStartFetchesNothing) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  std::string const bundle = BundleFor({MirrorText(mirror)});
  std::string caption;
  bool shownAsAsked = true;
  clock = [&] {
    MProgressWindow* w = Progress();
    if (!w) return 0.0;
    caption = Text(w->Caption);
    // Cancel offered, polled rather than thrown, the window resizable both ways.
    shownAsAsked = shownAsAsked && w->CancelButton->Flags.Visible && !w->ThrowOnCancel && w->Flags.ResizableX &&
                   w->Flags.ResizableY;
    return 0.0;
  };
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);

  unsigned short const port = mirror.Port();
  EXPECT_EQ(mirror.Requests(), (std::vector<std::string>{Get("/m/P/INDEX.ZIP", port), Get("/m/P/F.1.zip", port),
                                                          Get("/m/P/F.2.zip", port)}));
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");
  EXPECT_EQ(temp.Mode("x/dl/f.bin"), 0755);
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "Finished"), "1");
  EXPECT_EQ(Attribute(state, "Size"), "6");
  EXPECT_EQ(Attribute(state, "Downloaded"), "6");
  EXPECT_EQ(Attribute(state, "DownloadedTotal"), "6");
  EXPECT_EQ(caption, "P downloader");
  EXPECT_TRUE(shownAsAsked);
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
  EXPECT_EQ(boxes[0].caption, "Information");

  // Every save replaces the state file by a new one: the same file afterwards is no write.
  struct stat saved;
  ASSERT_EQ(stat(temp.At("x/dl/downloader.dat").c_str(), &saved), 0);
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(mirror.Requests().size(), 3u) << "no request on the second start";
  EXPECT_EQ(Texts(), (std::vector<std::string>{Downloaded, Downloaded}));
  struct stat after;
  ASSERT_EQ(stat(temp.At("x/dl/downloader.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, saved.st_ino) << "the end writes the state it read no second time";
}

TEST_F(DownloaderTest, DefinitionsThatNameNoProductOrNoMirror) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  struct Row {
    std::string data;
    std::string box;
  };
  for (Row const& row : {Row{ZlibCompress("<d/>"), "Could not find required attribute (ID)."},
                         Row{"", "Could not find required attribute (ID)."},
                         Row{"<d ID=\"P\"/>", NoMirrors},
                         Row{std::string("\x01\x02\xff garbage \x00", 13), GeneralFailure}}) {
    boxes.clear();
    std::string const bundle = Bundle(row.data);
    Answer(0);
    EXPECT_EQ(Download(bundle), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{row.box});
    EXPECT_EQ(boxes[0].caption, "Error");
  }
  EXPECT_TRUE(mirror.Requests().empty());
  EXPECT_FALSE(temp.Present("x/dl/downloader.dat"));
}

TEST_F(DownloaderTest, TheIndexComesFromTheFirstMirrorThatDeliversItWhole) {
  // The first mirror's plain-XML index stops after its first file, its Content-length that of the
  // whole; what arrived even reads as a whole document (closed at once): the second mirror's
  // index is used all the same.
  File const second{"g.bin", "G", {"xyz"}, ""};
  std::string const whole = IndexXml({TheFile, second});
  std::string const cut = whole.substr(0, whole.find("</File>") + 7) + "</i>";
  auto routes = Routes({TheFile, second});
  routes["/m/P/INDEX.ZIP"] = Serve("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(whole.size()) + "\r\n\r\n" + cut);
  LoopbackServer& cutting = Mirror(routes);
  LoopbackServer& good = Mirror(Routes({TheFile, second}));
  std::string const refusing = "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/m";

  Answer(0);
  EXPECT_EQ(Download(BundleFor({refusing, MirrorText(cutting), MirrorText(good)})), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
  EXPECT_EQ(temp.ReadFile("x/dl/g.bin"), "xyz") << "the whole index was used";
  EXPECT_EQ(Count(good.Requests(), "/m/P/INDEX.ZIP"), 1);

  // No mirror answering at all.
  std::filesystem::remove_all(temp.At("x/dl"));
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Download(BundleFor({refusing, refusing})), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{NoServer});
  EXPECT_FALSE(temp.Present("x/dl/downloader.dat"));
}

TEST_F(DownloaderTest, TheFirstMirrorComesFromTheClock) {
  struct Row {
    double seconds;
    int two, three;
  };
  // 4294967.296 s is 2^32 ms: only the low 32 bits of the milliseconds count, so it chooses as 0 does.
  for (Row const row : {Row{0.0, 0, 2}, Row{0.5, 1, 0}, Row{1.0, 0, 1}, Row{4294967.296, 0, 2}}) {
    for (int count : {2, 3}) {
      servers_.clear();
      std::vector<std::string> mirrors;
      for (int i = 0; i < count; ++i) mirrors.push_back(MirrorText(Mirror(Routes({TheFile}))));
      std::filesystem::remove_all(temp.At("x/dl"));
      clock = [&] { return row.seconds; };
      Answer(0);
      EXPECT_EQ(Download(BundleFor(mirrors)), 0);
      int chosen = -1;
      for (int i = 0; i < count; ++i)
        if (Count(servers_[static_cast<std::size_t>(i)]->Requests(), "/m/P/F.1.zip") == 1) chosen = i;
      EXPECT_EQ(chosen, count == 2 ? row.two : row.three) << row.seconds << " s, " << count << " mirrors";
    }
  }
}

TEST_F(DownloaderTest, APartNoMirrorDeliversSavesTheStateAndAResumeCutsTheFileBack) {
  auto routes = Routes({TheFile});
  routes["/m/P/F.2.zip"] = Serve(Reply("xyz"));
  LoopbackServer& first = Mirror(routes);
  LoopbackServer& second = Mirror(routes);
  std::string const bundle = BundleFor({MirrorText(first), MirrorText(second)});
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{NoMirrors});
  // Three attempts on the chosen mirror (the clock says 0: the first), then three on the other.
  EXPECT_EQ(Count(first.Requests(), "/m/P/F.2.zip"), 3);
  EXPECT_EQ(Count(second.Requests(), "/m/P/F.2.zip"), 3);
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "1");
  EXPECT_EQ(Attribute(StateFile(state), "NextPartSize"), "3");
  EXPECT_EQ(Attribute(state, "DownloadedTotal"), "3");

  // Started again with good mirrors and a local file lengthened behind the saved parts.
  temp.WriteFile("x/dl/f.bin", "abcXY");
  LoopbackServer& good = Mirror(Routes({TheFile}));
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(good)})), 0);
  EXPECT_EQ(good.Requests(), std::vector<std::string>{Get("/m/P/F.2.zip", good.Port())});
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
}

// The parts a saved run finished are hashed from the file as it stands: bytes changed behind them
// fail the whole-file check and the file is fetched again from its first part.
TEST_F(DownloaderTest, AResumedFileIsCheckedWithTheBytesItsSavedPartsHoldNow) {
  auto routes = Routes({TheFile});
  routes["/m/P/F.2.zip"] = Serve(Reply("xyz"));
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(Mirror(routes))})), 0);
  EXPECT_EQ(Attribute(StateFile(State()), "NextPartSize"), "3");

  temp.WriteFile("x/dl/f.bin", "abX");
  LoopbackServer& good = Mirror(Routes({TheFile}));
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(good)})), 0);
  unsigned short const port = good.Port();
  EXPECT_EQ(good.Requests(), (std::vector<std::string>{Get("/m/P/F.2.zip", port), Get("/m/P/F.1.zip", port),
                                                       Get("/m/P/F.2.zip", port)}));
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
}

// Another run holds the download (its lock): this start tells the user, asks no mirror and
// leaves the state and the file as they are; once that run has ended, the next start resumes.
TEST_F(DownloaderTest, AStartWhileAnotherRunHoldsTheDownloadTouchesNothing) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  std::string const bundle = BundleFor({MirrorText(mirror)});
  File underWay = TheFile;
  underWay.attributes = " NextPartIndex=\"1\" NextPartSize=\"3\"";
  temp.WriteFile("x/dl/downloader.dat", ZlibCompress(IndexXml({underWay})));
  temp.WriteFile("x/dl/f.bin", "abc");
  std::string const state = temp.ReadFile("x/dl/downloader.dat");
  {
    setuptest::LockHeldElsewhere other(temp.At("x/dl/downloader.dat"));
    ASSERT_TRUE(other.Held());
    Answer(0);
    EXPECT_EQ(Download(bundle), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{setuptest::AlreadyUnderWay});
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_TRUE(mirror.Requests().empty());
    EXPECT_EQ(temp.ReadFile("x/dl/downloader.dat"), state);
    EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abc");
  }
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(mirror.Requests(), std::vector<std::string>{Get("/m/P/F.2.zip", mirror.Port())});
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
  EXPECT_FALSE(temp.Present("x/dl/downloader.dat.lock")) << "a run leaves no lock file behind";
}

// While a part is fetched, the state on the disk already holds every part before it, so that a
// run killed then resumes after them; and what is reported downloaded is the file at its path, as
// it stands on the disk, read back behind the writes: a byte of a good part changed behind the run
// (here the second part's, read back while the third arrives), the file removed, or renamed away
// with another in its place, fails the check (the run reads through its own descriptor, which
// still reaches the file it wrote), and the file is fetched again.
TEST_F(DownloaderTest, EachGoodPartIsSavedAndTheFinalCheckReadsTheFileAtItsPath) {
  File const three{"f.bin", "F", {"abc", "def", "ghi"}, ""};
  enum Behind { Nothing, ChangeByte, Remove, Replace };
  struct Row {
    std::string name;
    Behind behind;
  } const rows[] = {{"the state while the third part is fetched", Nothing},
                    {"a byte changed behind the run", ChangeByte},
                    {"the file removed", Remove},
                    {"the file renamed away, another in its place", Replace}};
  for (Row const& row : rows) {
    servers_.clear();
    std::filesystem::remove_all(temp.At("x/dl"));
    boxes.clear();
    auto routes = Routes({three});
    routes["/m/P/F.3.zip"].replyAfterRelease = true;
    LoopbackServer& mirror = Mirror(routes);
    std::string during;
    ActWhileAwaited(mirror, "/m/P/F.3.zip", 1, [&](MProgressWindow&) {
      MXmlItem& state = State();
      during = Attribute(StateFile(state), "NextPartIndex") + " " + Attribute(StateFile(state), "NextPartSize") + " " +
               Attribute(state, "DownloadedTotal");
      if (row.behind == ChangeByte) {
        std::FILE* f = std::fopen(temp.At("x/dl/f.bin").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 3, SEEK_SET);
        std::fputc('X', f);
        std::fclose(f);
      } else if (row.behind == Remove) {
        ASSERT_TRUE(std::filesystem::remove(temp.At("x/dl/f.bin")));
      } else if (row.behind == Replace) {
        std::filesystem::rename(temp.At("x/dl/f.bin"), temp.At("x/dl/g.bin"));
        temp.WriteFile("x/dl/f.bin", "other");
      }
      mirror.Release();
    });
    Answer(0);
    EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0) << row.name;
    EXPECT_EQ(during, "2 6 6") << row.name;
    EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded}) << row.name;
    EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdefghi") << row.name;
    EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.1.zip"), row.behind == Nothing ? 1 : 2) << row.name;
    EXPECT_EQ(Attribute(StateFile(State()), "Finished"), "1") << row.name;
  }
}

// A file the state calls finished is held to the index's MD5 at the next start: one changed, cut
// short or gone since is no longer finished on the disk before it is fetched again whole, and
// what is counted downloaded is what the folder holds.
TEST_F(DownloaderTest, AFinishedFileChangedSinceIsFetchedAgainAtTheNextStart) {
  std::vector<std::string> parts;
  for (int p = 0; p < 4; ++p) {
    std::string part(128u << 10, '\0');
    for (std::size_t i = 0; i < part.size(); ++i) part[i] = static_cast<char>(i * 131 + static_cast<std::size_t>(p) * 7);
    parts.push_back(part);
  }
  File const big{"f.bin", "F", parts, ""};
  File const small{"g.bin", "G", {"ghi"}, ""};
  std::string const whole = parts[0] + parts[1] + parts[2] + parts[3];
  std::string const size = std::to_string(whole.size() + 3);
  struct Row {
    std::string name;
    std::function<void(std::string&)> change;
    bool remove;
  } const rows[] = {
      {"one byte changed", [](std::string& bytes) { bytes[300000] ^= 1; }, false},
      {"cut short", [](std::string& bytes) { bytes.resize(100000); }, false},
      {"gone", nullptr, true},
  };
  for (Row const& row : rows) {
    servers_.clear();
    std::filesystem::remove_all(temp.At("x/dl"));
    boxes.clear();
    Answer(0);
    EXPECT_EQ(Download(BundleFor({MirrorText(Mirror(Routes({big, small})))})), 0) << row.name;
    ASSERT_EQ(temp.ReadFile("x/dl/f.bin"), whole) << row.name;
    if (row.remove) {
      std::filesystem::remove(temp.At("x/dl/f.bin"));
    } else {
      std::string bytes = whole;
      row.change(bytes);
      temp.WriteFile("x/dl/f.bin", bytes);
    }

    auto routes = Routes({big, small});
    routes["/m/P/F.1.zip"].replyAfterRelease = true;
    LoopbackServer& again = Mirror(routes);
    std::string during;
    ActWhileAwaited(again, "/m/P/F.1.zip", 1, [&](MProgressWindow&) {
      MXmlItem& state = State();
      during = Attribute(StateFile(state), "Finished") + " " + Attribute(state, "Downloaded") + " " +
               Attribute(state, "DownloadedTotal");
      again.Release();
    });
    Answer(0);
    EXPECT_EQ(Download(BundleFor({MirrorText(again)})), 0) << row.name;
    EXPECT_EQ(during, "- 3 3") << row.name << ": only g.bin is there while f.bin is fetched";
    EXPECT_EQ(Texts(), (std::vector<std::string>{Downloaded, Downloaded})) << row.name;
    EXPECT_TRUE(temp.ReadFile("x/dl/f.bin") == whole) << row.name;
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(Count(again.Requests(), "/m/P/F." + std::to_string(p) + ".zip"), 1) << row.name;
    EXPECT_EQ(Count(again.Requests(), "/m/P/G.1.zip"), 0) << row.name;
    MXmlItem& state = State();
    EXPECT_EQ(Attribute(StateFile(state), "Finished"), "1") << row.name;
    EXPECT_EQ(Attribute(state, "Downloaded"), size) << row.name;
    EXPECT_EQ(Attribute(state, "DownloadedTotal"), size) << row.name;
  }
}

TEST_F(DownloaderTest, ARedirectedPartIsABadAttempt) {
  auto routes = Routes({TheFile});
  routes["/m/P/F.1.zip"] = Serve("HTTP/1.0 302 Found\r\nLocation: /m/P/F.9.zip\r\nContent-Length: 0\r\n\r\n");
  routes["/m/P/F.9.zip"] = Serve(Reply("abc"));
  LoopbackServer& mirror = Mirror(routes);
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{NoMirrors});
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.1.zip"), 3);
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.9.zip"), 0);
}

// Mirrors that always send a wrong first part: each is tried three times, in turn from the chosen
// one (the first), every one of them however many there are, and the parts after it come from the
// mirror that delivered.
TEST_F(DownloaderTest, APartThatFailsItsMD5MovesOnAfterAFewAttemptsAndEndsWhenEveryMirrorFailed) {
  struct Row {
    char const* what;
    int wrong;  // mirrors sending a wrong part, listed first
    bool good;  // a mirror serving every part, listed last
  } const rows[] = {
      {"one wrong mirror", 1, false},
      {"four wrong mirrors", 4, false},
      {"a wrong mirror, then a good one", 1, true},
  };
  for (Row const& row : rows) {
    servers_.clear();
    std::filesystem::remove_all(temp.At("x/dl"));
    auto wrongRoutes = Routes({TheFile});
    wrongRoutes["/m/P/F.1.zip"] = Serve(Reply("abd"));
    std::vector<std::string> texts;
    for (int i = 0; i < row.wrong; ++i) texts.push_back(MirrorText(Mirror(wrongRoutes)));
    if (row.good) texts.push_back(MirrorText(Mirror(Routes({TheFile}))));
    boxes.clear();
    Answer(0);
    EXPECT_EQ(Download(BundleFor(texts)), 0) << row.what;
    EXPECT_EQ(Texts(), std::vector<std::string>{row.good ? Downloaded : NoMirrors}) << row.what;
    for (int i = 0; i < row.wrong; ++i) {
      EXPECT_EQ(Count(servers_[i]->Requests(), "/m/P/F.1.zip"), 3) << row.what << ": mirror " << i;
      EXPECT_EQ(Count(servers_[i]->Requests(), "/m/P/F.2.zip"), 0) << row.what << ": mirror " << i;
    }
    if (row.good) {
      EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef") << row.what;
    } else {
      EXPECT_EQ(Attribute(StateFile(State()), "NextPartIndex"), "0") << row.what;
    }
  }
}

// A mirror trickling a part (one byte every 40 ms, far below 1 KiB/s) is left after the pace
// window (shortened to 300 ms) and the part comes from the other mirror.
TEST_F(DownloaderTest, ATricklingPartMovesOnToTheNextMirror) {
  struct Window {
    Window() { MSetHTTPBodyWindowForTests(300); }
    ~Window() { MSetHTTPBodyWindowForTests(0); }
  } const window;
  auto routes = Routes({TheFile});
  std::string const head = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n";
  LoopbackServer::Step slow = Serve(head + std::string(5000, 'x'));
  slow.pieces.assign(1, head.size());
  slow.pieces.resize(400, 1);
  slow.pauseMilliseconds = 40;
  routes["/m/P/F.1.zip"] = slow;
  LoopbackServer& trickling = Mirror(routes);
  LoopbackServer& good = Mirror(Routes({TheFile}));
  auto const start = std::chrono::steady_clock::now();
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(trickling), MirrorText(good)})), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded});
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");
  EXPECT_GE(Count(trickling.Requests(), "/m/P/F.1.zip"), 1);
}

TEST_F(DownloaderTest, ACorruptOrLinkedStateIsReplacedAndAFinishedFileThatIsGoneIsFetchedAgain) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  std::string const bundle = BundleFor({MirrorText(mirror)});
  temp.WriteFile("x/dl/downloader.dat", ZlibCompress("<i Size=\"6\"><File").substr(0, 12));
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/INDEX.ZIP"), 1);
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "Finished"), "1");

  std::filesystem::remove(temp.At("x/dl/f.bin"));
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/INDEX.ZIP"), 1);
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.1.zip"), 2);
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef");

  // A state file that is a link is not read: whoever may write the folder could point it at any
  // file. The link goes, its target stays.
  std::string const elsewhere = temp.ReadFile("x/dl/downloader.dat");
  temp.WriteFile("other.dat", elsewhere);
  std::filesystem::remove(temp.At("x/dl/downloader.dat"));
  std::filesystem::create_symlink(temp.At("other.dat"), temp.At("x/dl/downloader.dat"));
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/INDEX.ZIP"), 2);
  EXPECT_FALSE(temp.IsLink("x/dl/downloader.dat"));
  EXPECT_EQ(temp.ReadFile("other.dat"), elsewhere);
}

// Saved resume positions beyond the file's parts or the index's size are a corrupt state: they
// never grow a file, and the download completes.
TEST_F(DownloaderTest, SavedPositionsOutsideTheIndexMakeTheStateUnusable) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  std::string const bundle = BundleFor({MirrorText(mirror)});
  for (char const* attributes : {" NextPartSize=\"1000000000000000\" NextPartIndex=\"1\"", " NextPartIndex=\"-5\"",
                                 " NextPartIndex=\"1000000\"", " NextPartSize=\"3x\""}) {
    std::filesystem::remove_all(temp.At("x/dl"));
    File tampered = TheFile;
    tampered.attributes = attributes;
    temp.WriteFile("x/dl/downloader.dat", ZlibCompress(IndexXml({tampered})));
    temp.WriteFile("x/dl/f.bin", "abc");
    boxes.clear();
    Answer(0);
    EXPECT_EQ(Download(bundle), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded}) << attributes;
    EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef") << attributes;
  }
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/INDEX.ZIP"), 4) << "each tampered state was fetched anew";
}

TEST_F(DownloaderTest, NamesThatLeaveTheDownloadFolderAreRefused) {
  for (std::string const name : {"../out.bin", "/tmp/abs.bin", "a/../../out.bin", "a//b"}) {
    for (bool directory : {false, true}) {
      servers_.clear();
      std::filesystem::remove_all(temp.At("x/dl"));
      File f = TheFile;
      std::string extra;
      if (directory)
        extra = "<Directory>" + name + "</Directory>";
      else
        f.name = name;
      LoopbackServer& mirror = Mirror(Routes({f}, extra));
      boxes.clear();
      Answer(0);
      EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
      EXPECT_EQ(Texts(), std::vector<std::string>{"Invalid file name \"" + name + "\"."});
      EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.1.zip"), 0) << name;
      EXPECT_FALSE(temp.Present("x/out.bin")) << name;
      EXPECT_FALSE(temp.Present("x/dl/downloader.dat")) << "the refused index is not kept";
    }
  }
}

TEST_F(DownloaderTest, AFilePlantedAsALinkIsNeverWrittenThrough) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  temp.WriteFile("victim", "keep");
  std::filesystem::create_directories(temp.At("x/dl"));
  std::filesystem::create_symlink(temp.At("victim"), temp.At("x/dl/f.bin"));
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"File \"" + temp.At("x/dl/f.bin") +
                                              "\" could not be open. Make sure it exists."});
  EXPECT_EQ(temp.ReadFile("victim"), "keep");
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.1.zip"), 0);
}

// The second part comes wrong and slowly from the only mirror. Cancel, clicked during its second
// attempt and answered Yes, ends that attempt and the retries at once: no third request, no
// failure, the state saved after the first part.
TEST_F(DownloaderTest, ACancelDuringTheRetriesOfABadPartEndsThemWithoutTheFailure) {
  auto routes = Routes({TheFile});
  std::string const head = "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n";
  LoopbackServer::Step slow = Serve(head + "xyz");
  slow.pieces = {head.size()};
  slow.pauseMilliseconds = 300;
  routes["/m/P/F.2.zip"] = slow;
  LoopbackServer& mirror = Mirror(routes);
  ActWhileAwaited(mirror, "/m/P/F.2.zip", 2, [this](MProgressWindow& w) { system.ClickControl(w, MString("cancel")); });
  system.ScriptAnswerYesNo(true, MString(CancelQuestion));
  EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
  EXPECT_EQ(Questions(), std::vector<std::string>{CancelQuestion});
  EXPECT_TRUE(boxes.empty()) << "no failure after the cancel";
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.2.zip"), 2);
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "1");
  EXPECT_EQ(Attribute(StateFile(state), "NextPartSize"), "3");
  EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abc") << "the cancelled attempt's bytes are off the file";
}

// Every part matches, the whole file does not: it is fetched again from its first part, three
// times from each mirror, and then the download ends with its error, the file to start anew.
TEST_F(DownloaderTest, AFileThatNeverMatchesIsFetchedAgainAFewTimesOrUntilTheUserCancels) {
  // The index's whole-file MD5 is that of other bytes.
  auto routes = Routes({TheFile});
  std::string index = IndexXml({TheFile});
  index.replace(index.find(Md5("abcdef")), 32, Md5("other"));
  routes["/m/P/INDEX.ZIP"] = Serve(Reply(ZlibCompress(index)));
  {
    LoopbackServer& first = Mirror(routes);
    LoopbackServer& second = Mirror(routes);
    Answer(0);
    EXPECT_EQ(Download(BundleFor({MirrorText(first), MirrorText(second)})), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{NoMirrors});
    EXPECT_EQ(Count(first.Requests(), "/m/P/F.2.zip"), 3);
    EXPECT_EQ(Count(second.Requests(), "/m/P/F.2.zip"), 3);
    MXmlItem& state = State();
    EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "0");
    EXPECT_EQ(Attribute(StateFile(state), "NextPartSize"), "0");
    EXPECT_EQ(Attribute(state, "DownloadedTotal"), "0");
    EXPECT_EQ(Attribute(StateFile(state), "Finished"), "-");
  }
  servers_.clear();
  std::filesystem::remove_all(temp.At("x/dl"));
  boxes.clear();
  LoopbackServer& server = Mirror(routes);
  // The clock is read as the retried first part starts and as it ends; the user cancels then.
  int retrying = 0;
  clock = [&] {
    MProgressWindow* w = Progress();
    if (w && Text(w->Lines[0]->GetContent().GetText()) == "Download failed, retrying..." && ++retrying == 2)
      AskToCancel();
    return 0.0;
  };
  system.ScriptAnswerYesNo(true, MString(CancelQuestion));
  EXPECT_EQ(Download(BundleFor({MirrorText(server)})), 0);
  EXPECT_EQ(Questions(), std::vector<std::string>{CancelQuestion});
  EXPECT_TRUE(boxes.empty()) << "no box after the cancel";
  EXPECT_EQ(Count(server.Requests(), "/m/P/F.1.zip"), 2) << "the file again from its first part";
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "1");
  EXPECT_EQ(Attribute(StateFile(state), "NextPartSize"), "3");
  EXPECT_EQ(Attribute(StateFile(state), "Finished"), "-");
}

TEST_F(DownloaderTest, AWindowManagerCloseAsksTheCancelQuestionAndTheStateIsSaved) {
  LoopbackServer& mirror = Mirror(Routes({TheFile}));
  int calls = 0;
  bool stillShown = false;
  // Calls: the mirror's choice, then the start and the end of each part: the close comes as the
  // first part has been fetched.
  clock = [&] {
    if (++calls == 3) {
      MProgressWindow* w = Progress();
      MOnNotifyParams params;
      w->OnCloseHandler(params);
      stillShown = system.IsVisible(*w);
    }
    return 0.0;
  };
  system.ScriptAnswerYesNo(true, MString(CancelQuestion));
  EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
  EXPECT_TRUE(stillShown) << "the close request leaves the window to the transfer";
  EXPECT_EQ(Questions(), std::vector<std::string>{CancelQuestion});
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Count(mirror.Requests(), "/m/P/F.2.zip"), 0) << "the run ended after the part it had fetched";
  MXmlItem& state = State();
  EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "1");
  EXPECT_EQ(Attribute(state, "DownloadedTotal"), "3");
}

// A mirror that takes the request for the index, or for the second part, and keeps it: meanwhile
// the progress window's Cancel and the window manager's close ask their question at once. Yes
// ends the wait within a second, the request given up: the run ends without a box, a part's state
// saved so that the next start fetches only what is missing. No lets the wait go on.
TEST_F(DownloaderTest, WhileAMirrorHoldsARequestCancelAndCloseAskAndYesEndsTheWait) {
  auto const click = [this](MProgressWindow& w) { system.ClickControl(w, MString("cancel")); };
  auto const close = [](MProgressWindow& w) {
    MOnNotifyParams params(&w);
    w.OnCloseHandler(params);
  };
  struct Row {
    std::string name;
    std::string held;
    std::function<void(MProgressWindow&)> act;
    bool yes;
  } const rows[] = {
      {"the index, Cancel", "/m/P/INDEX.ZIP", click, true},
      {"the index, the close", "/m/P/INDEX.ZIP", close, true},
      {"a part, Cancel", "/m/P/F.2.zip", click, true},
      {"a part, the close", "/m/P/F.2.zip", close, true},
      {"a part, Cancel answered No", "/m/P/F.2.zip", click, false},
  };
  for (Row const& row : rows) {
    servers_.clear();
    std::filesystem::remove_all(temp.At("x/dl"));
    boxes.clear();
    auto routes = Routes({TheFile});
    routes[row.held].replyAfterRelease = true;
    LoopbackServer& mirror = Mirror(routes);
    std::chrono::steady_clock::time_point acted{};
    ActWhileAwaited(mirror, row.held, 1, [&](MProgressWindow& w) {
      acted = std::chrono::steady_clock::now();
      row.act(w);
    });
    int const questions = static_cast<int>(Questions().size());
    system.ScriptAnswerYesNo(row.yes, MString(CancelQuestion));
    if (!row.yes) {
      system.ScriptCall([&] { mirror.Release(); });
      Answer(0);
    }
    std::string const bundle = BundleFor({MirrorText(mirror)});
    EXPECT_EQ(Download(bundle), 0) << row.name;
    long long const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - acted).count();
    EXPECT_EQ(static_cast<int>(Questions().size()) - questions, 1) << row.name;
    EXPECT_EQ(Count(mirror.Requests(), row.held), 1) << row.name;
    if (!row.yes) {
      EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded}) << row.name;
      EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef") << row.name;
      continue;
    }
    EXPECT_LT(ms, 1000) << row.name << ": the wait went on";
    EXPECT_TRUE(boxes.empty()) << row.name;
    if (row.held == "/m/P/INDEX.ZIP") {
      EXPECT_FALSE(temp.Present("x/dl/downloader.dat")) << row.name;
      continue;
    }
    MXmlItem& state = State();
    EXPECT_EQ(Attribute(StateFile(state), "NextPartIndex"), "1") << row.name;
    EXPECT_EQ(Attribute(StateFile(state), "NextPartSize"), "3") << row.name;
    EXPECT_EQ(Attribute(state, "DownloadedTotal"), "3") << row.name;
    EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abc") << row.name;
    // The next start fetches the second part alone.
    LoopbackServer& good = Mirror(Routes({TheFile}));
    Answer(0);
    EXPECT_EQ(Download(BundleFor({MirrorText(good)})), 0) << row.name;
    EXPECT_EQ(good.Requests(), std::vector<std::string>{Get("/m/P/F.2.zip", good.Port())}) << row.name;
    EXPECT_EQ(temp.ReadFile("x/dl/f.bin"), "abcdef") << row.name;
    EXPECT_EQ(Texts(), std::vector<std::string>{Downloaded}) << row.name;
  }
}

// The only mirror is named by a host whose name server never answers: the index's request waits
// in a lookup that no cancel interrupts. Cancel, Yes: the run ends within a second without a box
// or a state, the lookup left to finish on its own.
TEST_F(DownloaderTest, AYesEndsTheRunWhileTheMirrorsNameIsLookedUp) {
  StuckNameLookup lookup("mirror.example");
  std::chrono::steady_clock::time_point acted{};
  MWindowSystemHeadless::Action action;
  action.when = [&lookup](MControl&) { return lookup.Held() > 0; };
  action.callback = [&] {
    auto* w = dynamic_cast<MProgressWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(w, nullptr) << "the progress window awaits the request";
    acted = std::chrono::steady_clock::now();
    system.ClickControl(*w, MString("cancel"));
  };
  system.AddAction(std::move(action));
  system.ScriptAnswerYesNo(true, MString(CancelQuestion));
  EXPECT_EQ(Download(BundleFor({"http://mirror.example/m"})), 0);
  long long const ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - acted).count();
  EXPECT_EQ(Questions(), std::vector<std::string>{CancelQuestion});
  EXPECT_LT(ms, 1000) << "the run waited for the lookup";
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(temp.Present("x/dl/downloader.dat"));
  EXPECT_EQ(lookup.Held(), 1) << "the lookup is left to finish on its own";
}

TEST_F(DownloaderTest, TheSpeedTextShowsTheMeanOfEveryFourParts) {
  File nine{"n.bin", "N", {}, ""};
  for (int i = 0; i < 9; ++i) nine.parts.push_back(std::string(static_cast<std::size_t>(1000 * (i + 1)), 'a' + i));
  LoopbackServer& mirror = Mirror(Routes({nine}));
  // Part k (1-based) starts at 1000 k s and takes k - 1 ms, so part 1 counts as 0.0001 s and
  // part 2 as 0.001 s.
  // Half a millisecond more, so that the truncation to whole milliseconds gives exactly these.
  std::vector<double> times = {5.0};
  for (int k = 1; k <= 9; ++k) {
    times.push_back((1000000.0 * k + 0.5) / 1000.0);
    times.push_back((1000000.0 * k + (k - 1) + 0.5) / 1000.0);
  }
  std::size_t call = 0;
  std::vector<std::string> texts;
  clock = [&] {
    if (MProgressWindow* w = Progress()) texts.push_back(Text(w->CustomStatisticsText));
    return call < times.size() ? times[call++] : 0.0;
  };
  Answer(0);
  EXPECT_EQ(Download(BundleFor({MirrorText(mirror)})), 0);
  ASSERT_EQ(texts.size(), times.size());

  auto speed = [](int k) {
    float const elapsed = static_cast<float>(k - 1) * 0.001f;
    return 1000.0 * k / std::max(0.0001, static_cast<double>(elapsed));
  };
  auto text = [](double sum, long long now) {
    return Text(MString::Format(MString("Speed: {0}/s\nDownloaded: {1}\nTotal size: {2}"))
                    .arg(MPathFormat<0>::GetSizeString(static_cast<long long>(sum / 4)))
                    .arg(MPathFormat<0>::GetSizeString(now))
                    .arg(MPathFormat<0>::GetSizeString(45000))
                    .GetString());
  };
  // texts[i] is what the window held at clock call i: call 2k - 1 starts part k, call 2k ends it
  // before its speed counts.
  EXPECT_EQ(texts[8], "") << "nothing before the fourth part ended";
  std::string const afterFour = text(speed(1) + speed(2) + speed(3) + speed(4), 10000);
  std::string const afterEight = text(speed(5) + speed(6) + speed(7) + speed(8), 36000);
  EXPECT_EQ(texts[9], afterFour);
  EXPECT_EQ(texts[16], afterFour);
  EXPECT_EQ(texts[17], afterEight);
  EXPECT_EQ(speed(1), 1000.0 / 0.0001);
  EXPECT_EQ(speed(2), 2000.0 / static_cast<double>(0.001f));
}

// The offer of the downloaded installer: only a bundle the index names, started without waiting,
// and as the invoking user when root alone cannot change it.
TEST_F(DownloaderTest, TheInstallerTheIndexNamesIsOfferedAndStartedAsTheInvokingUser) {
  std::filesystem::permissions(temp.Path(), std::filesystem::perms(0755));
  std::filesystem::create_directories(temp.At("record"));
  std::filesystem::permissions(temp.At("record"), std::filesystem::perms(0777));
  std::string const program = "#!/bin/sh\nid -u > " + temp.At("record/uid.tmp") + "\nmv " + temp.At("record/uid.tmp") +
                              " " + temp.At("record/uid") + "\nsleep 5\n";
  File installer{"xsetupx.app/Contents/MacOS/setup.bin", "S", {program}, ""};
  LoopbackServer& mirror = Mirror(Routes({installer}, "<Directory>xsetupx.app/Contents/MacOS</Directory>"));
  std::string const bundle = BundleFor({MirrorText(mirror)});
  // A bundle planted beside the download, sorted first: never offered.
  temp.WriteFile("x/dl/asetup.app/Contents/MacOS/setup.bin", "#!/bin/sh\ntouch " + temp.At("record/planted") + "\n");
  chmod(temp.At("x/dl/asetup.app/Contents/MacOS/setup.bin").c_str(), 0755);

  auto waitForRecord = [&] {
    for (int i = 0; i < 3000 && !temp.Present("record/uid"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return temp.ReadFile("record/uid");
  };
  // No: nothing starts, nothing more shows.
  Answer(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{Offer});
  EXPECT_EQ(temp.Mode("x/dl/xsetupx.app/Contents/MacOS/setup.bin"), 0755);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(temp.Present("record/uid"));

  // Yes in a process elevated for another user: the program runs, as that user, and the
  // downloader does not wait for it.
  {
    ScopedEnvironment elevated("PKEXEC_UID", "65534");
    Answer(0);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Download(bundle), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "not waited for";
    EXPECT_EQ(waitForRecord(), "65534\n");
  }
  EXPECT_FALSE(temp.Present("record/planted"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{Offer, Offer}));

  // Not elevated: it runs as this process's user.
  std::filesystem::remove(temp.At("record/uid"));
  Answer(0);
  EXPECT_EQ(Download(bundle), 0);
  EXPECT_EQ(waitForRecord(), std::to_string(geteuid()) + "\n");
}

// An index is small: a mirror whose index is longer than its bound, as sent or once inflated, is
// one that failed, and its body is not read on. Under an address-space cap, where caps work.
TEST_F(DownloaderTest, AnIndexPastItsBoundIsAMirrorThatFailed) {
  std::string const bomb = ZlibBomb("<i Size=\"0\">", 4096, "</i>");  // 4 GiB of text
  ASSERT_LT(bomb.size(), std::size_t(5) << 20);
  std::map<std::string, LoopbackServer::Step> inflating, announced, unannounced;
  inflating["/m/P/INDEX.ZIP"] = Serve(Reply(bomb));
  announced["/m/P/INDEX.ZIP"] = bodytest::PatternReply(bodytest::kBody);
  LoopbackServer::Step endless = bodytest::PatternReply(bodytest::kBody);
  endless.reply = "HTTP/1.0 200 OK\r\n\r\n";  // to the end of the connection
  unannounced["/m/P/INDEX.ZIP"] = endless;
  std::vector<LoopbackServer*> const failing{&Mirror(inflating), &Mirror(announced), &Mirror(unannounced)};
  LoopbackServer& good = Mirror(Routes({TheFile}));
  std::vector<std::string> mirrors;
  for (LoopbackServer* m : failing) mirrors.push_back(MirrorText(*m));

  // The runs go in one child under the cap (where caps work): what they find comes back as text.
  auto scenario = [&]() -> std::string {
    std::string found;
    auto run = [&](std::vector<std::string> const& list, char const* box) {
      std::string const bundle = BundleFor(list);
      boxes.clear();
      Answer(0);
      if (Download(bundle) != 0) found += "the run failed; ";
      if (Texts() != std::vector<std::string>{box}) found += "the box said " + (boxes.empty() ? "nothing" : boxes[0].text) + "; ";
    };
    run(mirrors, NoServer);
    if (temp.Present("x/dl/downloader.dat")) found += "a state was saved; ";
    mirrors.push_back(MirrorText(good));
    run(mirrors, Downloaded);
    if (temp.ReadFile("x/dl/f.bin") != "abcdef") found += "the file is not whole; ";
    // A saved state past the bound is a damaged one: dropped, and the index fetched anew.
    temp.WriteFile("x/dl/downloader.dat", bomb);
    run({MirrorText(good)}, Downloaded);
    if (Attribute(StateFile(State()), "Finished") != "1") found += "not finished; ";
    return found;
  };
  EXPECT_EQ(MAddressSpaceCapWorks ? MRunWithAddressSpaceCap(bodytest::kCap, scenario) : scenario(), "");
  for (LoopbackServer* m : failing) EXPECT_EQ(Count(m->Requests(), "/m/P/INDEX.ZIP"), 2);
  EXPECT_EQ(Count(good.Requests(), "/m/P/INDEX.ZIP"), 2);
}

class DownloaderMemoryTest : public DownloaderTest {
protected:
  void RunUnderCap(unsigned long long size) {
    if (!MAddressSpaceCapWorks) GTEST_SKIP() << "an address-space cap means nothing under a sanitizer";
    std::string const md5 = bodytest::PatternMd5(size);
    std::map<std::string, LoopbackServer::Step> routes;
    routes["/m/P/INDEX.ZIP"] = Serve(Reply(ZlibCompress("<i Size=\"" + std::to_string(size) +
                                                        "\"><File ID=\"B\" md5=\"" + md5 + "\">big.bin<Part md5=\"" +
                                                        md5 + "\">1</Part></File></i>")));
    routes["/m/P/B.1.zip"] = bodytest::PatternReply(size);
    LoopbackServer& mirror = Mirror(std::move(routes));
    std::string const bundle = BundleFor({MirrorText(mirror)});
    Answer(0);
    // A part larger than the memory the run may take streams onto its file and is checked there.
    std::string const result = MRunWithAddressSpaceCap(bodytest::kCap, [&]() -> std::string {
      if (Download(bundle) != 0) return "the run failed";
      struct stat st;
      if (stat(temp.At("x/dl/big.bin").c_str(), &st) != 0 || static_cast<unsigned long long>(st.st_size) != size)
        return "the file is not whole";
      if (Attribute(StateFile(State()), "Finished") != "1") return "not finished";
      return std::string();
    });
    EXPECT_EQ(result, "");
    EXPECT_EQ(mirror.Requests().size(), 2u) << "the index and the part, once";
  }
};

TEST_F(DownloaderMemoryTest, APartLargerThanTheMemoryCapGoesToItsFile) { RunUnderCap(bodytest::kBody); }

TEST_F(DownloaderMemoryTest, Large) {
  if (!bodytest::LargeRun()) GTEST_SKIP() << "label download-large";
  RunUnderCap(bodytest::kLargeBody);
}

}  // namespace

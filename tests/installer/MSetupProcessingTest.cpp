/*
 * Runs the installer engine on a temporary folder and checks what it leaves behind: files and
 * their modes, log lines, progress bars, questions, and the message of a failing run. Most tests
 * take one path: Load reads an XML definition, Install or Uninstall runs it, and the expectations
 * then read the disk and the log. Three hooks act inside a run: the write hook fails or watches
 * writes, archive->onRead runs code while content is read, and scripted answers reply to
 * questions. Tests that loop over cases share one fixture, so each round clears the test folder
 * first and a write hook must be off before the next ordinary run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "io/MElevationTestSeam.h"
#include "io/MWriteFailure.h"
#include "presets/MPresetManagerBase.h"
#include "tests/support/MChildProcess.h"
#include "widgets/MButton.h"

namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the engine fixture; it only gives these tests a suite of their own.
class SetupProcessingTest : public enginetest::EngineFixture {};

// {T} stands for the test folder. The content is five bytes long, which is where the "Writing file
// 5" expected of the log comes from.
constexpr char const* OneFile =
    "<setup name=\"P\"><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\" "
    "content=\"hello\"/></files></setup>";

// Both logs are compared whole, so an extra, dropped or reordered line fails the test. The
// expected lines give paths from /D on, while the object text carries the full path with T().
TEST_F(SetupProcessingTest, TheLogOfAnInstallationAndOfItsRemoval) {
  Load(OneFile);
  Install();
  EXPECT_EQ(Log(), (Lines{"Performing installation", "Initiating install to /D",
                          "Processing file \"/D/a.txt\" operation create", "Creating directory /D",
                          "File exists = 0  rewritable = 1", "Rewriting file /D/a.txt", "File successfuly created",
                          "Writing file 5", "Success, closing the file", "Fixing file permissions"}));
  EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "hello");
  // A plain text file gets 0755 as well: the mode does not depend on what the file is.
  EXPECT_EQ(temp.Mode("t/D/a.txt"), 0755);
  // The index counts from 0, so the only file of a run shows as "0 of 1".
  EXPECT_EQ(ObjectText(), "creating file " + T() + "/D/a.txt (0 of 1)");
  EXPECT_EQ(Text(phase->GetContent().GetText()), "Copying files...");

  Uninstall();
  // The installation's lines are gone, so the removal started its log afresh. It still says
  // "operation create", because the line quotes the definition's op although the file is being
  // deleted.
  EXPECT_EQ(Log(), (Lines{"Performing installation", "Initiating install to /D",
                          "Processing file \"/D/a.txt\" operation create", "Deleting file /D/a.txt",
                          "Deleting directory /D"}));
  EXPECT_FALSE(temp.Present("t/D"));
  EXPECT_EQ(engine->GetFailedRemovalCount(), 0);
}

TEST_F(SetupProcessingTest, LogEdges) {
  // The op as written; a new engine empties the log; without "files" a single line.
  Load("<setup><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a\" op=\"Create\"/></files></setup>");
  Install();
  EXPECT_TRUE(Logged("Processing file \"/D/a\" operation Create"));
  EXPECT_TRUE(Logged("Writing file 0")) << "a zero-byte file";
  EXPECT_TRUE(temp.Present("t/D/a"));
  EXPECT_EQ(temp.ReadFile("t/D/a"), "");

  Load("<setup name=\"nothing\"/>");
  // No run of this empty definition could arrive at a maximum of 7 by counting, so finding it
  // again afterwards proves that the bar was left alone.
  totalBar->SetAll(0, 7, 3);
  Install();
  EXPECT_EQ(Log(), Lines{"Performing installation"});
  EXPECT_EQ(totalBar->GetMaximum(), 7) << "no bar changes";

  // The old engine is destroyed before the new one is built. With the assignment alone the new
  // engine would be constructed first and the old one would end after it, while both concern the
  // same log file.
  engine.reset();
  engine = std::make_unique<MSetupProcessing>();
  EXPECT_EQ(temp.ReadFile("home/Library/Application Support/Quorvant/InstallerLog.txt"), "");
}

TEST_F(SetupProcessingTest, AFailingLogWriteEndsTheRun) {
  Load(OneFile);
  // Static because the hook's lambda captures nothing and still has to reach the path. The same
  // pattern returns in the tests below.
  static std::string failing;
  failing = LogPath();
  // The hook is asked with the path of a write, and returning true makes that write fail as if the
  // disk were full.
  MSetFileWriteFailureForTests([](MString const& path) { return Narrow(path) == failing; });
  EXPECT_EQ(Thrown([&] { Install(); }), "Error writing to file \"" + LogPath() + "\". Probably disk full.");
  EXPECT_FALSE(temp.Present("t/D/a.txt")) << "nothing after the first line";
}

// Small files are written behind the processing, which goes on making the next ones: a write
// that fails there still ends the run as a failure at that file, whichever road (a new file, one
// written beside the file it replaces) and whichever file among many.
TEST_F(SetupProcessingTest, AWriteThatFailsBehindTheProcessingEndsTheRunAtItsFile) {
  // Two folders of 30 small files each make 60 writes, enough for the processing to be well past a
  // file when its write fails.
  std::string xml = "<setup><files enabled=\"1\" currentpath=\"{T}/D\">";
  for (int folder = 0; folder < 2; ++folder) {
    xml += "<dir name=\"f" + std::to_string(folder) + "\" op=\"create\">";
    for (int file = 0; file < 30; ++file)
      xml += "<file name=\"x" + std::to_string(file) + "\" op=\"create\" content=\"data\"/>";
    xml += "</dir>";
  }
  xml += "</files></setup>";
  static std::string failing;
  // The cases take the first and the last file of a folder, one in the middle of the second
  // folder, the very last file of the run, where no later file could bring the failure to light,
  // and one that replaces a standing file.
  struct Case {
    char const* file;  // below D
    bool over;         // the run replaces an earlier installation
  } const cases[] = {{"f0/x0", false}, {"f0/x29", false}, {"f1/x17", false}, {"f1/x29", false}, {"f1/x3", true}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(T());
    // The earlier installation must succeed, so it runs before the hook is set; the hook of the
    // previous round has been taken off by then.
    if (c.over) {
      Load(xml);
      Install();
    }
    // For a new installation this records the cleared folder, for a replacing one the complete
    // earlier installation. The undo has to bring back exactly this state.
    enginetest::Tree const before = enginetest::Snapshot(T());
    Load(xml);
    // The new data of a file that stands goes to its side name first.
    std::string const file = c.file;
    std::size_t const slash = file.find('/');
    // For f1/x3 the slash is at index 2, so the parts f1/ and x3 give f1/.x3.msetup-new: the side
    // name lies in the same folder, with a dot in front.
    failing = c.over ? file.substr(0, slash + 1) + "." + file.substr(slash + 1) + ".msetup-new" : file;
    MSetFileWriteFailureForTests([](MString const& path) {
      std::string const written = Narrow(path);
      return written.size() > failing.size() && written.compare(written.size() - failing.size() - 3, std::string::npos,
                                                                "/D/" + failing) == 0;
    });
    // Clears the recorded cause, so that the ENOSPC checked after the run can only come from this
    // run and not from the round before.
    MWriteFailure::Clear();
    std::string const path = "/D/" + std::string(c.file);
    // The message names the file's final path even in the case where the write that failed went to
    // the side name.
    EXPECT_EQ(Thrown([&] { Install(); }), "Error writing to file \"" + T() + path + "\". Probably disk full.");
    // Taken off at once, because the next round may begin with an installation that has to
    // succeed.
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_EQ(MWriteFailure::Last(), ENOSPC) << "the cause, on the run's own thread";
    EXPECT_EQ(enginetest::Snapshot(T()), before) << "the run is undone";
    // The log ends as a run that stopped at that write leaves it: no line of a later file.
    Lines const log = Log();
    auto const at = std::find(log.begin(), log.end(), "Processing file \"" + path + "\" operation create");
    ASSERT_NE(at, log.end());
    Lines const tail(at, log.end());
    // Stops the test before tail.size() - 2 is used as an index; the size is unsigned and would
    // wrap round with a shorter tail.
    ASSERT_GE(tail.size(), 2u);
    // The 4 is the length of "data", the content every file of this definition has.
    EXPECT_EQ(tail[tail.size() - 2], "Writing file 4");
    EXPECT_EQ(tail.back(), "Error writing the file");
  }
}

// Installing, a folder's lines reach the log in a few writes, not one a file; however the run
// ends, the log holds every line up to where it stopped and none after: a write failing behind
// after more lines than one write takes, or a name refused half way through the folder.
TEST_F(SetupProcessingTest, TheLogHoldsEveryLineUpToWhereTheRunStopped) {
  std::string files;
  for (int file = 0; file < 400; ++file)
    files += "<file name=\"x" + std::to_string(file) + "\" op=\"create\" content=\"data\"/>";
  // The extra child comes after the 400 files inside the same folder, so a name refused there is
  // met while that folder's lines are still being gathered.
  auto const definition = [&](char const* last) {
    return "<setup><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"f\" op=\"create\">" + files + last +
           "</dir></files></setup>";
  };
  static std::string failing;
  // Counts the writes to the log file, which the hook sees like any other write. Static for the
  // hook, and therefore set back to 0 for each row.
  static int logWrites;
  struct Row {
    char const* what;
    char const* last;         // a child after the 400 files
    char const* failingFile;  // below D, or null
    std::string thrown;
    std::string lastFile;  // whose lines end the log
    Lines tail;            // after that file's first line
  } const rows[] = {
      {"written whole", "", nullptr, "", "/D/f/x399", {"Success, closing the file", "Fixing file permissions"}},
      {"a write failing behind", "", "f/x350", "Error writing to file \"" + T() + "/D/f/x350\". Probably disk full.",
       "/D/f/x350", {"Writing file 4", "Error writing the file"}},
      {"a name refused", "<file name=\"../out\" op=\"create\" content=\"data\"/>", nullptr,
       "Invalid file name \"../out\".", "/D/f/x399", {"Success, closing the file", "Fixing file permissions"}},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(T());
    Load(definition(row.last));
    failing = row.failingFile ? T() + "/D/" + row.failingFile : std::string();
    logWrites = 0;
    MSetFileWriteFailureForTests([](MString const& path) {
      std::string const written = Narrow(path);
      if (written.ends_with("/InstallerLog.txt")) ++logWrites;
      return written == failing;
    });
    // A row with no message expects the run to end normally, for which Thrown returns an empty
    // string.
    EXPECT_EQ(Thrown([&] { Install(); }), row.thrown);
    MSetFileWriteFailureForTests(nullptr);
    // One write a file would make at least 400, so a bound of 20 shows that lines are gathered.
    // Runs that fail are not held to it.
    if (row.thrown.empty()) {
      EXPECT_LT(logWrites, 20);
    }
    Lines const log = Log();
    // This position also ends the count of earlier files further down. The number after the last x
    // is the count expected there: for /D/f/x350 there must be 350 such lines before it, those of
    // x0 to x349.
    auto const at = std::find(log.begin(), log.end(), "Processing file \"" + row.lastFile + "\" operation create");
    ASSERT_NE(at, log.end());
    ASSERT_GE(log.end() - at, static_cast<long>(row.tail.size()));
    // Comparing up to the very end of the log also shows that nothing follows the stopping point,
    // such as lines of files the processing had already gone on to.
    EXPECT_EQ(Lines(log.end() - static_cast<long>(row.tail.size()), log.end()), row.tail);
    // Every file before it has its lines, in order.
    EXPECT_EQ(std::count_if(log.begin(), at, [](std::string const& line) { return line.starts_with("Processing file"); }),
              std::stol(row.lastFile.substr(row.lastFile.rfind('x') + 1)));
  }
}

TEST_F(SetupProcessingTest, BarsFollowTheCopyInBlocks) {
  // 3145728 bytes are three blocks of 1048576, so the copy needs three reads and the bars can be
  // seen between them.
  Load("<setup><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"big\" op=\"create\" fill=\"3145728\"/>"
       "</files></setup>");
  std::vector<double> seen;
  // Runs at each read, before the block it fetches is counted. The three reads therefore see 0,
  // 1048576 and 2097152.
  archive->onRead = [&] {
    EXPECT_EQ(fileBar->GetMaximum(), 3145728);
    EXPECT_EQ(totalBar->GetMaximum(), 3145728);
    // With a single file in the run, the total and the file's own progress have to agree at every
    // step.
    EXPECT_EQ(totalBar->GetValue(), fileBar->GetValue());
    seen.push_back(fileBar->GetValue());
  };
  Install();
  // No read follows the last block, so the final value of 3145728 has to be picked up after the
  // run.
  seen.push_back(fileBar->GetValue());
  EXPECT_EQ(seen, (std::vector<double>{0, 1048576, 2097152, 3145728}));
  EXPECT_EQ(std::filesystem::file_size(temp.At("t/D/big")), 3145728u);
  EXPECT_EQ(ObjectText(), "creating file " + T() + "/D/big (0 of 1)");
}

// A file of several blocks goes to the disk past the page cache where the file system takes it,
// in whole blocks, its tail through the cache: every size installs byte for byte, from a plain
// payload and from one whose files are inflated in pieces, and a write failure still ends the run
// at that file and undoes it.
TEST_F(SetupProcessingTest, LargeFilesAreWrittenWholeWhateverTheirTail) {
  // One byte more than a block, exactly three blocks, then tails of 4095, 511 and 1 bytes: the
  // block boundary itself and lengths that end off any even size.
  long long const sizes[] = {1048577, 3145728, 3145728 + 4095, 2097152 + 511, 5 * 1048576 + 1};
  std::string xml = "<setup><files enabled=\"1\" currentpath=\"{T}/D\">";
  for (std::size_t i = 0; i < std::size(sizes); ++i)
    xml += "<file name=\"f" + std::to_string(i) + "\" op=\"create\" fill=\"" + std::to_string(sizes[i]) + "\"/>";
  xml += "</files></setup>";
  // Builds the bytes a fill attribute stands for, the letters a to z over and over. The pattern
  // shifts against the block size, so blocks written in the wrong place or twice would show.
  auto const expected = [](long long size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (long long b = 0; b < size; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>('a' + b % 26);
    return bytes;
  };
  for (unsigned flags : {0u, 1u}) {
    SCOPED_TRACE(flags);
    std::filesystem::remove_all(T());
    Load(xml, flags);
    Install();
    for (std::size_t i = 0; i < std::size(sizes); ++i)
      EXPECT_TRUE(temp.ReadFile("t/D/f" + std::to_string(i)) == expected(sizes[i])) << "f" << i;
  }
  // Over the files just installed, f3's new data go to its side name first.
  enginetest::Tree const before = enginetest::Snapshot(T());
  // The folder is deliberately not cleared this time: the files have to stand for the new data to
  // take the way over the side name.
  Load(xml);
  MSetFileWriteFailureForTests([](MString const& path) { return Narrow(path).ends_with("/D/.f3.msetup-new"); });
  EXPECT_EQ(Thrown([&] { Install(); }), "Error writing to file \"" + T() + "/D/f3\". Probably disk full.");
  MSetFileWriteFailureForTests(nullptr);
  // The snapshot holds all five files, so it also covers f0 to f2, which the definition puts ahead
  // of the one that fails.
  EXPECT_EQ(enginetest::Snapshot(T()), before) << "the run is undone";
}

// The largest payload the format holds: the builder's zlib header of files of one byte in
// folders of 100, as many as fit the 2 MiB a header may take stored (720,000), installs whole.
// Minutes of disk work: label payload-large, run by hand.
TEST_F(SetupProcessingTest, ThePayloadWithTheLargestHeaderInstalls) {
  // Runs only with M_LARGE_PAYLOAD set in the environment; otherwise it is reported as skipped,
  // not as passed.
  if (!std::getenv("M_LARGE_PAYLOAD")) GTEST_SKIP() << "label payload-large";
  // Must stay a multiple of 100. The loop closes a folder only at its hundredth file, so with any
  // other number the last dir element would stay open. 720,000 files make 7,200 folders.
  constexpr int kFiles = 720000;
  std::string xml = "<setup><files enabled=\"1\" currentpath=\"{T}/D\">";
  for (int i = 0; i < kFiles; ++i) {
    if (i % 100 == 0) xml += "<dir name=\"folder" + std::to_string(i / 100) + "\" op=\"create\">";
    xml += "<file name=\"file" + std::to_string(i % 100) + ".dat\" op=\"create\" content=\"" +
           static_cast<char>('a' + i % 26) + "\"/>";
    if (i % 100 == 99) xml += "</dir>";
  }
  xml += "</files></setup>";
  Load(xml, 2);
  // Each file holds one byte, so taking kFiles and the fixed 28 off the archive's size leaves what
  // the stored header takes up.
  long long const stored = static_cast<long long>(archive->GetSize()) - kFiles - 28;
  ASSERT_LE(stored, MLargeResourceLibrary::kMaxHeaderSize);
  // The lower bound keeps the test meaningful: should the header come to pack tighter, falling
  // under 95 percent of the limit tells that kFiles has to grow.
  ASSERT_GT(stored, MLargeResourceLibrary::kMaxHeaderSize * 95 / 100);
  Install();
  long long files = 0;
  for (auto const& entry : std::filesystem::recursive_directory_iterator(temp.At("t/D"))) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string const name = entry.path().filename().string();
    // Works out the file's running number from its path, to know the letter it must hold.
    // folder12/file34.dat gives 12 * 100 + 34 = 1234, and 1234 % 26 = 12 is the letter m; stoi
    // stops at the dot of .dat.
    int const folder = std::stoi(entry.path().parent_path().filename().string().substr(6));
    int const index = folder * 100 + std::stoi(name.substr(4));
    // An assertion that ends the test at the first wrong file, where a plain expectation could
    // print hundreds of thousands of failures.
    ASSERT_EQ(ReadFileBytes(entry.path().string()), std::string(1, static_cast<char>('a' + index % 26))) << name;
  }
  // The walk only checks files that are there. The count is what reveals one that was not
  // installed.
  EXPECT_EQ(files, kFiles);
}

TEST_F(SetupProcessingTest, UninstallingSetsTheTotalBarByObjects) {
  Load("<setup><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a\" op=\"create\"/><file name=\"b\" "
       "op=\"leave\"/><dir name=\"X\" op=\"create\"><file name=\"c\" op=\"create\"/></dir></files></setup>");
  Install();
  // The installation leaves b alone because of its op, so the test puts it there. Its removal is
  // then one of the three steps of the bar.
  temp.WriteFile("t/D/b", "kept");
  // Every line written shows where the bar stood.
  static std::vector<double>* values;
  static MProgressBar* bar;
  std::vector<double> seen;
  values = &seen;
  bar = totalBar;
  // The hook always returns false, so no write fails; it serves only as a look at the bar whenever
  // a line reaches the log.
  MSetFileWriteFailureForTests([](MString const&) {
    EXPECT_EQ(bar->GetMaximum(), 3);
    // A value is kept only when it differs from the last one, so several lines written at the same
    // position count once.
    if (values->empty() || values->back() != bar->GetValue()) values->push_back(bar->GetValue());
    return false;
  });
  // Gives the bar the maximum of 3 in advance, so the hook's check already holds for lines written
  // before the run has set the bar itself.
  totalBar->SetAll(0, 3, 0);
  Uninstall();
  // The steps are the files a, b and c. The folder X and the destination are removed too, but do
  // not move the bar.
  EXPECT_EQ(seen, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_FALSE(temp.Present("t/D"));
}

// Each row installs one definition and lists what must and must not exist afterwards. before
// prepares the disk and check looks at contents, texts or the log; both may be null.
TEST_F(SetupProcessingTest, TreeRules) {
  struct Row {
    char const* what;
    char const* xml;
    std::function<void()> before;
    std::vector<char const*> present;
    std::vector<char const*> absent;
    std::function<void()> check;
  };
  // In the first row PLUGIN matches .plugin whatever the case and is the first pair that fits, so
  // the copy gets X.bundle and never X.other. In the second, the dot in J.v1 keeps Plugins as a
  // folder there, while the same folder is flattened into I.
  Row const rows[] = {
      {"a copy's first matching extension pair renames files and folders",
       "<s><files enabled=\"1\" currentpath=\"{T}/A\"><copy enabled=\"1\" currentpath=\"{T}/B\">"
       "<extension src=\"PLUGIN\" dst=\"bundle\"/><extension src=\"plugin\" dst=\"other\"/></copy>"
       "<dir name=\"X.plugin\" op=\"create\"><file name=\"in\" op=\"create\"/></dir>"
       "<file name=\"Y.plugin\" op=\"create\"/><file name=\"z.txt\" op=\"create\"/></files></s>",
       nullptr,
       {"t/A/X.plugin/in", "t/A/Y.plugin", "t/B/X.bundle/in", "t/B/Y.bundle", "t/B/z.txt"},
       {"t/B/X.plugin", "t/B/X.other", "t/B/Y.other"},
       nullptr},
      {"ignoresubdirs flattens folders without '.', never below a bundle or into a dotted destination",
       "<s><files enabled=\"1\" currentpath=\"{T}/I\" ignoresubdirs=\"1\"><copy enabled=\"1\" currentpath=\"{T}/J.v1\" "
       "ignoresubdirs=\"1\"/><dir name=\"Plugins\" op=\"create\"><file name=\"p\" op=\"create\"/></dir>"
       "<dir name=\"Y.bundle\" op=\"create\"><dir name=\"Contents\" op=\"create\"><file name=\"q\" op=\"create\"/>"
       "</dir></dir></files></s>",
       nullptr,
       {"t/I/p", "t/I/Y.bundle/Contents/q", "t/J.v1/Plugins/p", "t/J.v1/Y.bundle/Contents/q"},
       {"t/I/Plugins", "t/I/Y.bundle/q"},
       nullptr},
      {"an existing file in a non-rewritable container is kept and not counted as done",
       "<s><files enabled=\"1\" currentpath=\"{T}/K\" rewritable=\"0\"><file name=\"k\" op=\"create\" "
       "content=\"new\"/></files><files enabled=\"1\" currentpath=\"{T}/L\"><file name=\"n\" op=\"create\"/></files></s>",
       [this] { temp.WriteFile("t/K/k", "old"); },
       {"t/L/n"},
       {},
       [this] {
         EXPECT_EQ(temp.ReadFile("t/K/k"), "old");
         // Two files are counted in all, but the kept one does not advance the index, so n is
         // still shown as number 0.
         EXPECT_EQ(ObjectText(), "creating file " + T() + "/L/n (0 of 2)");
         EXPECT_TRUE(Logged("File exists = 1  rewritable = 0"));
         Lines const log = Log();
         // The single line belongs to n; the kept file is left with the mode it had.
         EXPECT_EQ(std::count(log.begin(), log.end(), "Fixing file permissions"), 1);
       }},
      {"a disabled item's enabled copy still writes; a copy with mac 0 only gets its folder",
       "<s><files currentpath=\"{T}/off\"><copy enabled=\"1\" currentpath=\"{T}/C\"/><copy enabled=\"1\" mac=\"0\" "
       "currentpath=\"{T}/M\"/><file name=\"f\" op=\"create\"/></files></s>",
       nullptr,
       {"t/C/f", "t/M"},
       {"t/off", "t/M/f"},
       [this] { EXPECT_EQ(ObjectText(), "creating file " + T() + "/C/f (0 of 1)"); }},
      {"folders with op leave or update are only walked; their files follow their own ops",
       "<s><files enabled=\"1\" currentpath=\"{T}/W\"><dir name=\"L\" op=\"leave\"><file name=\"f\" op=\"create\"/>"
       "</dir><dir name=\"U\" op=\"update\"><file name=\"old\" op=\"delete\"/></dir><dir name=\"E\" op=\"leave\"/>"
       "<file name=\"stay\" op=\"leave\"/><file name=\"g\" op=\"update\"/></files></s>",
       [this] {
         // old must exist for its delete to have an effect, and stay must exist to show that op
         // leave does not overwrite it.
         temp.WriteFile("t/W/U/old", "x");
         temp.WriteFile("t/W/stay", "mine");
       },
       {"t/W/L/f", "t/W/U", "t/W/g"},
       {"t/W/E", "t/W/U/old"},
       [this] {
         EXPECT_EQ(temp.ReadFile("t/W/stay"), "mine");
         // f, old, g: the file left alone is not counted; the deletion advanced the index.
         EXPECT_EQ(ObjectText(), "creating file " + T() + "/W/g (2 of 3)");
         EXPECT_TRUE(Logged("Deleting file /W/U/old"));
       }},
      {"nameless children take the container's path file name",
       "<s><files enabled=\"1\" currentpath=\"{T}/N\" path=\"some/where/plug.vst\"><file name=\"\" op=\"create\" "
       "content=\"data\"/></files></s>",
       nullptr,
       {"t/N/plug.vst"},
       {},
       [this] { EXPECT_EQ(temp.ReadFile("t/N/plug.vst"), "data"); }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(T());
    // Comes after the clearing, since it writes into the folder just removed, and before the run
    // that is to find its files.
    if (row.before) row.before();
    Load(row.xml);
    Install();
    for (char const* p : row.present) EXPECT_TRUE(temp.Present(p)) << p;
    for (char const* p : row.absent) EXPECT_FALSE(temp.Present(p)) << p;
    if (row.check) row.check();
  }
}

// Each row removes by its definition from the same six files, most of which the definition does
// not name. That shows both what goes and what is spared.
TEST_F(SetupProcessingTest, UninstallRules) {
  struct Row {
    char const* what;
    char const* xml;
    std::vector<char const*> present;
    std::vector<char const*> absent;
    int failedRemovals;
    int barMaximum;  // the run's object count, or 0 when no bar was set
  };
  // The counts can be followed by hand. Row one has a, b, c and d, hence 4. Row three counts a for
  // the item and again for its copy, then e, hence 3, although only e is removed. In row two the
  // folder that stays is the one failed removal.
  Row const rows[] = {
      {"every file goes whatever its op",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a\" op=\"leave\"/><file name=\"b\" op=\"update\"/>"
       "<file name=\"c\" op=\"delete\"/><dir name=\"S\" op=\"leave\"><file name=\"d\" op=\"create\"/></dir></files></s>",
       {"t/E/e"},
       {"t/D"},
       0,
       4},
      {"a non-rewritable container keeps its files and is not entered",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\" rewritable=\"0\"><file name=\"a\" op=\"create\"/>"
       "<dir name=\"S\" op=\"create\"><file name=\"d\" op=\"create\"/></dir></files></s>",
       {"t/D/a", "t/D/b", "t/D/S/d"},
       {},
       1,
       0},
      {"an item with uninstall 0 is skipped with its copies, yet its files count",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\" uninstall=\"0\"><copy enabled=\"1\" currentpath=\"{T}/C\"/>"
       "<file name=\"a\" op=\"create\"/></files><files enabled=\"1\" currentpath=\"{T}/E\"><file name=\"e\" "
       "op=\"create\"/></files></s>",
       {"t/D/a", "t/C/a"},
       {"t/E"},
       0,
       3},
      {"a destination left non-empty counts as one failed removal and the run goes on",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a\" op=\"create\"/></files>"
       "<files enabled=\"1\" currentpath=\"{T}/E\"><file name=\"e\" op=\"create\"/></files></s>",
       {"t/D/b"},
       {"t/D/a", "t/E"},
       1,
       2},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(T());
    // Written anew for each row, after the clearing, because the row before has removed some of
    // them.
    for (char const* f : {"t/D/a", "t/D/b", "t/D/c", "t/D/S/d", "t/C/a", "t/E/e"}) temp.WriteFile(f, "x");
    Load(row.xml);
    // The bar is shared by all rows. Without setting it to zero, a row that sets no bar would show
    // the maximum of the row before instead of 0.
    totalBar->SetAll(0, 0, 0);
    Uninstall();
    for (char const* p : row.present) EXPECT_TRUE(temp.Present(p)) << p;
    for (char const* p : row.absent) EXPECT_FALSE(temp.Present(p)) << p;
    EXPECT_EQ(engine->GetFailedRemovalCount(), row.failedRemovals);
    EXPECT_EQ(totalBar->GetMaximum(), row.barMaximum);
  }
  // A folder counts only while it is there: the last row's destination, removed afterwards, no
  // longer counts.
  std::filesystem::remove_all(temp.At("t/D"));
  EXPECT_EQ(engine->GetFailedRemovalCount(), 0);
}

TEST_F(SetupProcessingTest, AGatedRemovalFindsTheLogWrittenUpToIt) {
  Load(OneFile);
  Install();
  // A new engine empties the log, so the lines seen below are the removal's own. The gate has to
  // be in place before Process starts.
  engine = std::make_unique<MSetupProcessing>();
  Lines seen;
  // The gate receives the removal as a function and decides when it happens. Reading the log
  // before calling remove() shows that the line announcing a deletion is on disk before the
  // deletion is.
  engine->removalGate = [&](MString const&, std::function<void()> const& remove) {
    seen.push_back(Log().back());
    remove();
  };
  // The last argument chooses the direction, 0 to install and 1 to remove. A removal reads no
  // payload, so library, texts and file bar may be null.
  engine->Process(&Definition(), nullptr, nullptr, nullptr, nullptr, totalBar, 1);
  EXPECT_EQ(seen, (Lines{"Deleting file /D/a.txt", "Deleting directory /D"}));
  EXPECT_FALSE(temp.Present("t/D"));
}

TEST_F(SetupProcessingTest, AFolderSwappedForALinkDuringItsRemovalLeadsNowhere) {
  // A folder's files go from the folder as it was reached for the first of them: a link put in
  // its place afterwards removes nothing where it leads.
  Load("<setup name=\"P\"><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a\" op=\"create\"/>"
       "<file name=\"b\" op=\"create\"/></files></setup>");
  Install();
  // It has the same name as a file still to be removed from D, so a removal that followed the link
  // would delete exactly this one.
  temp.WriteFile("t/Other/b", "other");
  engine = std::make_unique<MSetupProcessing>();
  int calls = 0;
  engine->removalGate = [&](MString const&, std::function<void()> const& remove) {
    remove();
    // Only the first removal makes the swap. By then a is gone and b is next, so the folder
    // changes between two files of the same folder.
    if (++calls > 1) return;
    std::filesystem::rename(temp.At("t/D"), temp.At("t/Moved"));
    std::filesystem::create_directory_symlink(temp.At("t/Other"), temp.At("t/D"));
  };
  engine->Process(&Definition(), nullptr, nullptr, nullptr, nullptr, totalBar, 1);
  EXPECT_EQ(temp.ReadFile("t/Other/b"), "other");
  EXPECT_FALSE(temp.Present("t/Moved/a"));
  // b is gone from the folder's new place, which shows that the removal went on in the folder it
  // had reached and did not look the path up again.
  EXPECT_FALSE(temp.Present("t/Moved/b"));
}

TEST_F(SetupProcessingTest, ReadingRulesOfTheEngine) {
  // "1x" enables, "yes" does not; names in any case.
  Load("<s><FILES Enabled=\"1x\" CurrentPath=\"{T}/A\"><FILE Name=\"a\" OP=\"CREATE\"/></FILES>"
       "<files enabled=\"yes\" currentpath=\"{T}/B\"><file name=\"b\" op=\"create\"/></files></s>");
  Install();
  EXPECT_TRUE(temp.Present("t/A/a"));
  EXPECT_FALSE(temp.Present("t/B"));

  // The files element has no currentpath here, so there is no destination to work out.
  Load("<s><files enabled=\"1\"><file name=\"a\" op=\"create\"/></files></s>");
  EXPECT_EQ(Thrown([&] { Install(); }), "Could not find required attribute (currentpath).");
  EXPECT_EQ(Log(), Lines{}) << "the sizing phase ends the run before anything is logged";
}

// The refusal quotes the name as the definition gives it. For a copy's extension pair that is the
// dst text alone, not the file name it would have led to.
TEST_F(SetupProcessingTest, NamesThatLeaveTheDestinationAreRefused) {
  struct Row {
    char const* child;
    char const* extension;  // dst of a copy's pair for "x", or null
    char const* refused;
  };
  Row const rows[] = {
      {"<file name=\"../escape\" op=\"create\"/>", nullptr, "../escape"},
      {"<file name=\"/abs\" op=\"create\"/>", nullptr, "/abs"},
      {"<dir name=\"a/../../up\" op=\"create\"/>", nullptr, "a/../../up"},
      {"<file name=\"a\\b\" op=\"create\"/>", nullptr, "a\\b"},
      {"<file name=\".\" op=\"create\"/>", nullptr, "."},
      {"<dir name=\"..\" op=\"create\"/>", nullptr, ".."},
      {"<file name=\"\" op=\"create\"/>", nullptr, ""},
      {"<file name=\"f.x\" op=\"create\"/>", "x/../../../up", "x/../../../up"},
      {"<file name=\"f.x\" op=\"create\"/>", "a\\b", "a\\b"},
      {"<file name=\"f.x\" op=\"create\"/>", "..", ".."},
      {"<file name=\"f.x\" op=\"create\"/>", "sub/name", "sub/name"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.child);
    std::filesystem::remove_all(temp.At("t"));
    // The destination lies one level below a folder that does not exist yet. The check at the end
    // can so tell whether the parents the run made are taken away again too.
    std::string xml = "<s><files enabled=\"1\" currentpath=\"{T}/in/D\" path=\"\">";
    if (row.extension)
      xml += std::string("<copy enabled=\"1\" currentpath=\"{T}/in/C\"><extension src=\"x\" dst=\"") + row.extension +
             "\"/></copy>";
    xml += std::string(row.child) + "</files></s>";
    Load(xml);
    EXPECT_EQ(Thrown([&] { Install(); }), std::string("Invalid file name \"") + row.refused + "\".");
    // The folders the run made go with it.
    EXPECT_FALSE(temp.Present("t/in"));
  }
}

// Folders nest at most MaxFolderDepth deep; a definition nesting them without end is refused at
// the first folder too deep (the walk recurses per level), in the child so an overflow fails.
TEST_F(SetupProcessingTest, FoldersNestedTooDeepAreRefused) {
  // Builds a definition with the given number of folders inside each other and one file in the
  // innermost.
  auto nested = [](int depth) {
    std::string xml = "<s><files enabled=\"1\" currentpath=\"{T}/D\">";
    for (int i = 0; i < depth; ++i) xml += "<dir name=\"d\" op=\"create\">";
    xml += "<file name=\"f\" op=\"create\" content=\"x\" filesize=\"1\"/>";
    for (int i = 0; i < depth; ++i) xml += "</dir>";
    return xml + "</files></s>";
  };
  // The deepest folder still allowed: MaxFolderDepth levels below the destination, which itself
  // does not count.
  std::string deepest = "t/D";
  for (int i = 0; i < MSetupProcessing::MaxFolderDepth; ++i) deepest += "/d";
  Load(nested(MSetupProcessing::MaxFolderDepth));
  Install();
  EXPECT_EQ(temp.ReadFile(deepest + "/f"), "x");

  // Such a definition may be a state file or an update's header: run on the tree itself.
  for (int depth : {MSetupProcessing::MaxFolderDepth + 1, 50000}) {
    SCOPED_TRACE(depth);
    std::filesystem::remove_all(T());
    std::string const failure = MRunInChild([&]() -> std::string {
      // A walk that does not come to an end is cut off after 20 seconds by the alarm signal, whose
      // default action ends the process.
      alarm(20);
      std::string xml = nested(depth);
      // Load is not used here, so the placeholder for the test folder is replaced by hand.
      for (std::size_t at; (at = xml.find("{T}")) != std::string::npos;) xml.replace(at, 3, T());
      MXmlItem definition;
      payloadtest::ParseXml(xml, definition);
      MSetupProcessing walk;
      std::string const message =
          Thrown([&] { walk.Process(&definition, library.get(), phase, object, fileBar, totalBar, 0); });
      // Both depths must name the same folder, the first one past the limit, however many more
      // follow. The returned text tells the parent what went wrong, and an empty one means that
      // everything held.
      if (message != "Invalid file name \"" + temp.At(deepest) + "/d\".") return message;
      bool const removed =
          Thrown([&] { walk.Process(&definition, nullptr, nullptr, nullptr, nullptr, totalBar, 1); }) == message;
      return removed ? "" : "the removal went on";
    });
    EXPECT_EQ(failure, "");
  }
}

TEST_F(SetupProcessingTest, ALinkAtAFilesPathIsReplacedNotFollowed) {
  temp.WriteFile("outside/victim", "precious");
  // An installed file gets its mode set. Had the run followed the link, the mode of the victim
  // would have changed along with its content.
  int const mode = temp.Mode("outside/victim");
  std::filesystem::create_directories(T() + "/D");
  std::filesystem::create_symlink(temp.At("outside/victim"), T() + "/D/a.txt");
  Load(OneFile);
  Install();
  EXPECT_EQ(temp.ReadFile("outside/victim"), "precious");
  EXPECT_FALSE(temp.IsLink("t/D/a.txt"));
  EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "hello");
  EXPECT_EQ(temp.Mode("outside/victim"), mode) << "nor its mode";
}

// Both rows make the swap at the same moment, one on the destination itself and one on a folder
// the run has made inside it.
TEST_F(SetupProcessingTest, AFolderSwappedForALinkBetweenItsFilesIsNotFollowed) {
  // While a.txt is copied, the folder being filled is moved away and a link to another folder
  // takes its place: b.txt must not land in the link's target, and the run does not stand.
  struct Row {
    char const* where;
    char const* xml;
    std::string folder;  // relative to the test folder
  } const rows[] = {
      {"the destination",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\" content=\"one\"/>"
       "<file name=\"b.txt\" op=\"create\" content=\"two\"/></files></s>",
       "t/D"},
      {"a folder it creates",
       "<s><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"S\" op=\"create\"><file name=\"a.txt\" "
       "op=\"create\" content=\"one\"/><file name=\"b.txt\" op=\"create\" content=\"two\"/></dir></files></s>",
       "t/D/S"},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.where);
    std::filesystem::remove_all(T());
    std::filesystem::remove_all(temp.At("outside"));
    std::filesystem::create_directories(temp.At("outside"));
    Load(row.xml);
    bool swapped = false;
    // The first read is that of a.txt, when its folder has already been reached. The flag keeps
    // the read of b.txt from trying the swap again.
    archive->onRead = [&] {
      if (swapped) return;
      swapped = true;
      std::filesystem::rename(temp.At(row.folder), temp.At(row.folder + ".moved"));
      std::filesystem::create_directory_symlink(temp.At("outside"), temp.At(row.folder));
    };
    // The files are not where the record would say: the run fails and says which one.
    std::string const error = Thrown([&] { Install(); });
    // Without the swap the checks below would say nothing about links, so the test stops here if
    // the hook never ran.
    ASSERT_TRUE(swapped);
    EXPECT_NE(error.find("could not be created"), std::string::npos) << error;
    EXPECT_NE(error.find("replaced by a link"), std::string::npos) << error;
    EXPECT_EQ(temp.Names("outside"), std::vector<std::string>{});
    // The undo does not take the link away: it is not something the run made.
    EXPECT_TRUE(temp.IsLink(row.folder));
    EXPECT_EQ(temp.ReadFile(row.folder + ".moved/b.txt"), "two") << "made in the folder that was checked";
    // No answer is scripted for this test; the run has to fail by itself without asking.
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(SetupProcessingTest, ModesIgnoreTheUmask) {
  // A umask that keeps the mode whole, and ones that would take bits of it at the creation.
  for (mode_t const mask : {0000, 0022, 0027, 0077}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove_all(T());
    // With 0027 a file created as 0755 would end up as 0750, with 0077 as 0700, so the mode has to
    // be set again after the creation. The old mask is put back straight after the run, since it
    // applies to the whole process.
    mode_t const old = umask(mask);
    Load("<s><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"S\" op=\"create\"><file name=\"f\" op=\"create\"/>"
         "</dir></files></s>");
    Install();
    umask(old);
    EXPECT_EQ(temp.Mode("t/D/S/f"), 0755);
    EXPECT_EQ(temp.Mode("t/D/S"), 0755);
    EXPECT_EQ(temp.Mode("t/D"), 0755);
  }
}

TEST_F(SetupProcessingTest, AShortPayloadIsAnError) {
  for (unsigned flags : {0u, 3u}) {
    SCOPED_TRACE(flags);
    std::filesystem::remove_all(T());
    Load("<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"f\" op=\"create\" fill=\"100000\"/>"
         "</files></s>",
         flags);
    // The definition is changed between Load and Install: the payload is already built with 100000
    // bytes, and only what the engine is told about it differs.
    MXmlItem& file = *Definition().GetSubItem(MString("files"))->GetSubItem(MString("file"));
    if (flags == 0) {
      // The archive's file ends under the installer after 1000 bytes.
      long long const start = MLocale::StringToInteger(file.GetAttribute(MString("filestart"), MString()), 10);
      archive->cutAt = start + 1000;
      archive->cutEnd = start + 100000;
    } else {
      // Inflating gives fewer bytes than the header promises.
      file.SetAttribute(MString("filesize"), MString("100001"));
    }
    // A read cut short and an inflating that ends early must look the same from outside.
    EXPECT_EQ(Thrown([&] { Install(); }), "Could not read required data from stream.");
    EXPECT_TRUE(Logged("Error writing the file"));
    EXPECT_FALSE(Logged("Success, closing the file"));
  }
}

constexpr char const* RetryText =
    "Could not rewrite file\n\n{0}\n\n Do you want to try again? If you select \"No\", the installation will abort. "
    "If you select ignore, the installation will continue without creating the file.";

// Puts the path in place of the three characters {0}, the way the question is expected to show it.
std::string RetryQuestion(std::string const& path) {
  std::string text = RetryText;
  text.replace(text.find("{0}"), 3, path);
  return text;
}

TEST_F(SetupProcessingTest, TheRetryQuestion) {
  std::string const path = T() + "/D/a.txt";
  // A folder at the file's path: every opening fails.
  std::filesystem::create_directories(path + "/inside");

  // Yes twice; before the second answer the way is cleared: three openings.
  Load(OneFile);
  // Answers are used in the order they are queued. The first Yes meets the folder still in the
  // way, the call then clears it while the second question is open, and the second Yes leads to
  // the opening that succeeds.
  Answer(0);
  system.ScriptCall([&] { std::filesystem::remove_all(path); });
  Answer(0);
  Install();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Question");
  EXPECT_EQ(boxes[0].text, RetryQuestion(path));
  EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "hello");
  EXPECT_EQ(enginetest::pauses, 0) << "nothing is deleted ahead of the new file";
  EXPECT_TRUE(Logged("File successfuly created"));

  // No is the default and ends the run.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  // The boxes of all runs gather in one list, so it is emptied before the next run.
  boxes.clear();
  // Runs while the question is open, the only time at which its buttons and the state of the log
  // under it can be looked at.
  system.ScriptCall([&] {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Buttons[1]->Default);
    EXPECT_EQ(Log().back(), "Rewriting file /D/a.txt") << "the log is written up to the question";
  });
  Answer(1);
  EXPECT_EQ(Thrown([&] { Install(); }),
            "File \"" + path + "\" could not be created. Make sure there is no write-protected file already existing.");
  EXPECT_EQ(Log().back(), "File could NOT been created. Terminating.");

  // Ignore goes on without the file, and nothing more is done to what stands at its path: not
  // even its mode, which a user without rights over it could not change.
  ASSERT_EQ(chmod(path.c_str(), 0700), 0);
  // The second file b shows that the run goes on after an ignored one.
  Load("<s><files enabled=\"1\" currentpath=\"{T}/D\"><file name=\"a.txt\" op=\"create\"/><file name=\"b\" "
       "op=\"create\"/></files></s>");
  Answer(2);
  Install();
  Lines const log = Log();
  auto at = std::find(log.begin(), log.end(), "File could NOT been created. Ignoring.");
  ASSERT_NE(at, log.end());
  // The next file follows directly: there is no "Fixing file permissions" in between, in line with
  // the mode staying 0700.
  EXPECT_EQ(Lines(at + 1, std::min(at + 3, log.end())),
            (Lines{"File not open!", "Processing file \"/D/b\" operation create"}));
  EXPECT_EQ(temp.Mode("t/D/a.txt"), 0700);
  EXPECT_TRUE(temp.Present("t/D/b"));
  ASSERT_EQ(engine->GetSkippedFiles().GetCount(), 1);
  EXPECT_EQ(Text(engine->GetSkippedFiles()[0]), path) << "for the success page to name";
  // Every scripted answer has been used, so no question that was expected failed to appear.
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

// An item standing at the name the new data of a file it replaces go to first (a folder, a file
// of the user's): the question names it, which the user may move away before answering Yes; the
// old file and the item stay as they are meanwhile.
TEST_F(SetupProcessingTest, TheRetryQuestionNamesAFolderInTheWay) {
  std::string const inTheWay = T() + "/D/.a.txt.msetup-new";
  // The part both questions share, kept once so that the two texts below differ only in what they
  // say about the obstacle.
  std::string const rest = "stands where Setup writes the new file\n\n" + T() +
                           "/D/a.txt\n\nbefore it replaces the old one";
  struct Row {
    char const* what;
    bool folder;
    std::string text;
  } const rows[] = {
      {"a folder", true, "The folder\n\n" + inTheWay + "\n\n" + rest + ". Do you want to try again? If you select "
                         "\"No\", the installation will abort. If you select ignore, the installation will "
                         "continue without creating the file."},
      {"a file of the user's", false,
       "An item that is not the installation's own stands at\n\n" + inTheWay + "\n\nwhere Setup writes the new "
       "file\n\n" + T() + "/D/a.txt\n\nbefore it replaces the old one, and is left as it is. Do you want to try "
       "again? If you select \"No\", the installation will abort. If you select ignore, the installation will "
       "continue without creating the file."},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    boxes.clear();
    std::filesystem::remove_all(T());
    // The side name is used only when a file is being replaced, so an old file has to stand for
    // the question to come up at all.
    temp.WriteFile("t/D/a.txt", "old");
    if (row.folder)
      std::filesystem::create_directories(inTheWay + "/inside");
    else
      temp.WriteFile("t/D/.a.txt.msetup-new", "the user's");
    Load(OneFile);
    // While the question is open, the old file and the obstacle must both be as they were. The
    // call then moves the obstacle away, so the Yes that follows succeeds.
    system.ScriptCall([&] {
      EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "old");
      if (!row.folder) {
        EXPECT_EQ(temp.ReadFile("t/D/.a.txt.msetup-new"), "the user's");
      }
      std::filesystem::remove_all(inTheWay);
    });
    Answer(0);
    Install();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, row.text);
    EXPECT_EQ(temp.ReadFile("t/D/a.txt"), "hello");
  }
}

TEST_F(SetupProcessingTest, AFontThatCannotBeReplacedIsSkippedWithoutAQuestion) {
  // A folder with something in it at the font's path cannot be replaced by a file.
  std::filesystem::create_directories(T() + "/F/Z.ttf/x");
  Load("<s><files enabled=\"1\" currentpath=\"{T}/F\"><file name=\"Z.ttf\" op=\"create\"/></files></s>");
  Install();
  // In contrast to a file skipped by answering Ignore, the line about permissions does appear
  // here: the mode of the font that stands is still set.
  EXPECT_EQ(Log(), (Lines{"Performing installation", "Initiating install to /F",
                          "Processing file \"/F/Z.ttf\" operation create", "Creating directory /F",
                          "File exists = 1  rewritable = 1", "Rewriting file /F/Z.ttf",
                          "File not open!", "Fixing file permissions"}));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// Sets up a container marked as not rewritable that ships a preset file, the combination in which
// new presets are merged into the user's file instead of replacing it.
class PresetFileTest : public enginetest::EngineFixture {
protected:
  static constexpr char const* UserFile = "<presets><preset name=\"a\" v=\"mine\"/></presets>\n";
  void LoadPresets(char const* shipped) {
    std::string xml = "<s><files enabled=\"1\" currentpath=\"{T}/P\" rewritable=\"0\"><file name=\"XPresets.xml\" "
                      "op=\"create\" content=\"";
    // The shipped text becomes an attribute value, so quotes and < are escaped. An & is passed on
    // as it is, so the text given must not hold one that does not start an entity.
    for (char const* c = shipped; *c; ++c) xml += *c == '"' ? std::string("&quot;") : *c == '<' ? std::string("&lt;") : std::string(1, *c);
    xml += "\"/></files></s>";
    Load(xml);
  }
};

TEST_F(PresetFileTest, ShippedPresetsAreMergedIntoTheKeptFileWithABackup) {
  temp.WriteFile("t/P/XPresets.xml", UserFile);
  LoadPresets("<presets><preset name=\"b\"/></presets>");
  Install();
  EXPECT_TRUE(Logged("Processing preset file /P/XPresets.xml"));
  EXPECT_EQ(temp.ReadFile("t/P/XPresets.xmlbackup"), UserFile);
  std::string const merged = temp.ReadFile("t/P/XPresets.xml");
  // rfind with position 0 can match only at the start, so this checks that the declaration is the
  // very beginning of the file.
  EXPECT_EQ(merged.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << merged;
  EXPECT_NE(merged.find("\t<preset name=\"a\" v=\"mine\"/>"), std::string::npos) << "indented: " << merged;
  // The preset that is taken over gets an ExchangeIndex, while the user's own preset is written
  // back with the attributes it had.
  EXPECT_NE(merged.find("<preset ExchangeIndex=\"0\" name=\"b\"/>"), std::string::npos) << merged;
  EXPECT_FALSE(Logged("Fixing file permissions"));
}

TEST_F(PresetFileTest, NothingNewLeavesTheFileAsItWas) {
  temp.WriteFile("t/P/XPresets.xml", UserFile);
  // The shipped file holds only an empty directory, so there is no preset to take over and neither
  // a rewrite nor a backup is called for.
  LoadPresets("<presets><Directory Name=\"empty\"/></presets>");
  Install();
  EXPECT_TRUE(Logged("Processing preset file /P/XPresets.xml"));
  EXPECT_EQ(temp.ReadFile("t/P/XPresets.xml"), UserFile);
  EXPECT_FALSE(temp.Present("t/P/XPresets.xmlbackup"));
}

// None of these obstacles ends the run: Install returns normally in every row, and only the merge
// is given up where merged is false.
TEST_F(PresetFileTest, TheUsersFileSurvivesEveryFailure) {
  struct Row {
    char const* what;
    std::function<void()> prepare;
    bool merged;
    std::function<void()> check;
  };
  static std::string failing;
  Row const rows[] = {
      {"a failed save leaves the user's file and no backup",
       [&] {
         failing = T() + "/P/.XPresets.xml.msetup-new";
         MSetFileWriteFailureForTests([](MString const& path) { return Narrow(path) == failing; });
       },
       false, [&] { EXPECT_FALSE(temp.Present("t/P/XPresets.xmlbackup")); }},
      {"a folder of the backup's name is the user's: no merge",
       [&] { temp.WriteFile("t/P/XPresets.xmlbackup/keep", "data"); }, false,
       [&] { EXPECT_EQ(temp.ReadFile("t/P/XPresets.xmlbackup/keep"), "data"); }},
      {"a link at the backup's name goes, its target stays",
       [&] {
         temp.WriteFile("outside/target", "other");
         std::filesystem::create_directories(T() + "/P");
         std::filesystem::create_symlink(temp.At("outside/target"), T() + "/P/XPresets.xmlbackup");
       },
       true,
       [&] {
         EXPECT_EQ(temp.ReadFile("outside/target"), "other");
         EXPECT_FALSE(temp.IsLink("t/P/XPresets.xmlbackup"));
         EXPECT_EQ(temp.ReadFile("t/P/XPresets.xmlbackup"), UserFile);
       }},
      {"a link at the preset file's place is not read for root",
       [&] {
         temp.WriteFile("outside/secret.xml", UserFile);
         std::filesystem::remove(temp.At("t/P/XPresets.xml"));
         std::filesystem::create_symlink(temp.At("outside/secret.xml"), T() + "/P/XPresets.xml");
       },
       false,
       [&] {
         EXPECT_TRUE(temp.IsLink("t/P/XPresets.xml"));
         EXPECT_EQ(temp.ReadFile("outside/secret.xml"), UserFile);
       }},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove_all(T());
    std::filesystem::remove_all(temp.At("outside"));
    temp.WriteFile("t/P/XPresets.xml", UserFile);
    // Runs after the user's file is written, since the last row takes that file away and puts a
    // link in its place, and before the run that is to meet the obstacle.
    row.prepare();
    LoadPresets("<presets><preset name=\"b\"/></presets>");
    Install();
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_TRUE(Logged("Processing preset file /P/XPresets.xml"));
    // In the row with the link this reads through it, so the comparison covers the target's
    // content.
    std::string const now = temp.ReadFile("t/P/XPresets.xml");
    if (row.merged)
      EXPECT_NE(now.find("name=\"b\""), std::string::npos);
    else
      EXPECT_EQ(now, UserFile);
    row.check();
  }
}

// Anyone who may write the folder may have put the file there: one longer than a preset file may
// be is left as it is, unread, where reading it whole would cost root all of it.
TEST_F(PresetFileTest, AFileLongerThanAPresetFileMayBeIsNotRead) {
  std::filesystem::create_directories(T() + "/P");
  std::string const path = T() + "/P/XPresets.xml";
  long long size = 0;
  {
    // The inner block closes the stream, so the whole file is on disk before the installer looks
    // at it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string const blanks(1 << 20, ' ');
    out << "<presets>";
    // Goes on until more blanks than the limit are written. Blanks between elements are valid XML,
    // so the length is the only reason left to refuse the file.
    for (long long written = 0; written <= MPresetManagerBase::ImportTextLimit; written += blanks.size()) out << blanks;
    out << "<preset name=\"a\"/></presets>";
    size = out.tellp();
  }
  LoadPresets("<presets><preset name=\"b\"/></presets>");
  Install();
  EXPECT_TRUE(Logged("Processing preset file /P/XPresets.xml"));
  EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(path)), size);
  EXPECT_FALSE(temp.Present("t/P/XPresets.xmlbackup"));
  std::filesystem::remove(path);
}

// The merge takes effect with the run: a run that fails after it leaves the user's file and any
// earlier backup byte for byte, and nothing beside them.
TEST_F(PresetFileTest, AFailedRunLeavesTheUsersFileAndItsBackupAsTheyWere) {
  for (char const* earlierBackup : {"", "<presets/>\n"}) {
    SCOPED_TRACE(*earlierBackup ? "with an earlier backup" : "without a backup");
    std::filesystem::remove_all(T());
    temp.WriteFile("t/P/XPresets.xml", UserFile);
    if (*earlierBackup) temp.WriteFile("t/P/XPresets.xmlbackup", earlierBackup);
    enginetest::Tree const before = enginetest::Snapshot(T() + "/P");
    // The merge comes first, in the container P; the file z in Q then fails. The run so breaks off
    // at a point where the merge has already been worked out.
    Load(
        "<s><files enabled=\"1\" currentpath=\"{T}/P\" rewritable=\"0\"><file name=\"XPresets.xml\" op=\"create\" "
        "content=\"&lt;presets&gt;&lt;preset name=&quot;b&quot;/&gt;&lt;/presets&gt;\"/></files>"
        "<files enabled=\"1\" currentpath=\"{T}/Q\"><file name=\"z\" op=\"create\" content=\"z\"/></files></s>");
    MSetFileWriteFailureForTests([](MString const& path) { return Narrow(path).find("/Q/z") != std::string::npos; });
    EXPECT_NE(Thrown([&] { Install(); }), "");
    MSetFileWriteFailureForTests(nullptr);
    EXPECT_TRUE(Logged("Processing preset file /P/XPresets.xml"));
    EXPECT_EQ(enginetest::Snapshot(T() + "/P"), before);
  }
}

// A fake "touch" first on PATH that records being called.
class TouchTest : public enginetest::EngineFixture {
protected:
  TouchTest() {
    temp.WriteFile("bin/touch", "#!/bin/sh\necho called >> \"" + temp.At("touch-calls") + "\"\n");
    chmod(temp.At("bin/touch").c_str(), 0755);
    std::string const path = temp.At("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    // Held by the fixture so that the changed PATH lasts for the whole test and not just for the
    // constructor.
    path_.emplace("PATH", path.c_str());
  }
  // Sets a folder's times to a day in 2001; its modification time.
  static void SetOld(std::string const& path) {
    // Sets both the access and the modification time, far enough back that a touch during the test
    // cannot be mistaken for it.
    timespec times[2] = {{978307200, 0}, {978307200, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // With follow, the time of what a link leads to; without, that of the link itself. A path that
  // cannot be read gives -1, which fails every comparison made here.
  static time_t Modified(std::string const& path, bool follow) {
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return -1;
    return st.st_mtime;
  }
  std::optional<ScopedEnvironment> path_;
};

constexpr char const* OneBundle =
    "<s><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"X.bundle\" op=\"create\"/></files></s>";

// The definition puts nothing into the bundle, and the bundle exists already, so its time would
// stay in 2001 if the engine did not set it explicitly.
TEST_F(TouchTest, AFilledBundleIsTouchedWithoutRunningAnything) {
  std::filesystem::create_directories(T() + "/D/X.bundle");
  SetOld(T() + "/D/X.bundle");
  Load(OneBundle);
  // Taken before the run and in whole seconds like the modification time, so a touch within the
  // same second still counts as not earlier.
  time_t const start = time(nullptr);
  Install();
  EXPECT_TRUE(Logged("Touching bundle /D/X.bundle"));
  EXPECT_GE(Modified(T() + "/D/X.bundle", false), start);
  EXPECT_FALSE(temp.Present("touch-calls"));
}

TEST_F(TouchTest, ALinkAtTheBundlesPlaceIsTouchedItselfNotItsTarget) {
  std::filesystem::create_directories(temp.At("elsewhere"));
  // If the touch went through the link, this old time would be replaced by the current one.
  SetOld(temp.At("elsewhere"));
  std::filesystem::create_directories(T() + "/D");
  std::filesystem::create_symlink(temp.At("elsewhere"), T() + "/D/X.bundle");
  Load(OneBundle);
  Install();
  EXPECT_TRUE(Logged("Touching bundle /D/X.bundle"));
  EXPECT_EQ(Modified(temp.At("elsewhere"), true), 978307200);
  EXPECT_FALSE(temp.Present("touch-calls"));
}

// What an installation changes of what stands (a bundle's times, the mode of a font it could not
// replace) changes only once the run stands: a failed run leaves both as they were.
TEST_F(TouchTest, AFailedRunLeavesABundlesTimesAndAFontsMode) {
  std::filesystem::create_directories(T() + "/D/X.bundle");
  SetOld(T() + "/D/X.bundle");
  // A filled folder in the font's place makes the font one that is skipped, and its mode of 0700
  // differs from the 0755 a run sets.
  std::filesystem::create_directories(T() + "/D/Z.ttf/x");
  ASSERT_EQ(chmod((T() + "/D/Z.ttf").c_str(), 0700), 0);
  Load(
      "<s><files enabled=\"1\" currentpath=\"{T}/D\"><dir name=\"X.bundle\" op=\"create\"/>"
      "<file name=\"Z.ttf\" op=\"create\"/><file name=\"z\" op=\"create\" content=\"z\"/></files></s>");
  // The search is case-sensitive, so it finds z, the last item, and not Z.ttf. Bundle and font
  // have already been dealt with when the run fails.
  MSetFileWriteFailureForTests([](MString const& path) { return Narrow(path).find("/D/z") != std::string::npos; });
  EXPECT_NE(Thrown([&] { Install(); }), "");
  MSetFileWriteFailureForTests(nullptr);
  EXPECT_EQ(Modified(T() + "/D/X.bundle", false), 978307200);
  EXPECT_EQ(temp.Mode("t/D/Z.ttf"), 0700);
  // The same run standing touches the bundle and fixes the font's mode.
  time_t const start = time(nullptr);
  // Uses the definition loaded above once more; only the hook is gone.
  Install();
  EXPECT_GE(Modified(T() + "/D/X.bundle", false), start);
  EXPECT_EQ(temp.Mode("t/D/Z.ttf"), 0755);
}

// As root for an invoking user: what lands in the user's home belongs to the user.
TEST_F(PresetFileTest, WhatLandsInTheInvokingUsersHomeIsTheirs) {
  // Giving files to another user takes root's rights, so for anyone else the test is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  std::string const home = temp.At("home");
  MSetElevationForTests(4321, 4321, temp.M("home"));
  temp.WriteFile("home/Presets/XPresets.xml", UserFile);
  // The test writes as root, so the folder and the file are first handed to the user, as they
  // would be found in a real home.
  chown(temp.At("home/Presets").c_str(), 4321, 4321);
  chown(temp.At("home/Presets/XPresets.xml").c_str(), 4321, 4321);
  Load("<s><files enabled=\"1\" currentpath=\"" + home + "/Plugins\"><dir name=\"G\" op=\"create\"><file name=\"f\" "
       "op=\"create\"/></dir></files><files enabled=\"1\" currentpath=\"" + home + "/Presets\" rewritable=\"0\">"
       "<file name=\"XPresets.xml\" op=\"create\" content=\"&lt;p&gt;&lt;preset name=&quot;b&quot;/&gt;&lt;/p&gt;\"/>"
       "</files></s>");
  Install();
  // Ends the assumed user before the checks, which can leave the test early.
  MClearElevationForTests();
  // The list covers each way a file comes about: created folders, a copied file, a merged file and
  // its backup.
  for (char const* p : {"home/Plugins", "home/Plugins/G", "home/Plugins/G/f", "home/Presets/XPresets.xml",
                        "home/Presets/XPresets.xmlbackup"}) {
    struct stat st;
    ASSERT_EQ(lstat(temp.At(p).c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, 4321u) << p;
    EXPECT_EQ(st.st_gid, 4321u) << p;
  }
  // Shows that the merge really took place; without it the owner of the preset file would prove
  // nothing.
  EXPECT_NE(temp.ReadFile("home/Presets/XPresets.xml").find("name=\"b\""), std::string::npos);
}

}  // namespace

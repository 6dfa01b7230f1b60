#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "installer/MSetupApplication.h"
#include "io/MElevationTestSeam.h"
#include "io/MFileStream.h"
#include "io/MFileWriteTestSeam.h"
#include "io/MMultiFileStream.h"

namespace {

using setuptest::Box;

constexpr char const* Corrupt =
    "We are very sorry, but the installer is corrupt. It is strongly recommended to download it again.\n\nDo you "
    "want to try to install the software anyway?";
constexpr char const* AbcMD5 = "900150983CD24FB0D6963F7D28E17F72";

class SetupIntegrityTest : public setuptest::SetupFixture {};

// Every run ends with the general failure, as the data are neither a payload nor a downloader
// definition; an empty data file is a definition without a product.
TEST_F(SetupIntegrityTest, TheIntegrityFileDecidesWhetherToAsk) {
  struct Row {
    char const* md5File;  // null: none
    char const* data;
    bool asks;
  } const rows[] = {
      {"900150983cd24fb0d6963f7d28e17f72", "abc", false},
      {"900150983CD24FB0D6963F7D28E17F72\r\nsecond line", "abc", false},
      {"900150983CD24FB0D6963F7D28E17F72  setup.dat\n", "abc", true},
      {"", "abc", false},
      {"\n", "abc", true},
      {"00000000000000000000000000000000", "abc", true},
      {nullptr, "abc", false},
      {"d41d8cd98f00b204e9800998ecf8427e", "", false},
  };
  for (Row const& row : rows) {
    std::string const bundle = MakeBundle("product");
    temp.WriteFile("product/setup.app/Contents/Resources/setup.dat", row.data);
    std::filesystem::remove(temp.At("product/setup.app/Contents/Resources/setup.dat.md5"));
    if (row.md5File) temp.WriteFile("product/setup.app/Contents/Resources/setup.dat.md5", row.md5File);
    boxes.clear();
    if (row.asks) Answer(0);
    Answer(0);
    EXPECT_EQ(Run(bundle, {"root"}), 0);
    std::vector<Box> expected;
    if (row.asks) expected.push_back({"Question", Corrupt});
    expected.push_back({"Error", *row.data ? GeneralFailure : "Could not find required attribute (ID)."});
    ASSERT_EQ(boxes.size(), expected.size()) << (row.md5File ? row.md5File : "(none)");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(boxes[i].caption, expected[i].caption);
      EXPECT_EQ(boxes[i].text, expected[i].text);
    }
  }
}

TEST_F(SetupIntegrityTest, NoEndsTheRunWithMinusOne) {
  std::string const bundle = MakeBundle("product");
  temp.WriteFile("product/setup.dat", "abc");
  temp.WriteFile("product/setup.dat.md5", "wrong\n");
  Answer(1);
  EXPECT_EQ(Run(bundle, {"root"}), -1);
  ASSERT_EQ(boxes.size(), 1u) << "no further window";
  EXPECT_EQ(boxes[0].text, Corrupt);
}

TEST_F(SetupIntegrityTest, TheInnerDataFileComesFirstAndAFolderThereTakesThePartsRoad) {
  std::string const bundle = MakeBundle("product");
  temp.WriteFile("product/setup.app/Contents/Resources/setup.dat", "abc");
  temp.WriteFile("product/setup.app/Contents/Resources/setup.dat.md5", AbcMD5);
  temp.WriteFile("product/setup.dat", "outer");
  temp.WriteFile("product/setup.dat.md5", AbcMD5);
  Answer(0);
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  ASSERT_EQ(boxes.size(), 1u) << "the inner file was hashed";
  EXPECT_EQ(boxes[0].text, GeneralFailure);

  // A folder at the inner path: neither data file; without parts the index cannot be opened.
  std::filesystem::remove_all(temp.At("product/setup.app/Contents/Resources"));
  std::filesystem::create_directories(temp.At("product/setup.app/Contents/Resources/setup.dat"));
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  ASSERT_EQ(boxes.size(), 1u) << "the outer data file is not used either";
  EXPECT_EQ(boxes[0].text, GeneralFailure);
}

// Only a regular file at each name counts, reached without a link at the last step and opened
// without blocking: anything else at the ".md5" is a differing hash, at the data file no data.
TEST_F(SetupIntegrityTest, OnlyRegularFilesAreReadAndNoneBlocks) {
  enum Kind { Fifo, LinkToZero, LinkToGood };
  struct Row {
    char const* name;
    bool dataFile;  // the object stands at setup.dat, else at setup.dat.md5
    Kind kind;
  } const rows[] = {
      {"FIFO as .md5", false, Fifo},           {"/dev/zero as .md5", false, LinkToZero},
      {"link to a good .md5", false, LinkToGood}, {"FIFO as data file", true, Fifo},
      {"/dev/zero as data file", true, LinkToZero}, {"link to a good data file", true, LinkToGood},
  };
  for (Row const& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(temp.At("product"));
    std::string const bundle = MakeBundle("product");
    temp.WriteFile("product/good", row.dataFile ? "abc" : AbcMD5);
    temp.WriteFile("product/setup.dat", "abc");
    temp.WriteFile("product/setup.dat.md5", AbcMD5);
    std::string const at = temp.At(row.dataFile ? "product/setup.dat" : "product/setup.dat.md5");
    std::filesystem::remove(at);
    if (row.kind == Fifo) {
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    }
    if (row.kind == LinkToZero) std::filesystem::create_symlink("/dev/zero", at);
    if (row.kind == LinkToGood) std::filesystem::create_symlink(temp.At("product/good"), at);
    boxes.clear();
    if (!row.dataFile) Answer(0);
    Answer(0);
    EXPECT_EQ(Run(bundle, {"root"}), 0);
    std::vector<std::string> texts;
    for (Box const& b : boxes) texts.push_back(b.text);
    if (row.dataFile) {
      EXPECT_EQ(texts, std::vector<std::string>{GeneralFailure});
    } else {
      EXPECT_EQ(texts, (std::vector<std::string>{Corrupt, GeneralFailure}));
    }
  }
}

// The file checked is the file loaded: a data file renamed over the checked one after the check
// is never read. The check passes on "abc"; an empty definition would load and say so.
TEST_F(SetupIntegrityTest, TheCheckedOpenFileIsTheOneRead) {
  std::string const bundle = MakeBundle("product");
  temp.WriteFile("product/setup.dat", "abc");
  temp.WriteFile("product/setup.dat.md5", AbcMD5);
  MFileStream data(temp.M("product/setup.dat"), MSet<unsigned char>(OpenRead | OpenNoLink));
  EXPECT_TRUE(MCheckSetupDataFile(data));
  temp.WriteFile("product/swapped", "");
  std::filesystem::rename(temp.At("product/swapped"), temp.At("product/setup.dat"));
  EXPECT_EQ(data.GetPosition(), 0) << "the check reads at a position of its own";
  char bytes[8] = {};
  EXPECT_EQ(data.Read(bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
}

// Elevated, a data file someone else may still write is read from root's own copy, hashed as it
// was copied: rewriting it in place after the check changes nothing the installation reads. A
// file nobody else may write (as root: root's own; otherwise: a run that is not elevated) is read
// in place.
TEST_F(SetupIntegrityTest, ElevatedRunsReadTheCopyTheyChecked) {
  for (bool elevated : {true, false}) {
    SCOPED_TRACE(elevated ? "elevated, a file others may write" : "a file nobody else may write");
    MakeBundle("product");
    temp.WriteFile("product/setup.dat", "abc");
    temp.WriteFile("product/setup.dat.md5", AbcMD5);
    ASSERT_EQ(chmod(temp.At("product/setup.dat").c_str(), elevated ? 0666 : 0644), 0);
    if (elevated) MSetElevationForTests(getuid(), getgid(), temp.M("home"));
    MFileStream data;
    bool const passed = MOpenSetupDataFile(temp.M("product/setup.dat"), data);
    MClearElevationForTests();
    EXPECT_TRUE(passed);
    EXPECT_TRUE(boxes.empty());
    {
      // The same file, rewritten where it stands.
      std::ofstream racer(temp.At("product/setup.dat"), std::ios::in | std::ios::out | std::ios::binary);
      racer << "xyz";
    }
    char bytes[8] = {};
    EXPECT_EQ(data.Read(bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), elevated ? "abc" : "xyz");
  }
  // The copy has no name that anyone could open.
  for (auto const& entry : std::filesystem::recursive_directory_iterator(temp.At("root")))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

// Elevated, a full disk where root copies the data it checks is told as that write, with what to
// do, never as a corrupt installer: the installer is whole. For a single data file and for parts.
TEST_F(SetupIntegrityTest, AFullDiskUnderTheCopyIsToldAsTheWriteThatFailed) {
  for (bool parts : {false, true}) {
    SCOPED_TRACE(parts ? "parts" : "one data file");
    std::filesystem::remove_all(temp.At("product"));
    std::string const bundle = MakeBundle("product");
    if (parts) {
      MMultiFileStream written;
      written.Create(temp.M("product/setup.multi"), temp.M("product/part"), 4);
      written.Write("0123456789", 10);
      written.Close();
      for (char const* part : {"product/setup.multi", "product/part1.cab", "product/part2.cab", "product/part3.cab"})
        ASSERT_EQ(chmod(temp.At(part).c_str(), 0666), 0);
    } else {
      temp.WriteFile("product/setup.dat", "abc");
      temp.WriteFile("product/setup.dat.md5", AbcMD5);
      ASSERT_EQ(chmod(temp.At("product/setup.dat").c_str(), 0666), 0);
    }
    boxes.clear();
    Answer(0);
    MSetElevationForTests(getuid(), getgid(), temp.M("home"));
    MSetFileWriteFailureForTests([](MString const& path) { return Text(path).find("Quorvant/tmp") != std::string::npos; });
    int const result = Run(bundle, {"root"});
    MSetFileWriteFailureForTests(nullptr);
    MClearElevationForTests();
    EXPECT_EQ(result, -1) << "a run that installed nothing is no success";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Error writing to file \"" + temp.At("root/Library/Application Support/Quorvant/tmp") +
                                 "\". Probably disk full.\n\nSetup copies its installer data there to check and "
                                 "install them. The installer itself is not damaged: make room on that disk, then "
                                 "start it again.");
  }
}

class SetupPartsTest : public SetupIntegrityTest {
protected:
  // Three parts of 4 bytes beside the bundle, indexed by setup.multi.
  void WriteParts() {
    MMultiFileStream parts;
    parts.Create(temp.M("product/setup.multi"), temp.M("product/part"), 4);
    parts.Write("0123456789", 10);
    parts.Close();
  }
};

TEST_F(SetupPartsTest, CorruptPartsAreListedInTheQuestion) {
  std::string const bundle = MakeBundle("product");
  WriteParts();
  temp.WriteFile("product/part1.cab", "01234");
  temp.WriteFile("product/part3.cab", "x");
  Answer(1);
  EXPECT_EQ(Run(bundle, {"root"}), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "We are very sorry, but following files are corrupt:\n " + temp.At("product/part1.cab") + "\n" +
                temp.At("product/part3.cab") +
                "\nPlease check your internet connection and redownload the corrupt files again.Note that it is "
                "highly recommended to use a downloader application instead of your browser if you are using a "
                "problematic browser such as Safari.\n\nDo you want to try to install the software anyway?");

  // Sound parts pass silently; the data are no payload.
  WriteParts();
  boxes.clear();
  Answer(0);
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GeneralFailure);
}

TEST_F(SetupPartsTest, AMissingPartIsTheGeneralFailure) {
  std::string const bundle = MakeBundle("product");
  WriteParts();
  std::filesystem::remove(temp.At("product/part2.cab"));
  Answer(0);
  EXPECT_EQ(Run(bundle, {"root"}), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, GeneralFailure);
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/MException.h"
#include "draw/MFont.h"
#include "draw/MSystemFontsTestSeam.h"
#include "io/MModule.h"
#include "io/MMemoryStream.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/support/MFontSandbox.h"
#include "tests/support/MTestText.h"

namespace {

// The font sandbox with the system-font cache file in use.
class SystemFontsTest : public FontSandboxTest {
protected:
  void SetUp() override {
    MFont::EnableSystemCache = true;
    FontSandboxTest::SetUp();
    // The user's data folder, where the cache is kept once it exists.
    std::filesystem::create_directories(At(UserData));
  }
  void TearDown() override {
    FontSandboxTest::TearDown();
    MFont::EnableSystemCache = true;
  }

  // Copies an installed face into one of the font folders the scan reads.
  std::string Install(std::string const& from, std::string const& folder) {
    std::filesystem::create_directories(At(folder));
    std::string const target = At(folder + "/" + std::filesystem::path(from).filename().string());
    std::filesystem::copy_file(from, target);
    return target;
  }
  std::string Liberation(char const* face) { return std::string(M_LIBERATION_FOLDER "/") + face + ".ttf"; }
  std::string DejaVu(char const* face) { return std::string(M_DEJAVU_FOLDER "/") + face + ".ttf"; }

  MFontDescriptor Find(char const* name, char bold, char italic, char fallback = 0) {
    MFontDescriptor d;
    MFont::GetSystemFontDescriptor(MString(name), bold, italic, fallback, d);
    return d;
  }
  std::string Error(char const* name, char bold, char italic, char fallback = 0) {
    try {
      Find(name, bold, italic, fallback);
    } catch (MException& e) {
      return Text(e.message);
    }
    return "no error";
  }
  std::string CacheFile() { return At(std::string(UserData) + "/SystemFonts.cache"); }
  std::unique_ptr<MXmlItem> Cache() {
    auto cache = std::make_unique<MXmlItem>();
    cache->Load(Utf8(CacheFile()));
    return cache;
  }
};

TEST_F(SystemFontsTest, EveryFontFolderIsScannedOnceAndTheListIsSorted) {
  std::string const regular = Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  std::string const bold = Install(Liberation("LiberationSans-Bold"), "fontroot/usr/share/fonts/truetype/liberation2");
  std::string const italic = Install(Liberation("LiberationSans-Italic"), "home/.local/share/fonts/sub");
  Install(DejaVu("DejaVuSans-Bold"), std::string(GlobalData) + "/Fonts");
  std::filesystem::create_directories(At("fontroot/usr/local/share/fonts"));
  std::ofstream(At("fontroot/usr/local/share/fonts/broken.ttf")) << "no font";

  EXPECT_EQ(Text(Find("Liberation Sans", 1, 0).filePath), bold);
  ASSERT_TRUE(MFont::SystemFontsScanned);
  // A face installed now is not seen: the scan ran once.
  Install(Liberation("LiberationSerif-Regular"), "root/Library/Fonts");
  EXPECT_EQ(Error("Liberation Serif", 0, 0), "Font Liberation Serif was not found in the system.");
  MFontDescriptor const r = Find("Liberation Sans", 0, 0);
  EXPECT_EQ(Text(r.filePath), regular);
  EXPECT_EQ(Text(r.familyName), "Liberation Sans");
  EXPECT_EQ(r.style, 0);
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 1).filePath), italic);

  ASSERT_EQ(MFont::SystemFonts.GetCount(), 4);  // the unreadable file is skipped
  for (int i = 1; i < MFont::SystemFonts.GetCount(); ++i)
    EXPECT_LE(MFont::SystemFonts[i - 1]->Compare(*MFont::SystemFonts[i]), 0);
  EXPECT_EQ(MFont::SystemFonts[0]->style, 2);                 // DejaVu Sans, bold only
  EXPECT_EQ(Text(MFont::SystemFonts[1]->filePath), regular);  // the group starts with its regular face
}

TEST_F(SystemFontsTest, AnswersAreCachedUnderTheRequestKey) {
  std::string const bold = Install(DejaVu("DejaVuSans-Bold"), "root/Library/Fonts");
  Find("DejaVu Sans", 1, 0);
  auto cache = Cache();
  EXPECT_EQ(Text(cache->GetName()), "MSystemFontCache");
  ASSERT_EQ(cache->GetAttributes().GetCount(), 1);
  EXPECT_EQ(Text(cache->GetAttribute(MString("DejaVuSansB0"), MString())), bold);

  // The same family in other letter case: the same entry answers, without a scan.
  ForgetSystemFonts();
  MFontDescriptor const cached = Find("dejavu SANS", 1, 0);
  EXPECT_FALSE(MFont::SystemFontsScanned);
  EXPECT_EQ(Text(cached.filePath), bold);
  EXPECT_EQ(Text(cached.familyName), "dejavu SANS");  // the name as requested
  EXPECT_EQ(cached.style, MFontDescriptor::Bold);
  EXPECT_EQ(Cache()->GetAttributes().GetCount(), 1);

  // Italic, with fallback: the bold face answers, cached under its own key.
  Find("DejaVu Sans", 0, 1, 1);
  EXPECT_EQ(Text(Cache()->GetAttribute(MString("DejaVuSans0I"), MString())), bold);
}

// A home without the user's data folder gets none for the cache: the answer comes from the scan
// and nothing is written.
TEST_F(SystemFontsTest, NoDataFolderIsMadeForTheCache) {
  std::string const bold = Install(DejaVu("DejaVuSans-Bold"), "root/Library/Fonts");
  std::filesystem::path const home = std::filesystem::path(At(UserData)).parent_path().parent_path().parent_path();
  std::filesystem::remove_all(home / "Library");
  EXPECT_EQ(Text(Find("DejaVu Sans", 1, 0).filePath), bold);
  EXPECT_FALSE(std::filesystem::exists(home / "Library"));
}

// The file is read again once another process has changed it, whether it replaced the file or
// wrote it in place.
TEST_F(SystemFontsTest, ACacheEditedByAnotherProcessIsReadAgain) {
  std::string const regular = Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  std::string const bold = Install(Liberation("LiberationSans-Bold"), "root/Library/Fonts");
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
  for (bool const inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    std::string const answer = inPlace ? regular : bold;
    MXmlItem edited;
    edited.SetName(MString("MSystemFontCache"));
    edited.SetAttribute(MString("LiberationSans00"), Utf8(answer));
    edited.SetAttribute(MString("Note00"), MString(inPlace ? "x" : "longer"));
    if (inPlace) {
      MMemoryStream text;
      edited.Save(text, 0, MString("utf-8"));
      std::ofstream(CacheFile(), std::ios::binary | std::ios::in | std::ios::out)
          .write(text.GetBuffer().GetBytes(), static_cast<std::streamsize>(text.GetSize()));
      std::filesystem::resize_file(CacheFile(), static_cast<std::uintmax_t>(text.GetSize()));
    } else {
      edited.Save(Utf8(CacheFile()), 0, MString("utf-8"));
    }
    ForgetSystemFonts();
    EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), answer);
    EXPECT_FALSE(MFont::SystemFontsScanned);
  }
}

TEST_F(SystemFontsTest, AnEntryWhoseFileIsGoneIsAnsweredAgain) {
  std::string const regular = Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  MXmlItem stale;
  stale.SetName(MString("MSystemFontCache"));
  stale.SetAttribute(MString("LiberationSans00"), M("gone/LiberationSans-Regular.ttf"));
  stale.SetAttribute(MString("Other00"), M("gone/Other.ttf"));
  std::filesystem::create_directories(At(UserData));
  stale.Save(Utf8(CacheFile()), 0, MString("utf-8"));

  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
  EXPECT_TRUE(MFont::SystemFontsScanned);
  auto cache = Cache();
  EXPECT_EQ(Text(cache->GetAttribute(MString("LiberationSans00"), MString())), regular);
  EXPECT_EQ(Text(cache->GetAttribute(MString("Other00"), MString())), At("gone/Other.ttf"));  // others stay
}

TEST_F(SystemFontsTest, CacheEntriesOtherThanRegularFilesInTheFontFoldersAreAnsweredByAScan) {
  std::string const folder = "fontroot/usr/share/fonts/truetype";
  std::string const regular = Install(Liberation("LiberationSans-Regular"), folder);
  // A FIFO among the fonts: neither the cache check nor the scan may block on it.
  ASSERT_EQ(mkfifo(At(folder + "/fifo.ttf").c_str(), 0644), 0);
  std::filesystem::create_symlink(regular, At(folder + "/link.font"));
  std::string const outside = Install(Liberation("LiberationSans-Regular"), "elsewhere");
  struct Case {
    char const* name;
    std::string path;
  } const cases[] = {
      {"FIFO", At(folder + "/fifo.ttf")},
      {"link to a font", At(folder + "/link.font")},
      {"font outside the font folders", outside},
      {"path climbing out of a font folder", At(folder + "/../../../../../elsewhere/LiberationSans-Regular.ttf")},
      {"device", "/dev/zero"},
      {"font folder itself", At(folder)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetSystemFonts();
    MXmlItem cache;
    cache.SetName(MString("MSystemFontCache"));
    cache.SetAttribute(MString("LiberationSans00"), Utf8(c.path));
    std::filesystem::create_directories(At(UserData));
    cache.Save(Utf8(CacheFile()), 0, MString("utf-8"));
    EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
    EXPECT_TRUE(MFont::SystemFontsScanned);
    EXPECT_EQ(Text(Cache()->GetAttribute(MString("LiberationSans00"), MString())), regular);
  }
  // The scan skipped the FIFO, and loading one by its descriptor fails instead of blocking.
  EXPECT_EQ(MFont::SystemFonts.GetCount(), 1);
  MFontDescriptor fifo;
  fifo.filePath = Utf8(At(folder + "/fifo.ttf"));
  MFont font;
  EXPECT_THROW(font.Load(fifo), MException);
}

TEST_F(SystemFontsTest, AnAnswerGivenBeforeHoldsOnlyWhileItsFileIsTheOneChecked) {
  std::string const folder = "fontroot/usr/share/fonts/truetype";
  std::string const regular = Install(Liberation("LiberationSans-Regular"), folder);
  std::string const outside = Install(Liberation("LiberationSans-Regular"), "elsewhere");
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
  for (int again = 0; again < 2; ++again) {
    ForgetSystemFonts();
    EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
    EXPECT_FALSE(MFont::SystemFontsScanned) << "answered from the cache";
  }
  // The same path, now a link: the cached answer is checked again and refused.
  std::filesystem::remove(regular);
  std::filesystem::create_symlink(outside, regular);
  ForgetSystemFonts();
  Find("Liberation Sans", 0, 0);
  EXPECT_TRUE(MFont::SystemFontsScanned);
}

TEST_F(SystemFontsTest, AFaceIsReadFromTheFileThatStandsAtItsPathNow) {
  std::string const path = At("fonts/face.ttf");
  std::filesystem::create_directories(At("fonts"));
  std::filesystem::copy_file(DejaVu("DejaVuSans"), path);
  MFontDescriptor descriptor;
  descriptor.filePath = Utf8(path);
  MFont first;
  first.Load(descriptor);
  MFont second;
  second.Load(descriptor);
  EXPECT_EQ(Text(second.familyName), "DejaVu Sans Book");

  // Replaced by another face under the same name: the next load reads the new file, while the
  // faces read before keep theirs.
  std::filesystem::copy_file(Liberation("LiberationSans-Regular"), path + ".new");
  std::filesystem::rename(path + ".new", path);
  MFont third;
  third.Load(descriptor);
  EXPECT_EQ(Text(third.familyName), "Liberation Sans");
  first.SetSize(-16, 0);
  MChar letter('A');
  EXPECT_NE(first.GetCharacter(letter).mask, nullptr);
  EXPECT_EQ(Text(first.familyName), "DejaVu Sans Book");

  // Gone: the kept file does not stand in for it.
  std::filesystem::remove(path);
  MFont fourth;
  EXPECT_THROW(fourth.Load(descriptor), MException);
}

TEST_F(SystemFontsTest, MissingFamiliesAndStyles) {
  Install(DejaVu("DejaVuSans-Bold"), "root/Library/Fonts");
  Install(DejaVu("DejaVuSans-ExtraLight"), "root/Library/Fonts");
  MFont::EnableSystemCache = false;  // each answer from the list
  // Only a bold face: with fallback it answers a regular request, and loading imitates nothing.
  EXPECT_EQ(Find("DejaVu Sans", 0, 0, 1).style, MFontDescriptor::Bold);
  EXPECT_EQ(Error("DejaVu Sans", 0, 0), "Font DejaVu Sans was not found in the system with correct styles.");
  EXPECT_EQ(Error("Nowhere Sans", 0, 0), "Font Nowhere Sans was not found in the system.");
  // A Light face is a family of its own.
  EXPECT_EQ(Text(Find("DejaVu Sans ExtraLight", 0, 0).familyName), "DejaVu Sans ExtraLight");
  MFont font;
  font.Load(MString("DejaVu Sans"), 0, 1, 1);
  EXPECT_EQ(Text(font.familyName), "DejaVu Sans");
  EXPECT_EQ(font.style, MFontDescriptor::Bold | MFontDescriptor::Italic);  // italic imitated
}

TEST_F(SystemFontsTest, UsualFamilyNamesFindTheirDebianSubstitutes) {
  std::string const sans = Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  std::string const mono = Install(Liberation("LiberationMono-Bold"), "root/Library/Fonts");
  EXPECT_EQ(Text(Find("Arial", 0, 0).filePath), sans);
  EXPECT_EQ(Text(Find("courier new", 1, 0).filePath), mono);
  EXPECT_EQ(Text(Cache()->GetAttribute(MString("Arial00"), MString())), sans);
  EXPECT_EQ(Error("Wingdings", 0, 0), "Font Wingdings was not found in the system.");
}

TEST_F(SystemFontsTest, WithTheCacheDisabledNoFileIsReadOrWritten) {
  std::string const regular = Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  MFont::EnableSystemCache = false;
  std::filesystem::remove_all(At(UserData));
  Find("Liberation Sans", 0, 0);
  EXPECT_FALSE(std::filesystem::exists(At(UserData)));  // not even the folder
  // An entry already there is not read either.
  MFont::EnableSystemCache = true;
  std::string const other = Install(DejaVu("DejaVuSans-Bold"), "fontroot/usr/share/fonts/dejavu");
  MXmlItem cache;
  cache.SetName(MString("MSystemFontCache"));
  cache.SetAttribute(MString("LiberationSans00"), Utf8(other));
  std::filesystem::create_directories(At(UserData));
  cache.Save(Utf8(CacheFile()), 0, MString("utf-8"));
  MFont::EnableSystemCache = false;
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), regular);
  MFont::EnableSystemCache = true;
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).filePath), other);  // the entry answers
}

TEST_F(SystemFontsTest, EndingTheModuleEmptiesTheListAndASecondModuleScansAgain) {
  Install(Liberation("LiberationSans-Regular"), "root/Library/Fonts");
  MFont::EnableSystemCache = false;
  Find("Liberation Sans", 0, 0);
  ASSERT_EQ(MFont::SystemFonts.GetCount(), 1);
  MModuleInstance = nullptr;
  module_.reset();
  EXPECT_EQ(MFont::SystemFonts.GetCount(), 0);
  EXPECT_FALSE(MFont::SystemFontsScanned);
  EXPECT_FALSE(MFont::Initialized);
  EXPECT_EQ(MFont::Library, nullptr);
  MFont::Close();  // already ended: nothing happens

  module_ = std::make_unique<MModule>();
  MModuleInstance = module_.get();
  EXPECT_TRUE(MFont::Initialized);
  EXPECT_EQ(Text(Find("Liberation Sans", 0, 0).familyName), "Liberation Sans");
  EXPECT_EQ(MFont::SystemFonts.GetCount(), 1);
}

}  // namespace

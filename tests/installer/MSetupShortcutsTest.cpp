// The product's links in the menu folder and on the desktop: where they go, and their removal.
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "PayloadTestSupport.h"
#include "core/MException.h"
#include "installer/MSetupShortcuts.h"
#include "io/MXmlItem.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"

namespace {

// Fixture for both tests: elements are parsed from literal XML, and links are planted below the
// sandbox folder that At() resolves names against.
class ShortcutsTest : public SandboxFolderTest {
protected:
  // The caller owns the item. Where a call takes *Parse(...) directly, the temporary lives to the
  // end of that full expression, long enough for the call.
  static std::unique_ptr<MXmlItem> Parse(std::string const& xml) {
    auto item = std::make_unique<MXmlItem>();
    payloadtest::ParseXml(xml, *item);
    return item;
  }
  // symlink() does not check its target, so the default makes a dangling link. A failed ASSERT
  // here leaves only this helper; the test itself goes on.
  void Link(std::string const& at, std::string const& target = "/nowhere") {
    std::filesystem::create_directories(std::filesystem::path(At(at)).parent_path());
    // symlink() fails with EEXIST on a taken name, so a test can plant each name once.
    ASSERT_EQ(symlink(target.c_str(), At(at).c_str()), 0) << at;
  }
  // Gives the exception's message, or an empty string when the action returned normally. Only
  // MException is caught; another type leaves the helper and fails the test.
  std::string Thrown(std::function<void()> const& action) {
    try {
      action();
    } catch (MException const& e) {
      return Text(e.message);
    }
    return std::string();
  }
};

}  // namespace

TEST_F(ShortcutsTest, LinkPathsStayInsideTheirFolder) {
  struct Row {
    char const* element;
    char const* expected;  // below the test folder, or the refusal
  } const rows[] = {
      {R"(<shortcut name="App"/>)", "menu/App"},
      {R"(<shortcut name="a/b"/>)", "menu/a/b"},
      {R"(<shortcut name="/App"/>)", "menu/App"},
      {R"(<shortcut name="...x"/>)", "menu/...x"},
      {R"(<shortcut name="App" desktop="1"/>)", "home/Desktop/App"},
      {R"(<shortcut name="App" desktop="0"/>)", "menu/App"},
      {R"(<shortcut name="../App"/>)", "Invalid file name \"../App\"."},
      {R"(<shortcut name="a/../../App"/>)", "Invalid file name \"a/../../App\"."},
      {R"(<shortcut name=".."/>)", "Invalid file name \"..\"."},
      {R"(<shortcut name="a\b"/>)", "Invalid file name \"a\\b\"."},
      {R"(<shortcut name="../App" desktop="1"/>)", "Invalid file name \"../App\"."},
      {R"(<shortcut destination="/x"/>)", "Could not find required attribute (name)."},
  };
  for (Row const& row : rows) {
    auto const item = Parse(row.element);
    std::string got;
    std::string const error = Thrown([&] { got = Text(MSetupShortcuts::GetLinkPath(M("menu"), *item, true)); });
    // A space tells a refusal from a path: "menu/App" has none and is resolved with At(), while
    // "Invalid file name ..." is compared as it stands. An expected path with a space would
    // therefore miss its folder prefix.
    std::string const expected = std::string(row.expected).find(' ') == std::string::npos ? At(row.expected) : row.expected;
    EXPECT_EQ(error.empty() ? got : error, expected) << row.element;
  }
  EXPECT_EQ(Text(MSetupShortcuts::GetSubFolder(M("menu"), *Parse(R"(<shortcutdirectory name="Tools"/>)"))),
            At("menu/Tools"));
  // From menu/x two steps up is the parent of menu, so the name is refused although it begins
  // inside.
  EXPECT_EQ(Thrown([&] { MSetupShortcuts::GetSubFolder(M("menu"), *Parse(R"(<shortcutdirectory name="x/../.."/>)")); }),
            "Invalid file name \"x/../..\".");
  EXPECT_EQ(Text(MSetupShortcuts::GetDesktopFolder(false)), At("home/Desktop"));
}

TEST_F(ShortcutsTest, RemovalTakesLinksAndEmptiedFoldersOnly) {
  Link("menu/App");
  Link("menu/Web", "http://example.invalid/");
  Link("menu/Tools/Deep/Tool");
  Link("menu/Kept/Doc");
  WriteFile("menu/Kept/notes.txt", "mine");
  Link("home/Desktop/Desk");
  Link("menu/Tools/Desk");  // not the desktop link: stays
  WriteFile("menu/Plain", "a file of the user's under a link's name");
  std::filesystem::create_directories(At("menu/Folder/inner"));
  // One element named Url meets both this link and Url.url: the checks below want the .url file
  // gone and the link kept.
  Link("menu/Url");
  WriteFile("menu/Url.url", "[InternetShortcut]");
  // Refused names lead outside the menu folder: nothing there is touched.
  Link("outside/Victim");
  // This is where "../Escaped" leads from menu.
  Link("Escaped");
  auto state = Parse(R"(<setup name="P">
      <shortcut name="App"/><shortcut destination="/no/name"/><shortcut name="Web"/>
      <shortcut name="Plain"/><shortcut name="Folder"/><shortcut name="Url"/><shortcut name="Missing"/>
      <shortcut name="../Escaped"/>
      <shortcutdirectory name="Tools"><shortcutdirectory name="Deep"><shortcut name="Tool"/></shortcutdirectory>
        <shortcut name="Desk" desktop="1"/></shortcutdirectory>
      <shortcutdirectory name="Kept"><shortcut name="Doc"/></shortcutdirectory>
      <shortcutdirectory name="../outside"><shortcut name="Victim"/></shortcutdirectory>
      <shortcutdirectory name="Absent"/>
    </setup>)");
  // Called without Thrown, so a nameless or refused shortcut that threw would fail the test.
  // Elements placed after those show that the removal goes on past them.
  MSetupShortcuts::DeleteShortcuts(M("menu"), *state, true);

  // Deep goes because Tool was all it held; Tools stays, as its own Desk link is still in it.
  for (char const* gone : {"menu/App", "menu/Web", "menu/Tools/Deep", "home/Desktop/Desk", "menu/Kept/Doc", "menu/Url.url"})
    EXPECT_FALSE(Present(gone)) << gone;
  EXPECT_EQ(ReadFile("menu/Kept/notes.txt"), "mine");
  EXPECT_EQ(ReadFile("menu/Plain"), "a file of the user's under a link's name");
  EXPECT_TRUE(std::filesystem::is_directory(At("menu/Folder/inner")));
  EXPECT_TRUE(IsLink("menu/Url"));
  EXPECT_TRUE(IsLink("menu/Tools/Desk"));
  EXPECT_TRUE(IsLink("outside/Victim"));
  EXPECT_TRUE(IsLink("Escaped"));
  // Removing Desk left the desktop folder empty, yet it must stay.
  EXPECT_TRUE(std::filesystem::is_directory(At("home/Desktop")));

  // The menu folder itself stays, even empty; a folder element without a name reaches the caller.
  auto bare = Parse(R"(<setup><shortcut name="Folder"/><shortcutdirectory/></setup>)");
  std::filesystem::remove_all(At("menu"));
  std::filesystem::create_directories(At("menu"));
  // A shortcut without a name was passed over above, but a shortcutdirectory without one throws.
  EXPECT_EQ(Thrown([&] { MSetupShortcuts::DeleteShortcuts(M("menu"), *bare, false); }),
            "Could not find required attribute (name).");
  EXPECT_TRUE(std::filesystem::is_directory(At("menu")));
}

#include "installer/MInvisibleCharacters.h"

#include <gtest/gtest.h>

#include <string>

#include "installer/MInstallationFolder.h"
#include "installer/MUninstallWindow.h"
#include "tests/support/MTempFolder.h"
#include "tests/support/MTestText.h"

// One table serves both readers of names: a folder name of characters that show no mark is
// refused, and the uninstaller's box escapes the format characters among them. Each row is one
// character, past the first plane too.
TEST(InvisibleCharactersTest, BlankFolderNamesAndEscapedNamesShareTheFormatCharacters) {
  struct Row {
    char const* what;
    char32_t code;
    char const* utf8;
    bool format, noMark;
  } const rows[] = {
      {"Arabic number sign", 0x600, "\xd8\x80", true, true},
      {"zero width space", 0x200B, "\xe2\x80\x8b", true, true},
      {"tag letter A", 0xE0041, "\xf3\xa0\x81\x81", true, true},
      {"no-break space", 0xA0, "\xc2\xa0", false, true},
      {"ogham space mark", 0x1680, "\xe1\x9a\x80", false, true},
      {"Hangul filler", 0x3164, "\xe3\x85\xa4", false, true},
      {"unassigned among the invisible operators", 0x2065, "\xe2\x81\xa5", false, true},
      {"letter", 'a', "a", false, false},
      {"Cyrillic letter", 0x436, "\xd0\xb6", false, false},
  };
  for (Row const& row : rows) {
    EXPECT_EQ(MInvisibleCharacters::IsFormat(row.code), row.format) << row.what;
    EXPECT_EQ(MInvisibleCharacters::ShowsNoMark(row.code), row.noMark) << row.what;
    std::string const name = std::string(row.utf8) + row.utf8;
    EXPECT_EQ(MIsRefusedInstallationFolder(Utf8("/Applications/" + name + "/Demo")), row.noMark) << row.what;
    EXPECT_EQ(U16(MUninstallWindow::ShownName(name)) != U16(Utf8(name)), row.format) << row.what;
  }
}

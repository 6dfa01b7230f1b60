/*
 * Checks the order of file list items and the file operations of the list box. The first tests
 * sort bare lists and compare them with a plainly written quicksort and with std::stable_sort,
 * using names whose numbered suffix reveals how equal items moved. The others put a list box over
 * a temporary folder, queue the answers to its prompts, call its handlers directly, and then
 * compare the rows with what is on disk. Answers must be queued before the handler is called,
 * because the handler does not return until its prompt is closed.
 */
#include "lists/MFileListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "io/MFile.h"
#include "io/MFileFilter.h"
#include "tests/lists/ListTestSupport.h"
#include "tests/support/MPlainListSort.h"
#include "tests/support/MTempFolder.h"
#include "widgets/MButton.h"

namespace {

using Item = MFileListBoxItem;

Item* File(char const* name, bool folder = false) {
  return new Item(MString("/"), 0, MString(name), MString(name), folder);
}

// The list's quicksort written out plainly; the list's own sort must give exactly its sequence.
auto PlainSort(std::vector<Item*>& items) {
  // Both sorts use the same Compare, so a different result can come only from different steps. The
  // reference sorts the caller's vector in place.
  return MPlainListSort(items, [](Item* a, Item* b) { return a->Compare(*b); });
}

// Names with few distinct sort keys (case variants compare equal), so that the order of equal
// keys shows which swaps happened; files and folders mixed.
std::vector<std::string> Names(int n, char const* shape) {
  // Seven spellings but four keys once case is ignored, so even short lists contain many ties.
  static char const* const keys[] = {"b", "A", "c", "a", "B", "C", "d"};
  std::vector<std::string> out;
  // The fixed seed and the plain remainder used below give the same names on each run; the
  // standard defines this generator's sequence.
  std::mt19937 random(12345);
  for (int i = 0; i < n; ++i) {
    std::string key;
    // The last branch serves both "sorted" and "reversed": i * 20 / n runs from 0 to 19, so 1025
    // names start with "a" for i up to 51 and with "b" from 52 on.
    if (std::string(shape) == "random")
      key = keys[random() % 7];
    else if (std::string(shape) == "equal")
      key = i % 2 ? "same" : "SAME";
    else
      key = std::string(1, char('a' + i * 20 / n));  // ascending runs
    // The number makes each name unique and records its starting position, so equal keys can still
    // be told apart after sorting.
    out.push_back(key + "#" + std::to_string(i));
  }
  // Reverses complete names, so within a run of equal keys the numbers descend as well.
  if (std::string(shape) == "reversed") std::reverse(out.begin(), out.end());
  return out;
}

// Show name is the key before '#' (so equal keys compare equal), file name the whole text.
std::vector<Item*> MakeItems(std::vector<std::string> const& names) {
  std::vector<Item*> items;
  int i = 0;
  for (auto const& name : names) {
    std::string const key = name.substr(0, name.find('#'));
    // Each fifth item, starting with index 4, is a folder. Two calls with the same names build
    // separate items in the same starting order, which the comparison of the two sorts relies on.
    items.push_back(new Item(MString("/"), 0, Utf8(name), Utf8(key), (i++ % 5) == 4));
  }
  return items;
}

// Takes the file names and not the show names, since the latter repeat and would hide a different
// order among equals.
std::vector<std::string> FileNames(MList<Item, 2> const& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(Text(list[i]->FileName));
  return out;
}

TEST(FileListItemOrder, FilesBeforeFoldersNamesIgnoringCaseAndDiacritics) {
  struct Row {
    char const* a;
    bool aFolder;
    char const* b;
    bool bFolder;
    int sign;
  };
  // The first two rows show that being a folder outweighs the name: "zz" as a file comes before
  // "aa" as a folder. The bytes c3 a9 are an accented e in UTF-8, which compares equal to a plain
  // one.
  Row const rows[] = {
      {"zz", false, "aa", true, -1},
      {"aa", true, "zz", false, 1},
      {"Readme.txt", false, "README.TXT", false, 0},
      {"caf\xc3\xa9", false, "cafe", false, 0},
      {"a", false, "b", false, -1},
      {"B", true, "a", true, 1},
  };
  for (Row const& row : rows) {
    Item a(MString("/"), 0, Utf8(row.a), Utf8(row.a), row.aFolder);
    Item b(MString("/"), 0, Utf8(row.b), Utf8(row.b), row.bFolder);
    int const c = a.Compare(b);
    // Reduces the result to -1, 0 or 1, because only the sign of Compare matters here, not its
    // size.
    EXPECT_EQ((c > 0) - (c < 0), row.sign) << row.a << " vs " << row.b;
  }
  MList<Item, 2> list;
  list.Add(File("notes.txt"));
  list.Add(File("README.TXT"));
  // The search ignores case but needs the entire name: "readme.txt" finds README.TXT at index 1,
  // while "readme" finds nothing.
  EXPECT_EQ(list.Search(MString("readme.txt"), Item::NameOrder()), 1);
  EXPECT_EQ(list.Search(MString("readme"), Item::NameOrder()), -1);
}

TEST(FileListItemOrder, SortGivesExactlyThePlainRoutinesOrder) {
  struct Row {
    int count;
    char const* shape;
    // Counts taken from the reference sort. They make sure that the rows really reach the branches
    // they are meant for; the list's own sort is judged by its result.
    int partitions;  // 0: the selection sort alone; -1: not checked
    int stackPushes;
  };
  // The sizes lie around the routine's limits: 7 items are sorted without partitioning and 8 take
  // one partition; 300 items push nothing on the stack, while 1025 push once. The counts 0 and 1
  // cover lists with nothing to sort.
  Row const rows[] = {
      {7, "random", 0, 0},     {8, "random", 1, 0},       {1025, "random", -1, 1},
      {1025, "sorted", -1, 1}, {1025, "reversed", -1, 1}, {1025, "equal", -1, 1},
      {300, "random", -1, 0},  {0, "random", 0, 0},       {1, "random", 0, 0},
  };
  for (Row const& row : rows) {
    std::vector<std::string> const names = Names(row.count, row.shape);
    std::vector<Item*> plain = MakeItems(names);
    auto reference = PlainSort(plain);
    // With no items this is the range 0 to -1, which must count as empty.
    reference.Sort(0, row.count - 1);
    if (row.partitions >= 0) {
      EXPECT_EQ(reference.partitions, row.partitions) << row.count << row.shape;
    }
    EXPECT_EQ(reference.stackPushes, row.stackPushes) << row.count << row.shape;
    std::vector<std::string> expected;
    // The names are copied out before the items go, because `expected` is still needed after the
    // reference items are deleted.
    for (Item* item : plain) {
      expected.push_back(Text(item->FileName));
      delete item;
    }

    MList<Item, 2> list;
    // Fresh items from the same names, so both sorts begin with an identical sequence.
    for (Item* item : MakeItems(names)) list.Add(item);
    list.Sort(0, list.GetCount() - 1, Item::Order());
    EXPECT_EQ(FileNames(list), expected) << row.count << " " << row.shape;
    // Checks the order independently of the reference, so an error common to both sorts would
    // still show.
    for (int i = 1; i < list.GetCount(); ++i) ASSERT_LE(list[i - 1]->Compare(*list[i]), 0) << row.count << row.shape;
  }
}

TEST(FileListItemOrder, BubbleSortKeepsTheOrderOfEqualItems) {
  std::vector<std::string> const names = Names(60, "random");
  MList<Item, 2> list;
  for (Item* item : MakeItems(names)) list.Add(item);
  // Copies the pointers before sorting. The later comparison is by identity, so two equal items
  // that changed places make it fail.
  std::vector<Item*> expected(list.GetItems(), list.GetItems() + list.GetCount());
  std::stable_sort(expected.begin(), expected.end(), [](Item* a, Item* b) { return a->Compare(*b) < 0; });
  list.BubbleSort(Item::Order());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), list.GetItems()));
  MList<Item, 2> empty;
  // An empty list passes the range 0 to -1, and neither sort may touch an item.
  empty.Sort(0, -1, Item::Order());
  empty.BubbleSort(Item::Order());
  EXPECT_EQ(empty.GetCount(), 0);
}

// A file list in a headless window over a temporary folder; prompts and questions answered by the
// script.
class FileListTest : public listtest::WindowFixture<listtest::ListStyle> {
protected:
  // Builds the list with its buttons, since the tests read RenameButton and DeleteButton directly.
  // A nonzero `listFolders` makes folders appear as rows.
  MFileListBox& MakeList(char listFolders = 0) {
    auto* list = new MFileListBox(&window, MString("files"), listFolders, 0);
    list->Position = list->TotalPosition = MVector2DT<int>(10, 10);
    list->Size = MVector2DT<int>(200, 200);
    list->CreateButtons(nullptr, 0);
    list->InitializeAllControls();
    return *list;
  }
  // The text a user sees; under a filter with a single extension it lacks the extension, so
  // "Warm.mpresets" shows as "Warm".
  std::vector<std::string> Shown(MFileListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(Text(list.GetItem(i)->ShowName));
    return out;
  }
  // The names as they are on disk, extension included, whatever the filter hides.
  std::vector<std::string> Listed(MFileListBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(Text(list.GetItem(i)->FileName));
    return out;
  }
  // Answers the rename prompt with a typed text and Ok.
  // Types the name into the next prompt, noting the prompt's window title.
  void ScriptRename(char const* typed) {
    // Queues three steps, to be played while OnFileRename waits in its prompt: note the title,
    // type the name, click Ok. The title must be read first, as the click closes the window.
    system.ScriptCall([this] {
      MControl* prompt = system.GetInnermostModalWindow();
      ASSERT_NE(prompt, nullptr);
      promptTitle = prompt->CaptionType == MCaptionType::None ? std::string() : Text(prompt->Caption);
    });
    // The typed text replaces the old name offered by the prompt: typing "d" for b.wav gives "d".
    system.ScriptTypeText(Utf8(typed));
    system.ScriptClick(MString(), MString("Ok"));
  }
  // Paths relative to the temporary folder with a leading slash, such as "/sub/inner". They are
  // sorted because the directory iterator promises no order.
  std::vector<std::string> OnDisk() const {
    std::vector<std::string> out;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
      out.push_back(entry.path().string().substr(folder.Path().size()));
    std::sort(out.begin(), out.end());
    return out;
  }

  MTempFolder folder;
  std::string promptTitle;
  // Empty until a test adds its own entries, as the number of entries and extensions is what
  // decides whether the extension is hidden.
  MFileFilter presets, twoExtensions, twoEntries;
  MOnNotifyParams params;
};

TEST_F(FileListTest, SingleExtensionFilterHidesTheExtensionAndRenameAddsItOnce) {
  presets.Add(MString("Presets"), MString("mpresets"));
  folder.WriteFile("Warm.mpresets", "w");
  folder.WriteFile("other.txt", "o");
  MFileListBox& list = MakeList();
  list.SetPath(folder.M(""), &presets);
  EXPECT_EQ(Shown(list), std::vector<std::string>({"Warm"}));
  // Nothing was selected by the test: filling the list selects its first row.
  EXPECT_EQ(Text(list.GetSelectedFileName()), "Warm.mpresets");
  EXPECT_EQ(Text(list.GetSelectedFilePath()), folder.At("Warm.mpresets"));

  struct Row {
    char const* typed;
    char const* file;
    char const* shown;
  };
  // A bare name gets the extension; a name typed with it (in any case) keeps it once.
  Row const rows[] = {{"Cold", "Cold.mpresets", "Cold"},
                      {"  Hot.mpresets ", "Hot.mpresets", "Hot"},
                      {"Mild.MPRESETS", "Mild.MPRESETS", "Mild"}};
  // Each row renames the file left by the row before, Warm to Cold to Hot to Mild, so the order of
  // the rows matters. Blanks around a typed name are dropped.
  for (Row const& row : rows) {
    ScriptRename(row.typed);
    list.OnFileRename(params);
    EXPECT_EQ(system.GetPendingActionCount(), 0) << row.typed;
    EXPECT_EQ(promptTitle, "Rename file");
    EXPECT_TRUE(folder.Present(row.file)) << row.typed;
    EXPECT_EQ(Listed(list), std::vector<std::string>({row.file})) << row.typed;
    EXPECT_EQ(Shown(list), std::vector<std::string>({row.shown})) << row.typed;
  }
  // One preset is left after three renames, so no copy stayed behind, and other.txt, which the
  // filter hid, is untouched.
  EXPECT_EQ(OnDisk(), std::vector<std::string>({"/Mild.MPRESETS", "/other.txt"}));
}

TEST_F(FileListTest, FiltersOfSeveralExtensionsShowFullNamesAndAppendNothing) {
  twoExtensions.Add(MString("Audio"), MString("wav;flac"));
  twoEntries.Add(MString("Wave"), MString("wav"));
  twoEntries.Add(MString("Flac"), MString("flac"));
  folder.WriteFile("b.wav", "");
  folder.WriteFile("a.flac", "");
  folder.WriteFile(".hidden.wav", "");
  folder.WriteFile("c.txt", "");
  MFileListBox& list = MakeList();
  // One entry with two extensions and two entries with one each must list the same files. Files
  // beginning with a dot are included.
  for (MFileFilter const* filter : {&twoExtensions, &twoEntries}) {
    list.SetPath(folder.M(""), filter);
    EXPECT_EQ(Shown(list), std::vector<std::string>({".hidden.wav", "a.flac", "b.wav"}));
  }
  // The lookup ignores case, so "B.WAV" selects b.wav.
  list.SetSelectedFileName(MString("B.WAV"), 0);
  ScriptRename("d");
  list.OnFileRename(params);
  EXPECT_TRUE(folder.Present("d"));
  // With more than one possible extension nothing is appended, and the row for "d" stays although
  // the name matches neither extension.
  EXPECT_EQ(Shown(list), std::vector<std::string>({".hidden.wav", "a.flac", "d"}));
  EXPECT_EQ(Text(list.GetSelectedFileName()), "d") << "the renamed row stays selected";

  // A null filter lists all files, so c.txt appears now.
  list.SetPath(folder.M(""), nullptr);
  EXPECT_EQ(Listed(list), std::vector<std::string>({".hidden.wav", "a.flac", "c.txt", "d"}));
}

TEST_F(FileListTest, FoldersFollowFilesAndDotFoldersAreLeftOut) {
  std::filesystem::create_directories(folder.At("Zeta"));
  std::filesystem::create_directories(folder.At("alpha"));
  std::filesystem::create_directories(folder.At(".git"));
  folder.WriteFile("zz.txt", "");
  folder.WriteFile("Mid.txt", "");
  MFileListBox& list = MakeList(1);
  list.SetPath(folder.M(""), nullptr);
  // Files come first and folders after them, both ignoring case, so "alpha" precedes "Zeta". The
  // folder .git is missing from the rows.
  EXPECT_EQ(Listed(list), std::vector<std::string>({"Mid.txt", "zz.txt", "alpha", "Zeta"}));
  EXPECT_TRUE(list.GetItem(2)->IsDirectory);
  // Folder rows carry an icon and file rows have no picture at all.
  EXPECT_EQ(list.GetItem(2)->GetContent(&list, 0).Data().pictureKind, MContentData::PictureIcon);
  EXPECT_EQ(list.GetItem(0)->GetContent(&list, 0).Data().kinds.GetValue() & MContentData::KindPicture, 0);

  // Links to folders are folders here; links to files and dangling links are files.
  std::filesystem::create_directory_symlink(folder.At("alpha"), folder.At("linked"));
  std::filesystem::create_symlink(folder.At("zz.txt"), folder.At("shortcut.txt"));
  // The link's target does not exist, so it cannot be recognised as a folder and is listed among
  // the files.
  std::filesystem::create_symlink(folder.At("gone"), folder.At("dangling"));
  list.SetPath(folder.M(""), nullptr);
  EXPECT_EQ(Listed(list), std::vector<std::string>({"dangling", "Mid.txt", "shortcut.txt", "zz.txt", "alpha", "linked",
                                                    "Zeta"}));
  EXPECT_TRUE(list.GetItem(5)->IsDirectory);
}

// Rename and delete act on a file row only: an empty list or a folder row leaves the buttons
// disabled, and the handlers ask nothing and touch nothing (an unexpected prompt fails the loop).
TEST_F(FileListTest, WithoutAFileRowNothingIsRenamedOrDeleted) {
  MFileListBox& list = MakeList(1);
  list.SetPath(folder.M(""), nullptr);
  EXPECT_EQ(list.GetSelectedItem(), nullptr);
  EXPECT_EQ(Text(list.GetSelectedFileName()), "");
  EXPECT_EQ(Text(list.GetSelectedFilePath()), "");
  EXPECT_EQ(Text(list.GetSelectedShowName()), "");
  EXPECT_EQ(list.GetFileNameIndex(MString("x")), -1);
  // Asking for a name that is not in the list must do no harm and leave the buttons disabled.
  list.SetSelectedFileName(MString("x"), 1);
  EXPECT_FALSE(list.RenameButton->IsEnabled());
  EXPECT_FALSE(list.DeleteButton->IsEnabled());
  // No answer is queued for these two calls, so they have to return without opening a prompt.
  list.OnFileRename(params);
  list.OnFileDelete(params);

  std::filesystem::create_directories(folder.At("sub/inner"));
  list.SetPath(folder.M(""), nullptr);
  // The folder is the only row and therefore selected. It has a show name but an empty file path,
  // which separates it from a file row.
  ASSERT_NE(list.GetSelectedItem(), nullptr);
  EXPECT_EQ(Text(list.GetSelectedShowName()), "sub");
  EXPECT_EQ(Text(list.GetSelectedFilePath()), "");
  EXPECT_FALSE(list.RenameButton->IsEnabled());
  EXPECT_FALSE(list.DeleteButton->IsEnabled());
  list.OnFileRename(params);
  list.OnFileDelete(params);
  EXPECT_EQ(OnDisk(), std::vector<std::string>({"/sub", "/sub/inner"}));
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());

  // A file sorts ahead of the folder and so becomes the selected first row, which enables both
  // buttons.
  folder.WriteFile("f.txt", "");
  list.SetPath(folder.M(""), nullptr);
  EXPECT_TRUE(list.RenameButton->IsEnabled());
  EXPECT_TRUE(list.DeleteButton->IsEnabled());
}

TEST_F(FileListTest, TypedNamesThatLeaveTheFolderAreRefused) {
  presets.Add(MString("Presets"), MString("mpresets"));
  // The list shows a subfolder so that a file moved by "../x" would still land inside the
  // temporary folder, where OnDisk would notice it.
  folder.WriteFile("list/a.mpresets", "a");
  MFileListBox& list = MakeList();
  list.SetPath(folder.M("list"), &presets);
  std::vector<std::string> const before = OnDisk();
  for (char const* typed : {" ", ".", "..", "../x", "a/b", "..\\x", "/tmp/x"}) {
    ScriptRename(typed);
    // Repeats the trimming the list applies, since the box quotes the trimmed name. For the single
    // blank the first erase removes everything, the second search finds nothing, and the box
    // quotes an empty name.
    std::string name = typed;
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    // Queued after the prompt's steps, because the refusal box opens once Ok has been clicked in
    // the prompt.
    listtest::ScriptMessageBox(system, "Invalid file name \"" + name + "\".");
    list.OnFileRename(params);
    EXPECT_EQ(system.GetPendingActionCount(), 0) << typed;
    EXPECT_EQ(OnDisk(), before) << typed;
    EXPECT_EQ(Shown(list), std::vector<std::string>({"a"})) << typed;
  }
  // The zero character is added separately because a string literal would end at it. A name
  // containing one is invalid, whereas "..a" is fine: leading dots are refused only when they are
  // the whole name or a path step.
  MString withZero("a");
  withZero.AddCharacters(MChar(0), 1);
  withZero << "b";
  EXPECT_FALSE(MFile::IsValidEntryName(withZero));
  EXPECT_TRUE(MFile::IsValidEntryName(MString("..a")));
}

TEST_F(FileListTest, DeleteAsksAndRemovesOnlyAfterYes) {
  folder.WriteFile("a.txt", "");
  folder.WriteFile("b.txt", "");
  MFileListBox& list = MakeList();
  list.SetPath(folder.M(""), nullptr);
  list.SetSelectedFileName(MString("b.txt"), 0);
  // The question must name the selected file exactly; the second answer below accepts any wording.
  system.ScriptAnswerYesNo(false, MString("Are you sure you want to delete file \"b.txt\"?"));
  list.OnFileDelete(params);
  EXPECT_TRUE(folder.Present("b.txt"));
  system.ScriptAnswerYesNo(true);
  list.OnFileDelete(params);
  EXPECT_FALSE(folder.Present("b.txt"));
  EXPECT_EQ(Listed(list), std::vector<std::string>({"a.txt"}));
  // After the deletion the selection moves to the remaining row instead of staying empty.
  EXPECT_EQ(list.GetSelectedItem(), list.GetItem(0));
  EXPECT_TRUE(system.GetUnexpectedAlerts().empty());
}

TEST_F(FileListTest, SelectingAFileNameInAMultiSelectionListLeavesOneSelected) {
  for (char const* name : {"a", "b", "c", "d"}) folder.WriteFile(name, "");
  MFileListBox& list = MakeList();
  list.MultiSelect = true;
  list.SetPath(folder.M(""), nullptr);
  for (int i = 0; i < 3; ++i) list.SetSelected(i, 1, 0);
  // Delivers the notifications of the three selections before the counter is attached, so it
  // counts the next change alone.
  guitest::PumpEvents();
  listtest::Counter counter;
  list.OnSelect.Add(&counter, &listtest::Counter::OnNotify);
  // "C" finds the row "c" at index 2, which is already selected. The call still has to clear rows
  // 0 and 1 and notify once.
  list.SetSelectedFileName(MString("C"), 1);
  guitest::PumpEvents();
  EXPECT_EQ(counter.calls, 1);
  // Reads the state of each row, because SelectedIndex alone would not reveal rows that were left
  // selected.
  std::vector<int> selected;
  for (int i = 0; i < list.GetCount(); ++i)
    if (list.GetItem(i)->State & MListItemState::Selected) selected.push_back(i);
  EXPECT_EQ(selected, std::vector<int>({2}));
  EXPECT_EQ(list.SelectedIndex, 2);
}

}  // namespace

/*
 * Checks how preset trees are listed, compressed, given IDs and merged, and how preset files are
 * loaded and saved. The first tests parse small XML trees, run the static functions of
 * MPresetManagerBase on them and compare the outcome as text. Those built on PresetFileStoreTest
 * use real files in a sandbox: LoadPresetFile fills a tree and returns a state, and SavePresetFile
 * goes by that state to write the file, keep the old one aside first or refuse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetManagerState.h"
#include "presets/MXmlStore.h"
#include "tests/io/IOTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"

namespace {

using presettest::Compact;
using presettest::Parse;
using Base = MPresetManagerBase;

// Counts the direct entries only, since directory_iterator does not descend, so each file kept
// beside presets.xml raises the result by one.
int EntriesIn(std::string const& folder) {
  int count = 0;
  for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

std::string NamesOf(MPointerList<MXmlItem> const& list) {
  std::string out;
  for (int i = 0; i < list.GetCount(); ++i) out += Text(list[i]->GetAttribute(MString("name"), MString("?"))) + ";";
  return out;
}

// The presets of the tree, listed; each compressed one expanded.
std::vector<std::string> ExpandedPresets(MXmlItem& root) {
  MPointerList<MXmlItem> list;
  Base::GetPresetList(root, list, 0);
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) {
    // Expanding goes into a fresh element, so the stored one stays compressed and the tree can
    // still be checked afterwards.
    MXmlItem expanded;
    if (list[i]->HasAttribute(MString("compressed")))
      Base::Expand(*list[i], expanded);
    else
      expanded = *list[i];
    out.push_back(Compact(expanded));
  }
  return out;
}

// A level gives its own presets before its folders are entered, whatever their order in the XML:
// top2 stands last in the tree but comes second, and a comes before a1 although A1 is written
// first.
TEST(PresetFiles, TheFlatListIsDepthFirstWithEachFoldersPresetsFirst) {
  MXmlItem root;
  Parse(root,
        "<r><Directory Name=\"A\"><Directory Name=\"A1\"><preset name=\"a1\"/></Directory><preset name=\"a\"/>"
        "<Directory Name=\"Randomizer\"><preset name=\"inner\"/></Directory></Directory>"
        "<Directory Name=\"randomizer\"><preset name=\"rnd\"/></Directory><preset name=\"top\"/>"
        "<Directory Name=\"Randomizer Multi\"><preset name=\"multi\"/></Directory>"
        "<Directory Name=\"B\"><preset name=\"b\"/></Directory><preset name=\"top2\"/></r>");
  MPointerList<MXmlItem> all;
  Base::GetPresetList(root, all, 0);
  EXPECT_EQ(NamesOf(all), "top;top2;a;a1;inner;rnd;multi;b;");

  // Passing 1 changes the tree itself, so this call comes after the full listing. Of the six
  // top-level elements the two randomizer folders go, which leaves four; the Randomizer folder
  // inside A is deeper and stays, so inner is still listed.
  MPointerList<MXmlItem> stepped;
  Base::GetPresetList(root, stepped, 1);
  EXPECT_EQ(NamesOf(stepped), "top;top2;a;a1;inner;b;");
  EXPECT_EQ(root.GetSubItemCount(), 4) << "the top-level randomizer folders are deleted from the tree";
}

TEST(PresetFiles, CompressedPresetsReadBackAsTheyWere) {
  MXmlItem root;
  std::string const pad = "<preset info=\"\" name=\"Pad\" x=\"1\"><Point x=\"&lt;2&gt;\"/></preset>";
  std::string const lead = "<preset info=\"bright\" name=\"Lead\"/>";
  Parse(root, "<r>" + pad + "<Directory Name=\"F\">" + lead + "</Directory></r>");
  EXPECT_EQ(Base::Compress(root), 2);
  MXmlItem const& packed = *root.GetSubItemAt(0);
  // The start tag takes 34 characters and the first two bytes of the packed data, as hex, take the
  // other 4.
  EXPECT_EQ(Compact(packed).substr(0, 38), "<preset compressed=\"1\" name=\"Pad\">78DA") << "zlib, upper-case hex";
  // Only compressed and name are left on Pad: x is inside the packed text, and the empty info is
  // not carried out. Lead's info has text, so it stays readable without expanding.
  EXPECT_EQ(packed.GetAttributes().GetCount(), 2);
  EXPECT_EQ(Text(root.GetSubItemAt(1)->GetSubItemAt(0)->GetAttribute(MString("info"), MString())), "bright");
  EXPECT_EQ(ExpandedPresets(root), (std::vector<std::string>{pad, lead}));
  EXPECT_EQ(Base::Compress(root), 0) << "compressed presets are skipped";
}

// Hexadecimal digits are read in either case, many at a time; a wider character whose low byte is
// a digit ("\u0141" ends in 0x41, 'A') is no digit, in either place of a pair.
TEST(PresetFiles, ExpandingReadsDigitsOfEitherCaseAndNoWiderCharacter) {
  MXmlItem root;
  std::string const plain = "<preset info=\"\" name=\"p\" x=\"0.25\"><Point y=\"3\"/></preset>";
  Parse(root, "<r>" + plain + "</r>");
  Base::Compress(root);
  MString const hex = root.GetSubItemAt(0)->GetValue();
  MString lower;
  for (int i = 0; i < hex.GetLength(); ++i) {
    unsigned short const c = hex[i].code;
    lower.AddCharacters(MChar(static_cast<unsigned short>(c >= 'A' && c <= 'F' ? c + 32 : c)), 1);
  }
  root.GetSubItemAt(0)->SetValue(lower);
  EXPECT_EQ(ExpandedPresets(root), std::vector<std::string>{plain});
  // Positions 0 and 1 are the two halves of the first pair, 21 is the second half of the eleventh,
  // and the last one ends the text, so damage is tried at both ends and in between.
  for (int at : {0, 1, 21, hex.GetLength() - 1}) {
    SCOPED_TRACE(at);
    MString damaged = hex.GetSubString(0, at);
    damaged.AddCharacters(MChar(static_cast<unsigned short>(0x0141)), 1);
    damaged << hex.GetSubString(at + 1, hex.GetLength() - at - 1);
    MXmlItem preset;
    preset.SetValue(damaged);
    MXmlItem target;
    target.SetName(MString("kept"));
    ExpectMException([&] { Base::Expand(preset, target); }, "Invalid character to be converted to a number.", 0);
    EXPECT_EQ(Text(target.GetName()), "kept");
  }
}

// A return of 0 does not mean an unchanged tree. In the second row, preset a inside F is already
// packed when the nameless preset is met and it stays packed, while the nameless preset and b
// after it keep their plain form.
TEST(PresetFiles, AnUnnamedPresetStopsCompression) {
  struct Row {
    char const* tree;
    char const* after;  // null: unchanged
  };
  Row const rows[] = {
      {"<r><preset v=\"1\"/><preset name=\"a\" v=\"2\"/></r>", nullptr},
      {"<r><Directory Name=\"F\"><preset name=\"a\" v=\"1\"/></Directory><preset v=\"2\"/><preset name=\"b\" v=\"3\"/></r>",
       "<preset v=\"2\"/><preset name=\"b\" v=\"3\"/></r>"},
  };
  for (Row const& row : rows) {
    MXmlItem root;
    Parse(root, row.tree);
    EXPECT_EQ(Base::Compress(root), 0) << row.tree;
    std::string const text = Compact(root);
    if (!row.after) {
      EXPECT_EQ(text, row.tree);
      continue;
    }
    EXPECT_NE(text.find("<preset compressed=\"1\" name=\"a\">"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - std::string(row.after).size()), row.after);
  }
}

// The attributes are numbered from 0 and copying ends at the first number that neither the preset
// nor its folder has. For p the folder gives f0, number 1 is missing, and so f2 is never reached.
// For q its own 0 and 1 win over the folder, which then supplies number 2.
TEST(PresetFiles, SharedAttributesComeFromThePresetOrItsFolderUpToTheFirstGap) {
  MXmlItem root;
  Parse(root,
        "<r SharedAttribute0=\"root\"><Directory Name=\"F\" SharedAttribute0=\"f0\" SharedAttribute2=\"f2\">"
        "<preset name=\"p\"/><preset name=\"q\" SharedAttribute0=\"own\" SharedAttribute1=\"q1\"/></Directory></r>");
  MXmlItem* folder = root.GetSubItemAt(0);
  std::string const expected[] = {"<t SharedAttribute0=\"f0\"/>",
                                  "<t SharedAttribute0=\"own\" SharedAttribute1=\"q1\" SharedAttribute2=\"f2\"/>"};
  for (int i = 0; i < 2; ++i) {
    MXmlItem target;
    target.SetName(MString("t"));
    Base::CopySharedAttributes(*folder->GetSubItemAt(i), target);
    EXPECT_EQ(Compact(target), expected[i]);
  }
}

TEST(PresetFiles, AMergedFileReadsBackUnchanged) {
  MXmlItem source;
  Parse(source,
        "<s><preset name=\"a\" v=\"1\"/><Directory Name=\"F\"><preset name=\"b\"><Point x=\"2\"/></preset></Directory></s>");
  Base::Compress(source);
  MXmlItem merged;
  Parse(merged, "<presets/>");
  // Merging works on compressed presets because their names stay outside the packed text. It marks
  // the copies in merged with index 3 and leaves the source alone, so the source is marked
  // separately before the two are compared.
  Base::Merge(merged, source, 3, 1);
  Base::SetExchangeIndex(source, 1, MString("3"));
  EXPECT_EQ(ExpandedPresets(merged), ExpandedPresets(source));
  MPointerList<MXmlItem> list;
  Base::GetPresetList(merged, list, 1);
  for (int i = 0; i < list.GetCount(); ++i)
    EXPECT_EQ(Base::GetPresetIndexByID(merged, list, Base::GetPresetID(*list[i], list)), i);
}

TEST(PresetFiles, IDsNameFoldersAndPositions) {
  MXmlItem root;
  Parse(root,
        "<r><preset v=\"0\"/><preset name=\"pad\"/><Directory Name=\"Synth\"><Directory Name=\"Bass\">"
        "<preset name=\"Pad\"/></Directory></Directory></r>");
  MPointerList<MXmlItem> list, empty;
  Base::GetPresetList(root, list, 0);
  EXPECT_EQ(Text(Base::GetPresetID(*list[2], list)), "Synth~Bass~Pad");
  EXPECT_EQ(Text(Base::GetPresetID(*list[0], list)), "~0");
  EXPECT_EQ(Text(Base::GetPresetID(*list[0], empty)), "~-1");
  struct Row {
    char const* id;
    bool onEmpty;
    int index;
  };
  // The list holds the nameless preset at 0, pad at 1 and Synth~Bass~Pad at 2. After a leading ~
  // comes a position: ~2 is the last valid one, ~3 and ~-1 give -1, and ~x counts as 0. Other IDs
  // are paths compared without regard to case, and each folder must be named: Synth~Pad finds
  // nothing because Bass is left out.
  Row const rows[] = {
      {"", false, -1},          {"~0", true, -1},         {"~x", false, 0},           {"~2", false, 2},
      {"~3", false, -1},        {"~-1", false, -1},       {"Pad", false, 1},          {"synth~bass~PAD", false, 2},
      {"Synth~Pad", false, -1}, {"Gone~Pad", false, -1},  {"Synth~Bass~Pad~", false, -1},
  };
  for (Row const& row : rows)
    EXPECT_EQ(Base::GetPresetIndexByID(root, row.onEmpty ? empty : list, MString(row.id)), row.index) << row.id;
}

// Loading takes CurrentPresetName where the element has it and otherwise the part of the ID after
// the last ~, so ~3 gives 3. The name set to old beforehand shows that an element with neither
// attribute clears it. Saving writes the ID alone.
TEST(PresetFiles, TheStateKeepsOnlyTheIDAndDerivesTheName) {
  struct Row {
    char const* xml;
    char const* id;
    char const* name;
  };
  Row const rows[] = {
      {"<s CurrentPresetID=\"Synth~Bass~Pad\"/>", "Synth~Bass~Pad", "Pad"},
      {"<s CurrentPresetID=\"~3\"/>", "~3", "3"},
      {"<s CurrentPresetID=\"Lead\" CurrentPresetName=\"Shown\"/>", "Lead", "Shown"},
      {"<s/>", "", ""},
  };
  for (Row const& row : rows) {
    MXmlItem item;
    Parse(item, row.xml);
    MPresetManagerState state;
    state.CurrentPresetName = MString("old");
    MXmlStore loading(0, item);
    state.Store(loading);
    EXPECT_EQ(Text(state.CurrentPresetID), row.id) << row.xml;
    EXPECT_EQ(Text(state.CurrentPresetName), row.name) << row.xml;
  }
  MXmlItem saved;
  saved.SetName(MString("s"));
  MPresetManagerState state;
  state.CurrentPresetID = MString("A~B");
  state.CurrentPresetName = MString("B");
  MXmlStore saving(1, saved);
  state.Store(saving);
  EXPECT_EQ(Compact(saved), "<s CurrentPresetID=\"A~B\"/>");
  state.Clear();
  EXPECT_TRUE(state.CurrentPresetID.IsEmpty() && state.CurrentPresetName.IsEmpty());
}

TEST(PresetFiles, OversizedCompressedPresetsAreDamaged) {
  // Seventeen MiB of one letter deflate to a few KiB.
  std::string const body(17 << 20, 'A');
  std::string const xml = "<preset name=\"bomb\" a=\"" + body + "\"/>";
  MXmlItem bomb;
  bomb.SetName(MString("preset"));
  bomb.SetAttribute(MString("compressed"), MString("1"));
  bomb.SetValue(xml.data(), static_cast<int>(xml.size()), 1);
  // The stored hex is short, so the error that follows can only come from the size of the expanded
  // text.
  EXPECT_LT(bomb.GetValue().GetLength(), 1 << 20);
  MXmlItem target;
  ExpectMException([&] { Base::Expand(bomb, target); }, "Invalid file contents. The text is longer than allowed.", 256);

  // A document from outside is bounded the same way when it is plain text.
  MMemoryStream plain;
  plain.Write(xml.data(), static_cast<int>(xml.size()));
  plain.Seek(0, MStream::Begin);
  ExpectMException([&] { Base::LoadUntrusted(target, plain); }, "Invalid file contents. The text is longer than allowed.",
                   256);

  // The hex text has a bound of its own: 16 MiB and two digits stand for just 8 MiB and one byte,
  // and are still refused as too long.
  MXmlItem longHex;
  longHex.SetValue(MString(std::string((16 << 20) + 2, '0')));
  ExpectMException([&] { Base::Expand(longHex, target); }, "Invalid file contents. The text is longer than allowed.",
                   256);
}

class PresetFileStoreTest : public SandboxFolderTest {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    module_.name = "synth";
    MApplicationInstance = &module_;
  }
  void TearDown() override {
    // module_ is destroyed with the fixture, so the global pointer is cleared first; otherwise it
    // would dangle into the next test.
    MApplicationInstance = nullptr;
    SandboxFolderTest::TearDown();
  }
  static std::string In(char const* base, std::string const& rest) { return std::string(base) + "/synth/" + rest; }

  MModule module_;
};

// Only the global file is written here, yet the path returned is the one under UserData and
// loading from it finds preset g.
TEST_F(PresetFileStoreTest, TheGlobalFileIsTheStartingSet) {
  Base manager;
  manager.ManagerName = MString("menvelope");
  EXPECT_EQ(Text(manager.GetPresetFileName()), "menvelopepresets.xml");
  WriteFile(In(GlobalData, "menvelopepresets.xml"), "<presets><preset name=\"g\"/></presets>");
  MString const path = manager.GetPresetFilePath();
  EXPECT_EQ(Text(path), At(In(UserData, "menvelopepresets.xml")));
  MXmlItem root;
  EXPECT_EQ(Base::LoadPresetFile(path, root), MPresetFileState::Loaded);
  EXPECT_EQ(Compact(root), "<presets><preset name=\"g\"/></presets>");
}

TEST_F(PresetFileStoreTest, AnUnreadableFileIsKeptAsideBeforeItIsOverwritten) {
  std::string const file = "home/presets.xml";
  MString const path = M(file);
  MXmlItem root;
  root.SetName(MString("mine"));
  EXPECT_EQ(Base::LoadPresetFile(path, root), MPresetFileState::Missing);
  // In the second round the name ending in .unreadable is already taken, so the next damaged file
  // goes to .unreadable2 and the first one survives.
  for (std::string const aside : {".unreadable", ".unreadable2"}) {
    std::string const damaged = "<presets><preset name=\"kept" + aside + "\"></presets>";
    WriteFile(file, damaged);
    MPresetFileState::Enum state = Base::LoadPresetFile(path, root);
    EXPECT_EQ(state, MPresetFileState::Unreadable);
    EXPECT_EQ(Compact(root), "<mine/>") << "nothing of the damaged file is kept in the tree";
    // The constructor attaches the element to root, so the pointer need not be kept. It is deleted
    // at the end of the round, so that the next one starts from a bare mine element.
    new MXmlItem(root, MString("preset"));
    // The state is passed by reference: once the damaged file is out of the way and the tree is
    // written, it becomes Loaded, and a later save with it makes no further copy.
    Base::SavePresetFile(path, root, state);
    EXPECT_EQ(state, MPresetFileState::Loaded);
    EXPECT_EQ(ReadFile(file + aside), damaged);
    EXPECT_EQ(Base::LoadPresetFile(path, root), MPresetFileState::Loaded);
    EXPECT_EQ(Compact(root), "<mine><preset/></mine>");
    root.GetSubItemAt(0)->Delete();
  }
  // Once kept aside, later saves just write.
  MPresetFileState::Enum state = MPresetFileState::Loaded;
  Base::SavePresetFile(path, root, state);
  EXPECT_EQ(EntriesIn(At("home")), 3);
}

// Memory that runs out while the file is read says nothing of the file: it is not kept aside as a
// damaged one, and saving the empty tree left in its place writes nothing.
TEST_F(PresetFileStoreTest, AFileThatMemoryCannotHoldIsNeitherKeptAsideNorWrittenOver) {
  if (!MAddressSpaceCapWorks) GTEST_SKIP() << "the sanitizers reserve the address space";
  std::string text = "<presets>";
  for (int i = 0; i < 100000; ++i) text += "<Directory Name=\"F" + std::to_string(i) + "\"/>";
  text += "</presets>";
  WriteFile("home/presets.xml", text);
  std::string const outcome = MRunInChild(
      [&]() -> std::string {
        MXmlItem root;
        root.SetName(MString("mine"));
        MPresetFileState::Enum state = Base::LoadPresetFile(M("home/presets.xml"), root);
        if (state != MPresetFileState::OutOfMemory) return "loaded as " + std::to_string(state);
        if (root.GetSubItemCount() != 0 || Text(root.GetName()) != "mine") return "the tree was not emptied";
        try {
          Base::SavePresetFile(M("home/presets.xml"), root, state);
          return "written";
        } catch (MException const& error) {
          return Text(error.message);
        }
      },
      [] { return presettest::CapAddressSpaceFromAFullHeap(std::size_t(1) << 20); });
  EXPECT_EQ(outcome, "Out of memory.");
  EXPECT_TRUE(ReadFile("home/presets.xml") == text);
  EXPECT_EQ(EntriesIn(At("home")), 1);
}

// The file name has 240 + 11 = 251 characters, and .unreadable brings it to 262, past the usual
// limit of 255. The rename comes before the write, so its failure throws while the damaged file is
// still whole.
TEST_F(PresetFileStoreTest, WhenTheDamagedFileCannotBeKeptNothingIsWritten) {
  // A name that takes ".unreadable" past the file system's limit makes the rename fail.
  std::string const file = "home/" + std::string(240, 'm') + "presets.xml";
  WriteFile(file, "<damaged");
  MXmlItem root;
  MPresetFileState::Enum state = Base::LoadPresetFile(M(file), root);
  ASSERT_EQ(state, MPresetFileState::Unreadable);
  root.SetName(MString("presets"));
  EXPECT_THROW(Base::SavePresetFile(M(file), root, state), MException);
  EXPECT_EQ(ReadFile(file), "<damaged");
  EXPECT_EQ(EntriesIn(At("home")), 1);
}

}  // namespace

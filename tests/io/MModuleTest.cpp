/*
 * Checks where a module looks for its data folders, files, documentation and resource library, how
 * it answers services by name, and what its destruction leaves behind. The folder tests work
 * inside a sandbox folder and compare paths relative to it. Several tests set global pointers,
 * such as the module instance and the built-in resource buffer, which outlive the test, so each of
 * these tests must end with them null again, either by hand or through the destruction it checks.
 */
#include "io/MModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/MTranslator.h"
#include "io/MFontLibrary.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"

namespace {

class MModuleDataPathTest : public SandboxFolderTest {
protected:
  // Cuts the sandbox root and the slash after it, so expected paths can be written without the
  // root. A path outside the root comes back whole and makes the comparison fail visibly. A path
  // under the root needs at least the slash after it, since substr throws when its start lies past
  // the end.
  std::string Relative(MString const& path) const {
    std::string const text = Text(path);
    return text.rfind(At(""), 0) == 0 ? text.substr(At("").size() + 1) : text;
  }
  static std::string In(char const* base, std::string const& rest) { return std::string(base) + "/" + rest; }
};

TEST_F(MModuleDataPathTest, UserFolderFallsBackToTheGlobalOneWithoutCreatingIt) {
  // The three lookups depend on their order. This one finds no user folder and settles on the
  // global one, which it creates. The second makes the user's "Presets" as the parent of "Mine",
  // and that is why the third, with the same arguments as the first, gives the user folder.
  EXPECT_EQ(Relative(MModule::GetDataPath_User(MString("Presets"), true)), In(GlobalData, "Presets"));
  EXPECT_TRUE(std::filesystem::is_directory(At(In(GlobalData, "Presets"))));
  EXPECT_FALSE(Present(In(UserData, "Presets")));

  // Without the fallback the user folder is created, with its parents.
  EXPECT_EQ(Relative(MModule::GetDataPath_User(MString("Presets/Mine"), false)), In(UserData, "Presets/Mine"));
  EXPECT_TRUE(std::filesystem::is_directory(At(In(UserData, "Presets/Mine"))));
  // Once it exists the user folder wins.
  EXPECT_EQ(Relative(MModule::GetDataPath_User(MString("Presets"), true)), In(UserData, "Presets"));
}

TEST_F(MModuleDataPathTest, UserFilesAreSeededFromTheGlobalFolder) {
  MModule module;
  module.name = "setup";
  EXPECT_EQ(Relative(module.GetDataPath_User()), In(UserData, "setup"));

  WriteFile(In(GlobalData, "setup/GPU.xml"), "<gpu/>");
  // The lookup itself makes the copy. The 1 puts the file below a folder with the module's name,
  // "setup/GPU.xml", while the 0 further down leaves that folder out.
  MString const path = module.GetDataPath_File_User(MString("GPU.xml"), 1);
  EXPECT_EQ(Relative(path), In(UserData, "setup/GPU.xml"));
  EXPECT_EQ(ReadFile(In(UserData, "setup/GPU.xml")), "<gpu/>");

  // The user's copy is theirs from then on.
  WriteFile(In(UserData, "setup/GPU.xml"), "<gpu mine=\"1\"/>");
  module.GetDataPath_File_User(MString("GPU.xml"), 1);
  EXPECT_EQ(ReadFile(In(UserData, "setup/GPU.xml")), "<gpu mine=\"1\"/>");

  // A file in neither folder: the user path, and nothing there.
  EXPECT_EQ(Relative(module.GetDataPath_File_User(MString("StyleSettings.cfg"), 0)), In(UserData, "StyleSettings.cfg"));
  EXPECT_FALSE(Present(In(UserData, "StyleSettings.cfg")));
  // The global lookup returns a path even though no such file exists, so a caller has to check for
  // the file itself.
  EXPECT_EQ(Relative(module.GetDataPath_File_Global(MString("StyleSettings.cfg"), 1)),
            In(GlobalData, "setup/StyleSettings.cfg"));
}

TEST_F(MModuleDataPathTest, DocumentationTopicsAreTextFiles) {
  MModule module;
  WriteFile(In(GlobalData, "Data/Doc/Intro.txt"), "Welcome\nto setup.\n");
  // The topic is turned into a file name, so "Intro" is read from Data/Doc/Intro.txt in the global
  // folder. The line breaks are kept.
  EXPECT_EQ(Text(module.LoadDocumentation(MString("Intro"))), "Welcome\nto setup.\n");
  EXPECT_EQ(Text(module.LoadDocumentation(MString("Missing"))), "");
  // A folder where the file should be cannot be read: the empty text, nothing thrown.
  std::filesystem::create_directories(At(In(GlobalData, "Data/Doc/Folder.txt")));
  EXPECT_EQ(Text(module.LoadDocumentation(MString("Folder"))), "");
}

TEST(MModuleTest, InitializeTakesTheRunningProgramsFolderAndItsName) {
  MModule module;
  module.Initialize();
  char exe[4096];
  // readlink writes no closing zero and returns the number of bytes, so the string below is built
  // from exactly n characters.
  ssize_t const n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string const folder =
      std::filesystem::path(std::string(exe, static_cast<std::size_t>(n))).parent_path().string();
  EXPECT_EQ(Text(module.path), folder);
  // The name comes from the folder, not from the program file: the last part of the path without
  // its extension, as "Product.app" gives "Product" below.
  EXPECT_EQ(Text(module.name), std::filesystem::path(folder).stem().string());

  // A path and a name already set are kept.
  MModule named;
  named.path = "/Applications/Product.app";
  named.name = "Other";
  named.Initialize();
  EXPECT_EQ(Text(named.path), "/Applications/Product.app");
  EXPECT_EQ(Text(named.name), "Other");
  MModule unnamed;
  unnamed.path = "/Applications/Product.app";
  unnamed.Initialize();
  EXPECT_EQ(Text(unnamed.name), "Product");
}

// A resource library file holding one resource "greeting" with the given bytes.
std::string LibraryBytes(std::string const& content) {
  // The offset counts from the first content byte, which follows directly after this header, so
  // the single resource starts at 0.
  std::string const header = "<solution><resources><resource id=\"greeting\" offset=\"0\" size=\"" +
                             std::to_string(content.size()) + "\"/></resources></solution>";
  std::string bytes;
  for (std::uint32_t word :
       {0u, static_cast<std::uint32_t>(header.size()), static_cast<std::uint32_t>(content.size())}) {
    // Writes each word as four bytes, lowest first. A size of 6 becomes 06 00 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(word >> (8 * i)));
  }
  return bytes + header + content;
}

std::string Greeting(MModule& module) {
  // An absent resource becomes "-", so a library that was not found and one that could not be
  // loaded compare as plain text.
  if (!module.resources.Exists(MString("greeting"))) return "-";
  return Text(module.resources.Get(MString("greeting"))->GetMemoryStream().GetString(true));
}

TEST_F(MModuleDataPathTest, ResourceFileBesideOrInsideTheBundle) {
  struct Case {
    char const* beside;  // bytes of products/setup.mrf, null for none
    char const* inside;  // bytes of products/setup.app/Contents/Resources/setup.mrf
    char const* greeting;
  };
  // The file beside the bundle wins over the one inside it. With a damaged file and no other, the
  // library is just empty and Initialize does not throw.
  Case const cases[] = {
      {"beside", "inside", "beside"},
      {nullptr, "inside", "inside"},
      {nullptr, nullptr, "-"},
      {"damaged", nullptr, "-"},
  };
  for (Case const& c : cases) {
    // Each row starts from an empty folder. Otherwise the second row would still find the file
    // that the first one left beside the bundle.
    std::filesystem::remove_all(At("products"));
    std::filesystem::create_directories(At("products/setup.app/Contents/MacOS"));
    auto write = [&](char const* bytes, std::string const& file) {
      if (!bytes) return;
      // Two bytes are too few for even the first of the three leading words, which take 12 bytes
      // together.
      WriteFile(file, std::string(bytes) == "damaged" ? std::string("\x01\x02") : LibraryBytes(bytes));
    };
    write(c.beside, "products/setup.mrf");
    write(c.inside, "products/setup.app/Contents/Resources/setup.mrf");
    MModule module;
    module.path = M("products/setup.app");
    module.Initialize();
    EXPECT_EQ(Greeting(module), c.greeting) << c.greeting;
    EXPECT_EQ(Text(module.name), "setup");
  }
}

TEST_F(MModuleDataPathTest, BuiltInResourcesComeFirst) {
  // The global buffer pointer refers to this string's own bytes, so the string must stay alive and
  // unchanged while the pointer is set.
  std::string const block = LibraryBytes("built in");
  WriteFile("products/setup.mrf", LibraryBytes("file"));
  MModule module;
  module.path = M("products/setup.app");
  MModuleInstance = &module;
  MModuleResourceBuffer = block.data();
  MModuleResourceBufferSize = static_cast<int>(block.size());
  module.Initialize();
  EXPECT_EQ(Greeting(module), "built in");

  // A damaged built-in block leaves the library empty and start-up goes on to the file.
  std::string const damaged = block.substr(0, 10);
  MModuleResourceBuffer = damaged.data();
  MModuleResourceBufferSize = static_cast<int>(damaged.size());
  MModule other;
  other.path = M("products/setup.app");
  MModuleInstance = &other;
  other.Initialize();
  EXPECT_EQ(Greeting(other), "file");

  // These globals point at locals of this test and would dangle once it returns.
  MModuleResourceBuffer = nullptr;
  MModuleResourceBufferSize = 0;
  MModuleInstance = nullptr;
}

TEST(MModuleTest, DestructionEndsFontsAndTheTranslator) {
  {
    MModule module;
    // Constructing the module is enough to have the font library ready; Initialize is not called
    // here.
    EXPECT_TRUE(MFontLibrary::Initialized);
    EXPECT_NE(MFontLibrary::Library, nullptr);
    EXPECT_EQ(Text(module.documentationFolder), "Doc");
    // The test does not delete this object: ending the module has to clear the pointer.
    MTranslator::Translator = new MTranslator();
  }
  EXPECT_FALSE(MFontLibrary::Initialized);
  EXPECT_EQ(MTranslator::Translator, nullptr);
}

TEST(MModuleTest, DestroyingTheModuleInstanceClearsBothPointers) {
  // Created with new and not deleted here, since MDestroyModuleInstance takes care of it.
  auto* module = new MModule();
  MModuleInstance = module;
  MApplicationInstance = module;
  MDestroyModuleInstance();
  EXPECT_EQ(MModuleInstance, nullptr);
  EXPECT_EQ(MApplicationInstance, nullptr);
  MDestroyModuleInstance();  // nothing left: nothing happens
}

class ServiceModule : public MModule {
public:
  ServiceModule() {
    // The two names differ only in case, so a lookup that ignores case matches both and must take
    // the one added first. Picking the second would return -100 and give itself away.
    AddService("Double", &ServiceModule::Double);
    AddService("double", &ServiceModule::Never);
  }

  void RegisterAllPlugins(MString const& text) override { registered = Text(text); }

  int Double(MDLLService::Parameters& params) { return static_cast<int>(params.Get(0).value * 2); }
  int Never(MDLLService::Parameters&) { return -100; }

  std::string registered;
};

TEST(MModuleTest, ServicesAreFoundByNameIgnoringCase) {
  ServiceModule module;
  EXPECT_EQ(module.GetServiceCount(), 2);
  MDLLService::Parameters number(MTagBase<0>(MTagBase<0>::Value, 21));
  EXPECT_EQ(module.ExecuteService("DOUBLE", number), 42);  // the first entry of that name
  // An unknown name and a null name both give -1 instead of throwing.
  EXPECT_EQ(module.ExecuteService("Triple", number), -1);
  EXPECT_EQ(module.ExecuteService(nullptr, number), -1);

  MDLLService::Parameters text(MTagBase<0>::Of("Plugins/Folder"));
  // This name is not among the two services added in the constructor, yet it is answered and hands
  // the text to the RegisterAllPlugins override.
  EXPECT_EQ(module.ExecuteService("mregisterallplugins", text), 0);
  EXPECT_EQ(module.registered, "Plugins/Folder");
}

}  // namespace

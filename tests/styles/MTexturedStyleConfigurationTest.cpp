// The textured style's choice of style file and its initialisation from a style definition.
#include <filesystem>
#include <fstream>

#include "gui/headless/MWindowSystemHeadless.h"
#include "styles/RegisterStyles.h"
#include "tests/support/MRecordingDrawer.h"
#include "tests/styles/TexturedStyleTestSupport.h"

namespace styletest {
namespace {

using Style = MTexturedStyle;

// Fixture for styles read from disk and from a library in memory. The helpers write style files
// and "settings.xml" into one folder and install a screen size. A test then loads a configuration
// and recognises the file that was chosen by the tag in its header.
class TexturedStyleTest : public StyleTest {
protected:
  void TearDown() override {
    // Screen points the global at this fixture's own window manager, which dies with the test, so
    // the pointer must be cleared first. The comparison leaves an instance that was installed from
    // elsewhere in place.
    if (MWindowsInstance == &windows_) MWindowsInstance = nullptr;
    delete windows_.WindowSystem;
    windows_.WindowSystem = nullptr;
    StyleTest::TearDown();
  }

  std::unique_ptr<TestTexturedStyle> Textured(LibraryFile const& file) {
    auto style = std::make_unique<TestTexturedStyle>();
    // The style receives the library by reference, so release() is needed: without it the
    // temporary smart pointer would destroy the library at the end of this statement.
    style->SetResourceLibrary(*file.Library().release());
    return style;
  }

  // A style file in the style folder whose definition carries the attribute tag = name.
  void WriteStyle(std::string const& fileName, std::string const& tag) {
    // Succeeds without effect when the folder exists, so a test can write several files. Only
    // "styles" is created here. A file name that leads elsewhere needs its target folder made
    // beforehand, or the stream below doesn't open.
    std::filesystem::create_directories(At("styles"));
    LibraryFile file;
    file.root.SetAttribute(S("tag"), Utf8(tag));
    Bytes const bytes = file.Build();
    // Binary mode keeps the bytes free of newline translation. The stream is a temporary, so it is
    // flushed and closed at the end of the statement and the file is complete before a style reads
    // it.
    std::ofstream(At("styles/" + fileName), std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
  }
  void WriteSettings(std::string const& text) {
    std::filesystem::create_directories(At("styles"));
    std::ofstream(At("styles/settings.xml")) << text;
  }
  // The window manager's screen is a headless work area of the size.
  void Screen(int width, int height) {
    // A test may call this repeatedly, so the previous system goes first. The pointer is null
    // while the new one is built, which keeps TearDown from deleting the old object a second time
    // if construction throws.
    delete windows_.WindowSystem;
    windows_.WindowSystem = nullptr;
    auto* system = new MWindowSystemHeadless;
    // Right and bottom edges are inclusive, hence the subtraction: 1024 x 768 becomes (0, 0, 1023,
    // 767).
    system->SetWorkArea(MRectT<int>(0, 0, width - 1, height - 1));
    windows_.WindowSystem = system;
    MWindowsInstance = &windows_;
  }
  std::unique_ptr<TestTexturedStyle> InFolder() {
    // The starting library carries no tag, so Tag returns "" until a style file has really been
    // loaded.
    auto style = Textured(LibraryFile());
    style->resourcePath = M("styles");
    return style;
  }
  static std::string Tag(MBaseStyle& style) { return Text(style.GetResources().header.GetAttribute(S("tag"), S(""))); }
};

TEST_F(TexturedStyleTest, DefaultStyleFileIsLoadedAndSaved) {
  WriteStyle("Minimalistic.mstyle", "minimal");
  WriteStyle("Another.mstyle", "another");
  // The settings name no style and there is no "settings.xml". "Another" sorts before
  // "Minimalistic", so the result "minimal" shows that the default name wins over the first file
  // in the folder.
  auto style = InFolder();
  MXmlItem settings;
  settings.SetAttribute(S("ResizeX"), S("1.5"));
  style->LoadConfiguration(settings);
  EXPECT_EQ(Tag(*style), "minimal");
  // A key from the settings ends up in the header of the loaded style. Comparing three characters
  // keeps the check independent of how many decimals the number is written with.
  EXPECT_EQ(Text(style->GetResources().header.GetAttribute(S("ResizeX"), S(""))).substr(0, 3), "1.5");

  MXmlItem saved;
  style->SaveConfiguration(saved);
  EXPECT_EQ(Text(saved.GetAttribute(S("Style"), S(""))), "Minimalistic");
  EXPECT_TRUE(saved.HasAttribute(S("InvertColors")));
}

TEST_F(TexturedStyleTest, SettingsFileChoosesByScreenSize) {
  WriteStyle("A.mstyle", "a");
  WriteStyle("B.mstyle", "b");
  WriteStyle("C.mstyle", "c");
  // The last entry that fits the screen wins. At 1024 x 768 both A and B fit, and B comes later.
  // At 1920 x 1200 and at 1280 x 801 A is ruled out, the latter by one pixel of height. C, limited
  // to a width of 640, fits none of the three screens.
  WriteSettings(R"(<styles><Default MaxX="1280" MaxY="800">A</Default><Default>B</Default>)"
                R"(<Default MaxX="640">C</Default></styles>)");
  struct Case {
    int width, height;
    char const* name;
  };
  for (Case const c : {Case{1024, 768, "B"}, Case{1920, 1200, "B"}, Case{1280, 801, "B"}}) {
    SCOPED_TRACE(c.width);
    Screen(c.width, c.height);
    auto style = InFolder();
    MXmlItem settings;
    // No file has this name, which is what makes the style turn to "settings.xml". The chosen
    // entry then replaces the configured name in styleName.
    settings.SetAttribute(S("Style"), S("Missing"));
    style->LoadConfiguration(settings);
    EXPECT_EQ(Text(style->styleName), c.name);
    EXPECT_EQ(Tag(*style), "b");
  }
  // No entry suits the screen: nothing is loaded, the configured name stays, the base keys are read.
  WriteSettings(R"(<styles><Default MaxX="640">C</Default></styles>)");
  Screen(1024, 768);
  auto style = InFolder();
  MXmlItem settings;
  settings.SetAttribute(S("Style"), S("Missing"));
  settings.SetAttribute(S("ColorScheme"), S("2"));
  style->LoadConfiguration(settings);
  EXPECT_EQ(Text(style->styleName), "Missing");
  EXPECT_EQ(Tag(*style), "");
  EXPECT_EQ(style->colorScheme, 2);

  // A qualifying entry that cannot be read falls back to the first file of the folder.
  WriteSettings(R"(<styles><Default>B</Default></styles>)");
  // The file still exists, so its entry is accepted and only reading it fails. The fallback takes
  // A, the first of A, B and C, and not the next entry of the settings file.
  std::filesystem::resize_file(At("styles/B.mstyle"), 3);
  style->LoadConfiguration(settings);
  EXPECT_EQ(Text(style->styleName), "A");
  EXPECT_EQ(Tag(*style), "a");
}

TEST_F(TexturedStyleTest, NamesThatAreNoPlainFileNameCountAsMissing) {
  // Written in reverse order, so a result of "a" comes from sorting and not from the order of
  // creation.
  WriteStyle("b.mstyle", "b");
  WriteStyle("a.mstyle", "a");
  // The files outside the folder have to exist. If they didn't, a path that was wrongly followed
  // would fail to load and look just like a refused name.
  std::filesystem::create_directories(At("outside"));
  WriteStyle("../outside/evil.mstyle", "evil");
  WriteStyle("../styles.mstyle", "parent");
  // The last name starts with the existing style "a" but resolves to "outside/evil": the first
  // ".." cancels "a" and the second leaves "styles".
  for (char const* name : {"../outside/evil", "..", " ", "a/../../outside/evil"}) {
    SCOPED_TRACE(name);
    auto style = InFolder();
    MXmlItem settings;
    settings.SetAttribute(S("Style"), S(name));
    style->LoadConfiguration(settings);  // no settings.xml: the first file in sorted order
    EXPECT_EQ(Tag(*style), "a");
    EXPECT_EQ(Text(style->styleName), "a");
  }
  // The same refusal for the entries of "settings.xml": such an entry is skipped.
  WriteSettings(R"(<s><Default>b</Default><Default>../outside/evil</Default><Default>..</Default></s>)");
  auto style = InFolder();
  MXmlItem settings;
  // Expecting "b" separates two outcomes. Had one of the two later entries counted as the last
  // fitting one, its failure would have led to the first file in the folder, "a".
  style->LoadConfiguration(settings);
  EXPECT_EQ(Tag(*style), "b");
  EXPECT_EQ(Text(style->styleName), "b");
}

TEST_F(TexturedStyleTest, EmptyFolderHasNoStyles) {
  std::filesystem::create_directories(At("styles"));
  auto style = InFolder();
  MXmlItem settings;
  EXPECT_EQ(ErrorOf([&] { style->LoadConfiguration(settings); }),
            "No styles are available. Please reinstall the software.");
  // A failed load leaves the style object usable, so the same one is tried again. The extension
  // "mrf" is accepted as well as "mstyle", and the name is stored without it.
  WriteStyle("only.mrf", "mrf");
  style->LoadConfiguration(settings);
  EXPECT_EQ(Tag(*style), "mrf");
  EXPECT_EQ(Text(style->styleName), "only");
}

TEST_F(TexturedStyleTest, InitializeBuildsTheControlTypeTable) {
  TexturedFile file;
  file.Painter(*file.Element("control").GetSubItem(S("image")), "big").SetAttribute(S("borderx"), S("3"));
  file.Element("control").GetSubItem(S("image"))->SetAttribute(S("deflayoutborderx"), S("6"));
  file.Element("edit").GetSubItem(S("image"))->SetAttribute(S("contentoffsety"), S("2"));
  // These borders are set to 9 only to show that they are ignored: the layout borders of Window
  // and Menu are expected to be zero below, while the 6 given to "control" reaches ListBox.
  for (char const* kind : {"window", "menu"}) {
    MXmlItem& image = *file.Element(kind).GetSubItem(S("image"));
    image.SetAttribute(S("deflayoutborderx"), S("9"));
    image.SetAttribute(S("deflayoutbordery"), S("9"));
  }
  MXmlItem& box = file.Element("checkbox");
  file.Painter(*box.GetSubItem(S("on")), "on12");
  box.SetAttribute(S("contentspace"), S("4"));
  box.GetSubItem(S("image"))->SetAttribute(S("borderx"), S("1"));
  file.Painter(*file.Element("radiobutton").GetSubItem(S("image")), "small");
  file.Painter(*file.Element("checkbox").GetSubItem(S("image")), "big");

  auto style = Textured(file);
  style->Initialize(windows_);
  Style::ControlTypeEntry const* types = style->controlTypes;
  // The table holds addresses of painters inside the style object, so several control types can
  // share one painter and an entry is valid only as long as the style lives.
  EXPECT_EQ(types[MControlType::ListBox].painter, &style->controlPainter.painter);
  EXPECT_EQ(types[MControlType::TreeControl].painter, &style->controlPainter.painter);
  EXPECT_EQ(types[MControlType::TreeControl].borderX, 3);
  EXPECT_EQ(types[MControlType::Switcher].painter, &style->editPainter.painter);
  EXPECT_EQ(types[MControlType::Switcher].contentOffsetY, 2);
  EXPECT_EQ(types[MControlType::TabSet].painter, &style->tabSet.selectedItem);
  EXPECT_EQ(types[MControlType::Tracker].painter, &style->tracker.image);
  EXPECT_EQ(style->layoutBorders[MControlType::ListBox], MVector2DT<int>(6, 0));
  EXPECT_EQ(style->layoutBorders[MControlType::Window], MVector2DT<int>(0, 0));
  EXPECT_EQ(style->layoutBorders[MControlType::Menu], MVector2DT<int>(0, 0));
  // (12 + 4 + 1) / 2 = 8 more room for the mark.
  EXPECT_EQ(types[MControlType::CheckBox].borderX, 1 + 8);
  EXPECT_EQ(types[MControlType::CheckBox].contentOffsetX, 8);
  // The radio button's and the check box's sizes both raise the check-box tables.
  EXPECT_EQ(style->minimalSizes[MControlType::CheckBox], MVector2DT<int>(30, 25));
  // Higher than the 20 pixels of "big". The tables keep the maximum for each axis separately, so
  // width and height may stem from different images.
  EXPECT_EQ(style->defaultSizes[MControlType::CheckBox].y, 25);
  EXPECT_EQ(style->minimalSizes[MControlType::Control], MVector2DT<int>(30, 20));
  for (MControlType::Enum type : {MControlType::Empty, MControlType::NoBackground, MControlType::Static}) {
    EXPECT_EQ(types[type].painter, nullptr);
    EXPECT_EQ(types[type].borderX + types[type].borderY + types[type].contentOffsetX + types[type].contentOffsetY, 0);
  }
  EXPECT_EQ(style->treeParentCrossOffset, 3);
  EXPECT_EQ(style->controlCheckBox.iconOn.GetWidth(), 5);
  EXPECT_TRUE(style->splitterV.states[Style::Normal].present);
  EXPECT_TRUE(style->menuSelector.states[Style::Normal].present);
}

TEST_F(TexturedStyleTest, InitializeNeedsTheRequiredAttributes) {
  for (char const* missing : {"iconon", "arrowsize"}) {
    SCOPED_TRACE(missing);
    TexturedFile file;
    // One attribute is missing per round. The second round puts "iconon" back before it removes
    // "arrowsize", so the first error can't hide the second.
    file.Element("controlcheckbox").DeleteAttribute(S("iconon"));
    if (std::string(missing) == "arrowsize") {
      file.Element("controlcheckbox").SetAttribute(S("iconon"), S("check"));
      file.Element("vscrollbar").DeleteAttribute(S("arrowsize"));
    }
    auto style = Textured(file);
    EXPECT_EQ(ErrorOf([&] { style->Initialize(windows_); }),
              std::string("Could not find required attribute (") + missing + ").");
  }
}

TEST(MTexturedStyleSizes, NamesMatchSizes) {
  // The two arrays are parallel and must be edited together: index 8 holds 250, so its name has to
  // be "250%".
  for (int i = 0; i < MTexturedStyleSizes::Count; ++i) {
    EXPECT_EQ(std::to_string(MTexturedStyleSizes::Sizes[i]) + "%", MTexturedStyleSizes::Names[i]);
  }
  EXPECT_EQ(MTexturedStyleSizes::Sizes[8], 250);
}

// The program's start-up: RegisterStyles installs the textured style as the default style, the
// window manager hands it the built-in library and it paints from that library's painters.
TEST_F(TexturedStyleTest, RegisteredDefaultStyleStartsFromTheBuiltInLibrary) {
  TexturedFile builtIn;
  builtIn.Painter(*builtIn.Element("button").GetSubItem(S("image")), "big");
  // A whole style library is nested as one resource inside the program's library, so start-up has
  // to unpack two levels.
  LibraryFile program;
  program.Add("mstyle", builtIn.Build());
  program.LoadInto(module_->resources);
  // The factory is a static shared by the whole process, so it is put back at the end for the
  // tests that follow.
  auto const saved = MWindows::DefaultStyleFactory;
  MWindows::DefaultStyleFactory = nullptr;
  RegisterStyles();
  ASSERT_NE(MWindows::DefaultStyleFactory, nullptr);
  auto const installed = MWindows::DefaultStyleFactory;
  // Clearing the factory makes a repeated registration visible: if the second call installed it
  // again, the pointer would not stay null.
  MWindows::DefaultStyleFactory = nullptr;
  RegisterStyles();  // once only
  EXPECT_EQ(MWindows::DefaultStyleFactory, nullptr);
  MWindows::DefaultStyleFactory = installed;
  {
    MWindows windows;
    windows.CreateDefaultStyle(nullptr, nullptr);
    auto* style = dynamic_cast<Style*>(windows.DefaultStyle);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Text(style->GetInfo().styleId), "MTexturedStyle");
    EXPECT_EQ(style->controlTypes[MControlType::Button].painter, &style->button.painter);
    MControl button(nullptr, S("b"));
    button.ControlType = MControlType::Button;
    // Twice the size of the 30 x 20 picture in both directions, so painting has to stretch. The
    // single blit below takes the entire picture as its source.
    button.Size = MVector2DT<int>(60, 40);
    mdtest::RecordingDrawer drawer;
    EXPECT_TRUE(style->PaintBackground(button, drawer));
    ASSERT_EQ(drawer.Named("StretchBlt").size(), 1u);
    EXPECT_EQ(drawer.Named("StretchBlt")[0].source, MRectT<int>(0, 0, 29, 19));  // the 30 x 20 "big"
  }
  MWindows::DefaultStyleFactory = saved;
}

}  // namespace
}  // namespace styletest

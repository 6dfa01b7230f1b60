/*
 * Checks how a window turns its controls' help texts into an HTML page with pictures and, through
 * an external tool, into a PDF. Most tests build a window with children in a headless fixture,
 * give them help messages and positions, run the documentation call and then read the written
 * page, picture sizes or file names back from a sandbox folder. Text conversion and the style
 * sheet are checked without that fixture. The PDF tool and the opener are replaced by small shell
 * scripts that log their arguments. Positions must be settled before a picture is cut, and global
 * switches are put back by the test that sets them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/MException.h"
#include "draw/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MDocumentationContext.h"
#include "gui/MWindows.h"
#include "io/MFileServicesTestSeam.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MXmlItem.h"
#include "tests/richtext/ContentTestSupport.h"
#include "tests/support/MSandboxFolder.h"
#include "tests/support/MTestText.h"
#include "widgets/MDocumentation.h"
#include "widgets/MDocumentationTestSeam.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"
#include "lists/MXmlKeywords.h"
#include "widgets/RegisterWidgets.h"

namespace {

// Counts matches that may overlap, since the search resumes one character after the last hit: "aa"
// is found twice in "aaa". The result is decimal text, so callers compare it with "1" and not with
// 1. An empty part would be found at every position and at the end, giving the length plus one.
std::string Count(std::string const& text, std::string const& part) {
  int n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return std::to_string(n);
}

// A kind of control that names itself for the "Used controls" chapter.
class Gadget : public MControl {
public:
  Gadget(MControl* parent, MString const& id) : MControl(parent, id) { SetControlType(MControlType::Static); }
  void GetHelpInfo(MXmlItem& item) override {
    MControl::GetHelpInfo(item);
    // Set after the base call, so that the name and text given here are the last ones written. The
    // tag inside the text is deliberate: the page test expects it to come out as a span of class
    // "control".
    item.SetAttribute(HelpInfoControlName, MString("Gadget"));
    item.SetAttribute(HelpInfoControlAttribute, MString("Turn <control>it</control>."));
    (new MXmlItem(item, MString(HelpInfoControlItemElement)))->SetValue(MString("Wheel steps."));
  }
};

// The application module of the tests that need one. It stops the font library when it ends, so
// it lives as long as the process, after every fixture's fonts.
MModule& TestModule(char const* name) {
  // Created by the first call and never deleted. Later calls return the same object under a new
  // name, so a caller can't hold two differently named modules at once.
  static MModule* module = new MModule();
  module->name = MString(name);
  return *module;
}

// The window is a member, so it is destroyed before either base class. Tests add children to it,
// call Layout, run the documentation and read the result through Page or the sandbox helpers.
class DocumentationTest : public SandboxFolderTest, public guitest::HeadlessMachine<rttest::FontStyle> {
protected:
  void SetUp() override {
    SandboxFolderTest::SetUp();
    RegisterWidgets();
    RegisterXmlKeywords();
    MakeWindow(window, 300, 200);
  }
  void TearDown() override {
    // Both overrides are set through free functions and do not belong to the fixture. They are
    // cleared here so that a later test does not start a script from this test's sandbox.
    MSetPdfToolForTests(MString());
    MSetURLOpenerForTests(MString());
    SandboxFolderTest::TearDown();
  }
  // The opener runs without waiting: its line is whole once it ends with the line feed (the
  // shell creates the file before it writes).
  std::string Opened() {
    // The presence check comes first because the file does not exist until the script has started,
    // and the emptiness check guards back(), which must not be called on an empty string.
    auto whole = [this] {
      std::string const text = Present("opened") ? ReadFile("opened") : std::string();
      return !text.empty() && text.back() == '\n';
    };
    // Polls up to 1000 times with 10 ms between, about ten seconds at most. Running out of time is
    // not reported here: the caller gets whatever was written, or an empty text, and its own
    // comparison fails.
    for (int i = 0; i < 1000 && !whole(); ++i) usleep(10000);
    return Present("opened") ? ReadFile("opened") : std::string();
  }
  void MakeWindow(MControl& w, int width, int height) {
    // The size is assigned first because the creation call below takes it from the control. The
    // two flags that follow mark the control as having an initialised system window.
    w.Size = MVector2DT<int>(width, height);
    system.CreateWindowControl(w, w.ID, 0, {10, 20}, w.Size, 0);
    w.Flags.HasSystemWindow = true;
    w.Flags.WindowInitialized = true;
    // A window made for the test keeps its size when it lays itself out again.
    w.SetControlType(MControlType::Window);
    w.Flags.AutoSaveState = false;
  }
  // Positions are relative to the parent. Without a help text the control keeps no message from
  // here. Tests that cut pictures without a full layout must also call ActualiseTotalPosition,
  // parents before children.
  static MControl* Child(MControl* parent, char const* id, int x, int y, int w, int h, char const* help = nullptr) {
    auto* c = new MControl(parent, MString(id));
    c->Position = MVector2DT<int>(x, y);
    c->Size = MVector2DT<int>(w, h);
    if (help) c->SetHelpMessage(MString(help));
    return c;
  }
  void Layout() { window.InitializeAllControls(); }
  // A run that cuts pictures from a blank screenshot of the size into the folder "images".
  MDocumentationContext& StartPictures(int width, int height) {
    // The context gets only a plain pointer, while the fixture owns the bitmap. Both are replaced
    // together here, so a second call does not leave the context with the old bitmap.
    shot_ = std::make_unique<MBitmap>(MVector2DT<int>(width, height));
    pictures_.Screenshot = shot_.get();
    pictures_.ImagesPath = M("images");
    std::filesystem::create_directories(At("images"));
    return pictures_;
  }
  // The folder is the name derived from the ID of the documented control: "w" for the fixture's
  // window, "c" for a child that is documented alone.
  std::string Page(char const* folder) {
    return ReadFile(std::string(GlobalData) + "/Documentations/" + folder + "/index.htm");
  }
  // The ID shows up in the expected results: it names the page folder and begins the picture
  // names, as in "w_panel_knob.png".
  MControl window{nullptr, MString("w")};

private:
  // Declared before the context that points to it, so it is destroyed after that context.
  std::unique_ptr<MBitmap> shot_;
  MDocumentationContext pictures_;
};

TEST(DocumentationText, HelpTagsBecomeHtmlAndPictureTagsBecomeThis) {
  EXPECT_EQ(Text(ProcessDocumentationString(MString("<name>x</name><p>"))), "<span class=\"name\">x</span><br />");
  // Tag names are matched without regard to case, and both heading levels used here, L2 and l3,
  // end as h2. A colour tag becomes a span whose class is the tag's name in lower case.
  EXPECT_EQ(Text(ProcessDocumentationString(MString("<L2>T</l2><CRED>r</cred><l3>u</l3>"))),
            "<h2>T</h2><span class=\"cred\">r</span><h2>u</h2>");
  // The tag becomes "This" before a lower-case word and at the end of the text. Before a capital
  // or a digit it is dropped and the space after it stays, hence " Opens". A tag that is not
  // closed takes the rest of the text with it, so only "Press " is left.
  struct Row {
    char const* in;
    char const* out;
  } const rows[] = {
      {"<img icon=help> opens the menu", "This opens the menu"},
      {"<img icon=help> Opens", " Opens"},
      {"<IMG ICON=x> 3 ways", " 3 ways"},
      {"Use <img icon=x>", "Use This"},
      {"Press <img icon=x and the rest", "Press "},
  };
  for (Row const& row : rows) {
    MString s(row.in);
    ReplaceImgWithThis(s);
    EXPECT_EQ(Text(s), row.out) << row.in;
  }
}

TEST(DocumentationStyleSheet, StylesEveryClassThePageUses) {
  // A file that can't be opened reads as an empty text, which the assertion below turns into a
  // clear failure instead of one for each class.
  std::ifstream in(M_DOC_STYLE_SHEET);
  std::string const sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sheet.empty());
  for (char const* name : {"nopagebreak", "container1", "container2", "container3", "container4", "container5",
                           "mainscreenshot", "subwindow", "controltypeinfo", "name", "shortcut", "shortcutnop",
                           "control", "value", "range", "reference", "symbol", "example", "cred", "cblue", "cgreen"}) {
    std::string const selector = std::string(".") + name;
    bool found = false;
    // A hit may be only the beginning of a longer class: ".control" is also found in
    // ".controltypeinfo". The character after the name decides, and the search goes on until a
    // space, comma or brace follows. A hit at the very end reads the string's terminating null and
    // does not count.
    for (size_t p = sheet.find(selector); p != std::string::npos && !found; p = sheet.find(selector, p + 1)) {
      char const next = sheet[p + selector.size()];
      found = next == ' ' || next == ',' || next == '{';
    }
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(DocumentationTest, PageHeadBodyEncodingAndUsedControls) {
  window.ID = MString("Quorvant Main");
  // The bytes are UTF-8: an e with acute accent takes two and the emoji four. The page must hold
  // one numeric reference per character, 233 and 128512, so the emoji may not appear as two
  // surrogate halves.
  window.SetHelpMessage(Utf8("<name>Main</name> window \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
  // Two controls of the same kind, to show that the "Used controls" chapter lists a kind once and
  // takes its picture from the first one, a.
  auto* a = new Gadget(&window, MString("a"));
  a->Position = MVector2DT<int>(5, 5);
  a->Size = MVector2DT<int>(40, 20);
  a->SetHelpMessage(MString("First gadget."));
  auto* b = new Gadget(&window, MString("b"));
  b->Position = MVector2DT<int>(5, 40);
  b->Size = MVector2DT<int>(40, 20);
  b->SetHelpMessage(MString("Second gadget."));
  Layout();
  std::filesystem::create_directories(At(std::string(GlobalData) + "/Data/Doc"));
  // The style sheet has to be in place before the page is generated. The head compared below stops
  // right after the opening style tag, so it does not depend on the sheet's content.
  std::filesystem::copy_file(M_DOC_STYLE_SHEET, At(std::string(GlobalData) + "/Data/Doc/DTAGS.txt"));
  // Set for this one call and cleared at once, since the pointer is global and would otherwise be
  // seen by later tests.
  MModuleInstance = &TestModule("Setup");
  MString const path = window.GenerateDoc();
  MModuleInstance = nullptr;
  // The first word of the ID is missing from the folder and the title, while the picture names
  // below keep the full ID.
  EXPECT_EQ(Text(path), At(std::string(GlobalData) + "/Documentations/Main/index.htm"));

  std::string const page = Page("Main");
  std::string const head =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
      "<head>\n<title>Main</title>\n<style type=\"text/css\">\n";
  EXPECT_EQ(page.substr(0, head.size()), head);
  EXPECT_EQ(page.substr(page.size() - 8), "</body>\n");
  // Read as unsigned: where char is signed, a byte above 127 would be negative and pass the
  // comparison.
  for (unsigned char c : page) ASSERT_LT(c, 128) << "the page is pure ASCII";
  EXPECT_NE(page.find("window &#233;t&#233; &#128512;"), std::string::npos);
  EXPECT_NE(page.find("<h1>Main</h1>"), std::string::npos) << "the name from the help text";
  EXPECT_NE(page.find("<img class=\"mainscreenshot\"  src=\"images/Quorvant Main.png\" />"), std::string::npos);
  EXPECT_EQ(Count(page, "<h3>Gadget</h3>"), "1") << "one entry per kind";
  EXPECT_NE(page.find("<div class=\"controltypeinfo\">Turn <span class=\"control\">it</span>.</div>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>Used controls</h2>"), std::string::npos);
  EXPECT_NE(page.find("src=\"images/CONTROLS_Quorvant Main_a.png\""), std::string::npos) << "the kind's picture, from the first";
  EXPECT_TRUE(Present(std::string(GlobalData) + "/Documentations/Main/images/CONTROLS_Quorvant Main_a.png"));
}

TEST_F(DocumentationTest, SectionsEntriesAndCaptionButtons) {
  window.SetHelpMessage(MString("Window help."));
  window.CaptionType = MCaptionType::Normal;
  // A panel of this size becomes a section of its own, one container level below the window, and
  // its child becomes an entry inside it. The window's help has no name tag, so its heading falls
  // back to the ID "w", while this one is headed "Group".
  auto* panel = Child(&window, "panel", 0, 0, 200, 100, "<name>Group</name> holds things.");
  panel->SetControlType(MControlType::Panel);
  Child(panel, "knob", 10, 10, 30, 30, "Turns.")->SetControlType(MControlType::Static);
  // One pixel below the limit of 8 in both directions, so this panel is written as a plain entry
  // although its type is that of a container.
  auto* tiny = Child(&window, "tiny", 250, 150, 7, 7, "Tiny panel.");
  tiny->SetControlType(MControlType::Panel);
  auto* eye = new MCaptionButton();
  eye->Name = MString("eye");
  eye->HelpText = MString("<name>Eye</name> shows it.");
  eye->SetContent(MContent("E", MContent::SingleLine));
  window.AddUserCaptionButton(eye);
  auto* undocumented = new MCaptionButton();
  undocumented->HelpText = MString("<name>Hidden</name> button.");
  // The complement is computed as an int, so it is cast back to the width of the flags. Only the
  // Documented bit is cleared, and the button's text must then be absent from the page.
  undocumented->Flags &= static_cast<unsigned short>(~MCaptionButton::Documented);
  window.AddUserCaptionButton(undocumented);
  Layout();
  window.GenerateDoc();
  std::string const page = Page("w");
  EXPECT_NE(page.find("\n\n\n<div class=\"container1\">\n<h1>w</h1>\n<div align=\"center\"><img class=\"mainscreenshot\" "),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<div class=\"container2\">\n<h2>Group</h2>"), std::string::npos)
      << "the name is taken from the help text";
  EXPECT_NE(page.find("Turns.\n</p></div>"), std::string::npos) << "the section closes its division after its parts";
  EXPECT_NE(page.find("\n\n<h6><img src=\"images/w_panel_knob.png\" />\nknob</h6>\n<p>\nTurns.\n</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<h6><img src=\"images/w_tiny.png\" />\ntiny</h6>"), std::string::npos)
      << "a container under 8 pixels is an entry";
  EXPECT_NE(page.find("<h6><img src=\"images/w_eye.png\" />\nEye</h6>\n<p>\n<span class=\"name\">Eye</span> shows it."),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("Hidden"), std::string::npos);
}

TEST_F(DocumentationTest, WindowsOfARunNestedAndOnce) {
  window.SetHelpMessage(MString("Main help."));
  MControl dialog{nullptr, MString("dialog")};
  MakeWindow(dialog, 100, 80);
  dialog.SetHelpMessage(MString("Dialog help."));
  Layout();
  dialog.InitializeAllControls();

  // All windows of the run write into this one stream, and the context remembers which were
  // written. Of the four dialog calls below three write: the one without a name and both with "#".
  // "DIALOG" differs only in case from a window already written and adds nothing.
  MMemoryStream stream;
  MDocumentationContext ctx(stream);
  ctx.ImagesPath = M("images");
  std::filesystem::create_directories(At("images"));
  window.GenerateDoc(ctx, MString(), -1);
  ++ctx.Depth;  // as a handler inside the window's documentation does
  dialog.GenerateDoc(ctx, MString(), -1);
  dialog.GenerateDoc(ctx, MString("DIALOG"), -1);
  dialog.GenerateDoc(ctx, MString("#"), -1);
  dialog.GenerateDoc(ctx, MString("#"), -1);
  --ctx.Depth;
  // The stream stands at its end after writing, so it is rewound before it is read.
  stream.Seek(0, MStream::Begin);
  std::string const text = Text(stream.GetString(true));
  EXPECT_EQ(Count(text, "Dialog help."), "3") << "once by its name, and for every \"#\"";
  EXPECT_EQ(Count(text, "<div class=\"subwindow\">\n"), "3");
  EXPECT_EQ(text.find("<div class=\"subwindow\">\n\n<h1>dialog</h1>") != std::string::npos, true)
      << "a nested window's first section has no container division\n"
      << text;
  EXPECT_EQ(ctx.Screenshot, nullptr) << "the run's screenshot is given back";
}

TEST_F(DocumentationTest, ChildWindowHasNoUsedControlsAndBadNamesAreRefused) {
  // The slash is left out of the folder name, which gives "subdialog" and not a folder within a
  // folder.
  MControl dialog{nullptr, MString("sub/dialog")};
  MakeWindow(dialog, 100, 80);
  dialog.SetHelpMessage(MString("Dialog help."));
  // The owner makes this a child window, and its page then has no "Used controls" chapter. It is
  // reset once the page has been checked.
  dialog.OwnerWindow = &window;
  dialog.InitializeAllControls();
  dialog.GenerateDoc();
  std::string const page = Page("subdialog");
  EXPECT_NE(page.find("Dialog help."), std::string::npos);
  EXPECT_EQ(page.find("Used controls"), std::string::npos);
  dialog.OwnerWindow = nullptr;

  // None of these can name a folder of its own: the first two are relative path parts, and the
  // third has nothing left once the slash is dropped. The page written before must still be there
  // after the refusals.
  for (char const* id : {"..", ".", "/"}) {
    MControl bad{nullptr, MString(id)};
    EXPECT_THROW(bad.GenerateDoc(), MException) << id;
  }
  EXPECT_TRUE(Present(std::string(GlobalData) + "/Documentations/subdialog/index.htm"));
}

TEST_F(DocumentationTest, PicturesAreCutNamedAndSized) {
  MDocumentationContext& ctx = StartPictures(1000, 300);

  // The two widths lie on either side of the limit: 901 pixels get a width attribute of 900, while
  // exactly 900 get none.
  auto* wide = Child(&window, "wide", 0, 0, 901, 50);
  auto* narrow = Child(&window, "narrow", 0, 60, 900, 50);
  auto* box = Child(&window, "box", 0, 120, 400, 150);
  // For this type the picture covers the children and not the control. They span x 10 to 29 and 50
  // to 79, y 10 to 39 and 5 to 14, so the cut is 70 by 35 although the box is 400 by 150.
  box->SetControlType(MControlType::Empty);
  Child(box, "p", 10, 10, 20, 30);
  Child(box, "q", 50, 5, 30, 10);
  window.ExecuteLayout();
  // Parents are updated before their children, because a child's total position builds on that of
  // its parent.
  for (MControl* c : {wide, narrow, box}) c->ActualiseTotalPosition();
  for (int i = 0; i < box->Children.GetCount(); ++i) box->Children[i]->ActualiseTotalPosition();

  EXPECT_EQ(Text(wide->GenerateDocScreenshot(ctx, MString())), " src=\"images/w_wide.png\" width=\"900\" ");
  EXPECT_EQ(Text(narrow->GenerateDocScreenshot(ctx, MString())), " src=\"images/w_narrow.png\" ");
  // A name already used is not overwritten: the second picture of the same control gets 0
  // appended, the third 1.
  EXPECT_EQ(Text(narrow->GenerateDocScreenshot(ctx, MString())), " src=\"images/w_narrow0.png\" ");
  EXPECT_EQ(Text(narrow->GenerateDocScreenshot(ctx, MString())), " src=\"images/w_narrow1.png\" ");
  EXPECT_EQ(Text(box->GenerateDocScreenshot(ctx, MString("P_"))), " src=\"images/P_w_box.png\" ");
  MBitmap cut;
  cut.LoadPNG(M("images/P_w_box.png"));
  EXPECT_EQ(cut.GetSize().x, 70) << "from x 10 to 79";
  EXPECT_EQ(cut.GetSize().y, 35) << "from y 5 to 39";

  // Children all outside: nothing to cut, nothing saved.
  auto* empty = Child(&window, "emptybox", 0, 0, 10, 10);
  empty->SetControlType(MControlType::Empty);
  Child(empty, "far", 500, 500, 5, 5);
  empty->ActualiseTotalPosition();
  empty->Children[0]->ActualiseTotalPosition();
  EXPECT_EQ(Text(empty->GenerateDocScreenshot(ctx, MString())), "");
  EXPECT_FALSE(Present("images/w_emptybox.png"));

  MBitmap none;
  ctx.Screenshot = &none;
  EXPECT_EQ(Text(wide->GenerateDocScreenshot(ctx, MString())), "") << "no screenshot, no picture";
}

TEST_F(DocumentationTest, LabelIsPicturedWithItsControl) {
  MDocumentationContext& ctx = StartPictures(400, 300);
  auto* edit = new MControl(&window, MString("edit"));
  edit->MinimalClientSize = MVector2DT<int>(50, 20);
  MLabel* label = window.CreateLabelForControl(MContent("Name", MContent::SingleLine), edit);
  EXPECT_EQ(Text(label->ID), "editLabel");
  EXPECT_EQ(edit->LinkedLabel, label);
  // Placed by hand after the label was created. The label covers x 0 to 29 and the edit x 40 to
  // 89, with heights 10 and 20, so the common picture is 90 by 20, including the gap between them.
  label->Position = MVector2DT<int>(0, 0);
  label->Size = MVector2DT<int>(30, 10);
  edit->Position = MVector2DT<int>(40, 0);
  edit->Size = MVector2DT<int>(50, 20);
  label->ActualiseTotalPosition();
  edit->ActualiseTotalPosition();
  edit->GenerateDocScreenshot(ctx, MString());
  MBitmap picture;
  picture.LoadPNG(M("images/w_edit.png"));
  EXPECT_EQ(picture.GetSize().x, 90);
  EXPECT_EQ(picture.GetSize().y, 20);
}

TEST_F(DocumentationTest, ScreenshotsAreNumberedPerModule) {
  MModuleInstance = &TestModule("Quorvant Setup");
  Layout();
  for (int i = 0; i < 3; ++i) window.GenerateScreenshot();
  MModuleInstance = nullptr;
  std::string const folder = std::string(UserData) + "/SCREENSHOTS/Setup";
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(At(folder))) names.push_back(entry.path().filename());
  // A directory iterator gives no particular order, so the names are sorted first. Comparing the
  // whole list also shows that no other file was written.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Setup00.png", "Setup01.png", "Setup02.png"}));
}

TEST_F(DocumentationTest, DocumentationModePreparesTheWindowAndForwardsToCaptionButtons) {
  MWindows::EnableDocumentation = true;
  window.SetHelpMessage(MString("Window help."));
  window.CaptionType = MCaptionType::Normal;
  auto* folded = Child(&window, "folded", 0, 0, 100, 60, "Folded help.");
  folded->SetControlType(MControlType::Panel);
  // The child is made collapsible before it is collapsed, and then disabled too. The run has to
  // undo both states so that the page shows it open and enabled.
  folded->Flags.Collapsable = true;
  folded->SetCollapsed(1);
  folded->SetEnabled(0);
  auto* eye = new MCaptionButton();
  eye->Name = MString("eye");
  // The local listener can't reach this variable by itself, so it gets its address. It stays null
  // unless the button's documentation event runs during the call.
  MDocumentationContext* forwarded = nullptr;
  struct Listener : MEventTarget {
    MDocumentationContext** seen = nullptr;
    void On(MOnItemParams<MDocumentationContext*>& params) { *seen = params.item; }
  } listener;
  listener.seen = &forwarded;
  eye->OnDocumentation.Add(&listener, &Listener::On);
  window.AddUserCaptionButton(eye);
  Layout();
  long long const start = system.GetTime();
  window.GenerateDoc();
  // This switch is static and TearDown does not touch it, so the test turns it off itself.
  MWindows::EnableDocumentation = false;

  EXPECT_GE(system.GetTime() - start, 2500) << "the window settles on the injected clock";
  EXPECT_FALSE(folded->Flags.Collapsed);
  EXPECT_TRUE(folded->Flags.Enabled);
  EXPECT_TRUE(folded->Flags.CollapseOverride);
  EXPECT_FALSE(window.Flags.AutoSaveState);
  EXPECT_NE(forwarded, nullptr) << "the caption button's documentation event ran";
  std::string const page = Page("w");
  EXPECT_NE(page.find("<body>\n<div class=\"nopagebreak\"><h1>w documentation</h1></div>\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find("Folded help."), std::string::npos);
}

// A part that documents a window of its own instead of its children.
class Opener : public MControl {
public:
  Opener(MControl* parent, MControl& dialog) : MControl(parent, MString("opener")), dialog_(dialog) {
    // Keeps the general run away from this control's children. What gets documented in their place
    // is decided by ForwardGenerateDoc, which passes on the same context, so the dialog's text
    // lands in the same page.
    Flags.DocumentRecursively = false;
  }
  void ForwardGenerateDoc(MDocumentationContext& ctx) override { dialog_.GenerateDocWindow(ctx, MString(), -1); }

private:
  MControl& dialog_;
};

TEST_F(DocumentationTest, PartsForwardToWindowsTheyOpen) {
  MWindows::EnableDocumentation = true;
  window.SetHelpMessage(MString("Main help."));
  MControl dialog{nullptr, MString("options")};
  MakeWindow(dialog, 120, 90);
  dialog.SetHelpMessage(MString("Options help."));
  Child(&dialog, "field", 5, 5, 60, 30)->SetControlType(MControlType::Static);
  // Hidden before the run, so that the test can tell whether a window opened for its documentation
  // is closed again.
  dialog.Flags.Visible = false;
  auto* opener = new Opener(&window, dialog);
  opener->Position = MVector2DT<int>(0, 0);
  opener->Size = MVector2DT<int>(40, 20);
  opener->SetHelpMessage(MString("Opens the options."));
  Child(opener, "inside", 0, 0, 10, 10, "Never documented.");
  Layout();
  window.GenerateDoc();
  MWindows::EnableDocumentation = false;

  std::string const page = Page("w");
  size_t const sub = page.find("<div class=\"subwindow\">\n");
  ASSERT_NE(sub, std::string::npos) << page;
  // Each search starts where the last one ended. That proves the order as well: the division
  // opens, the dialog's help follows and the closing tag comes after it.
  size_t const help = page.find("Options help.", sub);
  ASSERT_NE(help, std::string::npos);
  EXPECT_NE(page.find("</p>\n</div>", help), std::string::npos) << "the window's part closes the division";
  EXPECT_EQ(page.find("Never documented."), std::string::npos) << "the opener's own children are left to it";
  EXPECT_FALSE(dialog.Flags.Visible) << "the window is closed again";
  EXPECT_FALSE(dialog.Flags.AutoSaveState);
}

TEST_F(DocumentationTest, HelpWindowButtonWritesTheDocumentationAndOpensIt) {
  WriteFile("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + At("opened") + "'\n");
  // The script is started as a program, so it needs the execute permission.
  chmod(At("opener.sh").c_str(), 0755);
  MSetURLOpenerForTests(M("opener.sh"));
  auto* c = Child(&window, "c", 0, 0, 50, 50, "C help.");
  Layout();
  // Queued before DoHelp, which handles the click while it runs; by the time it returns no
  // scripted action may be left.
  system.ScriptClick(MString(), MString("Generate"));
  c->DoHelp(MHelpReason::Key, c);
  EXPECT_EQ(system.GetPendingActionCount(), 0);
  EXPECT_EQ(Opened(), "file://" + At(std::string(GlobalData) + "/Documentations/c/index.htm") + "\n")
      << "the help owner's part of its window";
  EXPECT_NE(Page("c").find("C help."), std::string::npos);
}

class PdfTest : public DocumentationTest {
protected:
  // A tool that records its arguments one a line and ends with `status`, writing its second
  // argument only when asked.
  void InstallTool(int status, bool writes) {
    // The quoted form of the argument list keeps a path with spaces as one line of the log. The
    // second argument is the path of the PDF, and the exit status comes last so that the tool can
    // write the file and still fail.
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + At("args") + "'; done\n";
    if (writes) script += "echo pdf > \"$2\"\n";
    script += "exit " + std::to_string(status) + "\n";
    WriteFile("tool.sh", script);
    chmod(At("tool.sh").c_str(), 0755);
    MSetPdfToolForTests(M("tool.sh"));
    WriteFile("opener.sh", "#!/bin/sh\necho \"$1\" >> '" + At("opened") + "'\n");
    chmod(At("opener.sh").c_str(), 0755);
    MSetURLOpenerForTests(M("opener.sh"));
  }
  void ExpectErrorBox() {
    // Must be called before the action that fails: both steps are queued and run while the box is
    // open. The assertion leaves only the lambda, so the box is still ended by the second step
    // when its type is wrong.
    system.ScriptCall([this] {
      auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(Text(box->Caption), "Error");
    });
    system.ScriptEndModal(MModalValue::Ok);
  }
  std::string DocFolder() { return At(std::string(GlobalData) + "/Documentations/w"); }
};

TEST_F(PdfTest, ToolGetsTwoPlainPathsAndThePdfIsOpened) {
  window.SetHelpMessage(MString("Help."));
  Layout();
  InstallTool(0, true);
  window.GenerateDocPDF();
  EXPECT_EQ(ReadFile("args"), DocFolder() + "/index.htm\n" + DocFolder() + "/w_documentation.pdf\n");
  EXPECT_EQ(Opened(), "file://" + DocFolder() + "/w_documentation.pdf\n");
  EXPECT_EQ(system.GetPendingActionCount(), 0);
}

TEST_F(PdfTest, FailingToolOrMissingPdfIsAnError) {
  window.SetHelpMessage(MString("Help."));
  Layout();
  // Each pair isolates one cause: status 3 with a PDF written, and status 0 without one.
  for (auto [status, writes] : {std::pair{3, true}, std::pair{0, false}}) {
    InstallTool(status, writes);
    // Removes what the first case wrote, as the second would otherwise find a PDF. Removing a file
    // that does not exist is no error.
    std::filesystem::remove(DocFolder() + "/w_documentation.pdf");
    ExpectErrorBox();
    window.GenerateDocPDF();
    EXPECT_EQ(system.GetPendingActionCount(), 0) << status;
    // The opener runs without being waited for, so one started by mistake gets 50 ms to leave its
    // trace.
    usleep(50000);
    EXPECT_FALSE(Present("opened")) << status;
  }
}

}  // namespace

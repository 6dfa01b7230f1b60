// The textured style from the program's built-in library: it initialises without any style
// settings, every painter that painting looks up is there, the icon sizes follow the scale, and
// the window manager starts with it from the module's built-in bytes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui/MWindows.h"
#include "gui/headless/MWindowSystemHeadless.h"
#include "io/MModuleInstance.h"
#include "styles/MBuiltInResources.h"
#include "tests/styles/TexturedStyleTestSupport.h"
#include "widgets/MButton.h"
#include "widgets/MKnob.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"
#include "widgets/MSwitcher.h"
#include "widgets/MTracker.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueUnits.h"

namespace {

using namespace styletest;
using Style = MTexturedStyle;

class BuiltInTexturedStyle : public StyleTest {
protected:
  // The style file "mstyle" of the built-in library, as the window manager loads it.
  static MResourceLibrary* BuiltInStyleLibrary() {
    MBuiltInBytes const block = MBuiltInResources();
    MMemoryStream outerStream;
    outerStream.Attach(const_cast<char*>(block.bytes), block.size);
    MResourceLibrary outer;
    outer.Load(outerStream);
    auto* library = new MResourceLibrary();
    library->Load(outer.Get(S("mstyle"))->GetStream());
    return library;
  }

  // A textured style initialised from the built-in style file, its root changed first.
  std::unique_ptr<TestTexturedStyle> Initialized(char const* resizeY = nullptr) {
    auto style = std::make_unique<TestTexturedStyle>();
    style->SetResourceLibrary(*BuiltInStyleLibrary());
    if (resizeY) style->GetResources().header.SetAttribute(S("ResizeY"), S(resizeY));
    error_ = ErrorOf([&] { style->Initialize(windows_); });
    return style;
  }

  std::string error_;
};

// A painter that draws something: its images or a visible rectangle layer.
bool Draws(Style::Painter const& painter) {
  return painter.present &&
         (painter.images.GetCount() > 0 || painter.color.alpha != 0 || painter.rectangleColor.alpha != 0);
}

// Every image of the painter came from the library (a missing id leaves a 1 x 1 bitmap).
void ExpectImagesLoaded(Style::ControlPainter const& control, std::string const& name) {
  for (int s = 0; s < Style::StateCount; ++s) {
    Style::Painter const& painter = control.states[s];
    for (int i = 0; i < painter.images.GetCount(); ++i) {
      MBitmap const& bitmap = painter.images[i]->bitmap;
      EXPECT_GT(bitmap.GetWidth() * bitmap.GetHeight(), 1) << name << " state " << s << " image " << i;
    }
  }
}

TEST_F(BuiltInTexturedStyle, InitializesWithoutSettingsAndPaintsEveryControlType) {
  auto style = Initialized();
  ASSERT_EQ(error_, "no error");

  // Every type with a background painter gets one that draws, and a painter without a surface
  // of its own takes the parent's inversion, so its text stays readable on any parent.
  for (int type = 0; type < Style::KindCount; ++type) {
    Style::ControlTypeEntry const& entry = style->controlTypes[type];
    std::string const name = MControlType::Names[type];
    bool const painted =
        type != MControlType::Empty && type != MControlType::NoBackground && type != MControlType::Static;
    ASSERT_EQ(entry.painter != nullptr, painted) << name;
    if (!painted) continue;
    Style::Painter const& normal = entry.painter->states[Style::Normal];
    EXPECT_TRUE(normal.present) << name;
    if (normal.color.alpha == 0)
      EXPECT_EQ(normal.inversion, MControlInversionAlgorithm::ByTheParent) << name;
    else
      EXPECT_EQ(normal.inversion, MControlInversionAlgorithm::Automatic) << name;
  }
  // Bodies with a surface: window, panel, control, edit, menu, button.
  for (Style::ControlPainter const* body :
       {&style->windowPainter.painter, &style->panelPainter.painter, &style->controlPainter.painter,
        &style->editPainter.painter, &style->menuPainter.painter, &style->button.painter})
    EXPECT_TRUE(Draws(body->states[Style::Normal]));

  // The fifteen caption bars have their heights and a picture.
  for (Style::ControlWithCaptionPainter const* owner :
       {&style->windowPainter, &style->panelPainter, &style->controlPainter, &style->editPainter,
        &style->menuPainter}) {
    for (Style::CaptionDescriptor const* caption :
         {&owner->smallCaption, &owner->normalCaption, &owner->largeCaption}) {
      EXPECT_GT(caption->captionHeight, 12);
      EXPECT_EQ(caption->captionImageHeight, caption->captionHeight);
      EXPECT_TRUE(Draws(caption->painter.states[Style::Normal]));
    }
  }
  EXPECT_LT(style->windowPainter.smallCaption.captionHeight, style->windowPainter.normalCaption.captionHeight);
  EXPECT_LT(style->windowPainter.normalCaption.captionHeight, style->windowPainter.largeCaption.captionHeight);

  // The marks of check boxes and radio buttons: one image each, the same size, highlighted too.
  for (Style::CheckBoxDescriptor const* box : {&style->checkBox, &style->radioButton}) {
    for (Style::ControlPainter const* mark : {&box->on, &box->off, &box->grayed}) {
      ASSERT_EQ(mark->states[Style::Normal].images.GetCount(), 1);
      EXPECT_EQ(mark->GetSize(), box->on.GetSize());
      EXPECT_TRUE(mark->states[Style::HL].present);
      ExpectImagesLoaded(*mark, "check mark");
    }
    EXPECT_GT(box->contentSpace, 0);
  }
  // The check box entry leaves room for the mark before the text.
  int const column = style->checkBox.on.GetSize().x;
  EXPECT_EQ(style->controlTypes[MControlType::CheckBox].contentOffsetX,
            (column + style->checkBox.contentSpace + 1) / 2);

  // Trackers and progress bars: track, span, and the tracker's handle.
  for (Style::TrackerDescriptor const* tracker : {&style->tracker, &style->progressBar}) {
    EXPECT_EQ(tracker->image.states[Style::Normal].images.GetCount(), 1);
    EXPECT_EQ(tracker->selector.states[Style::Normal].images.GetCount(), 1);
    ExpectImagesLoaded(tracker->image, "track");
    ExpectImagesLoaded(tracker->selector, "span");
  }
  ASSERT_TRUE(style->tracker.enablePointer);
  EXPECT_EQ(style->tracker.pointer.states[Style::Normal].images.GetCount(), 1);
  ExpectImagesLoaded(style->tracker.pointer, "tracker handle");

  // Knob: a strip of square frames turned by the value, a pointer over it; rotator: a dial.
  Style::Painter const& strip = style->knob.image.states[Style::Normal];
  ASSERT_EQ(strip.images.GetCount(), 1);
  EXPECT_EQ(strip.frameValue, &style->knob.frameValue);
  MBitmap const& frames = strip.images[0]->bitmap;
  EXPECT_EQ(frames.GetHeight() % frames.GetWidth(), 0);
  EXPECT_GT(frames.GetHeight() / frames.GetWidth(), 10);
  for (Style::RotatorDescriptor const* rotator : {&style->knob, &style->rotator}) {
    EXPECT_TRUE(rotator->enablePointer);
    EXPECT_EQ(rotator->selector.states[Style::Normal].images.GetCount(), 1);
    ExpectImagesLoaded(rotator->image, "dial");
    ExpectImagesLoaded(rotator->selector, "dial pointer");
  }

  // Scroll bars: tracks with their arrows, locators, and the dark pair of their own.
  for (Style::ScrollBarDescriptor const* bar : {&style->hScrollBar, &style->vScrollBar}) {
    EXPECT_EQ(bar->arrowSize, 14);
    EXPECT_GT(bar->locatorSize, 0);
    for (Style::ControlPainter const* part : {&bar->image, &bar->locator, &bar->imageDark, &bar->locatorDark}) {
      EXPECT_EQ(part->states[Style::Normal].images.GetCount(), 1);
      ExpectImagesLoaded(*part, "scroll bar");
    }
    EXPECT_NE(bar->image.states[Style::Normal].images[0]->bitmap.GetItem(7, 7),
              bar->imageDark.states[Style::Normal].images[0]->bitmap.GetItem(7, 7));
  }

  // Tabs, menu bar items, list and menu items, splitters, caption buttons.
  for (Style::ControlPainter const* part : {&style->tabSet.item, &style->tabSet.selectedItem})
    EXPECT_EQ(part->states[Style::Normal].images.GetCount(), 1);
  EXPECT_TRUE(Draws(style->menuBar.image.states[Style::Normal]));
  EXPECT_TRUE(Draws(style->menuBar.selectedItem.states[Style::Normal]));
  for (Style::ControlPainter const* item :
       {&style->listSelector, &style->listSelectedItem, &style->menuSelector, &style->menuSelectedItem})
    EXPECT_TRUE(Draws(item->states[Style::Normal]));
  for (Style::ControlPainter const* splitter : {&style->splitterV, &style->splitterH}) {
    EXPECT_EQ(splitter->states[Style::Normal].images.GetCount(), 1);
    EXPECT_TRUE(splitter->states[Style::Clicked].present);
  }
  EXPECT_TRUE(Draws(style->captionButton.painter.states[Style::HL]));
  for (Style::ControlPainter const* part : {&style->tabSet.item, &style->tabSet.selectedItem, &style->splitterV,
                                            &style->splitterH, &style->captionButton.painter})
    ExpectImagesLoaded(*part, "part");

  // The item check marks.
  for (MAlphaMask const* mask :
       {&style->controlCheckBox.iconOn, &style->controlCheckBox.iconOff, &style->controlCheckBox.iconGrayed}) {
    EXPECT_EQ(mask->GetWidth(), 8);
    EXPECT_EQ(mask->GetHeight(), 8);
  }
}

// The value colours follow the main colours: the span is coloured toward main colour 3 and keeps
// its hue when that colour changes.
TEST_F(BuiltInTexturedStyle, AccentsFollowTheMainColours) {
  auto style = Initialized();
  ASSERT_EQ(error_, "no error");
  MColor const amber = style->progressBar.selector.states[Style::Normal].images[0]->bitmap.GetItem(8, 8);
  EXPECT_GT(amber.red, amber.blue + 100);  // main colour 3 is 7F4C02: orange
  // The caption bar is main colour 0 itself (the colouring rounds down by at most one step).
  MColor const bar = style->windowPainter.normalCaption.painter.states[Style::Normal].color;
  EXPECT_NEAR(bar.red, 0x5A, 1);
  EXPECT_NEAR(bar.green, 0x6A, 1);
  EXPECT_NEAR(bar.blue, 0x7F, 1);

  auto green = std::make_unique<TestTexturedStyle>();
  green->SetResourceLibrary(*BuiltInStyleLibrary());
  green->GetResources().header.SetAttribute(S("MainColor3"), S("027F4CFF"));
  ASSERT_EQ(ErrorOf([&] { green->Initialize(windows_); }), "no error");
  MColor const span = green->progressBar.selector.states[Style::Normal].images[0]->bitmap.GetItem(8, 8);
  EXPECT_GT(span.green, span.red + 100);
}

// "InvertColors" turns the light surfaces dark once: a colour a state painter inherited from its
// control element would be inverted twice and come back light.
TEST_F(BuiltInTexturedStyle, InvertedColoursMakeTheSurfacesDark) {
  auto style = std::make_unique<TestTexturedStyle>();
  style->SetResourceLibrary(*BuiltInStyleLibrary());
  style->GetResources().header.SetAttribute(S("InvertColors"), S("1"));
  ASSERT_EQ(ErrorOf([&] { style->Initialize(windows_); }), "no error");
  auto brightness = [](MColor c) { return std::max({c.red, c.green, c.blue}); };
  for (Style::ControlPainter const* surface :
       {&style->windowPainter.painter, &style->panelPainter.painter, &style->controlPainter.painter,
        &style->editPainter.painter, &style->menuPainter.painter, &style->button.painter,
        &style->panelPainter.smallCaption.painter, &style->menuBar.image}) {
    for (int state = 0; state < Style::StateCount; ++state) {
      Style::Painter const& painter = surface->states[state];
      if (painter.present && painter.color.alpha != 0) {
        EXPECT_LT(brightness(painter.color), 60) << state;
      }
    }
  }
}

TEST_F(BuiltInTexturedStyle, TheScaleChoosesTheIconSize) {
  struct Case {
    char const* resizeY;
    int size;
  };
  for (Case const c : {Case{"1.0", 10}, Case{"1.3", 13}, Case{"1.7", 17}, Case{"2.1", 21}}) {
    auto style = Initialized(c.resizeY);
    ASSERT_EQ(error_, "no error") << c.resizeY;
    for (MAlphaMask const& icon : style->icons) {
      EXPECT_EQ(icon.GetWidth(), c.size) << c.resizeY;
      EXPECT_EQ(icon.GetHeight(), c.size) << c.resizeY;
    }
  }
}

// The compact style file of the style folder: found by its name and as the default style, and it
// initialises with its smaller captions, fonts and icon sets.
TEST_F(BuiltInTexturedStyle, MinimalisticLoadsByNameAndAsTheDefault) {
  std::string const folder = std::string(GlobalData) + "/MTexturedStyles";
  std::filesystem::create_directories(At(folder));
  std::filesystem::copy_file(M_MINIMALISTIC_STYLE, At(folder + "/Minimalistic.mstyle"));
  auto builtIn = Initialized();
  ASSERT_EQ(error_, "no error");

  for (char const* name : {"Minimalistic", ""}) {
    SCOPED_TRACE(name);
    auto style = std::make_unique<TestTexturedStyle>();
    MXmlItem settings;
    settings.SetName(S("StyleConfiguration"));
    if (*name) settings.SetAttribute(S("Style"), S(name));
    ASSERT_EQ(ErrorOf([&] { style->LoadConfiguration(settings); }), "no error");
    EXPECT_EQ(Text(style->styleName), "Minimalistic");
    ASSERT_EQ(ErrorOf([&] { style->Initialize(windows_); }), "no error");

    EXPECT_LT(style->windowPainter.largeCaption.captionHeight, builtIn->windowPainter.largeCaption.captionHeight);
    EXPECT_LT(style->fonts[MStdFont::Normal].GetLineHeight(), builtIn->fonts[MStdFont::Normal].GetLineHeight());
    EXPECT_EQ(style->knob.image.states[Style::Normal].images.GetCount(), 1);
    // Only the 10 and 13 pixel icons: a larger scale takes the 13-pixel set.
    EXPECT_EQ(style->icons[0].GetWidth(), 10);
    EXPECT_FALSE(style->GetResources().Exists(S("icon17_left")));
    style->GetResources().header.SetAttribute(S("ResizeY"), S("1.7"));
    ASSERT_EQ(ErrorOf([&] { style->Initialize(windows_); }), "no error");
    EXPECT_EQ(style->icons[0].GetWidth(), 13);
  }
}

// The start-up road: the module's resources come from the built-in bytes and no style settings
// exist anywhere; the window manager makes the default style and initialises it from "mstyle".
TEST_F(BuiltInTexturedStyle, WindowManagerStartsWithTheBuiltInStyle) {
  MUseBuiltInResources();
  MLoadGlobalResources();
  MModuleResourceBuffer = nullptr;
  MModuleResourceBufferSize = 0;
  ASSERT_TRUE(module_->resources.Exists(S("mstyle")));

  auto const saved = MWindows::DefaultStyleFactory;
  // The factory RegisterStyles installs; registration itself acts once per process and is
  // tested on its own.
  MWindows::DefaultStyleFactory = []() -> MStyle* { return new MTexturedStyle(); };
  {
    MWindows windows;
    EXPECT_EQ(ErrorOf([&] { windows.Initialize(nullptr, nullptr, nullptr, new MWindowSystemHeadless()); }), "no error");
    auto* style = dynamic_cast<MTexturedStyle*>(windows.DefaultStyle);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Text(style->GetResources().header.GetName()), "mstyle");
    EXPECT_TRUE(style->GetResources().IsInPlace()) << "the built-in style is read where it lies, not copied";
    EXPECT_NE(style->controlTypes[MControlType::Window].painter, nullptr);
    EXPECT_EQ(style->icons[0].GetWidth(), 10);
  }
  MWindows::DefaultStyleFactory = saved;
}

// Value controls in the built-in look: a tracker's span, an interval, knobs and rotators turned
// to their values, a switcher with its arrows (a PNG under M_STYLE_SCREENSHOTS when set).
TEST_F(BuiltInTexturedStyle, ValueControlsPaintTheirValues) {
  auto style = Initialized();
  ASSERT_EQ(error_, "no error");
  MControl root(nullptr, S("root"));
  root.SetStyle(style.get());
  MBitmap form(MVector2DT<int>(360, 200));
  form.Fill(MColor(255, 255, 255, 255));
  auto paint = [&](MControl& control, int x, int y, int w, int h) {
    return PaintControlInto(*style, control, form, MVector2DT<int>(x, y), MVector2DT<int>(w, h));
  };
  int low = 20, high = 80, from = 30, to = 70;
  MTracker quiet(&root, S("t1"), new MValueInt(&low, 0, 100), 1);
  MTracker loud(&root, S("t2"), new MValueInt(&high, 0, 100), 1);
  MTracker interval(&root, S("t3"), new MValueInt(&from, 0, 100), 1, new MValueInt(&to, 0, 100), 1);
  MBitmap const t1 = paint(quiet, 10, 10, 240, 24);
  MBitmap const t2 = paint(loud, 10, 40, 240, 24);
  paint(interval, 10, 70, 240, 24);
  EXPECT_GT(DifferingPixels(t1, t2), 20) << "the span follows the value";

  double none = 0, full = 1, gain = 0.5;
  MKnob knobLow(&root, S("k1"), new MValueDouble(&none, 0, 1), 1);
  knobLow.SetLabelContent(MContent("Gain", MContent::SingleLine));
  MKnob knobHigh(&root, S("k2"), new MValueDouble(&full, 0, 1), 1);
  knobHigh.SetLabelContent(MContent("Gain", MContent::SingleLine));
  MBitmap const k1 = paint(knobLow, 10, 104, 110, 40);
  MBitmap const k2 = paint(knobHigh, 130, 104, 110, 40);
  EXPECT_GT(DifferingPixels(k1, k2), 10) << "the knob turns with the value";
  MRotator rotator(&root, S("r"), new MValueVolume(&gain, 0, 1), 1);
  paint(rotator, 260, 10, 90, 60);

  int choice = 2;
  MSwitcher switcher(&root, S("s"), new MValueInt(&choice, 0, 5), 1);
  paint(switcher, 10, 156, 140, 24);

  if (char const* folder = std::getenv("M_STYLE_SCREENSHOTS"))
    form.SavePNG(Utf8(std::string(folder) + "/builtin-valuecontrols.png"));
}


// A message box in the built-in look, whose window has a caption and a frame: the button row and
// the picture, placed by side layouts, are shown whole inside the window's client area, and the
// picture holds the style's message bitmap.
TEST_F(BuiltInTexturedStyle, MessageBoxShowsItsButtonsAndPicture) {
  auto style = Initialized();
  ASSERT_EQ(error_, "no error");
  MWindowSystemHeadless system;
  windows_.WindowSystem = &system;
  windows_.DefaultStyle = style.get();
  MWindowsInstance = &windows_;
  system.Initialize(windows_);
  system.ScriptCall([&] {
    auto* box = dynamic_cast<MMessageDialogWindow*>(system.GetInnermostModalWindow());
    ASSERT_NE(box, nullptr);
    MRectT<int> const client = box->FullClientRect;
    ASSERT_GT(client.top, 0) << "the caption lies above the client area";
    auto expectShownWhole = [&](MControl& control) {
      // Where painting and hit tests put the control in the window.
      MVector2DT<int> const at = control.GetXY();
      MRectT<int> const rect(at.x, at.y, at.x + control.Size.x - 1, at.y + control.Size.y - 1);
      std::string const id = Text(control.ID);
      EXPECT_GT(rect.right, rect.left) << id;
      EXPECT_GT(rect.bottom, rect.top) << id;
      EXPECT_TRUE(rect.left >= client.left && rect.top >= client.top && rect.right <= client.right &&
                  rect.bottom <= client.bottom)
          << id << " at " << rect.left << "," << rect.top << " - " << rect.right << "," << rect.bottom;
      MRectT<int> const visible = control.VisibleRect;
      EXPECT_TRUE(visible.left == 0 && visible.top == 0 && visible.right == rect.right - rect.left &&
                  visible.bottom == rect.bottom - rect.top)
          << id << " is clipped";
    };
    expectShownWhole(*box->Buttons[0]);
    expectShownWhole(*box->ImageStatic);
    MBitmap const* picture = style->GetBitmap(MStdBitmap::Exclamation, box->ImageStatic, 0);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->GetWidth(), 1);
    EXPECT_GE(box->ImageStatic->Size.x, picture->GetWidth());
    EXPECT_GE(box->ImageStatic->Size.y, picture->GetHeight());
    EXPECT_LT(box->ImageStatic->GetX() + box->ImageStatic->Size.x, box->InfoStatic->GetX()) << "left of the text";
    box->EndModal(MModalValue::Ok);
  });
  MShowError(MContent("There are no installer data available. The installer is probably corrupt, please download "
                      "it again.", MContent::SingleLine),
             nullptr);
  MWindowsInstance = nullptr;
  windows_.WindowSystem = nullptr;
  windows_.DefaultStyle = nullptr;
}

}  // namespace

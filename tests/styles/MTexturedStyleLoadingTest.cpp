// The textured style's model and loading: construction values, the cascade of settings from a
// control element to its state painters and images, image processing and the descriptors.
#include <array>
#include <cmath>

#include "draw/MContrastBrightness.h"
#include "tests/styles/TexturedStyleTestSupport.h"

namespace styletest {
namespace {

MColor const Grey(100, 100, 100, 255);
// Three different channel values, so a change of contrast, brightness or colour shows up in each
// channel, which a grey pixel could not reveal.
MColor const Warm(200, 100, 50, 255);

// A textured style whose library holds the images "small" (10 x 6 grey), "wide" (40 x 8 grey),
// "warm" (2 x 2, channels 200, 100, 50) and "tall" (3 x 12 grey).
std::unique_ptr<TestTexturedStyle> StyleWithImages() {
  LibraryFile file;
  file.Add("small", Tga(10, 6, Grey));
  file.Add("wide", Tga(40, 8, Grey));
  file.Add("warm", Tga(2, 2, Warm));
  file.Add("tall", Tga(3, 12, Grey));
  auto style = std::make_unique<TestTexturedStyle>();
  style->SetResourceLibrary(*file.Library().release());
  return style;
}

// Takes the colour by value because InvertBrightness works in place. The caller's colour stays as
// it was and calls can be nested.
MColor Inverted(MColor color) {
  color.InvertBrightness();
  return color;
}

using Style = MTexturedStyle;

TEST(MTexturedStyleModel, ConstructionPaintsNothingAndHoldsLoadingDefaults) {
  TestTexturedStyle style;
  // Without a painter in the table a control type has nothing to draw with, so a style that was
  // only constructed paints no backgrounds.
  for (auto const& entry : style.controlTypes) EXPECT_EQ(entry.painter, nullptr);
  EXPECT_EQ(Text(style.defaultStyleName), "Minimalistic");
  EXPECT_TRUE(style.styleName.IsEmpty());
  MStyle::Info const info = style.GetInfo();
  EXPECT_EQ(Text(info.styleId), "MTexturedStyle");
  EXPECT_EQ(Text(info.description), "Universal textured style using XML definition");
  EXPECT_EQ(info.flag, 1);

  // Painters that only loading fills (the rotator's, a disabled value button) must be defined.
  for (Style::ControlPainter const* painter : {&style.rotator.image, &style.knob.selector, &style.tracker.valueButton,
                                               &style.windowPainter.smallCaption.painter, &style.splitterH}) {
    // The defaults are checked for each state, since a definition may leave states out and their
    // values are then still read.
    for (int s = 0; s < Style::StateCount; ++s) {
      Style::Painter const& state = painter->states[s];
      EXPECT_EQ(painter->stateAlpha[s], 255);
      EXPECT_FALSE(state.present);
      EXPECT_EQ(state.images.GetCount(), 0);
      EXPECT_EQ(state.frameValue, nullptr);
      EXPECT_EQ(state.lineWidth, 1);
      EXPECT_EQ(state.op, MColorOp::AlphaBlend);
      EXPECT_EQ(state.alpha, 255);
      EXPECT_EQ(state.gradient, 16);
      EXPECT_EQ(state.gradientType, MGradientType::VerticalDouble);
      EXPECT_EQ(state.inversion, MControlInversionAlgorithm::Automatic);
    }
    EXPECT_EQ(painter->borderX + painter->borderY + painter->contentOffsetX + painter->contentOffsetY, 0);
    EXPECT_EQ(painter->defLayoutBorderX + painter->defLayoutBorderY + painter->invertClicked, 0);
  }
  EXPECT_EQ(style.rotator.baseAngle, 0.0);
  EXPECT_EQ(style.rotator.enableValueButton, 0);
  EXPECT_EQ(style.checkBox.contentSpace, 0);
  EXPECT_EQ(style.windowPainter.normalCaption.captionHeight, 0);
  EXPECT_EQ(style.controlCheckBox.alpha, 255);
  EXPECT_EQ(style.controlCheckBox.iconOn.GetWidth(), 0);
}

TEST(MTexturedStyleModel, CopiedControlPainterOwnsItsImagesAndSharesFrameValues) {
  auto style = StyleWithImages();
  auto xml = Xml(R"(<c><normal><image id="small"/><image id="wide"/></normal><hl><image id="warm"/></hl></c>)");
  Style::ControlPainter source;
  source.Load(*xml, *style);
  // A painter stores the address of the frame value and not the number. The copy must therefore
  // point at this same variable, so that a later change of the frame reaches both painters.
  double frame = 0.25;
  source.states[Style::Normal].frameValue = &frame;

  Style::ControlPainter copy;
  // The target is filled first so that assignment has something to replace. If it merely added
  // images, the normal state would end up with three instead of two.
  copy.Load(*Xml(R"(<c><normal><image id="tall"/></normal></c>)"), *style);
  copy = source;
  // Emptying the source after the copy shows who owns the images: had only the pointers been
  // copied, the checks below would look at images the source has already given up.
  for (auto& state : source.states) state.images.Clear(false, true);

  ASSERT_EQ(copy.states[Style::Normal].images.GetCount(), 2);
  EXPECT_EQ(copy.states[Style::Normal].images[1]->bitmap.GetWidth(), 40);
  ASSERT_EQ(copy.states[Style::HL].images.GetCount(), 1);
  EXPECT_EQ(copy.states[Style::HL].images[0]->bitmap.GetItem(0, 0).red, 200);
  EXPECT_EQ(copy.states[Style::Normal].frameValue, &frame);
}

// ---- the cascade ----

TEST(MTexturedStyleCascade, StatePaintersInheritFromTheControlElementOnly) {
  for (char inverted : {0, 1}) {
    SCOPED_TRACE(int(inverted));
    auto style = StyleWithImages();
    // Has to be set before Load, because colours are inverted while they are read and not when
    // they are painted.
    style->inverted = inverted;
    Style::ControlPainter painter;
    painter.Load(*Xml(R"(<c color="11223344" op="Add" gradienttype="Horizontal" minw="7" linewidth="3">)"
                      R"(<normal op="" linewidth="5"/><focused color="55667788" op="Darken"/><hl/></c>)"),
                 *style);
    // The attribute lists red, green, blue and alpha as two hex digits each, so "11223344" has an
    // alpha of 0x44.
    MColor const inherited(0x11, 0x22, 0x33, 0x44);
    MColor const given(0x55, 0x66, 0x77, 0x88);
    Style::Painter const& normal = painter.states[Style::Normal];
    Style::Painter const& focused = painter.states[Style::Focused];
    Style::Painter const& hl = painter.states[Style::HL];
    // Inverted once on the control element and once more on each state painter that inherits it.
    EXPECT_EQ(normal.color, inverted ? Inverted(Inverted(inherited)) : inherited);
    // A colour given on the state itself replaces the inherited one, so it goes through a single
    // inversion, whereas "normal" above inverts a value that was already inverted.
    EXPECT_EQ(focused.color, inverted ? Inverted(given) : given);
    EXPECT_EQ(normal.op, MColorOp::Add);  // present but empty inherits
    EXPECT_EQ(focused.op, MColorOp::Darken);
    EXPECT_EQ(normal.gradientType, MGradientType::Horizontal);
    EXPECT_EQ(normal.lineWidth, 5);
    EXPECT_EQ(hl.lineWidth, 3);  // from the control element, not from "normal"
    EXPECT_TRUE(hl.present);
    // A state without an element stays absent, even though the control element offers values it
    // could inherit.
    EXPECT_FALSE(painter.states[Style::Clicked].present);
  }
}

TEST(MTexturedStyleCascade, AMissingNormalElementStillGivesAPresentPainter) {
  auto style = StyleWithImages();
  auto xml = Xml(R"(<c alpha="90" borderx="4" Disabledalpha="7"/>)");
  Style::ControlPainter painter;
  // A second load must leave an absent state without the images of the first.
  painter.Load(*Xml(R"(<c><focused><image id="small"/></focused></c>)"), *style);
  // The second definition has no "focused" element. Loading must clear that state, or the painter
  // would go on drawing the "small" image of the first definition.
  painter.Load(*xml, *style);
  EXPECT_TRUE(painter.states[Style::Normal].present);
  EXPECT_EQ(painter.states[Style::Normal].images.GetCount(), 0);
  EXPECT_EQ(painter.states[Style::Normal].alpha, 90);
  EXPECT_FALSE(painter.states[Style::Focused].present);
  EXPECT_EQ(painter.states[Style::Focused].images.GetCount(), 0);
  // The attribute name is the state's name followed by "alpha". It changes only that state's
  // entry, and the others keep 255. It is also separate from "alpha", which the normal painter
  // inherits as 90.
  EXPECT_EQ(painter.stateAlpha[Style::Disabled], 7);
  EXPECT_EQ(painter.stateAlpha[Style::Normal], 255);
  EXPECT_EQ(painter.borderX, 4);
  // Loading adds the missing "normal" element to the definition itself. The XML passed to Load is
  // therefore modified, and code that reads it afterwards sees the new element.
  EXPECT_NE(xml->GetExistingSubItem(S("normal")), nullptr);
}

TEST(MTexturedStyleCascade, KeywordsAndTheirErrors) {
  struct Case {
    char const* xml;
    char const* message;  // "" when it loads
    int gradientType;
  };
  // Keywords fail in two ways. An unknown op or fill throws, but an unknown gradient type silently
  // becomes Vertical. So does an empty one, which thus differs from the VerticalDouble of a newly
  // constructed painter. Upper and lower case are treated alike.
  Case const cases[] = {
      {R"(<c op="Foo"/>)", "Invalid MColorOp identifier to parse (Foo).", 0},
      {R"(<c><normal op="Bar"/></c>)", "Invalid MColorOp identifier to parse (Bar).", 0},
      {R"(<c hfill="Tiles"/>)", "Invalid MBitmapFill identifier to parse (Tiles).", 0},
      {R"(<c><normal><image id="small" fill="Wave"/></normal></c>)", "Invalid MBitmapFill identifier to parse (Wave).", 0},
      {R"(<c gradienttype="Diagonal"/>)", "", MGradientType::Vertical},
      {R"(<c gradienttype=""/>)", "", MGradientType::Vertical},
      {R"(<c gradienttype="horizontal DOUBLE"/>)", "", MGradientType::HorizontalDouble},
      {R"(<c><normal><image/></normal></c>)", "Could not find required attribute (id).", 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    auto style = StyleWithImages();
    Style::ControlPainter painter;
    auto xml = Xml(c.xml);
    EXPECT_EQ(ThrownMessage([&] { painter.Load(*xml, *style); }), c.message);
    // The gradient type means something only after a successful load. When Load throws, the
    // painter is left partly filled and is not examined.
    if (!*c.message) {
      EXPECT_EQ(painter.states[Style::Normal].gradientType, c.gradientType);
    }
  }
}

// ---- images ----

TEST(MTexturedStyleImages, SettingsAndProcessing) {
  struct Case {
    char const* attributes;
    int minW, minH;
    MColor pixel;  // pixel (0, 0) of the "warm" image after loading
    bool changed;
  };
  // A minimal size is raised to twice the corner plus one, so hcorner 4 turns 3 into 9 but leaves
  // 10 alone. Contrast 2 doubles the distance from the middle of the range: 100 drops to 73, while
  // 200 and 50 are clamped to 255 and 0. Brightness 0.1 adds 0.1 x 255, cut to 25. Alpha stays the
  // same.
  Case const cases[] = {
      {R"(minw="3" hcorner="4")", 9, 1, Warm, false},
      {R"(minw="10" hcorner="4" minh="2" vcorner="1")", 10, 3, Warm, false},
      {R"(minw="0" hcorner="0")", 1, 1, Warm, false},
      {R"(changecontrast="2")", 1, 1, MColor(255, 73, 0, 255), true},
      {R"(changecontrast="1" changebrightness="0")", 1, 1, Warm, false},
      {R"(changebrightness="0.1")", 1, 1, MColor(225, 125, 75, 255), true},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.attributes);
    auto style = StyleWithImages();
    Style::Painter painter;
    painter.Load(*Xml(std::string("<n><image id=\"warm\" ") + c.attributes + "/></n>"), *style, Style::LoadingDefaults());
    ASSERT_EQ(painter.images.GetCount(), 1);
    Style::Painter::Image const& image = *painter.images[0];
    EXPECT_EQ(image.minW, c.minW);
    EXPECT_EQ(image.minH, c.minH);
    EXPECT_EQ(image.bitmap.GetItem(1, 1), c.pixel);
    // Neutral values, such as contrast 1 with brightness 0, must skip the pass altogether. The
    // changed flag is the only trace of a pass that alters no pixel.
    EXPECT_EQ(image.bitmap.IsChanged(), c.changed);
  }
}

TEST(MTexturedStyleImages, SaturationOffsetIsTruncatedButThePassStillRuns) {
  auto style = StyleWithImages();
  Style::Painter painter;
  // The same picture is loaded twice, with and without the attribute. Each entry has its own
  // bitmap, so processing the first must not mark the second as changed.
  painter.Load(*Xml(R"(<n><image id="small" changesaturation="0.9"/><image id="small"/></n>)"), *style,
               Style::LoadingDefaults());
  EXPECT_EQ(painter.images[0]->bitmap.GetItem(0, 0), Grey);  // offset 0, factor 1
  EXPECT_TRUE(painter.images[0]->bitmap.IsChanged());
  EXPECT_FALSE(painter.images[1]->bitmap.IsChanged());
}

TEST(MTexturedStyleImages, ImagesInheritFromTheirPainterAndTheLastGivesTheSize) {
  auto style = StyleWithImages();
  Style::LoadingDefaults defaults;
  defaults.image.hCorner = 2;
  Style::Painter painter;
  // The corners reach the images from two levels: hcorner 2 from the defaults passed in, vcorner 3
  // from the painter element. The minh of 1 on "small" is below 2 x 3 + 1 and is raised to 7.
  auto xml = Xml(R"(<n vcorner="3" width="20"><image id="wide" minw="30"/><image id="small" minh="1"/></n>)");
  painter.Load(*xml, *style, defaults);
  ASSERT_EQ(painter.images.GetCount(), 2);
  EXPECT_EQ(painter.images[0]->hCorner, 2);
  EXPECT_EQ(painter.images[1]->minH, 7);  // 2 x vcorner + 1
  EXPECT_EQ(painter.width, 20);           // max(20, 10): the second image only
  EXPECT_EQ(painter.height, 6);

  // The size now follows the images' minimal sizes, and the first image counts too: the minw of 30
  // on "wide" exceeds the width of 20. The height is the 7 that the corners require.
  xml->SetAttribute(S("minimalsizebycorners"), S("1"));
  painter.Load(*xml, *style, defaults);
  EXPECT_EQ(painter.width, 30);
  EXPECT_EQ(painter.height, 7);
}

TEST(MTexturedStyleImages, ColorizingTowardAMainColor) {
  auto style = StyleWithImages();
  // The main colours must be in place before Load, which works them into the pixels and into the
  // painter's own colour.
  style->mainColors[1] = MColor(0, 0, 255, 255);
  Style::Painter painter;
  painter.Load(*Xml(R"(<n color="808080" changecolortomain1="255"><image id="warm"/></n>)"), *style,
               Style::LoadingDefaults());
  MColor target = style->mainColors[1];  // alpha ((255 + 1) x 255) >> 8
  // The expected pixel is computed with the library's own Colorize, so the test pins which colour
  // and flags Load passes on, not the colour formula. One pixel is enough because "warm" has a
  // single colour.
  MBitmap expected;
  expected.Create(MVector2DT<int>(1, 1));
  expected.GetItem(0, 0) = Warm;
  expected.Colorize(target, true, true);
  MColor color(0x80, 0x80, 0x80, 255);
  color.Colorize(target, true, true);
  EXPECT_EQ(painter.images[0]->bitmap.GetItem(0, 0), expected.GetItem(0, 0));
  // Guards against both sides being equal merely because colorizing did nothing.
  EXPECT_NE(painter.images[0]->bitmap.GetItem(0, 0), Warm);
  EXPECT_TRUE(painter.images[0]->bitmap.IsChanged());
  EXPECT_EQ(painter.color, color);
}

TEST(MContrastBrightness, ClipAndPalette) {
  MBitmap bitmap;
  bitmap.Create(MVector2DT<int>(3, 1));
  for (int x = 0; x < 3; ++x) bitmap.GetItem(x, 0) = MColor(200, 100, 0, 9);
  // Edges are inclusive, so this clip covers exactly the middle pixel. The first pixel must keep
  // its values.
  bitmap.SetClipRect(MRectT<int>(1, 0, 1, 0));
  // Contrast is given in units of 1/255, so 510 means a factor of 2 and 255 means no change. The
  // pixel gets the same 255, 73, 0 that changecontrast="2" yields, and its alpha of 9 is kept.
  MContrastBrightness{510, 0}.Process(bitmap);
  EXPECT_EQ(bitmap.GetItem(0, 0), MColor(200, 100, 0, 9));
  EXPECT_EQ(bitmap.GetItem(1, 0), MColor(255, 73, 0, 9));
  MContrastBrightness{255, 0}.Process(bitmap);
  EXPECT_EQ(bitmap.GetItem(1, 0), MColor(255, 73, 0, 9));

  MPalette palette;
  MBitmap indexed;
  indexed.CreatePalletized(MVector2DT<int>(2, 2), palette);
  MColor const before = indexed.GetPalette()[0];
  // A palettized bitmap keeps its palette, even with strong values for both contrast and
  // brightness.
  MContrastBrightness{510, 100}.Process(indexed);
  EXPECT_EQ(indexed.GetPalette()[0], before);
}

// ---- descriptors ----

TEST(MTexturedStyleDescriptors, ScrollBarWithoutDarkVariantCopiesTheNormalOne) {
  auto style = StyleWithImages();
  Style::ScrollBarDescriptor bar;
  // The definition has no elements for the dark variant, so both dark painters have to be filled
  // from "image" and "locator". The locator size of 12 is the height of "tall".
  bar.Load(*Xml(R"(<s arrowsize="14"><image><normal><image id="wide"/></normal></image>)"
                R"(<locator><normal><image id="tall"/></normal></locator></s>)"),
           *style);
  EXPECT_EQ(bar.arrowSize, 14);
  EXPECT_EQ(bar.locatorSize, 12);
  ASSERT_EQ(bar.imageDark.states[Style::Normal].images.GetCount(), 1);
  // Clearing the normal painter shows that the dark one holds its own images and doesn't borrow
  // them.
  bar.image.states[Style::Normal].images.Clear(false, true);
  ASSERT_EQ(bar.imageDark.states[Style::Normal].images.GetCount(), 1);
  EXPECT_EQ(bar.imageDark.states[Style::Normal].images[0]->bitmap.GetWidth(), 40);
  EXPECT_EQ(bar.locatorDark.states[Style::Normal].images[0]->bitmap.GetHeight(), 12);
}

TEST(MTexturedStyleDescriptors, ValueButtonIsAtLeastSixtyDesignUnitsWide) {
  auto style = StyleWithImages();
  // Set before Load because design units are converted while loading. The lower limit of 60 is
  // applied first and the scale afterwards, so a 40 wide image gives 60 x 1.5 = 90.
  style->resizeX = 1.5;
  Style::TrackerDescriptor tracker;
  tracker.Load(*Xml(R"(<t enablevaluebutton="1"><image><normal><image id="small"/></normal></image>)"
                    R"(<valuebutton><normal><image id="wide" minw="70"/></normal></valuebutton></t>)"),
               *style);
  Style::Painter const& button = tracker.valueButton.states[Style::Normal];
  EXPECT_EQ(button.width, 90);            // ConvertStandardX(max(40, 60))
  EXPECT_EQ(button.images[0]->minW, 105);  // ConvertStandardX(max(70, 60))
  tracker.UpdateSizes(*style, MControlType::Tracker);
  // The value button sits beside the track, so the widths add up: 10 for "small" plus 90 for the
  // button. The height is the larger of 6 and 8, as resizeY was left alone.
  EXPECT_EQ(style->minimalSizes[MControlType::Tracker], MVector2DT<int>(100, 8));
  EXPECT_EQ(style->defaultSizes[MControlType::Tracker], MVector2DT<int>(100, 8));
}

TEST(MTexturedStyleDescriptors, RequiredAttributes) {
  struct Case {
    char const* xml;
    char const* message;
  };
  Case const cases[] = {
      {R"(<w><normalcaption captionheight="1"/><largecaption captionheight="1"/></w>)",
       "Could not find required attribute (captionheight)."},  // "smallcaption" created empty
      {R"(<w><smallcaption captionheight="1"/><normalcaption/><largecaption captionheight="1"/></w>)",
       "Could not find required attribute (captionheight)."},
      {R"(<w><smallcaption captionheight="12" captionimageheight="9" captionfont="BOLD"/>)"
       R"(<normalcaption captionheight="1"/><largecaption captionheight="1"/></w>)",
       ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.xml);
    auto style = StyleWithImages();
    // Caption heights are design units too and get doubled: 12 becomes 24 and 9 becomes 18. The
    // normal caption gives no image height, so that falls back to its caption height of 1, doubled
    // to 2.
    style->resizeY = 2.0;
    Style::ControlWithCaptionPainter painter;
    auto xml = Xml(c.xml);
    EXPECT_EQ(ThrownMessage([&] { painter.Load(*xml, *style); }), c.message);
    if (!*c.message) {
      EXPECT_EQ(painter.smallCaption.captionHeight, 24);
      EXPECT_EQ(painter.smallCaption.captionImageHeight, 18);
      EXPECT_EQ(painter.smallCaption.captionFont, MStdFont::Bold);
      // No caption in the definition mentions centring, so this is the value that loading assumes
      // by default.
      EXPECT_TRUE(painter.smallCaption.centerText);
      EXPECT_EQ(painter.normalCaption.captionImageHeight, 2);
    }
  }
  auto style = StyleWithImages();
  Style::ScrollBarDescriptor bar;
  auto xml = Xml("<s/>");
  EXPECT_EQ(ThrownMessage([&] { bar.Load(*xml, *style); }), "Could not find required attribute (arrowsize).");
}

TEST(MTexturedStyleDescriptors, CheckBoxRaisesTheSizeTablesOfItsType) {
  auto style = StyleWithImages();
  // Sizes already in the table take part in the maximum. From 5 x 7, "small" (10 x 6) raises the
  // width to 10 and "tall" (3 x 12) raises the height to 12.
  style->minimalSizes[MControlType::CheckBox] = MVector2DT<int>(5, 7);
  Style::CheckBoxDescriptor box;
  box.Load(*Xml(R"(<b><image><normal><image id="small"/></normal></image><on><normal><image id="tall"/></normal></on></b>)"),
           *style, MControlType::CheckBox);
  EXPECT_EQ(style->minimalSizes[MControlType::CheckBox], MVector2DT<int>(10, 12));
  EXPECT_EQ(box.contentSpace, 2);
  // The definition has no "grayed" element, yet its normal state is present, so the third state of
  // a check box can be painted.
  EXPECT_TRUE(box.grayed.states[Style::Normal].present);
}

// A knob reloaded from a definition without images, frame strips or value button must not keep
// those of the earlier style.
TEST(MTexturedStyleDescriptors, RotatorReloadStartsFromEmptyPainters) {
  auto style = StyleWithImages();
  Style::RotatorDescriptor knob;
  knob.Load(*Xml(R"(<k enablemultiimage="1" enablevaluebutton="1"><image><normal><image id="tall"/></normal></image>)"
                 R"(<selector><normal><image id="small"/></normal></selector>)"
                 R"(<valuebutton><normal><image id="wide"/></normal></valuebutton></k>)"),
            *style);
  // With multi-image enabled, the states point at the frame value inside the descriptor. That
  // holds for "clicked" too, which has no element in this definition.
  EXPECT_EQ(knob.image.states[Style::Clicked].frameValue, &knob.frameValue);
  // "tall" is read as a strip of square frames, so the knob's size is one frame of 3 x 3 and not
  // the whole 3 x 12 picture.
  EXPECT_EQ(knob.image.GetSize(), MVector2DT<int>(3, 3));
  // A definition without an angle gets a quarter of pi, that is 45 degrees, although a newly
  // constructed descriptor holds 0.
  EXPECT_NEAR(knob.baseAngle, std::acos(-1.0) / 4, 1e-12);
  knob.UpdateSizes(*style, MControlType::Knob);
  // Here each axis takes the larger value, 40 x 8 from the button against 3 x 3 from the frame.
  // The tracker, in contrast, adds the widths.
  EXPECT_EQ(style->minimalSizes[MControlType::Knob], MVector2DT<int>(40, 8));

  // Here even the normal state must end up absent. A control painter's own Load would make it
  // present without an element, so the knob has to reset its painters instead of just loading them
  // again.
  knob.Load(*Xml("<k/>"), *style);
  for (Style::ControlPainter const* painter : {&knob.image, &knob.selector, &knob.valueButton}) {
    for (auto const& state : painter->states) {
      EXPECT_FALSE(state.present);
      EXPECT_EQ(state.images.GetCount(), 0);
      EXPECT_EQ(state.frameValue, nullptr);
    }
  }
  knob.UpdateSizes(*style, MControlType::Knob);
  // The entry falls from 40 x 8 to zero, so UpdateSizes overwrites the table, whereas loading a
  // check box only raises it.
  EXPECT_EQ(style->minimalSizes[MControlType::Knob], MVector2DT<int>(0, 0));
}

}  // namespace
}  // namespace styletest

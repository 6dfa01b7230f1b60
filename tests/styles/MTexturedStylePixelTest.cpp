// The textured style's painting rules as pixels through the software drawer: nine-patch corners,
// tiling against stretching, state choice, alpha, contrast, the rectangle's gradient; and a form
// of buttons, check boxes, scroll bars, a progress bar and a tracker painted with a small style
// compared with its golden image (written as a PNG under M_STYLE_SCREENSHOTS when that variable
// names a folder).
#include <cstdlib>

#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "draw/MFont.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/styles/TexturedStyleTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "widgets/MCheckBox.h"
#include "widgets/MKnob.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MSwitcher.h"
#include "widgets/MTracker.h"
#include "widgets/MValueNumber.h"
#include "widgets/MValueUnits.h"

namespace styletest {
namespace {

using Style = MTexturedStyle;
using Rect = MRectT<int>;
using V = MVector2DT<int>;

MColor const Red(255, 0, 0, 255);
MColor const Green(0, 255, 0, 255);
MColor const Blue(0, 0, 255, 255);
MColor const White(255, 255, 255, 255);

// Stretching blends neighbouring pixels and loses a step or two of 255.
::testing::AssertionResult Near(MColor a, MColor b) {
  for (int d : {a.red - b.red, a.green - b.green, a.blue - b.blue, a.alpha - b.alpha})
    if (d > 3 || d < -3) return ::testing::AssertionFailure() << a << " is not near " << b;
  return ::testing::AssertionSuccess();
}

// 6 x 6: 2-pixel red corners, green edges, a blue middle.
Bytes NinePatch() {
  return TgaOf(6, 6, [](int x, int y) {
    bool const edgeX = x < 2 || x > 3;
    bool const edgeY = y < 2 || y > 3;
    return edgeX && edgeY ? Red : edgeX || edgeY ? Green : Blue;
  });
}

// 4 x 1 greys 0, 80, 160, 240.
Bytes Ramp() {
  return TgaOf(4, 1, [](int x, int) {
    auto const v = static_cast<unsigned char>(80 * x);
    return MColor(v, v, v, 255);
  });
}

// A button face: a dark 1-pixel frame with cut corners around a vertical gradient from `top` to
// `bottom`.
Bytes Face(int w, int h, MColor top, MColor bottom) {
  return TgaOf(w, h, [=](int x, int y) {
    bool const corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
    if (corner) return MColor(0, 0, 0, 0);
    if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return MColor(70, 76, 90, 255);
    auto mix = [&](unsigned char a, unsigned char b) {
      return static_cast<unsigned char>(a + (b - a) * (y - 1) / std::max(1, h - 3));
    };
    return MColor(mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 255);
  });
}

// A 13 x 13 check mark box or radio disc, `on` with its mark.
Bytes Mark(bool radio, bool on) {
  return TgaOf(13, 13, [=](int x, int y) {
    int const dx = x - 6, dy = y - 6;
    int const d2 = dx * dx + dy * dy;
    bool const inside = radio ? d2 <= 36 : true;
    bool const frame = radio ? d2 > 25 && d2 <= 36 : x == 0 || y == 0 || x == 12 || y == 12;
    if (!inside) return MColor(0, 0, 0, 0);
    if (frame) return MColor(70, 76, 90, 255);
    // A disc, or a tick: down from (3, 6) to (5, 8), then up to (9, 4), two pixels thick.
    bool const tick =
        (x >= 3 && x <= 5 && (y == x + 3 || y == x + 4)) || (x >= 5 && x <= 9 && (y == 13 - x || y == 14 - x));
    bool const mark = radio ? d2 <= 6 : tick;
    return on && mark ? MColor(30, 90, 200, 255) : White;
  });
}

class PixelTest : public guitest::HeadlessFixture<MTexturedStyle> {
protected:
  PixelTest() {
    file.Add("ninepatch", NinePatch());
    file.Add("ramp", Ramp());
    file.Add("black", Tga(4, 4, MColor(0, 0, 0, 255)));
    file.Add("red", Tga(4, 4, Red));
    file.Add("warm", Tga(4, 4, MColor(200, 100, 50, 255)));
    file.Add("face", Face(16, 16, MColor(250, 250, 252, 255), MColor(214, 218, 226, 255)));
    file.Add("facehl", Face(16, 16, MColor(240, 246, 255, 255), MColor(190, 212, 245, 255)));
    file.Add("facedown", Face(16, 16, MColor(180, 196, 225, 255), MColor(210, 222, 240, 255)));
    file.Add("track", Face(8, 8, MColor(205, 208, 214, 255), MColor(225, 228, 232, 255)));
    file.Add("span", Face(8, 8, MColor(90, 150, 235, 255), MColor(40, 95, 190, 255)));
    file.Add("checkoff", Mark(false, false));
    file.Add("checkon", Mark(false, true));
    file.Add("radiooff", Mark(true, false));
    file.Add("radioon", Mark(true, true));
  }

  void Init() { style.SetResourceLibrary(*file.Library().release()); }
  void Load(Style::ControlPainter& painter, std::string const& xml) { painter.Load(*Xml(xml), style); }

  // The painter's normal state into a white bitmap of the size.
  MBitmap Painted(Style::ControlPainter& painter, V size, MControlState::Set state = MControlState::Enabled,
                  char stretch = 1) {
    MBitmap bitmap(size);
    bitmap.Fill(White);
    MDrawerToMBitmap drawer(&bitmap);
    painter.Paint(drawer, Rect(0, 0, size.x - 1, size.y - 1), state, stretch);
    return bitmap;
  }

  LibraryFile file;
};

TEST_F(PixelTest, NinePatchKeepsItsCornersAndStretchesEdgesAndMiddle) {
  Init();
  Style::ControlPainter painter;
  Load(painter, R"(<c op="Copy"><normal><image id="ninepatch" hcorner="2" vcorner="2"/></normal></c>)");
  MBitmap const b = Painted(painter, V(20, 12));
  for (V p : {V(0, 0), V(1, 1), V(18, 0), V(19, 1), V(0, 10), V(1, 11), V(18, 10), V(19, 11)})
    EXPECT_EQ(b.GetItem(p.x, p.y), Red) << p.x << "," << p.y;  // blitted as they are
  for (V p : {V(2, 0), V(17, 1), V(0, 2), V(19, 9), V(9, 11)})
    EXPECT_TRUE(Near(b.GetItem(p.x, p.y), Green)) << p.x << "," << p.y;
  for (V p : {V(2, 2), V(17, 9), V(10, 6)}) EXPECT_TRUE(Near(b.GetItem(p.x, p.y), Blue)) << p.x << "," << p.y;
}

TEST_F(PixelTest, PatternFillsRepeatWhereStretchingSpreads) {
  Init();
  Style::ControlPainter pattern, stretched;
  Load(pattern, R"(<c op="Copy"><normal><image id="ramp" fill="Pattern"/></normal></c>)");
  Load(stretched, R"(<c><normal><image id="ramp"/></normal></c>)");
  MBitmap const p = Painted(pattern, V(12, 1));
  MBitmap const s = Painted(stretched, V(12, 1));
  for (int x = 0; x < 12; ++x) EXPECT_EQ(p.GetItem(x, 0).red, 80 * (x % 4)) << x;
  EXPECT_LT(s.GetItem(0, 0).red, 40);
  EXPECT_GT(s.GetItem(11, 0).red, 200);
  for (int x = 1; x < 12; ++x) EXPECT_GE(s.GetItem(x, 0).red, s.GetItem(x - 1, 0).red) << x;
}

TEST_F(PixelTest, StatesChooseTheirImageAndAlphasFadeIt) {
  Init();
  Style::ControlPainter painter;
  Load(painter, R"(<c Disabledalpha="64"><normal alpha="128"><image id="black"/></normal>)"
                R"(<hl op="Copy"><image id="red"/></hl></c>)");
  EXPECT_EQ(Painted(painter, V(4, 4), MControlState::Enabled | MControlState::Highlighted).GetItem(1, 1), Red);
  // Painter alpha 128 of 255: ((128 + 1) x 255) >> 8 = 128 over white.
  MColor const half = Painted(painter, V(4, 4)).GetItem(1, 1);
  EXPECT_NEAR(half.red, 127, 1);
  // Disabled: the normal painter at ((128 + 1) x 64) >> 8 = 32.
  MColor const faint = Painted(painter, V(4, 4), 0).GetItem(1, 1);
  EXPECT_NEAR(faint.red, 255 - 32, 1);
}

TEST_F(PixelTest, ContrastChangedImagesPaintTheirNewChannels) {
  file.Add("mid", Tga(4, 4, MColor(200, 100, 128, 255)));
  Init();
  Style::ControlPainter painter;
  Load(painter, R"(<c op="Copy"><normal><image id="mid" changecontrast="2"/></normal></c>)");
  MColor const c = Painted(painter, V(4, 4)).GetItem(2, 2);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.green, 73);
}

TEST_F(PixelTest, TheRectangleLayerFillsWithItsGradientOverTheImage) {
  Init();
  Style::ControlPainter painter;
  Load(
      painter,
      R"(<c op="Copy" color="C86432FF" gradient="16" gradienttype="Vertical" rectangleborderx="2" rectanglebordery="2">)"
      R"(<normal><image id="red"/></normal></c>)");
  MBitmap const b = Painted(painter, V(12, 20));
  EXPECT_TRUE(Near(b.GetItem(0, 0), Red));  // the image outside the rectangle
  EXPECT_TRUE(Near(b.GetItem(5, 2), MColor(200, 100, 50, 255)));
  MColor const bottom = b.GetItem(5, 17);
  EXPECT_NEAR(bottom.red, 184, 2);
  EXPECT_NEAR(bottom.green, 92, 2);
  EXPECT_NEAR(bottom.blue, 46, 2);
}

// A form painted control by control, as the window's paint would, each into its own sub-drawer.
TEST_F(PixelTest, AFormOfControls) {
  Init();
  Load(style.windowPainter.painter, R"(<c color="ECEEF2FF" gradient="12"/>)");
  std::string const button = R"(<c Disabledalpha="110"><normal><image id="face" hcorner="3" vcorner="3"/></normal>)"
                             R"(<hl><image id="facehl" hcorner="3" vcorner="3"/></hl>)"
                             R"(<clicked><image id="facedown" hcorner="3" vcorner="3"/></clicked></c>)";
  Load(style.button.painter, button);
  Load(style.checkBox.on, R"(<c><normal><image id="checkon"/></normal></c>)");
  Load(style.checkBox.off, R"(<c><normal><image id="checkoff"/></normal></c>)");
  Load(style.radioButton.on, R"(<c><normal><image id="radioon"/></normal></c>)");
  Load(style.radioButton.off, R"(<c><normal><image id="radiooff"/></normal></c>)");
  for (Style::ScrollBarDescriptor* bar : {&style.hScrollBar, &style.vScrollBar}) {
    Load(bar->image, R"(<c><normal><image id="track" hcorner="2" vcorner="2"/></normal></c>)");
    Load(bar->locator, button);
    bar->arrowSize = 14;
    bar->locatorSize = 10;
  }
  for (Style::TrackerDescriptor* t : {&style.progressBar, &style.tracker}) {
    Load(t->image, R"(<c><normal><image id="track" hcorner="2" vcorner="2"/></normal></c>)");
    Load(t->selector, R"(<c><normal><image id="span" hcorner="2" vcorner="2"/></normal></c>)");
    t->borderSize = 1;
  }

  MBitmap form(V(320, 200));
  form.Fill(White);
  MDrawerToMBitmap root(&form);
  MControl window(nullptr, MString("w"));
  window.ControlType = MControlType::Window;
  window.Size = V(320, 200);
  window.Flags.ResizableX = window.Flags.ResizableY = false;
  style.PaintBackground(window, root);

  class Control : public MControl {
  public:
    using MControl::MControl;
    int GetControlState() override { return state; }
    int state = MControlState::Enabled;
  };
  auto paint = [&](MControl& control, V at, V size) {
    control.Size = size;
    MDrawer sub(&root, at, size);
    style.PaintBackground(control, sub);
  };
  int const states[] = {MControlState::Enabled, MControlState::Enabled | MControlState::Highlighted,
                        MControlState::Enabled | MControlState::Clicked, 0};
  for (int i = 0; i < 4; ++i) {
    auto* b = new Control(&window, MString("b"));
    b->ControlType = MControlType::Button;
    b->state = states[i];
    paint(*b, V(10 + 75 * i, 10), V(68, 24));
  }
  for (int i = 0; i < 4; ++i) {
    auto* box = new MCheckBox(&window, MString("c"));
    box->RadioButton = i >= 2;
    box->SetCheck(MTypeStorage<char, char>(char(i % 2)));
    paint(*box, V(10 + 75 * i, 46), V(68, 18));
  }
  auto* progress = new MProgressBar(&window, MString("p"), 0, 100);
  progress->SetValue(40);
  paint(*progress, V(10, 78), V(270, 14));
  auto* tracker = new Control(&window, MString("t"));
  tracker->ControlType = MControlType::Tracker;
  paint(*tracker, V(10, 102), V(270, 10));
  auto* h = new MScrollBar(&window, MString("h"), MOrientation::Horizontal, 0, 100, 30, 25, 1);
  paint(*h, V(10, 124), V(270, 16));
  auto* v = new MScrollBar(&window, MString("v"), MOrientation::Vertical, 0, 100, 60, 20, 1);
  paint(*v, V(292, 46), V(16, 140));

  if (char const* folder = std::getenv("M_STYLE_SCREENSHOTS")) form.SavePNG(Utf8(std::string(folder) + "/form.png"));
  // The whole form against its golden image (made by the line above after a deliberate change).
  MBitmap golden;
  golden.LoadPNG(Utf8(std::string(M_STYLE_FIXTURES) + "/TexturedForm.png"));
  EXPECT_TRUE(mdtest::SamePixels(form, golden));

  // The buttons' states each show their own face; the disabled one fades toward the window.
  MColor const normal = form.GetItem(10 + 34, 10 + 3);
  MColor const hl = form.GetItem(85 + 34, 10 + 3);
  MColor const down = form.GetItem(160 + 34, 10 + 3);
  MColor const disabled = form.GetItem(235 + 34, 10 + 3);
  EXPECT_GT(normal.red, 230);
  EXPECT_NE(normal, hl);
  EXPECT_NE(hl, down);
  EXPECT_LT(std::abs(int(disabled.red) - int(normal.red)), 20);
  EXPECT_GT(disabled.red, 200);
  // The cut corners let the window through; the frame is dark.
  EXPECT_TRUE(Near(form.GetItem(10, 10), form.GetItem(9, 10)));
  EXPECT_TRUE(Near(form.GetItem(10, 11), MColor(70, 76, 90, 255)));
  // The progress bar's span (from its border, 1, to 1 + trunc(266 x 0.4)) and the track after it.
  int const spanEnd = 10 + 1 + int(266 * 0.4);
  EXPECT_LT(form.GetItem(spanEnd - 1, 85).red, 120);
  EXPECT_GT(form.GetItem(spanEnd + 1, 85).red, 190);
  // The vertical scroll bar's locator lies between its arrows.
  EXPECT_GE(v->LocatorStart, 14);
  EXPECT_LE(v->LocatorEnd, 140 - 14);
}

// A 24 x 24 knob: a grey disc with a dark rim; the pointer is a 4 x 4 dark dot.
Bytes Disc() {
  return TgaOf(24, 24, [](int x, int y) {
    int const dx = 2 * x - 23, dy = 2 * y - 23;
    int const d2 = dx * dx + dy * dy;
    if (d2 > 23 * 23) return MColor(0, 0, 0, 0);
    if (d2 > 19 * 19) return MColor(70, 76, 90, 255);
    return MColor(200, 204, 212, 255);
  });
}

// Value controls feed the style their ratios: trackers (single and interval) span to their values,
// knobs and rotators turn their pointers, a switcher shows its text in the edit frame.
TEST_F(PixelTest, ValueControlsShowTheirValues) {
  // A definition complete enough to initialise, so the style has its fonts for the texts.
  TexturedFile textured;
  textured.Add("disc", Disc());
  textured.Add("dot", Tga(4, 4, MColor(20, 30, 60, 255)));
  textured.Add("track", Face(8, 8, MColor(205, 208, 214, 255), MColor(225, 228, 232, 255)));
  textured.Add("span", Face(8, 8, MColor(90, 150, 235, 255), MColor(40, 95, 190, 255)));
  textured.Add("face", Face(16, 16, MColor(250, 250, 252, 255), MColor(214, 218, 226, 255)));
  style.SetResourceLibrary(*textured.Library().release());
  MFontLibrary::Start();
  ASSERT_EQ(ThrownMessage([&] { style.Initialize(windows); }), "");
  for (Style::TrackerDescriptor* t : {&style.tracker}) {
    Load(t->image, R"(<c><normal><image id="track" hcorner="2" vcorner="2"/></normal></c>)");
    Load(t->selector, R"(<c><normal><image id="span" hcorner="2" vcorner="2"/></normal></c>)");
    t->borderSize = 1;
  }
  for (Style::RotatorDescriptor* r : {&style.knob, &style.rotator}) {
    Load(r->image, R"(<c><normal><image id="disc"/></normal></c>)");
    Load(r->selector, R"(<c><normal><image id="dot"/></normal></c>)");
    Load(r->valueButton, R"(<c><normal><image id="face" hcorner="3" vcorner="3"/></normal></c>)");
    r->enablePointer = 1;
    r->enableValueButton = 1;
    r->selectorRatio = 0.6;
  }
  Load(style.editPainter.painter, R"(<c><normal><image id="face" hcorner="3" vcorner="3"/></normal></c>)");

  MBitmap form(V(300, 150));
  form.Fill(White);
  MControl root(nullptr, MString("root"));
  root.SetStyle(&style);
  auto paint = [&](MControl& control, V at, V size) { return PaintControlInto(style, control, form, at, size); };
  auto isSpan = [](MColor c) { return c.blue > 150 && c.red < 130; };

  int low = 20, high = 80, from = 30, to = 70;
  MTracker quiet(&root, MString("t1"), new MValueInt(&low, 0, 100), 1);
  MTracker loud(&root, MString("t2"), new MValueInt(&high, 0, 100), 1);
  MTracker interval(&root, MString("t3"), new MValueInt(&from, 0, 100), 1, new MValueInt(&to, 0, 100), 1);
  MBitmap const t1 = paint(quiet, V(10, 10), V(200, 12));
  MBitmap const t2 = paint(loud, V(10, 30), V(200, 12));
  MBitmap const t3 = paint(interval, V(10, 50), V(200, 12));
  // A single value spans from the start to the value, an interval between its ends.
  EXPECT_TRUE(isSpan(t1.GetItem(20, 6)));
  EXPECT_FALSE(isSpan(t1.GetItem(60, 6)));
  EXPECT_TRUE(isSpan(t2.GetItem(150, 6)));
  EXPECT_FALSE(isSpan(t3.GetItem(20, 6)));
  EXPECT_TRUE(isSpan(t3.GetItem(100, 6)));
  EXPECT_FALSE(isSpan(t3.GetItem(180, 6)));

  double left = 0, right = 1, half = 0.5;
  MKnob knobLeft(&root, MString("k1"), new MValueDouble(&left, 0, 1), 1);
  knobLeft.SetLabelContent(MContent("Gain", MContent::SingleLine));
  MKnob knobRight(&root, MString("k2"), new MValueDouble(&right, 0, 1), 1);
  knobRight.SetLabelContent(MContent("Gain", MContent::SingleLine));
  MRotator rotator(&root, MString("r"), new MValueVolume(&half, 0, 1), 1);
  MBitmap const k1 = paint(knobLeft, V(10, 72), V(90, 30));
  MBitmap const k2 = paint(knobRight, V(110, 72), V(90, 30));
  paint(rotator, V(210, 72), V(80, 30));
  EXPECT_GT(DifferingPixels(k1, k2), 10) << "the pointer turns with the value";

  int choice = 2;
  MSwitcher switcher(&root, MString("s"), new MValueInt(&choice, 0, 5), 1, 0);
  MBitmap const s = paint(switcher, V(10, 112), V(120, 24));
  int text = 0;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 4; x < s.GetWidth() - 4; ++x) text += s.GetItem(x, y).red < 100;
  EXPECT_GT(text, 5) << "the switcher shows its value's text";

  if (char const* folder = std::getenv("M_STYLE_SCREENSHOTS"))
    form.SavePNG(Utf8(std::string(folder) + "/valuecontrols.png"));
}

}  // namespace
}  // namespace styletest

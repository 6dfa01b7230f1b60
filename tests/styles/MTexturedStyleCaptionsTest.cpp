// The textured style's caption bars on headless windows: which caption buttons stand where, what
// a double click on a caption does, the caption text's colour and place, and the tag tables
// holding it all (a full table attaches nothing).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/MCaptionButton.h"
#include "gui/MSystemEventParams.h"
#include "richtext/MContent.h"
#include "styles/MBuiltInResources.h"
#include "styles/MTexturedStyleCaptions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/styles/TexturedStyleTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MRecordingDrawer.h"
#include "widgets/MCollapsableContainer.h"
#include "widgets/MPanel.h"
#include "widgets/MSplitter.h"
#include "widgets/MStatic.h"

namespace styletest {
namespace {

using Style = MTexturedStyle;
using Instance = MTexturedStyle::ControlCaptionInstance;
using V = MVector2DT<int>;
using E = MSystemEventParams;

// Runs a textured style on a headless window system. Every caption of every kind gets the same
// measures (height 20, borders 3, 4, 1 and 1), so the tests can state positions as plain numbers.
// A test builds a window, adds its buttons and panels, shows it, and then reads the caption
// instance the style has attached to it.
class CaptionTest : public StyleTest {
protected:
  void SetUp() override {
    StyleTest::SetUp();
    machine_ = std::make_unique<guitest::HeadlessMachine<Style>>();
    TexturedFile file;
    for (char const* kind : {"window", "panel", "control", "edit", "menu"}) {
      for (char const* caption : {"smallcaption", "normalcaption", "largecaption"}) {
        MXmlItem& c = *file.Element(kind).GetSubItem(S(caption));
        c.SetAttribute(S("captionheight"), S("20"));
        c.SetAttribute(S("contentleftborder"), S("3"));
        c.SetAttribute(S("contentrightborder"), S("4"));
        c.SetAttribute(S("contenttopborder"), S("1"));
        c.SetAttribute(S("contentbottomborder"), S("1"));
      }
    }
    // Configure comes after the common attributes, so a derived fixture can overwrite them, and
    // before the library is handed over, so its additions are still part of what the style gets.
    Configure(file);
    // release() ends the test's ownership of the library. The style has it before Initialize
    // connects the style to the windows.
    style().SetResourceLibrary(*file.Library().release());
    style().Initialize(machine_->windows);
  }
  // More of the definition for a fixture that paints.
  virtual void Configure(TexturedFile&) {}
  // Takes things down in the reverse order of SetUp: the machine with its style goes while what
  // StyleTest prepared still exists.
  void TearDown() override {
    machine_.reset();
    StyleTest::TearDown();
  }

  Style& style() { return machine_->style; }
  MWindowSystemHeadless& system() { return machine_->system; }

  // Makes a window that is not shown yet, so a test can still change flags or add user buttons. In
  // `buttons`, 0x01 stands for Close, 0x02 for Maximize, 0x04 for Minimize and 0x08 for Help;
  // whether a button in the set really appears depends on the window's other settings too.
  std::unique_ptr<MWindow> Window(unsigned char buttons, bool resizableX = true, bool resizableY = true) {
    auto w = std::make_unique<MWindow>(nullptr, S("w"), S("Title"), 0);
    w->CaptionButtons = buttons;
    w->HelpMessage = S("help");  // keeps a help button useful
    w->Flags.ResizableX = resizableX;
    w->Flags.ResizableY = resizableY;
    w->Flags.AutoDetectMinimalSize = false;
    w->Size = V(300, 120);
    return w;
  }

  // Null when the control has no caption instance: the cast of a missing object gives null as
  // well. Tests that dereference the result need a control the style has already set up.
  static Instance* InstanceOf(MControl& control) {
    return dynamic_cast<Instance*>(control.SystemData.GetObject(Style::CaptionInstanceKey));
  }

  // The visible buttons of the control's caption, right to left, each with the gap to the one
  // right of it when there is one ("Close Maximize|8|Button0").
  static std::string Buttons(MControl& control) {
    Instance* instance = InstanceOf(control);
    if (!instance) return "<none>";
    std::vector<MControl*> shown;
    for (int i = 0; i < instance->panel->Children.GetCount(); ++i) {
      MControl* b = instance->panel->Children[i];
      if (b->Flags.Visible) shown.push_back(b);
    }
    // Children stand in the order of their creation, which need not be their order on screen, so
    // the position decides. The rightmost button comes first.
    std::sort(shown.begin(), shown.end(), [](MControl* a, MControl* b) { return a->Position.x > b->Position.x; });
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i) {
        // Distance from the right edge of this button to the left edge of its right neighbour.
        // With the neighbour at 270 and this one at 250, 12 wide, that is 270 - 262 = 8, written
        // "|8|"; touching buttons give 0 and a space.
        int const gap = shown[i - 1]->Position.x - (shown[i]->Position.x + shown[i]->Size.x);
        out += gap ? "|" + std::to_string(gap) + "|" : " ";
      }
      out += Text(shown[i]->ID);
    }
    return out;
  }

  // A double click in the middle of the control's caption panel, and its release.
  void DoubleClickCaption(MControl& window, MControl& control) {
    MControl& panel = *InstanceOf(control)->panel;
    E record;
    record.type = E::LeftDoubleClick;
    record.buttons = E::LeftButton;
    // Two pixels inside the left edge, because the buttons gather at the right end and would take
    // the click themselves.
    record.x = panel.TotalPosition.x + 2;
    record.y = panel.TotalPosition.y + panel.Size.y / 2;
    system().SendInput(window, record);
    record.type = E::LeftUp;
    record.buttons = 0;
    system().SendInput(window, record);
    // Input may leave work queued in the window system and in the event processor. Both are
    // drained here, so callers can check the new state, or click again at the new position,
    // straight away.
    system().FlushPendingEvents();
    MEventProcessor::Global.ExecuteEvents();
  }

  std::unique_ptr<guitest::HeadlessMachine<Style>> machine_;
};

// Each row gives the button set, the window's settings and the visible result. Maximize needs a
// window resizable both ways, and Help disappears when the parent's help is used. An empty result
// still means a caption panel, only one without visible buttons.
TEST_F(CaptionTest, StandardButtonsFollowTheSetAndTheWindow) {
  struct Case {
    unsigned char set;
    bool resizableX, resizableY, useParentHelp;
    char const* expected;
  } const cases[] = {
      {0x03, true, false, false, "Close"},  // resizable one way: no Maximize
      {0x03, true, true, false, "Close Maximize"},
      {0x0f, true, true, false, "Close Maximize Minimize Help"},
      {0x0f, true, true, true, "Close Maximize Minimize"},
      {0x08, false, false, false, "Help"},
      {0x00, true, true, false, ""},
  };
  for (Case const& c : cases) {
    // Cast to int, since an unsigned char would be printed as a character.
    SCOPED_TRACE(int(c.set));
    auto w = Window(c.set, c.resizableX, c.resizableY);
    w->Flags.UseParentHelp = c.useParentHelp;
    w->Show();
    EXPECT_EQ(Buttons(*w), c.expected);
    Instance& instance = *InstanceOf(*w);
    // The panel lies over the caption bar inside its content borders, above the client area.
    EXPECT_EQ(instance.panel->Position, V(3, 1));
    // The bar is 20 high and loses 1 at the top and 1 at the bottom, leaving 18. The width loses
    // the side borders, 3 + 4 = 7, so a window 300 wide has a panel of 293.
    EXPECT_EQ(instance.panel->Size, V(w->Size.x - 7, 18));
    EXPECT_TRUE(instance.panel->Flags.Overlay && instance.panel->SystemChild && instance.panel->Flags.KeepOnDestroy);
    EXPECT_FALSE(instance.panel->Flags.EnableSaveState);
    // The instance may hold no Close control when the set does not ask for one.
    if (instance.close) {
      EXPECT_EQ(instance.close->ControlType, MControlType::CaptionButton);
    }
  }
}

// The window's full button set does not carry over to the panel inside it: the panel's caption has
// its own instance, and there only Collapse is visible. The second double click finds the caption
// again from its current position, so it also shows that a collapsed panel can still be opened by
// its caption.
TEST_F(CaptionTest, ACollapsablePanelShowsOnlyCollapseAndADoubleClickTogglesIt) {
  auto w = Window(0x0f);
  auto* panel = new MPanel(w.get(), S("p"));
  panel->CaptionType = MCaptionType::Normal;
  panel->Flags.Collapsable = true;
  w->SetClientLayout(panel);
  w->Show();
  EXPECT_EQ(Buttons(*panel), "Collapse");
  DoubleClickCaption(*w, *panel);
  EXPECT_TRUE(panel->IsCollapsed());
  DoubleClickCaption(*w, *panel);
  EXPECT_FALSE(panel->IsCollapsed());
}

TEST_F(CaptionTest, ADoubleClickOnAMaximizableWindowsCaptionTogglesMaximized) {
  auto w = Window(0x03);
  w->Show();
  ASSERT_FALSE(w->IsMaximized());
  DoubleClickCaption(*w, *w);
  EXPECT_TRUE(w->IsMaximized());
  // The Maximize button has to follow the window's state even though the caption, not the button,
  // was clicked.
  EXPECT_TRUE(InstanceOf(*w)->maximize->IsSwitched());
  DoubleClickCaption(*w, *w);
  EXPECT_FALSE(w->IsMaximized());
  // Without maximize in the set the double click does nothing.
  auto fixed = Window(0x01);
  fixed->Show();
  DoubleClickCaption(*fixed, *fixed);
  EXPECT_FALSE(fixed->IsMaximized());
}

// Buttons are placed from the right, the standard ones first and then the user's from the last
// added to the first. A separated button gets its gap of 8 on its right side: with Button1
// separated the gap falls between Button2 and Button1. When the separated button is the first one
// placed, nothing stands to its right and the gap is dropped.
TEST_F(CaptionTest, UserButtonsStandRightToLeftFromTheLastWithGapsForSeparatedOnes) {
  struct Case {
    unsigned char set;
    int separated;  // index of the separated button
    char const* expected;
  } const cases[] = {
      {0x01, 1, "Close Button2|8|Button1 Button0"},
      {0x00, 1, "Button2|8|Button1 Button0"},
      {0x00, 2, "Button2 Button1 Button0"},  // placed first: no gap
      {0x01, 2, "Close|8|Button2 Button1 Button0"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.expected);
    auto w = Window(c.set);
    for (int i = 0; i < 3; ++i) {
      auto* button = new MCaptionButton;
      button->SetContent(MContent(S("b")));
      if (i == c.separated) button->Flags |= MCaptionButton::Separated;
      w->AddUserCaptionButton(button);
    }
    w->Show();
    EXPECT_EQ(Buttons(*w), c.expected);
    for (int i = 0; i < 3; ++i) {
      MCaptionButton& button = *w->UserCaptionButtons[i];
      // Button and control are linked both ways: the style finds the control from the button, the
      // button points to it, and the control carries the button under ControlKey. All three have
      // to agree.
      MControl* control = style().GetCaptionButtonControl(*w, button);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(button.Control, control);
      EXPECT_EQ(control->SystemData.Get(MCaptionButton::ControlKey), &button);
    }
  }
}

// A window narrower than its caption: its caption panel's minimal size (the title and every
// button) bounds the window's, so no button is pushed past the window's left edge; and that bound
// does not follow the window's own size.
TEST_F(CaptionTest, TheCaptionAndItsButtonsBoundTheWindowsMinimalWidth) {
  auto w = Window(0x0f);
  w->Flags.AutoDetectMinimalSize = true;
  w->MinimalClientSize = V(40, 20);
  // Starts far narrower than the caption needs, so the width reached below can only come from the
  // measured minimum.
  w->Size = V(40, 60);
  auto* wide = new MCaptionButton;
  // Without AutomaticSize the button keeps the fixed size given next. The cast is needed because ~
  // works on int, while the flags are an unsigned short.
  wide->Flags &= static_cast<unsigned short>(~MCaptionButton::AutomaticSize);
  wide->MinimalClientSize = V(160, 12);
  w->AddUserCaptionButton(wide);
  w->Show();
  w->RedetectMinimalSizeAndSetSizeToMinimum();
  w->Initialize();
  MControl& panel = *InstanceOf(*w)->panel;
  EXPECT_GE(w->MinimalSize.x, panel.MinimalSize.x);
  // 160 for the wide button plus the side borders 3 and 4 makes 167. The title and the standard
  // buttons need room as well, hence strictly greater.
  EXPECT_GT(w->MinimalSize.x, 160 + 3 + 4);
  EXPECT_EQ(w->Size.x, w->MinimalSize.x);
  for (int i = 0; i < panel.Children.GetCount(); ++i) {
    MControl const& button = *panel.Children[i];
    if (!button.Flags.Visible) continue;
    // Buttons are laid out from the right, so a lack of room would show as a negative position at
    // the left.
    EXPECT_GE(button.Position.x, 0) << Text(button.ID);
    EXPECT_LE(button.Position.x + button.Size.x, panel.Size.x) << Text(button.ID);
  }

  // Laid out wider and measured again, the caption needs no more than before: its buttons stand
  // where the wider layout put them, which is no measure of what they need.
  int const least = w->MinimalSize.x;
  w->Size = V(500, 60);
  w->InitializeAllControls();
  EXPECT_GT(panel.Size.x, 450);
  // Measured several times, because a minimum that fed on its own last result would creep up from
  // call to call.
  for (int i = 0; i < 3; ++i) w->DetectMinimalSize();
  EXPECT_EQ(w->MinimalSize.x, least);
}

// Compares two user buttons with opposite settings, one with flags cleared and a fixed size, the
// other a switch that can only be turned on. The first part reads the flags from the controls the
// style made; the second sends a real click and follows it back to the button.
TEST_F(CaptionTest, UserButtonFlagsReachTheirControlsAndAClickReachesTheSwitch) {
  auto w = Window(0x00);
  char on = 0;
  auto* plain = new MCaptionButton;
  plain->Flags &= static_cast<unsigned short>(
      ~(MCaptionButton::Enabled | MCaptionButton::AutomaticSize | MCaptionButton::Documented));
  plain->MinimalClientSize = V(30, 12);
  plain->HelpText = S("plain help");
  auto* toggle = new MCaptionButton(true);
  // The button writes its state to this variable through the pointer, so the test sees the switch
  // without asking the control.
  toggle->Switch = &on;
  toggle->Flags &= static_cast<unsigned short>(~MCaptionButton::Unswitchable);
  w->AddUserCaptionButton(plain);
  w->AddUserCaptionButton(toggle);
  std::vector<MCaptionButton*> clicked;
  struct Listener : MEventTarget {
    std::vector<MCaptionButton*>* into;
    void OnItem(MOnItemParams<MCaptionButton*>& p) { into->push_back(p.item); }
  } listener;
  listener.into = &clicked;
  toggle->OnItem.Add(&listener, &Listener::OnItem);
  w->Show();

  // The controls exist only once the window has been shown. Switchable and Unswitchable belong to
  // MButton, hence the cast.
  auto* p = dynamic_cast<MButton*>(style().GetCaptionButtonControl(*w, *plain));
  auto* t = dynamic_cast<MButton*>(style().GetCaptionButtonControl(*w, *toggle));
  ASSERT_TRUE(p && t);
  EXPECT_FALSE(p->Flags.Enabled);
  EXPECT_FALSE(p->Flags.AutoDetectMinimalSize);
  EXPECT_EQ(p->MinimalClientSize, V(30, 12));
  EXPECT_EQ(Text(p->HelpMessage), "plain help");
  EXPECT_FALSE(p->Switchable);
  EXPECT_TRUE(t->Switchable);
  EXPECT_FALSE(t->Unswitchable);
  EXPECT_FALSE(p->Flags.DocumentRecursively) << "the documented flag";
  EXPECT_TRUE(t->Flags.DocumentRecursively);
  EXPECT_FALSE(t->Flags.SubControlHelp) << "a caption-button control lists no sub-control help";

  E record;
  // The centre of the button in window coordinates; press and release have to hit the same control
  // to count as a click.
  record.x = t->TotalPosition.x + t->Size.x / 2;
  record.y = t->TotalPosition.y + t->Size.y / 2;
  record.type = E::LeftDown;
  record.buttons = E::LeftButton;
  system().SendInput(*w, record);
  record.type = E::LeftUp;
  record.buttons = 0;
  system().SendInput(*w, record);
  system().FlushPendingEvents();
  MEventProcessor::Global.ExecuteEvents();
  // One click must have three effects: the variable goes from 0 to 1, Clicked is set, and the
  // listener is called exactly once with the user's button, not with the control that was hit.
  EXPECT_EQ(on, 1);
  EXPECT_EQ(toggle->Clicked, 1);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], toggle);
}

// The instance is kept while the caption is off: type None only hides its panel, and the pointer
// taken at the start stays valid when another type brings the caption back.
TEST_F(CaptionTest, CaptionTypeNoneHidesThePanelAndAnotherTypeRebuildsIt) {
  auto w = Window(0x01);
  w->Show();
  Instance* instance = InstanceOf(*w);
  ASSERT_NE(instance, nullptr);
  w->SetCaptionType(MCaptionType::None);
  EXPECT_EQ(InstanceOf(*w), instance);
  EXPECT_FALSE(instance->panel->Flags.Visible);
  w->SetCaptionType(MCaptionType::Small);
  EXPECT_TRUE(instance->panel->Flags.Visible);
  EXPECT_EQ(Buttons(*w), "Close");
  // A type without any caption bar reaches the update too: the panel hides.
  w->ControlType = MControlType::Static;
  // Calls the style's update directly, so that it sees the changed control type.
  style().InitControl(*w);
  EXPECT_FALSE(instance->panel->Flags.Visible);
}

TEST_F(CaptionTest, DestroyingTakesTheUserButtonsControlsThePanelAndTheInstanceDown) {
  auto w = Window(0x01);
  auto* button = new MCaptionButton;
  w->AddUserCaptionButton(button);
  w->Show();
  ASSERT_NE(style().GetCaptionButtonControl(*w, *button), nullptr);
  // Counted with the caption in place. The user button's control sits inside the caption panel, so
  // the window itself loses a single child, the panel.
  int const children = w->Children.GetCount();
  style().DestroyControl(*w);
  EXPECT_EQ(InstanceOf(*w), nullptr);
  EXPECT_EQ(style().GetCaptionButtonControl(*w, *button), nullptr);
  // The MCaptionButton object outlives its control, so its pointer has to be reset or it would
  // refer to a destroyed control.
  EXPECT_EQ(button->Control, nullptr);
  EXPECT_EQ(w->Children.GetCount(), children - 1);
  // A second call finds nothing to do.
  style().DestroyControl(*w);
}

TEST_F(CaptionTest, FullTagTablesAttachNothingAndPaintingSkipsTheMissingInstance) {
  auto w = Window(0x01);
  w->Show();
  auto* full = new MPanel(w.get(), S("full"));
  full->CaptionType = MCaptionType::Normal;
  full->Size = V(100, 60);
  // A null value still occupies a place, so sixteen keys leave no room for the caption instance.
  // The style then has to give up without leaving a half-built panel among the children.
  for (int key = 1; key <= 16; ++key) full->SystemData.Set(key, nullptr);
  style().InitControl(*full);
  EXPECT_EQ(InstanceOf(*full), nullptr);
  EXPECT_EQ(full->Children.GetCount(), 0);
  mdtest::RecordingDrawer drawer;
  style().PaintCaptionContent(*full, drawer);
  EXPECT_TRUE(drawer.calls.empty());

  // Room for the instance but not for one button's tag: that button alone gets no control.
  auto roomy = Window(0x01);
  auto* crowded = new MCaptionButton;
  // Eight keys fill the button's own table, where the link to its control would have to go.
  for (int key = 1; key <= 8; ++key) crowded->Tags.Set(key, nullptr);
  roomy->AddUserCaptionButton(crowded);
  roomy->AddUserCaptionButton(new MCaptionButton);
  roomy->Show();
  // The second button is still named Button1: the number is its index in the window's list and
  // does not move up when an earlier button gets no control.
  EXPECT_EQ(Buttons(*roomy), "Close Button1");
  EXPECT_EQ(style().GetCaptionButtonControl(*roomy, *crowded), nullptr);
}

// A control kind without a caption and the type None both answer 0, so layout needs no special
// case for them. The table then covers the colour rule: with bw set, the weighted brightness picks
// opaque white or opaque black; with bw 0 the colour passes through, alpha included.
TEST_F(CaptionTest, CaptionHeightsAndTheBlackOrWhiteRule) {
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Switcher, MCaptionType::Normal, 0), 0);
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Edit, MCaptionType::Normal, 0), 20);
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Window, MCaptionType::None, 0), 0);
  // The border lies between the greys 129 and 128. Rounding down turns 129 into 128, which gives
  // white, and 128 into 127, which gives black. Pure green weighs enough for white, pure red does
  // not.
  struct Case {
    MColor in;
    char bw;
    MColor out;
  } const cases[] = {
      {MColor(129, 129, 129, 40), 1, MColor(255, 255, 255, 255)},
      {MColor(128, 128, 128, 255), 1, MColor(0, 0, 0, 255)},  // the coefficients sum to 65535: 127
      {MColor(127, 127, 127, 255), 1, MColor(0, 0, 0, 255)},
      {MColor(0, 255, 0, 255), 1, MColor(255, 255, 255, 255)},
      {MColor(255, 0, 0, 255), 1, MColor(0, 0, 0, 255)},
      {MColor(10, 20, 30, 99), 0, MColor(10, 20, 30, 99)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(int(c.in.red));
    EXPECT_EQ(Style::CaptionTextColor(c.in, c.bw), c.out);
  }
}

TEST_F(CaptionTest, CaptionTextIsCentredUnlessWiderThanItsArea) {
  auto w = Window(0x01);
  w->Show();
  MControl& panel = *InstanceOf(*w)->panel;
  // ClientRect is relative to the panel, while the text is drawn in the window's coordinates, so
  // the panel's position is added.
  MRectT<int> const area(panel.Position.x + panel.ClientRect.left, panel.Position.y + panel.ClientRect.top,
                         panel.Position.x + panel.ClientRect.right, panel.Position.y + panel.ClientRect.bottom);
  MFont& font = *style().GetFont(MStdFont::Normal, nullptr, 0);
  // Right and bottom are inclusive, hence the + 1.
  int const areaWidth = area.right - area.left + 1;
  for (char const* text : {"Short", "A caption far too long to fit into the caption bar of this window at all"}) {
    SCOPED_TRACE(text);
    w->Caption = S(text);
    int const width = font.GetTextWidth(w->Caption);
    mdtest::RecordingDrawer drawer;
    style().PaintCaptionContent(*w, drawer);
    ASSERT_EQ(drawer.Named("Text").size(), 1u);
    MRectT<int> const r = drawer.Named("Text")[0].rect;
    if (width < areaWidth) {
      // Both sides are trimmed by the same rounded-down half. With an area of 200 and a text of 51
      // that is 74 on each side, leaving 52 pixels, so the rectangle is never narrower than the
      // text.
      EXPECT_EQ(r.left, area.left + (areaWidth - width) / 2);
      EXPECT_EQ(r.right, area.right - (areaWidth - width) / 2);
    } else {
      // Trimming would be negative here and push the text out of the bar, so the whole area is
      // used as it is.
      EXPECT_EQ(r, area);
    }
    EXPECT_EQ(Text(drawer.texts[0].first), text);
  }
}

// Captions are drawn in capitals whatever the control shows inside and whoever asked for the
// shared caption font last; the control's own setting is left as it was.
TEST_F(CaptionTest, CaptionsAreAlwaysInCapitals) {
  // Notes the font's capitals setting at the moment of drawing. The font is shared and may be
  // changed again afterwards, so looking at it after the call would prove nothing.
  struct CaseDrawer : mdtest::RecordingDrawer {
    std::vector<int> upperCase;
    void AlignedTextOutCore(MFont& f, MRectT<int> r, MString const& s, MSet<char> a, MColor c, int op) override {
      upperCase.push_back(f.upperCase);
      RecordingDrawer::AlignedTextOutCore(f, r, s, a, c, op);
    }
  };
  auto w = Window(0x01);
  w->Show();
  w->Caption = S("Comments");
  MFont& font = *style().GetFont(MStdFont::Normal, nullptr, 0);
  struct Case {
    bool controlCapitals;
    char fontLeftAs;
  } const cases[] = {{true, 0}, {true, 1}, {false, 0}, {false, 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.controlCapitals << ", font left as " << int(c.fontLeftAs));
    w->Flags.UpperCaseText = c.controlCapitals;
    // Leaves the shared font in either state, as an earlier user of it might have done.
    font.upperCase = c.fontLeftAs;
    CaseDrawer drawer;
    style().PaintCaptionContent(*w, drawer);
    // A single entry of 1 checks two things: the caption is drawn once, and in capitals.
    EXPECT_EQ(drawer.upperCase, std::vector<int>{1});
    EXPECT_EQ(w->Flags.UpperCaseText, c.controlCapitals);
  }
}

// ---- a painted window ----

// A mask of the size whose coverage the function gives.
template <class F>
Bytes MaskOf(int w, int h, F coverage) {
  // Four letters, then width, height and two zeros, then one byte per pixel, row by row from y =
  // 0. A mask of 10 by 10 therefore ends in 100 coverage bytes of 255 or 0.
  Bytes out{'M', 'A', 'S', 'K'};
  for (unsigned v : {unsigned(w), unsigned(h), 0u, 0u}) Put32(out, v);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(coverage(x, y) ? 255 : 0);
  return out;
}

// A vertical gradient from `top` to `bottom`, with a one-pixel frame of `frame` when its alpha is
// not zero.
Bytes Gradient(int w, int h, MColor top, MColor bottom, MColor frame = MColor(0, 0, 0, 0)) {
  return TgaOf(w, h, [=](int x, int y) {
    if (frame.alpha && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) return frame;
    // Dividing by h - 1 makes the first row exactly `top` and the last exactly `bottom`, so h must
    // be at least 2. The sum is done in int and may fall: from 92 to 40 over 24 rows, row 11 gives
    // 92 - 24 = 68.
    auto mix = [&](unsigned char a, unsigned char b) { return static_cast<unsigned char>(a + (b - a) * y / (h - 1)); };
    return MColor(mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 255);
  });
}

// The sample window's content: a separated user switch and a splitter of two captioned panels,
// the left one collapsable; answers the left panel.
MPanel* BuildSample(MWindow& w) {
  // Call this before the window is shown, as both users do, so the extra button and the panels are
  // there when captions are built. The objects are created with the window or the splitter as
  // parent.
  auto* eye = new MCaptionButton(true);
  eye->SetContent(MContent(MStdIcon::Eye, MAlignment::Center));
  eye->Flags |= MCaptionButton::Separated;
  w.AddUserCaptionButton(eye);
  auto* splitter = new MSplitter(&w, S("split"));
  // Two columns and one row, so the splitter has a single vertical bar between the panels.
  splitter->SetCount(V(2, 1));
  auto* left = new MPanel(splitter, S("Components"));
  left->CaptionType = MCaptionType::Normal;
  left->Caption = S("Components");
  left->Flags.Collapsable = true;
  auto* right = new MPanel(splitter, S("Folder"));
  right->CaptionType = MCaptionType::Normal;
  right->Caption = S("Folder");
  splitter->SetCell(V(0, 0), left);
  splitter->SetCell(V(1, 0), right);
  w.SetClientLayout(splitter);
  return left;
}

// Replaces the plain caption definition with small generated pictures whose colours are known, so
// that a painted window can be checked pixel by pixel. Window captions become 24 high with 3 above
// and below, leaving 18 for the buttons; panel captions are 20 high with 2 and 2, leaving 16. The
// side borders of the base fixture stay.
class CaptionPaintTest : public CaptionTest {
protected:
  void Configure(TexturedFile& file) override {
    MColor const dark(40, 62, 98, 255), light(92, 126, 178, 255);
    file.Add("caption", Gradient(16, 24, light, dark));
    file.Add("panelcaption", Gradient(16, 20, MColor(214, 222, 236, 255), MColor(184, 196, 218, 255)));
    file.Add("capbutton",
             Gradient(16, 16, MColor(120, 150, 200, 255), MColor(70, 98, 148, 255), MColor(30, 44, 70, 255)));
    file.Add("capbuttonhl",
             Gradient(16, 16, MColor(150, 180, 230, 255), MColor(90, 120, 180, 255), MColor(30, 44, 70, 255)));
    file.Add("bar", Gradient(6, 6, MColor(170, 178, 192, 255), MColor(150, 158, 172, 255)));
    file.Add("face", Gradient(16, 16, MColor(250, 250, 252, 255), MColor(214, 218, 226, 255), MColor(70, 76, 90, 255)));
    file.root.SetAttribute(S("IconSize10"), S("1"));
    file.root.SetAttribute(S("vsplittersize"), S("4"));
    file.root.SetAttribute(S("hsplittersize"), S("4"));
    // Two crossing diagonals, each two pixels thick.
    file.Add("icon10_close",
             MaskOf(10, 10, [](int x, int y) { return x == y || x == 9 - y || x + 1 == y || x == 10 - y; }));
    file.Add("icon10_fullscreen", MaskOf(10, 10, [](int x, int y) { return x == 0 || y <= 1 || x == 9 || y == 9; }));
    file.Add("icon10_minimize", MaskOf(10, 10, [](int, int y) { return y >= 7 && y <= 8; }));
    file.Add("icon10_help", MaskOf(10, 10, [](int x, int y) {
               return (y <= 1 && x >= 2 && x <= 7) || (x >= 7 && x <= 8 && y <= 4) ||
                      (x >= 4 && x <= 5 && y >= 4 && y <= 6) || (x >= 4 && x <= 5 && y == 9) ||
                      (y == 4 && x >= 5 && x <= 7);
             }));
    // A triangle pointing down: row 2 covers all ten columns, and the rows shrink until row 7 has
    // only column 4.
    file.Add("icon10_collapse", MaskOf(10, 10, [](int x, int y) {
               return y >= 2 && y <= 7 && std::abs(x - 4) <= 7 - y - 1 + 1 && std::abs(2 * x - 9) <= 2 * (7 - y) + 1;
             }));
    // A filled disc around (4, 4); the squared distance may be at most 12, so it reaches three
    // pixels to each side.
    file.Add("icon10_eye", MaskOf(10, 10, [](int x, int y) { return (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 12; }));
    MXmlItem& window = *file.Element("window").GetSubItem(S("image"));
    window.SetAttribute(S("color"), S("ECEEF2FF"));
    window.SetAttribute(S("gradient"), S("12"));
    for (char const* caption : {"smallcaption", "normalcaption", "largecaption"}) {
      MXmlItem& c = *file.Element("window").GetSubItem(S(caption));
      file.Painter(c, "caption");
      c.SetAttribute(S("captionheight"), S("24"));
      c.SetAttribute(S("contenttopborder"), S("3"));
      c.SetAttribute(S("contentbottomborder"), S("3"));
      MXmlItem& p = *file.Element("panel").GetSubItem(S(caption));
      file.Painter(p, "panelcaption");
      p.SetAttribute(S("captionheight"), S("20"));
      p.SetAttribute(S("contenttopborder"), S("2"));
      p.SetAttribute(S("contentbottomborder"), S("2"));
      p.SetAttribute(S("captiontextcolorbw"), S("0"));
    }
    MXmlItem& panel = file.Painter(*file.Element("panel").GetSubItem(S("image")), "face");
    panel.GetSubItem(S("normal"))->GetSubItem(S("image"))->SetAttribute(S("hcorner"), S("3"));
    panel.GetSubItem(S("normal"))->GetSubItem(S("image"))->SetAttribute(S("vcorner"), S("3"));
    MXmlItem& button = *file.Element("captionbutton").GetSubItem(S("image"));
    file.Painter(button, "capbutton");
    button.GetSubItem(S("normal"))->GetSubItem(S("image"))->SetAttribute(S("hcorner"), S("3"));
    button.GetSubItem(S("normal"))->GetSubItem(S("image"))->SetAttribute(S("vcorner"), S("3"));
    // Only the highlighted state is pointed at the brighter picture; the normal state keeps
    // "capbutton".
    button.GetSubItem(S("hl"))->GetSubItem(S("image"))->SetAttribute(S("id"), S("capbuttonhl"));
    file.Painter(*file.Element("splitter").GetSubItem(S("vimage")), "bar");
  }
};

TEST_F(CaptionPaintTest, ACaptionedWindowWithButtonsAndASplitter) {
  auto w = Window(0x0f);
  w->Size = V(420, 260);
  w->Caption = S("Setup options");
  MPanel* left = BuildSample(*w);
  w->Show();
  // The rectangle is inclusive, so its far corner is the size minus 1. Painting has to come before
  // the screenshot, which reads what was painted.
  system().PaintWindow(*w, MRectT<int>(0, 0, w->Size.x - 1, w->Size.y - 1));
  MBitmap shot;
  ASSERT_TRUE(system().GetScreenshot(*w, shot));
  // The picture is written only when the environment variable names a folder; the checks below do
  // not depend on it.
  if (char const* folder = std::getenv("M_STYLE_SCREENSHOTS"))
    shot.SavePNG(Utf8(std::string(folder) + "/captions.png"));

  EXPECT_EQ(Buttons(*w), "Close Maximize Minimize Help|8|Button0");
  EXPECT_EQ(Buttons(*left), "Collapse");
  // The caption text is drawn in the bar left of the buttons: light pixels on the dark picture.
  Instance& instance = *InstanceOf(*w);
  MControl& panel = *instance.panel;
  // The caption picture's red lies between 40 and 92, so a value above 200 cannot come from the
  // background and must belong to the text.
  int light = 0;
  for (int y = panel.Position.y; y < panel.Position.y + panel.Size.y; ++y)
    for (int x = panel.Position.x; x <= panel.Position.x + panel.ClientRect.right; ++x)
      if (shot.GetItem(x, y).red > 200) ++light;
  EXPECT_GT(light, 20);
  // The Close button's face, with its icon, stands at the right end of the caption.
  MControl& close = *instance.close;
  // Two pixels in from the edge clears the one-pixel frame. The face runs from red 120, blue 200
  // to red 70, blue 148, so red stays under 160 and blue stays above red.
  MColor const face = shot.GetItem(close.TotalPosition.x + 2, close.TotalPosition.y + close.Size.y / 2);
  EXPECT_LT(face.red, 160);
  EXPECT_GT(face.blue, face.red);
  // The splitter's bar is painted between its two panels.
  int const barX = left->TotalPosition.x + left->Size.x + 2 + 1;
  // The bar's picture runs from red 170 to 150, so 160 with a tolerance of 12 accepts each of its
  // rows, whichever one this height falls on.
  MColor const bar = shot.GetItem(barX, left->TotalPosition.y + 40);
  EXPECT_NEAR(bar.red, 160, 12);
}

// The program's own look: the built-in library through the window manager's default style.
TEST_F(StyleTest, TheBuiltInStylePaintsCaptionsButtonsAndSplitters) {
  // Loads the built-in block into the module's resources first, since the style created below
  // takes its pictures and measures from there.
  MMemoryStream stream;
  MBuiltInBytes const block = MBuiltInResources();
  stream.Attach(const_cast<char*>(block.bytes), block.size);
  module_->resources.Load(stream);
  // The factory is a global shared with other tests, so the old one is kept and put back at the
  // end.
  auto const saved = MWindows::DefaultStyleFactory;
  // The factory RegisterStyles installs; RegisterStyles itself acts once a process, and its own
  // test needs that first call.
  MWindows::DefaultStyleFactory = []() -> MStyle* { return new MTexturedStyle(); };
  // Declared outside the inner block, so the window system outlives the MWindows object that
  // points to it.
  MWindowSystemHeadless system;
  {
    MWindows windows;
    windows.WindowSystem = &system;
    // The global instance is set before the system is initialized and the default style created,
    // and it stays set as long as the window below exists.
    MWindowsInstance = &windows;
    system.Initialize(windows);
    windows.CreateDefaultStyle(nullptr, nullptr);
    auto* style = dynamic_cast<MTexturedStyle*>(windows.DefaultStyle);
    ASSERT_NE(style, nullptr);
    {
      // The window has a block of its own, so it is destroyed while the manager and its style are
      // still there.
      MWindow w(nullptr, S("w"), S("Setup options"), 0);
      w.CaptionButtons = 0x0f;
      w.HelpMessage = S("help");
      w.Size = V(460, 280);
      MPanel* left = BuildSample(w);
      w.Show();
      system.PaintWindow(w, MRectT<int>(0, 0, w.Size.x - 1, w.Size.y - 1));
      MBitmap shot;
      ASSERT_TRUE(system.GetScreenshot(w, shot));
      if (char const* folder = std::getenv("M_STYLE_SCREENSHOTS"))
        shot.SavePNG(Utf8(std::string(folder) + "/captions-builtin.png"));
      // The lookup is written out because this test uses StyleTest, which does not have
      // CaptionTest's InstanceOf.
      auto* instance = dynamic_cast<Instance*>(w.SystemData.GetObject(Style::CaptionInstanceKey));
      ASSERT_NE(instance, nullptr);
      EXPECT_TRUE(instance->close && instance->maximize && instance->minimize && instance->help);
      EXPECT_GT(instance->panel->Size.y, 0);
      EXPECT_NE(dynamic_cast<Instance*>(left->SystemData.GetObject(Style::CaptionInstanceKey))->collapse, nullptr);
    }
    // Both pointers are cleared before `windows` goes out of scope: the global would otherwise
    // dangle, and the window system is a local object of this test.
    MWindowsInstance = nullptr;
    windows.WindowSystem = nullptr;
  }
  MWindows::DefaultStyleFactory = saved;
}

}  // namespace
}  // namespace styletest

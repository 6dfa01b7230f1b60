// The textured style's caption bars on headless windows: which caption buttons stand where, what
// a double click on a caption does, the caption text's colour and place, and the tag tables
// holding it all (a full table attaches nothing).
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/MCaptionButton.h"
#include "gui/MSystemEventParams.h"
#include "richtext/MContent.h"
#include "styles/MTexturedStyleCaptions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/styles/TexturedStyleTestSupport.h"
#include "tests/support/MBitmapTestUtil.h"
#include "tests/support/MRecordingDrawer.h"
#include "widgets/MPanel.h"

namespace styletest {
namespace {

using Style = MTexturedStyle;
using Instance = MTexturedStyle::ControlCaptionInstance;
using V = MVector2DT<int>;
using E = MSystemEventParams;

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
    style().SetResourceLibrary(*file.Library().release());
    style().Initialize(machine_->windows);
  }
  void TearDown() override {
    machine_.reset();
    StyleTest::TearDown();
  }

  Style& style() { return machine_->style; }
  MWindowSystemHeadless& system() { return machine_->system; }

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
    std::sort(shown.begin(), shown.end(), [](MControl* a, MControl* b) { return a->Position.x > b->Position.x; });
    std::string out;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (i) {
        int const gap = shown[i - 1]->Position.x - (shown[i]->Position.x + shown[i]->Size.x);
        out += gap ? "|" + std::to_string(gap) + "|" : " ";
      }
      out += Text(shown[i]->ID);
    }
    return out;
  }

  // A double click in the middle of the control's caption panel.
  void DoubleClickCaption(MControl& window, MControl& control) {
    MControl& panel = *InstanceOf(control)->panel;
    E record;
    record.type = E::LeftDoubleClick;
    record.buttons = E::LeftButton;
    record.x = panel.TotalPosition.x + 2;
    record.y = panel.TotalPosition.y + panel.Size.y / 2;
    system().SendInput(window, record);
    system().FlushPendingEvents();
    MEventProcessor::Global.ExecuteEvents();
  }

  std::unique_ptr<guitest::HeadlessMachine<Style>> machine_;
};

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
    SCOPED_TRACE(int(c.set));
    auto w = Window(c.set, c.resizableX, c.resizableY);
    w->Flags.UseParentHelp = c.useParentHelp;
    w->Show();
    EXPECT_EQ(Buttons(*w), c.expected);
    Instance& instance = *InstanceOf(*w);
    // The panel lies over the caption bar inside its content borders, above the client area.
    EXPECT_EQ(instance.panel->Position, V(3, 1));
    EXPECT_EQ(instance.panel->Size, V(w->Size.x - 7, 18));
    EXPECT_TRUE(instance.panel->Flags.Overlay && instance.panel->SystemChild && instance.panel->Flags.KeepOnDestroy);
    EXPECT_FALSE(instance.panel->Flags.EnableSaveState);
    if (instance.close) {
      EXPECT_EQ(instance.close->ControlType, MControlType::CaptionButton);
    }
  }
}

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
  EXPECT_TRUE(InstanceOf(*w)->maximize->IsSwitched());
  DoubleClickCaption(*w, *w);
  EXPECT_FALSE(w->IsMaximized());
  // Without maximize in the set the double click does nothing.
  auto fixed = Window(0x01);
  fixed->Show();
  DoubleClickCaption(*fixed, *fixed);
  EXPECT_FALSE(fixed->IsMaximized());
}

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
      MControl* control = style().GetCaptionButtonControl(*w, button);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(button.Control, control);
      EXPECT_EQ(control->SystemData.Get(MCaptionButton::ControlKey), &button);
    }
  }
}

TEST_F(CaptionTest, UserButtonFlagsReachTheirControlsAndAClickReachesTheSwitch) {
  auto w = Window(0x00);
  char on = 0;
  auto* plain = new MCaptionButton;
  plain->Flags &= static_cast<unsigned short>(~(MCaptionButton::Enabled | MCaptionButton::AutomaticSize));
  plain->MinimalClientSize = V(30, 12);
  plain->HelpText = S("plain help");
  auto* toggle = new MCaptionButton(true);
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

  E record;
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
  EXPECT_EQ(on, 1);
  EXPECT_EQ(toggle->Clicked, 1);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], toggle);
}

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
  style().InitControl(*w);
  EXPECT_FALSE(instance->panel->Flags.Visible);
}

TEST_F(CaptionTest, DestroyingTakesTheUserButtonsControlsThePanelAndTheInstanceDown) {
  auto w = Window(0x01);
  auto* button = new MCaptionButton;
  w->AddUserCaptionButton(button);
  w->Show();
  ASSERT_NE(style().GetCaptionButtonControl(*w, *button), nullptr);
  int const children = w->Children.GetCount();
  style().DestroyControl(*w);
  EXPECT_EQ(InstanceOf(*w), nullptr);
  EXPECT_EQ(style().GetCaptionButtonControl(*w, *button), nullptr);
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
  for (int key = 1; key <= 8; ++key) crowded->Tags.Set(key, nullptr);
  roomy->AddUserCaptionButton(crowded);
  roomy->AddUserCaptionButton(new MCaptionButton);
  roomy->Show();
  EXPECT_EQ(Buttons(*roomy), "Close Button1");
  EXPECT_EQ(style().GetCaptionButtonControl(*roomy, *crowded), nullptr);
}

TEST_F(CaptionTest, CaptionHeightsAndTheBlackOrWhiteRule) {
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Switcher, MCaptionType::Normal, 0), 0);
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Edit, MCaptionType::Normal, 0), 20);
  EXPECT_EQ(style().GetCaptionHeight(MControlType::Window, MCaptionType::None, 0), 0);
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
  MRectT<int> const area(panel.Position.x + panel.ClientRect.left, panel.Position.y + panel.ClientRect.top,
                         panel.Position.x + panel.ClientRect.right, panel.Position.y + panel.ClientRect.bottom);
  MFont& font = *style().GetFont(MStdFont::Normal, nullptr, 0);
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
      EXPECT_EQ(r.left, area.left + (areaWidth - width) / 2);
      EXPECT_EQ(r.right, area.right - (areaWidth - width) / 2);
    } else {
      EXPECT_EQ(r, area);
    }
    EXPECT_EQ(Text(drawer.texts[0].first), text);
  }
}

}  // namespace
}  // namespace styletest

// The textured style's caption bars: the caption panel with its standard and user buttons, the
// double click on a caption, and the caption text or content painted over the bar's picture.
#include "styles/MTexturedStyleCaptions.h"

#include "core/MStringFormatter.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "draw/MDrawerUsingStyle.h"
#include "draw/MFont.h"
#include "gui/MCaptionButton.h"
#include "gui/MLayouts.h"
#include "richtext/MContent.h"

namespace {

// Bits of control.CaptionButtons. Update tests all four, and OnCaptionClick tests the maximize bit
// again for the double click.
constexpr unsigned char CloseButton = 0x01, MaximizeButton = 0x02, MinimizeButton = 0x04, HelpButton = 0x08;
constexpr int SeparatorGap = 8;

using Instance = MTexturedStyle::ControlCaptionInstance;

// The cast gives null when the control's table holds no caption instance under the key;
// InitControl, DestroyControl and PaintCaptionContent each test for that.
Instance* InstanceOf(MControl& control) {
  return dynamic_cast<Instance*>(control.SystemData.GetObject(MTexturedStyle::CaptionInstanceKey));
}

// The caption type takes part in the lookup, so one control type can have several descriptors. A
// null result means no caption bar: Update hides the panel, InitControl makes no instance and
// PaintCaptionContent draws nothing.
MTexturedStyle::CaptionDescriptor* DescriptorOf(MTexturedStyle& style, MControl& control) {
  return style.GetCaptionDescriptor(static_cast<MControlType::Enum>(control.ControlType),
                                    static_cast<MCaptionType::Enum>(control.CaptionType));
}

bool IsTopLevelWindow(MControl const& control) { return control.Parent == nullptr; }

// The caption content with the caption font, colour and left alignment.
MContent CaptionContentCopy(MControl& control, MStdFont::Enum font) {
  // The cast is unchecked, so a caller must first have found with dynamic_cast that CaptionContent
  // is an MContent, as both callers here do.
  MContent content = *static_cast<MContent*>(control.CaptionContent);
  MContentData& data = content.Change();
  data.font = font;
  data.textAlignment = MAlignment::Left;
  return content;
}

// Captions and titles are drawn in capitals whatever their control shows inside: the caption
// font is shared, so leaving the choice to whoever asked for it last made it change from run to run.
class CaptionCapitalsOn {
public:
  // The flag is saved before it is set and put back by the destructor, so each way out of the
  // scope restores it. Measuring and painting both hold such an object; with only one of them in
  // capitals the measured width would not fit the drawn text.
  explicit CaptionCapitalsOn(MControl& control) : control_(control), saved_(control.Flags.UpperCaseText) {
    control.Flags.UpperCaseText = true;
  }
  ~CaptionCapitalsOn() { control_.Flags.UpperCaseText = saved_; }
  CaptionCapitalsOn(CaptionCapitalsOn const&) = delete;
  CaptionCapitalsOn& operator=(CaptionCapitalsOn const&) = delete;

private:
  MControl& control_;
  bool saved_;
};

}  // namespace

// ---- the panel ----

Instance::MCaptionPanel::MCaptionPanel(MControl* parent, CaptionDescriptor* descriptor)
    : MPanel(parent, MString("CaptionPanel"), 0), Descriptor(descriptor) {
  Flags.Overlay = true;
  Flags.KeepOnDestroy = true;
  Flags.EnableSaveState = false;
  Flags.AdaptSize = false;
  // Its size follows the captioned control's (Update); its minimal size, which holds the borders
  // around it, bounds that control's instead of stretching the panel past them.
  Flags.AutoDefaultSize = false;
  Flags.UseParentHelp = true;
  // Its buttons' help is the owner's caption-button help: neither listed again nor documented.
  Flags.HelpTransparent = false;
  Flags.CaptionPart = true;
  // A caption panel: its minimal size (the caption and its buttons) bounds the captioned control's,
  // so no button is pushed out of a narrow window or panel.
  Flags.PassPresses = true;
  // InitControl stops after the base class's part for a system child, so the panel never gets a
  // caption instance and a caption panel of its own.
  SystemChild = true;
}

// The caption counts as 0 when there is no parent, the effective style is not a textured one or
// the font is missing; the borders and the gap still remain. With borders of 6 and 10 and a
// caption 80 wide the width is 6 + 10 + 8 + 80 = 104.
void Instance::MCaptionPanel::GetMinimalClientAreaSize(int& width, int& height) {
  (void)height;
  MControl* control = Parent;
  auto* style = dynamic_cast<MTexturedStyle*>(GetEffectiveStyle());
  int caption = 0;
  if (control && style) {
    CaptionCapitalsOn capitals(*control);
    if (dynamic_cast<MContent*>(control->CaptionContent)) {
      MContent content = CaptionContentCopy(*control, Descriptor->captionFont);
      MDrawerUsingStyle<MDrawer> drawer(*control, *style);
      caption = content.GetSize(drawer).x;
    } else if (MFont* font = style->GetFont(Descriptor->captionFont, control, 0)) {
      caption = font->GetTextWidth(control->Caption);
    }
  }
  width = Descriptor->contentLeftBorder + Descriptor->contentRightBorder + SeparatorGap + caption;
}

// ---- the instance ----

Instance::ControlCaptionInstance(MTexturedStyle& style, MControl& control, CaptionDescriptor* descriptor) {
  // The constructor only makes the panel and connects the double click. Its place, size and
  // buttons come from Update, which InitControl calls once the instance is stored.
  panel = new MCaptionPanel(&control, descriptor);
  panel->OnDoubleClick.Add(&style, &MTexturedStyle::OnCaptionClick);
}

void Instance::Update(MTexturedStyle& style, MControl& control) {
  CaptionDescriptor* d = DescriptorOf(style, control);
  // The panel is hidden and not deleted, so a later Update that finds a descriptor can show it
  // again with the same buttons.
  if (!d) {
    panel->SetVisible(0);
    return;
  }
  panel->Descriptor = d;
  // Size keeps the expanded width while the control is collapsed.
  int const width = control.Size.x;
  // The panel fills the caption picture inside the content borders. A control 300 wide with
  // borders of 4 and 6 gets a panel at x = 4 that is 290 wide; a picture 30 high with borders of 3
  // and 2 gives a height of 25.
  panel->Position = MVector2DT<int>(d->contentLeftBorder, d->contentTopBorder);
  panel->Size = MVector2DT<int>(width - d->contentLeftBorder - d->contentRightBorder,
                                d->captionImageHeight - d->contentTopBorder - d->contentBottomBorder);
  // ManageButton adds a new layout for each button it shows, so the old ones must go first or they
  // would pile up with every Update. The button controls themselves are kept and re-used.
  panel->ClearLayouts();
  count = 0;

  bool const top = IsTopLevelWindow(control);
  unsigned char const set = control.CaptionButtons;
  // Losing one of these conditions, for example by collapsing the control, hides a maximize button
  // made earlier, because ManageButton with a zero `show` hides the slot and keeps the control.
  bool const maximizable = (set & MaximizeButton) && top && !control.IsCollapsed() && !control.BackgroundBitmap &&
                           control.Flags.ResizableX && control.Flags.ResizableY;
  auto icon = [](MStdIcon::Enum i) { return MContent(i, MAlignment::Center); };
  ClickHandler const onClose(&control, &MControl::OnCloseHandler);
  ClickHandler const onMaximize(&control, &MControl::OnMaximizeHandler);
  ClickHandler const onMinimize(&control, &MControl::OnMinimizeHandler);
  ClickHandler const onCollapse(&control, &MControl::OnCollapseHandler);
  ClickHandler const onHelp(&control, &MControl::OnControlHelpHandler);
  ClickHandler const onHelpR(&control, &MControl::OnControlHelpRHandler);
  // The order of the calls is the order on screen from the right edge: close, maximize, minimize,
  // collapse, help, then the user buttons. A button that is not shown adds no layout, so the next
  // one moves up to its place.
  ManageButton(close, (set & CloseButton) && top, style, MString("Close"), icon(MStdIcon::Close), onClose, onClose, 0,
               nullptr);
  ManageButton(maximize, maximizable, style, MString("Maximize"), icon(MStdIcon::FullScreen), onMaximize, onMaximize, 0,
               nullptr);
  // The slot is null until the button is first shown. Once made it gets its switch state even
  // while hidden, so that it matches the window when it comes back.
  if (maximize) {
    maximize->Switchable = true;
    maximize->SetSwitched(control.IsMaximized() ? 1 : 0);
  }
  ManageButton(minimize, (set & MinimizeButton) && top && control.IsMinimizable(), style, MString("Minimize"),
               icon(MStdIcon::Minimize), onMinimize, onMinimize, 0, nullptr);
  ManageButton(collapse, control.Flags.Collapsable, style, MString("Collapse"), icon(MStdIcon::Collapse), onCollapse,
               onCollapse, 0, nullptr);
  ManageButton(help, (set & HelpButton) && !control.Flags.UseParentHelp, style, MString("Help"), icon(MStdIcon::Help),
               onHelp, onHelpR, 0, nullptr);

  ClickHandler const onUser(&control, &MControl::OnCaptionButtonClickHandler);
  // Since placing runs from right to left, going from the last index to the first makes the user
  // buttons read in index order: of three, 2 is placed first and 0 ends up leftmost.
  for (int i = control.UserCaptionButtons.GetCount() - 1; i >= 0; --i) {
    MCaptionButton& button = *control.UserCaptionButtons[i];
    // The tag sits on the user button itself, so the control made for it is found again at the
    // next Update even when the button's index has changed.
    auto* tag = dynamic_cast<SpecialCaptionButtonTag*>(button.Tags.GetObject(CaptionButtonTagKey));
    if (!tag) {
      tag = new SpecialCaptionButtonTag;
      // A full table takes no tag: that button gets no control.
      if (button.Tags.TrySetOwned(CaptionButtonTagKey, tag) < 0) {
        delete tag;
        continue;
      }
    }
    MContent const content = button.Content ? *static_cast<MContent*>(button.Content) : MContent();
    // The gap needs a button already placed to its right. `count` grows only for placed buttons,
    // so hidden standard buttons do not cause a gap at the edge.
    char const separated = count != 0 && (button.Flags & MCaptionButton::Separated) ? 1 : 0;
    // The tag's pointer is passed as the slot by reference, so ManageButton stores a new control
    // straight into the tag and the pointer is set when it returns.
    ManageButton(tag->Control, 1, style, MString::Printf("Button%d", i), content, onUser, onUser, separated, &button);
    MCaptionButtonControl& b = *tag->Control;
    if (b.SystemData.TrySet(MCaptionButton::ControlKey, &button) < 0) continue;
    button.Control = &b;
    b.HelpMessage = button.HelpText;
    unsigned short const f = button.Flags;
    // This overrides the visibility ManageButton has just set. An invisible user button therefore
    // still has its layout and is still included in `count`.
    b.Flags.Visible = (f & MCaptionButton::Visible) != 0;
    b.Flags.Enabled = (f & MCaptionButton::Enabled) != 0;
    b.Flags.UpperCaseText = (f & MCaptionButton::UpperCase) != 0;
    b.Flags.DocumentRecursively = (f & MCaptionButton::Documented) != 0;
    if (!(f & MCaptionButton::AutomaticSize)) b.Flags.AutoDetectMinimalSize = b.Flags.AdaptSize = false;
    b.Switchable = (f & MCaptionButton::Switchable) != 0;
    if (b.Switchable) {
      b.Unswitchable = (f & MCaptionButton::Unswitchable) != 0;
      if ((f & MCaptionButton::UseSwitchedContent) && button.SwitchedContent)
        b.SetSwitchedContent(*static_cast<MContent*>(button.SwitchedContent));
      else
        b.DisableSwitchedContent();
      // Without a storage of its own the button keeps its switch in the control.
      if (button.Switch) b.SetSwitchStorage(MTypeStorage<char, char>(button.Switch));
    }
  }
  panel->SetVisible(1);
}

bool Instance::ManageButton(MCaptionButtonControl*& slot, int show, MTexturedStyle&, MString const& name,
                            MContent const& content, ClickHandler const& onClick, ClickHandler const& onRightClick,
                            char separated, MCaptionButton* userButton) {
  // Hiding returns before any layout is added or `count` grows, and a slot never filled stays
  // null.
  if (!show) {
    if (slot) slot->SetVisible(0);
    return false;
  }
  // The gap's layout must be added before the button's own, so that it lies between this button
  // and the one placed before it.
  if (separated) new MLayoutOccupyBorder(panel, 0, 0, SeparatorGap, 0);
  bool made = false;
  if (slot) {
    slot->SetContent(content);
    slot->SetVisible(1);
  } else {
    slot = new MCaptionButtonControl(panel, name, content);
    slot->ControlType = MControlType::CaptionButton;
    slot->SetupSizes();
    slot->LayoutRatio.x = 0;
    slot->Flags.TabStop = false;
    slot->Flags.HelpGroup = false;
    slot->Flags.SubControlHelp = false;
    // The minimal size and the flags have to be in place before AdaptSize below works out the
    // first size.
    if (userButton) {
      slot->MinimalClientSize = userButton->MinimalClientSize;
      slot->Flags.UpperCaseText = (userButton->Flags & MCaptionButton::UpperCase) != 0;
      if (!(userButton->Flags & MCaptionButton::AutomaticSize))
        slot->Flags.AutoDetectMinimalSize = slot->Flags.AdaptSize = false;
    }
    slot->AdaptSize();
    // The handlers are added only when the control is made. Adding them on re-use as well would
    // run the same click several times after repeated updates.
    if (onClick.target) slot->OnButtonClick.AddHandler(onClick);
    if (onRightClick.target) slot->OnRightClick.Add(onRightClick.target, onRightClick.member);
    made = true;
  }
  auto* layout = new MLayoutRight(panel);
  layout->Add(slot);
  slot->LayoutParameter = 0;
  ++count;
  return made;
}

// ---- the style's entry points ----

void MTexturedStyle::InitControl(MControl& control) {
  MBaseStyle::InitControl(control);
  if (control.SystemChild) return;
  CaptionDescriptor* d = DescriptorOf(*this, control);
  Instance* instance = InstanceOf(control);
  // An instance that already exists is updated even without a descriptor, because Update then
  // hides its panel.
  if (!instance) {
    if (!d) return;
    instance = new Instance(*this, control, d);
    // A full table takes no instance: that control shows its bar without buttons.
    if (control.SystemData.TrySetOwned(CaptionInstanceKey, instance) < 0) {
      // The instance holds the panel by a plain pointer, so deleting only the instance would leave
      // the panel behind as a child of the control.
      delete instance->panel;
      delete instance;
      return;
    }
  }
  instance->Update(*this, control);
}

void MTexturedStyle::DestroyControl(MControl& control) {
  MBaseStyle::DestroyControl(control);
  Instance* instance = InstanceOf(control);
  if (!instance) return;
  // The tags go before the panel, since they own button controls that are children of it.
  // Button.Control is cleared because it pointed to the control the tag owned.
  for (int i = control.UserCaptionButtons.GetCount() - 1; i >= 0; --i) {
    MCaptionButton& button = *control.UserCaptionButtons[i];
    button.Tags.Remove(CaptionButtonTagKey);
    button.Control = nullptr;
  }
  delete instance->panel;
  instance->panel = nullptr;
  control.SystemData.Remove(CaptionInstanceKey);
}

MControl* MTexturedStyle::GetCaptionButtonControl(MControl&, MCaptionButton& button) {
  auto* tag = dynamic_cast<Instance::SpecialCaptionButtonTag*>(button.Tags.GetObject(CaptionButtonTagKey));
  return tag ? tag->Control : nullptr;
}

void MTexturedStyle::OnCaptionClick(MOnNotifyParams& params) {
  auto* panel = dynamic_cast<MControl*>(params.sender);
  MControl* control = panel ? panel->Parent : nullptr;
  if (!control) return;
  // Collapsing comes first: a collapsable top-level window folds on a double click even when it
  // has the maximize button.
  if (control->Flags.Collapsable) {
    control->SetCollapsed(control->IsCollapsed() ? 0 : 1);
  } else if (IsTopLevelWindow(*control) && (control->CaptionButtons & MaximizeButton)) {
    if (control->IsMaximized())
      control->UnMaximize();
    else
      control->Maximize();
  }
}

MColor MTexturedStyle::CaptionTextColor(MColor color, char blackOrWhite) {
  if (!blackOrWhite) return color;
  // The weights add up to 65535, so the shift by 16 brings the sum back to 0..254. Pure red gives
  // 76 and becomes black, pure green gives 149 and becomes white. The choice follows the text
  // colour itself, not the picture behind it.
  int const luminance = (color.red * 19595 + color.green * 38469 + color.blue * 7471) >> 16;
  return luminance >= 128 ? MColor(255, 255, 255, 255) : MColor(0, 0, 0, 255);
}

void MTexturedStyle::PaintCaptionContent(MControl& control, MDrawer& drawer) {
  CaptionDescriptor* d = DescriptorOf(*this, control);
  Instance* instance = InstanceOf(control);
  if (!d || !instance || !instance->panel) return;
  Instance::MCaptionPanel& panel = *instance->panel;
  // The client area is relative to the panel while the drawing is done for the control, so the
  // panel's position is added. The text offset goes to top and bottom alike, which moves the text
  // without changing its height.
  MRectT<int> rect = panel.ClientRect;
  rect.left += panel.Position.x;
  rect.right += panel.Position.x;
  rect.top += panel.Position.y + d->captionTextOffset;
  rect.bottom += panel.Position.y + d->captionTextOffset;
  if (rect.IsEmpty()) return;
  MClipRect clip(drawer);
  clip.Set(rect, 1);
  if (clip.Empty) return;

  MControlState::Set const state = control.GetControlState();
  d->painter.GetPainter(state).SetupInversion(panel);
  // The reduction to black or white comes first; done last, it would replace the colour
  // WithStateAlpha had prepared.
  MColor const color = WithStateAlpha(CaptionTextColor(panel.GetColor(MStdColor::Text), d->captionTextColorBW), state);

  // Both edges belong to the rectangle, hence the + 1. For 10..109 the width is 100, and a text 40
  // wide takes 30 off each side, leaving 40..79. An odd remainder leaves one spare pixel.
  int const w = rect.right - rect.left + 1;
  auto centre = [&](int used) {
    // Wider than the area: it starts at the left edge.
    if (!d->centerText || used >= w) return;
    rect.left += (w - used) / 2;
    rect.right -= (w - used) / 2;
  };
  CaptionCapitalsOn capitals(control);
  if (dynamic_cast<MContent*>(control.CaptionContent)) {
    MContent content = CaptionContentCopy(control, d->captionFont);
    MContentData& data = content.Change();
    data.textColor = -1;
    data.explicitTextColor = color;
    centre(content.GetSize(drawer).x);
    content.Paint(drawer, rect, state);
    return;
  }
  MFont* font = GetFont(d->captionFont, &control, 0);
  if (!font) return;
  centre(font->GetTextWidth(control.Caption));
  drawer.AlignedTextOut(*font, rect, control.Caption, MFont::AlignVCenter | MFont::SingleLine, color, 1);
}

/*
 * Provides plain panels that group other controls, and gradient bands that show a text and can be
 * clicked. A panel is a passive part of its parent, framed or not, and MContainer is the unframed
 * kind. MPanelGradient paints its edges and gradient itself and leaves the content on top to
 * MStatic. A fold of a panel and a click on a band both reach the owner through ExecuteOnChange.
 * MPanelGradientBlack only presets the colours that this painting uses.
 */
#include "widgets/MPanel.h"

#include <algorithm>

#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"

MPanel::MPanel(MControl* parent, MString const& id, char framed) : MControl(parent, id) {
  Flags.TabStop = false;
  Flags.PartOfParent = true;
  Flags.HelpTransparent = true;
  if (framed) {
    ControlType = MControlType::Panel;
  } else {
    // A panel without a frame cannot be told from its parent by the user, so it shows the parent's
    // help.
    ControlType = MControlType::Empty;
    Flags.UseParentHelp = true;
  }
  SetupSizes();
}

void MPanel::OnCollapsedChanged() { ExecuteOnChange(); }

MContainer::MContainer(MControl* parent, MString const& id) : MPanel(parent, id, 0) {}

MPanelGradient::MPanelGradient(MControl* parent, MString const& id, MContent const& content)
    : MStatic(parent, id, content, 0) {
  // Paint fills the whole band itself, so the control type asks for no background.
  SetControlType(MControlType::NoBackground);
  LayoutRatio = MVector2DT<int>(100, 100);
}

namespace {

// Expects a factor of zero or more. Bright results are capped before the cast, which would not fit
// them: 200 * 1.5 = 300 gives 255. Fractions are cut off, so 101 * 0.5 gives 50.
unsigned char Scale(unsigned char channel, float factor) {
  return static_cast<unsigned char>(std::min(255.0f, channel * factor));
}

MColor Scaled(MColor color, float factor) {
  return MColor(Scale(color.red, factor), Scale(color.green, factor), Scale(color.blue, factor), color.alpha);
}

}  // namespace

void MPanelGradient::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  MVector2DT<int> const size = GetSizeInUse();
  // These bounds are inclusive, so a band of 100 by 20 runs to 99 and 19. Each edge drawn below
  // moves its bound inwards, and the later edges and the gradient stay off it: with a left edge at
  // x = 0 the top edge starts at x = 1.
  int l = 0, t = 0, r = size.x - 1, b = size.y - 1;
  auto edge = [&](int index, float factor, MVector2DT<int> from, MVector2DT<int> to) {
    MDrawer::LineParams params;
    params.color = Scaled(drawer.GetColor(static_cast<MStdColor::Enum>(index)), factor);
    params.op = MColorOp::AlphaBlend;
    drawer.Line(from, to, params);
  };
  // An edge colour of -1 means no edge on that side, and the gradient reaches the border there.
  if (EdgeColorLeft != -1) {
    edge(EdgeColorLeft, EdgeFactorLeft, {l, t}, {l, b});
    ++l;
  }
  if (EdgeColorTop != -1) {
    edge(EdgeColorTop, EdgeFactorTop, {l, t}, {r, t});
    ++t;
  }
  if (EdgeColorRight != -1) {
    edge(EdgeColorRight, EdgeFactorRight, {r, t}, {r, b});
    --r;
  }
  if (EdgeColorBottom != -1) {
    edge(EdgeColorBottom, EdgeFactorBottom, {l, b}, {r, b});
    --b;
  }
  // A custom colour with any alpha wins and is used unscaled; the factor applies only to the
  // standard colour.
  MColor first = FirstCustomColor.alpha != 0 ? FirstCustomColor : Scaled(drawer.GetColor(FirstColorIndex), FirstFactor);
  MColor second =
      SecondCustomColor.alpha != 0 ? SecondCustomColor : Scaled(drawer.GetColor(SecondColorIndex), SecondFactor);
  // The alpha of a custom colour only switches it on: the gradient is painted opaque in either
  // case.
  first.alpha = second.alpha = 255;
  drawer.FillRectangleGradient(MRectT<int>(l, t, r, b), first, second, MOrientation::Vertical, MColorOp::AlphaBlend);
  // Comes last, since the gradient would otherwise cover the content.
  MStatic::Paint(drawer);
}

int MPanelGradient::Event(MSystemEventParams const& event) {
  if (event.type == MSystemEventParams::LeftDown) {
    // The click counts at the press, not the release, and MStatic does not see this event.
    Click();
    return 0;
  }
  return MStatic::Event(event);
}

void MPanelGradient::Click() { ExecuteOnChange(); }

// A passive band shows what its parent shows; one made active invites the click.
int MPanelGradient::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  if (Flags.PartOfParent) return MStatic::GetCursor(position, cursor);
  return MStdCursor::Link;
}

MPanelGradientBlack::MPanelGradientBlack(MControl* parent, MString const& id, MContent const& content, char bordered)
    : MPanelGradient(parent, id, content) {
  // The full alpha makes Paint take these two in place of the standard colours.
  FirstCustomColor = MColor(0x40, 0x40, 0x40, 0xff);
  SecondCustomColor = MColor(0, 0, 0, 0xff);
  SetContentProperties(bordered);
}

void MPanelGradientBlack::SetContentProperties(char bordered) {
  MContentData& data = Content.Change();
  // Takes the text off the standard colours so that the explicit white applies, readable on the
  // dark band.
  data.textColor = -1;
  data.explicitTextColor = MColor(255, 255, 255, 255);
  // A zero leaves the border as it is, so a later call with 0 does not remove one set before.
  if (bordered) data.SetBorderSize({8, 8});
}

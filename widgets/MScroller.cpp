/*
 * Shows a container through an area that may be smaller than it, with scroll bars shifting it.
 * Each layout measures the container, sets the range of the visible bars from that measure and
 * places the container at the negated bar positions. A bar move comes back through the bar's
 * change event and runs the layout again. The viewer fills the container with one re-wrapping text
 * and derives its default size from the text and the screen; the viewer window wraps a viewer with
 * a caption and buttons.
 */
#include "widgets/MScroller.h"

#include <algorithm>
#include <cmath>

#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MLayoutCorner.h"
#include "gui/MLayouts.h"
#include "gui/MRenderer.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"
#include "widgets/MStatic.h"

MScroller::MScroller(MControl* parent, MString const& id, MOrientation::Set bars, MControlType::Enum type)
    : MControl(parent, id) {
  SetControlType(type);
  Flags.TabStop = false;
  // Focus changes repaint nothing here, and the pointer shows the parent's cursor.
  Flags.PartOfParent = true;
  barLayout_ = new MLayoutCorner(this);
  // The bars lie against the edges at the style's bar sizes; the scroller's own spacing (style
  // metric "scrollerlayoutspace") lies between them and the content.
  barLayout_->SpaceMetric = MStyleMetrics::ScrollerLayoutSpace;
  barLayout_->RightStack.SpaceMetric = barLayout_->BottomStack.SpaceMetric = MLayout::NoSpaceMetric;
  // Both bars are created whatever `bars` says, and an unwanted one is only hidden. The layout
  // code can therefore read their flags without null checks, and LoadDefinition can show a bar
  // later.
  HScrollBar = MakeBar(MOrientation::Horizontal, "hscrollbar", (bars & MOrientation::Horizontal) != 0);
  VScrollBar = MakeBar(MOrientation::Vertical, "vscrollbar", (bars & MOrientation::Vertical) != 0);
  barLayout_->BottomStack.Add(HScrollBar);
  barLayout_->RightStack.Add(VScrollBar);
  Container = new MContainer(this, MString("container"));
  SetupSizes();
}

MScrollBar* MScroller::MakeBar(MOrientation::Enum orientation, char const* id, bool visible) {
  auto* bar = new MScrollBar(this, MString(id), orientation, 0, 100, 0, 10, 1);
  bar->Step = 16;
  bar->Flags.Visible = visible;
  bar->OnChange.Add(this, &MScroller::OnScrollBarMove);
  return bar;
}

void MScroller::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int value = 0;
  if (MReadInt(item, "hscrollbar", value)) HScrollBar->Flags.Visible = value != 0;
  if (MReadInt(item, "vscrollbar", value)) VScrollBar->Flags.Visible = value != 0;
}

void MScroller::GetMinimalClientAreaSize(int& width, int& height) {
  // The bar layout counts the bars but not the gap before them: without it the content of a
  // scroller at its minimal size would lose that gap.
  int const gap = barLayout_->GetLayoutSpace(0);
  // An axis is held to the container's minimum only while its own bar is hidden. With a bar the
  // content can scroll, so the value passed in stays as it is.
  if (!HScrollBar->Flags.Visible) width = Container->MinimalSize.x + (VScrollBar->Flags.Visible ? gap : 0);
  if (!VScrollBar->Flags.Visible) height = Container->MinimalSize.y + (HScrollBar->Flags.Visible ? gap : 0);
}

int MScroller::DetectResizability() { return 3; }

// With a hidden bar the container gets exactly the visible extent. Otherwise it gets the larger of
// its minimum and the visible extent: minimal 500, visible 200 and position 120 give extent 500
// and offset -120.
void MScroller::PlaceAxis(MScrollBar* bar, int minimal, int visible, int& offset, int& extent) {
  if (!bar->Flags.Visible) {
    offset = 0;
    extent = visible;
    return;
  }
  int const whole = std::max(minimal, visible);
  // Both calls pass notify as 0. A notification would run OnScrollBarMove, which starts the layout
  // again from inside itself.
  if (visible < whole)
    bar->SetAll(0, whole, bar->Pos, visible, 0);
  else
    bar->SetFullSize(0);
  // Pos is read after SetAll, which may have clamped it to the new range; the old value could
  // shift the container past its end.
  offset = -bar->Pos;
  extent = whole;
}

void MScroller::InitializeControl() {
  {
    // The container's minimum must be current before PlaceAxis turns it into a bar range.
    WindowInitializedOff off(*Window);
    Container->DetectMinimalSize();
  }
  MControl::InitializeControl();
  int const w = ClientRect.right - ClientRect.left + 1;
  int const h = ClientRect.bottom - ClientRect.top + 1;
  int x = 0, y = 0, width = w, height = h;
  if (HScrollBar->Flags.Visible || VScrollBar->Flags.Visible) {
    PlaceAxis(HScrollBar, Container->MinimalSize.x, w, x, width);
    PlaceAxis(VScrollBar, Container->MinimalSize.y, h, y, height);
  }
  Container->Position = MVector2DT<int>(x, y);
  // An empty client area gives zero or negative extents, so the size is floored at 0.
  Container->Size = MVector2DT<int>(std::max(width, 0), std::max(height, 0));
  Container->ActualiseTotalPosition();
}

void MScroller::Actualise() {
  MTreeLock lock(*this, 1);
  {
    WindowInitializedOff off(*Window);
    Container->DetectMinimalSize();
  }
  Initialize();
}

int MScroller::Event(MSystemEventParams const& event) {
  if (event.type == MSystemEventParams::Wheel && VScrollBar) return VScrollBar->Event(event);
  return MControl::Event(event);
}

void MScroller::OnScrollBarMove(MOnNotifyParams&) {
  // The layout reads the bar's new Pos itself, so the event parameters are not needed.
  Initialize();
  Invalidate();
  Update();
}

// ---- viewer ----

MViewer::MViewer(MControl* parent, MString const& id, MContent const& content, char fitToScreen)
    : MScroller(parent, id, MOrientation::Vertical, MControlType::Panel), content_(content), fitToScreen_(fitToScreen) {
  Flags.UpperCaseText = false;
  new MLayoutOccupyBorder(this, 10, 10, 10, 10);
  Static = new MStaticMultiLine(Container, MString("static"));
  Static->SetContent(content);
  Static->LayoutRatio = MVector2DT<int>(100, 100);
  Static->Flags.Plastic = true;
  // The horizontal bar is hidden here, so PlaceAxis gives the container the visible width and the
  // text wraps to that instead of running on sideways.
  Container->SetClientLayout(Static);
}

MVector2DT<int> MViewer::GetFitSize() {
  if (fitted_) return fitSize_;
  fitted_ = true;
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*Static);
  if (!drawer) return fitSize_;  // nothing measures without a style
  MContent content = Static->GetContent();
  MRectT<int> const screen = GetScreenRect(Window);
  int const sw = screen.right - screen.left + 1;
  int const sh = screen.bottom - screen.top + 1;
  int const halfW = sw / 2;
  int const halfH = std::max(sh / 2, 1);
  MVector2DT<int> natural = content.GetSize(*drawer);
  double w = natural.x, h = natural.y;
  // Text wider than half the screen is first wrapped at that width. If it is then still taller
  // than half the screen, the box stops at that height and the rest is left to scrolling.
  if (natural.x > halfW) {
    int used = 0;
    int const wrapped = content.GetHeight(*drawer, halfW, &used);
    if (wrapped > halfH) {
      fitSize_ = MVector2DT<int>(used, halfH);
      return fitSize_;
    }
    w = used;
    h = wrapped;
  }
  // Solves for a box of area w * h with the proportions halfW : halfH. On a 1600 x 900 screen,
  // text wrapped to 800 x 80 gives sqrt(800 * 80 * 800 / 450), so 337 wide, and the height is then
  // measured anew at that width.
  int width = std::max(sw / 8, static_cast<int>(std::trunc(std::sqrt(halfW * h * w / halfH))));
  int used = width;
  int const height = content.GetHeight(*drawer, width, &used);
  fitSize_ = MVector2DT<int>(std::max(used, sw / 8), height);
  return fitSize_;
}

void MViewer::GetDefaultClientAreaSize(int& width, int& height) {
  MScroller::GetDefaultClientAreaSize(width, height);
  if (!fitToScreen_) return;
  MVector2DT<int> const fit = GetFitSize();
  // The fit can only enlarge the scroller's own default, never reduce it.
  width = std::max(width, fit.x);
  height = std::max(height, fit.y);
}

MViewerWindow::MViewerWindow(MControl* parent, MString const& id, MContent const& content, MString const& caption,
                             char flag)
    : MWindow(parent, id, caption.GetLength() > 0 ? caption : MTranslated("Information"), flag) {
  Viewer = new MViewer(this, MString("viewer"), content, 1);
  Viewer->SetControlType(MControlType::NoBackground);
  SetClientLayout(Viewer);
  MButtonsOkCancel buttons;
  buttons.Create(*this, 0);
  OkButton = buttons.Ok;
  ButtonLayout = buttons.Layout;
}

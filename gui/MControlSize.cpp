// MControl: sizes (default, minimal, adapted, plastic), self-layout in a cell, positions,
// collapsing, screen placement and the interactive move and resize of a window.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/MScopeGuard.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MLayout.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"


// An axis whose CollapsedSize is 0 does not collapse and keeps its full extent. With Size 300x200
// and CollapsedSize 0x24, a collapsed control uses 300x24. Size itself stays as it was, so
// unfolding needs no stored copy.
MVector2DT<int> MControl::GetSizeInUse() const {
  MVector2DT<int> size = Size;
  if (Flags.Collapsed) {
    if (CollapsedSize.x != 0) size.x = CollapsedSize.x;
    if (CollapsedSize.y != 0) size.y = CollapsedSize.y;
  }
  return size;
}

// ---- default and minimal sizes ----

void MControl::SetupSizes() {
  if (MStyle* style = GetEffectiveStyle()) {
    Size = style->GetDefaultSize(*this);
    LayoutBorder = style->GetDefaultLayoutBorder(*this);
  }
  // Starts from zero so that no earlier minimum survives; DetectMinimalSize fills it in later.
  MinimalSize = MVector2DT<int>();
}

// Writes Size directly instead of calling SetSize, so no layout or repaint runs in the middle of
// the walk. A control that is not its parent's client layout control keeps its size, but its
// children are still visited.
void MControl::SetupDefaultSize() {
  MTreeLock lock(*this, 1);
  if (Flags.IsClientLayout && Flags.AutoDefaultSize) {
    if (MStyle* style = GetEffectiveStyle()) Size = style->GetDefaultSize(*this);
  }
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->SetupDefaultSize();
}

// Works from the leaves up: it takes the largest demand of the layouts, the client layout control,
// the free children and the control's own client area, adds the frame through the style, and
// stores the result in MinimalSize. With AutoDefaultSize it then fits Size to that minimum through
// SetSize, which can start a layout of an initialized window.
void MControl::DetectMinimalSize() {
  MStyle* style = GetEffectiveStyle();
  InitializeState();
  if (style) style->InitControl(*this);
  // The children go first because the code below reads their MinimalSize and CollapsedSize.
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->DetectMinimalSize();

  int w = 0, h = 0, aw = 0, ah = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  if (Flags.LayoutsInMinimum) {
    for (int i = 0; i < Layouts.GetCount(); ++i) Layouts[i]->GetMinSize(*this, aw, ah, w, h, s1, s2, s3, s4);
  }
  if (style && MinimalClientSize.x != 0) w = std::max(w, style->ConvertStandardX(MinimalClientSize.x));
  if (style && MinimalClientSize.y != 0) h = std::max(h, style->ConvertStandardY(MinimalClientSize.y));

  bool content = false;
  MControl* client = ClientLayoutControl;
  if (Flags.LayoutsInMinimum && client && client->Flags.Visible) {
    // A plastic client trades width for height, so two shapes are compared: minimal height with
    // the width it needs, and minimal width with the height it needs. The one adding less to w + h
    // wins, a tie going to the second. From w=100, h=50, the shapes 150x60 and 100x90 add 60 and
    // 40, so 100x90 is taken.
    if (client->Flags.Plastic) {
      int const hy = std::max(h, client->MinimalSize.y);
      int const pw = std::max(w, client->GetPlasticSize(1, hy));
      int const wx = std::max(w, client->MinimalSize.x);
      int const ph = std::max(h, client->GetPlasticSize(0, wx));
      if (std::max(0, pw - w) + std::max(0, hy - h) < std::max(0, wx - w) + std::max(0, ph - h)) {
        w = pw;
        h = hy;
      } else {
        w = wx;
        h = ph;
      }
    } else if (client->Flags.Collapsed) {
      w = std::max(w, client->CollapsedSize.x);
      h = std::max(h, client->CollapsedSize.y);
    } else {
      w = std::max(w, client->MinimalSize.x);
      h = std::max(h, client->MinimalSize.y);
    }
    w += 2 * client->LayoutBorder.x;
    h += 2 * client->LayoutBorder.y;
    content = true;
  }

  bool captionBound = false;
  MVector2DT<int> captionMinimum;
  if (Flags.ChildrenInMinimum) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl* child = Children[i];
      if (!child->Flags.Visible) continue;
      // The minimum of such a child bounds the outer size near the end, not the client area, so it
      // is kept apart from w and h. With several visible ones the last counts.
      if (child->Flags.PassPresses) {
        captionBound = true;
        captionMinimum = child->MinimalSize;
      }
      if (!child->Flags.Overlay && !child->Flags.IsClientLayout) {
        // A child a layout places is measured by that layout: its place and size are those of the
        // last layout, so measuring them again would keep the control from ever getting smaller.
        if (!child->OwnerLayout) {
          MVector2DT<int> const used = child->GetSizeInUse();
          w = std::max(w, child->Position.x + used.x);
          h = std::max(h, child->Position.y + used.y);
        }
        // Set for a child placed by a layout too: it adds no measure here, but it still counts as
        // content for the test on s1 to s4 below.
        content = true;
      }
    }
  }

  int cw = 0, ch = 0;
  if (Flags.PlasticAdaptSize) {
    int pw = w, ph = h;
    PlasticAdaptSize(pw, ph);
    w = std::max(w, pw);
    h = std::max(h, ph);
  } else {
    GetMinimalClientAreaSize(cw, ch);
    if (Flags.IgnoreClientAreaWidth) cw = 0;
    w = std::max(w, cw);
    h = std::max(h, ch);
  }
  // With nothing inside, the s1 to s4 shares that the layouts reported are taken out of aw and ah
  // again. A control that names a client area of its own in both axes, and is not adapted
  // plastically, keeps them.
  if (!content && (Flags.PlasticAdaptSize || cw == 0 || ch == 0)) {
    aw -= s1 + s3;
    ah -= s2 + s4;
  }

  MVector2DT<int> clientSize(aw + w, ah + h);
  MVector2DT<int> outer = clientSize;
  if (style) {
    // The style's least size is for the client area, so it is applied before ClientAreaSizeToSize
    // turns the result into an outer size.
    MVector2DT<int> const least = style->GetMinimalClientSize(*this);
    clientSize.x = std::max(clientSize.x, least.x);
    clientSize.y = std::max(clientSize.y, least.y);
    outer = style->ClientAreaSizeToSize(*this, clientSize, 0);
  }
  if (Flags.Collapsed) {
    if (style) CollapsedSize = style->GetCollapsedControlSize(*this);
    outer.x = std::max(outer.x, CollapsedSize.x);
    outer.y = std::max(outer.y, CollapsedSize.y);
  }
  if (captionBound) {
    outer.x = std::max(outer.x, captionMinimum.x);
    outer.y = std::max(outer.y, captionMinimum.y);
  }

  if (Flags.AutoDetectMinimalSize) {
    // With KeepMinimalSize the stored minimum stands, and both the ratio and the new size below
    // come from it rather than from the size just measured.
    if (!Flags.KeepMinimalSize) MinimalSize = outer;
    if (Flags.RatioFromMinimalSize) LayoutRatio = MinimalSize;
  }
  if (!Flags.AutoDefaultSize) return;
  // Size only grows here, unless WidthToMinimum or HeightToMinimum lets that axis drop to the
  // minimum. With MinimalSize 200x100 and Size 300x80, the result is 300x100.
  MVector2DT<int> size = MinimalSize;
  if (!Flags.WidthToMinimum) size.x = std::max(size.x, Size.x);
  if (!Flags.HeightToMinimum) size.y = std::max(size.y, Size.y);
  // A top window that nothing in it can stretch along an axis gets exactly the minimum there;
  // otherwise it would show empty space. Bit 1 of the answer stands for the width, bit 2 for the
  // height.
  if (!Parent && !Flags.NoResizabilityCheck) {
    int const resizable = DetectResizability();
    if (!(resizable & 1)) size.x = MinimalSize.x;
    if (!(resizable & 2)) size.y = MinimalSize.y;
  }
  SetSize(size);
}

void MControl::RedetectMinimalSizeAndSetSizeToMinimum() {
  // DetectMinimalSize takes the larger of Size and the minimum, so without this reset the window
  // could grow but not shrink.
  if (Flags.AutoDefaultSize) Size = MVector2DT<int>();
  Window->Flags.LayoutValid = false;
  // DetectMinimalSize ends in SetSize, which lays out a top window at once when its
  // WindowInitialized is set; `off` has to be in place before that call and last until it returns.
  WindowInitializedOff off(*Window);
  DetectMinimalSize();
}

void MControl::AdaptSizeOfAllControls() {
  // Children first: AdaptSize reads their Size, which their own AdaptSize may have just raised.
  for (int i = 0; i < Children.GetCount(); ++i) Children[i]->AdaptSizeOfAllControls();
  if (Flags.AdaptSize) AdaptSize();
}

void MControl::GetMinimalClientAreaSize(int& width, int& height) {
  width = 0;
  height = 0;
}

void MControl::GetDefaultClientAreaSize(int& width, int& height) {
  width = 0;
  height = 0;
  GetMinimalClientAreaSize(width, height);
}

// Returns bit 1 when the width can stretch and bit 2 when the height can. The answers of a visible
// client layout control and of the layouts are joined, so one stretchable part is enough for an
// axis. Without either the result is 0, and DetectMinimalSize then holds a top window at its
// minimum.
int MControl::DetectResizability() {
  InitializeState();
  int result = 0;
  if (ClientLayoutControl && ClientLayoutControl->Flags.Visible) {
    result = ClientLayoutControl->DetectResizability();
    if (result == 3) return 3;
  }
  for (int i = 0; i < Layouts.GetCount(); ++i) result |= Layouts[i]->DetectResizability();
  return result;
}

// The counterpart of DetectMinimalSize for current sizes: it asks the layouts for GetSize and
// reads the Size of the client and free children, where the other reads minimal sizes. Size can
// only grow from this, while MinimalSize becomes exactly the size found, even when that is smaller
// than Size. It does not descend; AdaptSizeOfAllControls does.
void MControl::AdaptSize() {
  MStyle* style = GetEffectiveStyle();
  InitializeState();
  int ew = 0, eh = 0, cw = 0, ch = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0;
  for (int i = 0; i < Layouts.GetCount(); ++i) Layouts[i]->GetSize(*this, ew, eh, cw, ch, m1, m2, m3, m4);
  if (style && MinimalClientSize.x != 0) cw = std::max(cw, style->ConvertStandardX(MinimalClientSize.x));
  if (style && MinimalClientSize.y != 0) ch = std::max(ch, style->ConvertStandardY(MinimalClientSize.y));

  bool content = false;
  MControl* client = ClientLayoutControl;
  if (client && client->Flags.Visible) {
    if (client->Flags.Plastic) {
      // The same choice between two plastic shapes as in DetectMinimalSize: the smaller total
      // growth wins, and a tie goes to the shape built from the minimal width.
      int const ah = std::max(ch, client->MinimalSize.y);
      int const aw = std::max(cw, client->GetPlasticSize(1, ah));
      int const bw = std::max(cw, client->MinimalSize.x);
      int const bh = std::max(ch, client->GetPlasticSize(0, bw));
      if (std::max(0, aw - cw) + std::max(0, ah - ch) < std::max(0, bw - cw) + std::max(0, bh - ch)) {
        cw = aw;
        ch = ah;
      } else {
        cw = bw;
        ch = bh;
      }
    } else {
      cw = std::max(cw, client->Size.x);
      ch = std::max(ch, client->Size.y);
    }
    cw += 2 * client->LayoutBorder.x;
    ch += 2 * client->LayoutBorder.y;
    content = true;
  }
  if (Flags.ChildrenInMinimum) {
    for (int i = 0; i < Children.GetCount(); ++i) {
      MControl* child = Children[i];
      if (!child->Flags.Visible || child->OwnerLayout || child->Flags.Overlay) continue;
      cw = std::max(cw, child->Position.x + child->Size.x);
      ch = std::max(ch, child->Position.y + child->Size.y);
      content = true;
    }
  }
  if (Flags.PlasticAdaptSize) {
    int pw = cw, ph = ch;
    PlasticAdaptSize(pw, ph);
    cw = std::max(cw, pw);
    ch = std::max(ch, ph);
  }
  if (!content) {
    ew -= m3 + m1;
    eh -= m4 + m2;
  }
  if (!Flags.PlasticAdaptSize) {
    int dw = 0, dh = 0;
    GetDefaultClientAreaSize(dw, dh);
    cw = std::max(cw, dw);
    ch = std::max(ch, dh);
  }
  MVector2DT<int> outer(ew + cw, eh + ch);
  if (style) {
    MVector2DT<int> const least = style->GetMinimalClientSize(*this);
    outer.x = std::max(outer.x, least.x);
    outer.y = std::max(outer.y, least.y);
    outer = style->ClientAreaSizeToSize(*this, outer, 0);
  }
  SetSize(MVector2DT<int>(std::max(Size.x, outer.x), std::max(Size.y, outer.y)));
  MinimalSize = outer;
}

// `axis` names the side that is given: 0 passes an outer width and gets the outer height, 1 passes
// a height and gets the width. The frame is taken off the given side, the content is measured, and
// the frame of the other side is added back, hence the flipped axis in the last conversion.
int MControl::GetPlasticSize(char axis, int size) {
  MStyle* style = GetEffectiveStyle();
  int const client = style ? style->GetClientSizeFromSize(*this, axis, size) : size;
  int const other = GetPlasticClientSize(axis, client);
  return style ? style->GetSizeFromClientSize(*this, axis == 0 ? 1 : 0, other) : other;
}

// Looks for a content size whose proportions come close to PlasticRatio, scaled by those of the
// screen. It keeps two candidates, N starting from the minimal width and W from the full screen
// width, and for four steps replaces the worse one with a shape between them. The caller's width
// and height are lower bounds: the result can raise them but not reduce them.
void MControl::PlasticAdaptSize(int& width, int& height) {
  MTreeLock lock(*this, 1);
  Flags.Plastic = true;
  // A destructor clears the flag so that it is also reset when measuring throws;
  // LayoutItselfOneAxis would otherwise go on stretching the control.
  struct ClearPlastic {
    MControl& c;
    ~ClearPlastic() { c.Flags.Plastic = false; }
  } clear{*this};
  int wN = width, hN = 0;
  GetMinimalClientAreaSize(wN, hN);
  hN = GetPlasticClientSize(0, wN);
  MRectT<int> const screen = GetScreenRect(Window);
  int const sw = screen.right - screen.left + 1;
  int const sh = screen.bottom - screen.top + 1;
  MStyle* style = GetEffectiveStyle();
  int const fill = style ? style->GetClientSizeFromSize(*this, 0, sw) : sw;
  int hW = GetPlasticClientSize(0, fill);
  int wW = GetPlasticClientSize(1, hW);
  // Without a window system the screen rectangle is empty and sh is 0, so the bare ratio is used
  // instead of dividing by zero.
  double const target = sh > 0 ? PlasticRatio * sw / sh : PlasticRatio;
  // Measures how far a shape is from the target as a factor of at least 1, so too wide and too
  // narrow compare alike. With a target of 1.6 and a height of 100 the ideal width is 160; 320 and
  // 80 both give 2.
  auto error = [target](int w, int h) {
    double e = target * h / (w < 2 ? 1 : w);
    return e < 1 ? 1 / e : e;
  };
  for (int step = 0; step < 4; ++step) {
    // The next trial width is what the target asks for at the mean of the two heights. With a
    // target of 1.5 and heights of 300 and 100 it is 600 / 2 = 300. Measuring the height for it
    // and then the width for that height drops width the content does not use.
    int m = static_cast<int>(std::floor(target * (hN + hW) + 0.5)) / 2;
    int hM = GetPlasticClientSize(0, m);
    int wM = GetPlasticClientSize(1, hM);
    // Landing on one of the two widths already held would bring no progress, so the middle between
    // them is tried instead.
    if (wM == wN || wM == wW) {
      m = (wN + wW) / 2;
      hM = GetPlasticClientSize(0, m);
      wM = GetPlasticClientSize(1, hM);
    }
    if (error(wN, hN) > error(wW, hW)) {
      wN = wM;
      hN = hM;
    } else {
      wW = wM;
      hW = hM;
    }
  }
  width = std::max(width, wW);
  height = std::max(height, hW);
}

namespace {

// A window never grows beyond its screen: the size cut to the screen of the window, axis by axis.
MVector2DT<int> CutToScreenOfWindow(MControl& window, MVector2DT<int> size) {
  // The screen is chosen by the centre of the window's current rectangle, so Position and Size
  // should be up to date before the call. Bounds are inclusive, hence the + 1. Without a window
  // system the rectangle is empty and the cut would give 0x0, so callers first check
  // HasSystemWindow.
  MRectT<int> const screen = window.GetScreenRect(&window);
  return MVector2DT<int>(std::min(size.x, screen.right - screen.left + 1),
                         std::min(size.y, screen.bottom - screen.top + 1));
}

}  // namespace

void MControl::SetSize(MVector2DT<int> size) {
  MTreeLock lock(*this, 1);
  // An unchanged size ends here, which spares a layout and a call to the window system.
  if (size == Size) return;
  Size = size;
  if (!Parent) {
    // Size is already the new one, so the layout run by Initialize works with it. Before the
    // window is initialized the value is only stored.
    if (Flags.WindowInitialized) Initialize();
    if (Flags.HasSystemWindow) {
      Size = CutToScreenOfWindow(*this, Size);
      if (Flags.WindowInitialized) UpdateSystemWindowPositionAndSize();
    }
  } else if (Window->Flags.WindowInitialized) {
    // A size change of a control in a layout can move its neighbours, so the parent arranges all
    // its controls again; a free control only needs repainting.
    if (OwnerLayout) {
      Parent->InitializeAllControls();
      Parent->Invalidate();
    } else {
      Invalidate();
    }
  }
}

// ---- self-layout and positions ----

void MControl::InitializeControl() {
  // This method is the per-control step of initialization: state, style, renderer, layout and then
  // VisibleRect. It reads the parent's ClientRect, FullClientRect and VisibleRect, so the parent
  // must have been through it first.
  if (CaptionType != MCaptionType::None && (CaptionButtons & 0x08) && !Flags.UseParentHelp) EnsureHelpButtonIsUseful();
  InitializeState();
  if (MStyle* style = GetEffectiveStyle()) style->InitControl(*this);
  if (Window->Renderer) Window->Renderer->InitControl(*this);
  Flags.StyleInitialized = true;
  ExecuteLayout();

  MVector2DT<int> const used = GetSizeInUse();
  if (!Parent) {
    VisibleRect = MRectT<int>(0, 0, used.x - 1, used.y - 1);
    return;
  }
  MRectT<int> rect = GetRect();
  // A control a layout placed lies in the part of the client area that layout took, outside the
  // remainder the layouts leave in ClientRect: it is clipped to the whole client area.
  bool const wholeClientArea = Flags.IsClientLayout || Flags.LaidOut;
  if (!Flags.Overlay) rect = rect.Intersection(wholeClientArea ? Parent->FullClientRect : Parent->ClientRect);
  // Overlays skip the client area clip above but not this one, so nothing shows outside what is
  // visible of the parent.
  rect = rect.Intersection(Parent->VisibleRect);
  int const x = GetX(), y = GetY();
  // The clipping was done in the parent's coordinates, while VisibleRect is in the control's own.
  // A control at x 90..129 clipped at 99 leaves 90..99, stored as 0..9.
  VisibleRect = rect.Moved(-x, -y);
}

void MControl::InitializeClientRect() {
  MTreeLock lock(*this, 1);
  if (MStyle* style = GetEffectiveStyle()) style->SetupControlClientArea(*this, ControlRect, ClientRect);
  ModifyClientRectangles(ControlRect, ClientRect);
  // Copied before the layouts run, because ExecuteLayout then shrinks ClientRect to what they
  // leave over. InitializeControl needs the whole area to clip the controls the layouts placed.
  FullClientRect = ClientRect;
}

void MControl::ExecuteLayout() {
  MTreeLock lock(*this, 1);
  // Restores the whole client area first; starting from the remainder of the last run, each new
  // layout would lose the strips once more.
  InitializeClientRect();
  ActualiseTotalPosition();
  MStyle* style = GetEffectiveStyle();
  // Must come before the layouts: GetSizeInUse of a collapsed child reads CollapsedSize.
  for (int i = 0; i < Children.GetCount(); ++i) {
    if (Children[i]->Flags.Collapsed && style)
      Children[i]->CollapsedSize = style->GetCollapsedControlSize(*Children[i]);
  }
  MRectT<int> rect = ClientRect;
  // Each layout takes its part and hands on the rest, so their order decides who gets the outer
  // strips. If the first uses 30 rows of 0..199, the second sees 30..199, and the client layout
  // control gets what remains after the last.
  for (int i = 0; i < Layouts.GetCount(); ++i) rect = Layouts[i]->ExecuteLayout(*this, rect);
  ClientRect = rect;
  ControlRect = ControlRect.Intersection(rect);
  if (ClientLayoutControl) ClientLayoutControl->LayoutItself(ClientRect);
}

void MControl::LayoutItself(MRectT<int> const& cell) {
  // 16 fills the cell up to the border. Otherwise the low bits choose the side: 1 left, 2 right, 4
  // top, 8 bottom, and no bit on an axis centres the control there.
  if (LayoutPlacement == 16) {
    Position = MVector2DT<int>(cell.left + LayoutBorder.x, cell.top + LayoutBorder.y);
    Size = MVector2DT<int>(cell.right - cell.left + 1 - 2 * LayoutBorder.x,
                           cell.bottom - cell.top + 1 - 2 * LayoutBorder.y);
  } else {
    MVector2DT<int> used = GetSizeInUse();
    Position.x = LayoutItselfOneAxis(LayoutRatio.x, LayoutBorder.x, cell.left, cell.right, LayoutPlacement & 0x01,
                                     LayoutPlacement & 0x02, used.x);
    Size.x = used.x;
    Position.y = LayoutItselfOneAxis(LayoutRatio.y, LayoutBorder.y, cell.top, cell.bottom, LayoutPlacement & 0x04,
                                     LayoutPlacement & 0x08, used.y);
    // While collapsed, used.y can be the collapsed height; storing it would lose the full height
    // the control needs when it unfolds.
    if (!Flags.Collapsed) Size.y = used.y;
  }
  ActualiseTotalPosition();
}

// Returns the position and, when stretching, sets `size`; bounds are inclusive. For 10..109 with
// border 5, stretching gives position 15 and size 90. With size 30, the low side gives 15, the
// high side 109 - 5 - 30 + 1 = 75, and centring gives 10 + 70 / 2 = 45, where the border plays no
// part.
int MControl::LayoutItselfOneAxis(int ratio, int border, int low, int high, char first, char second, int& size) {
  if (ratio != 0 || Flags.Plastic) {
    size = high - low - 2 * border + 1;
    return low + border;
  }
  if (first) return low + border;
  if (second) return high - border - size + 1;
  return low + (high - low - size + 1) / 2;
}

// A layout places its controls in the rectangle it was given, which is in the parent's own
// coordinates; adding the parent's ClientRect origin, the remainder the layouts leave, would move
// them by the caption, the frame and the strips of the side layouts before them.
int MControl::GetX() const {
  if (Flags.Overlay) return Position.x;
  if (Flags.IsClientLayout) return Position.x + (Flags.ClientLayoutNoScroll ? 0 : ScrollOffset.x);
  if (Flags.LaidOut) return Position.x + ScrollOffset.x;
  // A free control counts from the remainder the layouts left, so the answer is right only after
  // the parent's layout has run.
  return Position.x + ScrollOffset.x + (Parent ? Parent->ClientRect.left : 0);
}

int MControl::GetY() const {
  if (Flags.Overlay) return Position.y;
  if (Flags.IsClientLayout) return Position.y + (Flags.ClientLayoutNoScroll ? 0 : ScrollOffset.y);
  if (Flags.LaidOut) return Position.y + ScrollOffset.y;
  return Position.y + ScrollOffset.y + (Parent ? Parent->ClientRect.top : 0);
}

MVector2DT<int> MControl::GetXY() const { return MVector2DT<int>(GetX(), GetY()); }

MRectT<int> MControl::GetRect() const {
  // Where the parent sees the control: its client offset and scrolling included, as GetX/GetY.
  int const x = GetX(), y = GetY();
  // Uses the full Size even for a collapsed control; callers that want the visible extent go
  // through GetSizeInUse.
  return MRectT<int>(x, y, x + Size.x - 1, y + Size.y - 1);
}

// Positions add up from the top window, which counts as 0,0, so the total is relative to the
// window and not to the screen. Only this control is updated, and the parent's total must already
// be current.
void MControl::ActualiseTotalPosition() {
  MTreeLock lock(*this, 1);
  if (Parent)
    TotalPosition = MVector2DT<int>(Parent->TotalPosition.x + GetX(), Parent->TotalPosition.y + GetY());
  else
    TotalPosition = MVector2DT<int>();
}

// ---- collapsing ----

void MControl::SetCollapsed(char collapsed) {
  MTreeLock lock(*this, 1);
  bool const value = collapsed != 0;
  if (value == Flags.Collapsed) return;
  Flags.Collapsed = value;
  OnCollapsedChanged();
  // The partners must form a ring back to this control or a chain ending in null, or the loop
  // would not end. They get only the flag; OnCollapsedChanged and the event run for this control
  // alone.
  for (MControl* partner = CollapsePartner; partner && partner != this; partner = partner->CollapsePartner) {
    partner->Flags.Collapsed = value;
  }
  // Before the window is initialized, as when LoadState restores a state early, only the flags
  // change and the first layout picks them up.
  if (!Window->Flags.WindowInitialized) return;
  MSystemEventParams record;
  record.type = MSystemEventParams::CollapseChanged;
  EventDispatcher(record);
  if (Parent) {
    MVector2DT<int> const before = Window->GetSizeInUse();
    if (value && Flags.MinimalSizeAfterCollapse) {
      if (MStyle* style = GetEffectiveStyle()) style->SetMinimalSizeAfterCollapse(*Window);
      // SaveState skips the window size while this is off, so the size forced by the collapse is
      // not remembered.
      Window->Flags.SaveWindowSize = false;
    }
    if (value && Flags.ShrinkWindowOnCollapse) {
      // The window gives up what the control no longer needs. A control of 300x200 collapsing to
      // 300x24 frees 0x176, so a window of 400x500 becomes 400x324.
      MVector2DT<int> const saved(std::max(0, Size.x - CollapsedSize.x), std::max(0, Size.y - CollapsedSize.y));
      Window->Size = MVector2DT<int>(before.x - saved.x, before.y - saved.y);
    }
    Window->Flags.LayoutValid = false;
    Window->Initialize();
    if (!value) {
      MVector2DT<int> const after = Window->GetSizeInUse();
      // Remembers whether unfolding made the window larger; if so, the next collapse takes that
      // space back, and if not, the window keeps its size.
      Flags.ShrinkWindowOnCollapse = after.x > before.x || after.y > before.y;
    }
  } else {
    Flags.LayoutValid = false;
    Initialize();
    if (Flags.HasSystemWindow) UpdateSystemWindowPositionAndSize();
  }
}

void MControl::OnCollapseHandler(MOnNotifyParams&) { SetCollapsed(IsCollapsed() ? 0 : 1); }

void MControl::ClearLayouts() {
  MTreeLock lock(*this, 1);
  Layouts.Clear(false, true);
}

// ---- the screen ----

MRectT<int> MControl::GetScreenRect() { return GetScreenRect(Window); }

MRectT<int> MControl::GetScreenRect(MControl* window) {
  MWindowSystem* system = MGetWindowSystem();
  // An empty rectangle: with inclusive bounds its width and height come out as 0, which callers
  // must expect.
  if (!system) return MRectT<int>(0, 0, -1, -1);
  if (!window) return system->GetScreenRect(nullptr);
  MRectT<int> const r = window->GetRect();
  // The centre decides, so a window lying across two screens belongs to the one holding its
  // middle.
  MVector2DT<int> const centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return system->GetScreenRect(&centre);
}

void MControl::MoveToScreenCenter() {
  MTreeLock lock(*this, 0);
  MRectT<int> const screen = GetScreenRect(OwnerWindow);
  int const cx = (screen.left + screen.right) / 2;
  int const cy = (screen.top + screen.bottom) / 2;
  MVector2DT<int> const used = GetSizeInUse();
  int const hx = used.x / 2, hy = used.y / 2;
  // A window larger than twice the distance to the centre starts at 0 rather than at a negative
  // coordinate. On a screen of 0..1919 the centre is 959, and a width of 800 gives 959 - 400 =
  // 559.
  SetWindowPosition(MVector2DT<int>(cx < hx ? 0 : cx - hx, cy < hy ? 0 : cy - hy));
}

void MControl::UpdateSystemWindowPositionAndSize() {
  if (MWindowSystem* system = GetSystemOfWindow()) {
    MRectT<int> rect(Position.x, Position.y, Position.x + Size.x - 1, Position.y + Size.y - 1);
    MRectT<int> const screen = GetScreenRect(Window);
    int const sw = screen.right - screen.left + 1, sh = screen.bottom - screen.top + 1;
    // A window as large as its screen has one place on it.
    if (sw <= Size.x || sh <= Size.y) {
      // Pulls the range back from the high end, then from the low end, and cuts what still sticks
      // out. On a screen of 0..999, a range of 100..1199 becomes -100..999, then 0..1099, then
      // 0..999.
      auto fit = [](int& low, int& high, int screenLow, int screenHigh) {
        if (high > screenHigh) {
          low -= high - screenHigh;
          high = screenHigh;
        }
        if (low < screenLow) {
          high += screenLow - low;
          low = screenLow;
        }
        high = std::min(high, screenHigh);
      };
      fit(rect.left, rect.right, screen.left, screen.right);
      fit(rect.top, rect.bottom, screen.top, screen.bottom);
      Size = MVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    } else if ((rect.right > screen.right || rect.bottom > screen.bottom) && !placingWindow_ &&
               !Flags.ResizingOrMoving && ResizeMode == 0 && system->GetSystemHandle(*this) &&
               system->IsVisible(*this)) {
      // A window on screen that its own content grew past the work area moves up or left just
      // enough to stay inside it; where the user put a window that fits, or one he sizes himself,
      // is left alone.
      MRectT<int> const shown = system->GetPositionAndSize(*this);
      // Only a window larger than the one now shown has grown; one merely placed across the edge
      // stays put.
      if (Size.x > shown.right - shown.left + 1 && rect.right > screen.right)
        rect = rect.Moved(screen.right - rect.right, 0);
      if (Size.y > shown.bottom - shown.top + 1 && rect.bottom > screen.bottom)
        rect = rect.Moved(0, screen.bottom - rect.bottom);
      // The window stays where it was moved: the next layout starts from there.
      Position = MVector2DT<int>(rect.left, rect.top);
    }
    system->SetPositionAndSize(*this, rect);
  }
  AfterChangeSize(Size, Size);
}

// The reverse of UpdateSystemWindowPositionAndSize: reads the real placement back into Position
// and, with `resize`, into the size. StartResize and StartMove pass 0, because they need only a
// current Position to calculate from.
void MControl::UpdateWindowPositionAndSize(char resize) {
  MTreeLock lock(*this, 0);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return;
  MRectT<int> const r = system->GetPositionAndSize(*Window);
  Position = MVector2DT<int>(r.left, r.top);
  if (!resize) return;
  MVector2DT<int> const size(r.right - r.left + 1, r.bottom - r.top + 1);
  if (Flags.Collapsed) {
    if (size == CollapsedSize) return;
    // The system's size is that of the collapsed window, so it must not overwrite Size, which
    // holds the unfolded one.
    CollapsedSize = size;
    Initialize();
    return;
  }
  SetSize(MVector2DT<int>(std::max(size.x, MinimalSize.x), std::max(size.y, MinimalSize.y)));
  Initialize();
}

void MControl::SetWindowPosition(MVector2DT<int> const& position) {
  MTreeLock lock(*this, 0);
  // Only the system window is moved here; Position is left for UpdateWindowPositionAndSize to read
  // back.
  if (MWindowSystem* system = GetSystemOfWindow()) system->SetPosition(*Window, position);
}

void MControl::SetWindowPositionAndSize(MRectT<int> const& rect) {
  MTreeLock lock(*this, 0);
  // Set before AcceptResize, which chooses the screen to cut to from the window's current place.
  Position = MVector2DT<int>(rect.left, rect.top);
  // The rectangle is the caller's: the layout it causes grows the window in that place.
  bool const wasPlacing = std::exchange(placingWindow_, true);
  // Puts back the former value rather than false, so a nested call does not end the outer one's
  // placing, and does so on an exception too.
  MScopeGuard placed([&] { placingWindow_ = wasPlacing; });
  AcceptResize(MVector2DT<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
  // Needed even when AcceptResize returned early for an equal size, since the position may have
  // changed.
  UpdateSystemWindowPositionAndSize();
}

void MControl::AcceptResize(MVector2DT<int> const& size) {
  MTreeLock lock(*this, 1);
  // A window whose content needs more than its screen takes the screen and lays the content out
  // in it: raised to the minimal size past the screen, the content would lie beyond the edges.
  bool const onScreen = !Parent && Flags.HasSystemWindow;
  if (size.x <= 0 || size.y <= 0) {
    Size = onScreen ? CutToScreenOfWindow(*this, MinimalSize) : MinimalSize;
    if (Window->Flags.WindowInitialized) Initialize();
    return;
  }
  if (size == Size) return;
  if (!Flags.Collapsed) {
    // Raised first and cut second, so the screen wins over the minimum. With a minimal width of
    // 2500 on a screen 1920 wide, a request for 800 becomes 2500 and then 1920.
    MVector2DT<int> const raised(std::max(size.x, MinimalSize.x), std::max(size.y, MinimalSize.y));
    Size = onScreen ? CutToScreenOfWindow(*this, raised) : raised;
  }
  if (Window->Flags.WindowInitialized) Initialize();
}

// ---- interactive move and resize ----

bool MControl::IsMovable() const {
  MTreeLock lock(*this, 0);
  return Flags.Movable && !Flags.FixedPosition;
}

bool MControl::IsInsideCaption(MVector2DT<int> const& position) {
  MTreeLock lock(*this, 0);
  MStyle* style = GetEffectiveStyle();
  return style && style->IsInsideControlCaption(*this, position);
}

bool MControl::IsMaximized() {
  MWindowSystem* system = GetSystemOfWindow();
  return system && system->IsMaximized(*Window);
}

// Gives the edge bits for a pointer position, 1 left, 2 right, 4 top, 8 bottom, or 0. A control
// under the pointer wins over the edge, so it still gets its presses near the border.
int MControl::IsResizePoint(MVector2DT<int> const& p) {
  MTreeLock lock(*this, 0);
  int const edges = ResizeEdgesNear(p);
  // Asked on every pointer move: the window system only near an edge.
  if (!edges || IsMaximized() || ControlAtPosInTree(p)) return 0;
  return edges;
}

int MControl::ResizeEdgesNear(MVector2DT<int> const& p) const {
  if (Flags.Collapsed || BackgroundBitmap || !(Flags.ResizableX || Flags.ResizableY)) return 0;
  int const w = Size.x, h = Size.y, b = ResizeBorder;
  // Near a corner the grip widens to four borders on both axes. With a border of 4 in a window of
  // 400x300, the point 12,10 is within 16 of both sides and gives left and top, 0x05; the point
  // 12,150 has a grip of only 4 and gives 0.
  bool const nearX = std::min(w - p.x, p.x) <= 4 * b;
  bool const nearY = std::min(h - p.y, p.y) <= 4 * b;
  int const g = nearX && nearY ? 4 * b : b;
  int edges = 0;
  if (Flags.ResizableX) {
    if (p.x > w - g)
      edges |= 0x02;
    else if (p.x < g && !Flags.FixedPosition)
      edges |= 0x01;
  }
  if (Flags.ResizableY) {
    if (p.y > h - g)
      edges |= 0x08;
    else if (p.y < g && !Flags.FixedPosition)
      edges |= 0x04;
  }
  return edges;
}

MRectT<int> MControl::ResizeEdgesCell(MVector2DT<int> const& p) const {
  // ResizeEdgesNear compares each coordinate only with these thresholds (v >= t): between two of
  // them every comparison, and so the answer, stays the same.
  auto span = [b = int(ResizeBorder)](int v, int extent, int& low, int& high) {
    // These mirror the comparisons in ResizeEdgesNear, with `v > t` written as `v >= t + 1`;
    // changing one means changing the other. For a border of 4 and an extent of 400 they are 4,
    // 16, 17, 384, 385 and 397, so v = 100 gives the cell 17..383.
    int const thresholds[] = {b, 4 * b, 4 * b + 1, extent - 4 * b, extent - 4 * b + 1, extent - b + 1};
    low = std::numeric_limits<int>::min();
    high = std::numeric_limits<int>::max();
    for (int const t : thresholds) {
      if (t <= v)
        low = std::max(low, t);
      else
        high = std::min(high, t - 1);
    }
  };
  MRectT<int> cell;
  span(p.x, Size.x, cell.left, cell.right);
  span(p.y, Size.y, cell.top, cell.bottom);
  return cell;
}

void MControl::StartResize(MVector2DT<int> const& p, MSet<char> edges) {
  MTreeLock lock(*this, 1);
  if (IsMaximized()) return;
  UpdateWindowPositionAndSize(0);
  ResizeMode = static_cast<unsigned char>(edges.GetValue());
  // Fills ResizePosition and ResizeSize, which the first outline drawn below already uses.
  ActualiseResizingPos(p);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || !(system->GetCapabilities() & MWindowSystem::LiveResize)) DrawResizeRect();
  Flags.ResizingOrMoving = true;
  SetCapture();
}

void MControl::ActualiseResizingPos(MVector2DT<int> const& p) {
  auto axis = [](int position, int size, int minimal, int maximal, bool resizable, bool lowEdge, bool highEdge,
                 int pointer, int& outPosition, int& outSize) {
    outPosition = position;
    // Dragging the low edge must leave the opposite one in place. At position 100 and size 300, a
    // pointer at 150 gives size 150; with a minimum of 200 the size becomes 200 and the position
    // 100 + 300 - 200 = 200, so the far edge stays at 400.
    if (lowEdge) {
      outPosition = position + pointer;
      outSize = size - pointer;
      if (outSize < minimal) {
        outSize = minimal;
        outPosition = position + size - minimal;
      }
    } else {
      // The pointer is relative to the window's origin, so at the high edge its coordinate is the
      // new size.
      outSize = highEdge ? pointer : size;
    }
    if (!resizable) outSize = minimal;
    outSize = std::min(outSize, maximal);
    // Applied last, so the minimum wins should it exceed the maximum.
    outSize = std::max(outSize, minimal);
  };
  axis(Position.x, Size.x, MinimalSize.x, MaximalSize.x, Flags.ResizableX, ResizeMode & 0x01, ResizeMode & 0x02, p.x,
       ResizePosition.x, ResizeSize.x);
  axis(Position.y, Size.y, MinimalSize.y, MaximalSize.y, Flags.ResizableY, ResizeMode & 0x04, ResizeMode & 0x08, p.y,
       ResizePosition.y, ResizeSize.y);
}

void MControl::DrawResizeRect() {
  MTreeLock lock(*this, 0);
  if (MWindowSystem* system = GetSystemOfWindow())
    system->DrawResizeRect(*Window, ResizePosition.x, ResizePosition.y, ResizeSize.x, ResizeSize.y, 1);
}

void MControl::UndrawResizeRect() {
  MTreeLock lock(*this, 0);
  if (MWindowSystem* system = GetSystemOfWindow())
    system->DrawResizeRect(*Window, ResizePosition.x, ResizePosition.y, ResizeSize.x, ResizeSize.y, 0);
}

void MControl::StartMove(MVector2DT<int> const& p) {
  MTreeLock lock(*this, 1);
  if (IsMaximized()) return;
  UpdateWindowPositionAndSize(0);
  // During a move this holds the point where the window was grabbed, not a window position;
  // ResizeMode stays 0, which keeps the two uses apart.
  ResizePosition = p;
  Flags.Moving = true;
  Flags.ResizingOrMoving = true;
  SetCapture();
}

namespace {

bool ResizesLive(MControl const& control) {
  MWindowSystem* system = control.GetSystemOfWindow();
  return system && (system->GetCapabilities() & MWindowSystem::LiveResize);
}

}  // namespace

int MControl::ProcessMouseMoveForResizeMove(MVector2DT<int> const& p) {
  {
    // Every move asks; a writer's hold only while a move or resize runs.
    MTreeLock lock(*this, 0);
    if (!Flags.Moving && ResizeMode == 0) return 0;
  }
  MTreeLock lock(*this, 1);
  if (Flags.Moving) {
    // Moves the window by the pointer's distance from the grab point: at Position 100, grabbed at
    // 10, a pointer at 15 leads to 105.
    SetWindowPosition(MVector2DT<int>(Position.x + p.x - ResizePosition.x, Position.y + p.y - ResizePosition.y));
    return 1;
  }
  // Asked again because the reading lock was released before this one was taken, and the resize
  // may have ended in between.
  if (ResizeMode == 0) return 0;
  if (ResizesLive(*this)) {
    ActualiseResizingPos(p);
    ApplyResizeRect();
  } else {
    // The outline must be removed with the values it was drawn with, so this comes before
    // ActualiseResizingPos replaces them.
    UndrawResizeRect();
    ActualiseResizingPos(p);
    DrawResizeRect();
  }
  return 1;
}

// Ends a move or a resize and returns 1, or 0 when neither was running. A move needs no last step,
// as each pointer move already placed the window; a resize applies the final pointer position once
// more.
int MControl::FinishResizeMove(MVector2DT<int> const& p) {
  MTreeLock lock(*this, 1);
  if (Flags.Moving) {
    Flags.Moving = false;
    Flags.ResizingOrMoving = false;
    ReleaseCapture();
    return 1;
  }
  if (ResizeMode == 0) return 0;
  if (!ResizesLive(*this)) UndrawResizeRect();
  ActualiseResizingPos(p);
  ApplyResizeRect();
  Invalidate();
  Update();
  // Cleared only after ApplyResizeRect: while it is set, UpdateSystemWindowPositionAndSize does
  // not shift a grown window back onto the screen, so the size the user drags does not make the
  // window jump.
  ResizeMode = 0;
  Flags.ResizingOrMoving = false;
  ReleaseCapture();
  return 1;
}

void MControl::ApplyResizeRect() {
  // A window of fixed position takes only the new size; ResizePosition is ignored.
  if (Flags.FixedPosition) {
    AcceptResize(ResizeSize);
    UpdateSystemWindowPositionAndSize();
  } else {
    SetWindowPositionAndSize(MRectT<int>(ResizePosition.x, ResizePosition.y, ResizePosition.x + ResizeSize.x - 1,
                                         ResizePosition.y + ResizeSize.y - 1));
  }
}

// ---- repaint marks ----

int MRenderer::MarkRepaintRect(MControl& control, MRectT<int> const& rect) {
  // Returns 0 when the marked area already covers `rect`, leaving the pending flag as it is, and 1
  // when the mark had to grow. With 0..49 marked on both axes, a request for 10..20 changes
  // nothing.
  MRectT<int>& repaint = control.RepaintRect;
  if (rect.left >= repaint.left && rect.top >= repaint.top && rect.right <= repaint.right &&
      rect.bottom <= repaint.bottom)
    return 0;
  repaint.Unite(rect);
  control.RepaintPending = 1;
  return 1;
}

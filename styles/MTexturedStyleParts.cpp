// MTexturedStyle: the item parts that lists, trees, menus, tab sets, menu bars and splitters ask
// for. Each part leaves the control's inverted mark as the part's content must be drawn.
#include <algorithm>

#include "draw/MDrawer.h"
#include "gui/MControl.h"
#include "styles/MTexturedStyle.h"

namespace {

// These two stand in for tree line colours, or contrast with them, whichever lies on the other
// side of middle brightness.
MColor const OpaqueBlack(0, 0, 0, 255);
MColor const OpaqueWhite(255, 255, 255, 255);

// Weighted brightness in 16.16 fixed point. The weights add up to 65535, so white gives 254 and a
// grey of 128 gives 127, which the callers' test for 128 or more counts as dark. Alpha plays no
// part.
int Luminance(MColor color) { return (color.red * 19595 + color.green * 38469 + color.blue * 7471) >> 16; }

}  // namespace

// Draws the check icon as a mask filled with the drawer's shape colour, so the control's state
// shows only through the strength of that colour.
void MTexturedStyle::PaintControlCheck(MControl&, MDrawer& drawer, MListItemState::Set state, MRectT<int> const& rect) {
  int const check = state & MListItemState::CheckMask;
  // Only 2 means grayed and only 0 means off; whatever else the mask lets through is drawn as on.
  MAlphaMask& mask = check == 2   ? controlCheckBox.iconGrayed
                     : check == 0 ? controlCheckBox.iconOff
                                  : controlCheckBox.iconOn;
  // The source rectangle below has inclusive edges, so an empty mask would give it a right or
  // bottom edge of -1.
  if (mask.GetWidth() <= 0 || mask.GetHeight() <= 0) return;
  MControlState::Set const drawerState = drawer.GetControlState();
  // The factors multiply: a disabled control starts from the first one, and focus, highlight and
  // click each scale the result further.
  float factor = (drawerState & MControlState::Enabled) ? 1.0f : stateAlphaFactors[0];
  if (drawerState & MControlState::Focused) factor *= stateAlphaFactors[1];
  if (drawerState & MControlState::Highlighted) factor *= stateAlphaFactors[2];
  if (drawerState & MControlState::Clicked) factor *= stateAlphaFactors[3];
  float const scaled = controlCheckBox.alpha * factor;
  // The range is tested before the cast because converting an out-of-range float to int is
  // undefined. Negative values and NaN end up as 0.
  int const a = scaled >= 255.0f ? 255 : scaled > 0.0f ? static_cast<int>(scaled) : 0;
  MColor color = drawer.GetColor(MStdColor::Shape);
  // Adding 1 lets the shift replace a division by 255: 255 with a = 255 stays 255, and 255 with a
  // = 128 gives 128.
  color.alpha = static_cast<unsigned char>(((color.alpha + 1) * a) >> 8);
  drawer.AlignedBlt(rect, mask, MRectT<int>(0, 0, mask.GetWidth() - 1, mask.GetHeight() - 1), MSet<unsigned char>(),
                    color, MColorOp::AlphaBlend);
}

void MTexturedStyle::PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> const& rect,
                                      MListItemState::Set state, char current) {
  MControlState::Set paintState = drawer.GetControlState();
  // An item can be disabled inside an enabled control. Only the painting state changes; the
  // inversion test at the end still reads the control's own state.
  if (!(state & MListItemState::Enabled)) paintState &= ~MControlState::Enabled;
  bool const menu = control.ControlType == MControlType::Menu;
  ControlPainter& selector = menu ? menuSelector : listSelector;
  ControlPainter& selected = menu ? menuSelectedItem : listSelectedItem;
  // If neither look is painted, the prepared inversion is taken over directly and SetupInversion
  // isn't called.
  bool painted = false;
  if (state & MListItemState::Selected) {
    selected.Paint(drawer, rect, paintState, 1);
    painted = true;
  }
  // Painted after the selected look, so the selector of a current item lies on top of it.
  if (current) {
    selector.Paint(drawer, rect, paintState, 1);
    painted = true;
  }
  // The content of a marked item reads the selected look's colours even under the selector alone.
  if (!painted || selected.GetPainter(control.GetControlState()).SetupInversion(control))
    control.Inverted = control.PreparedInversion;
}

void MTexturedStyle::PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> const& rect, int x,
                                                 int y, char open) {
  MVector2DT<int> const centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  // Derived from the width alone: a box from 0 to 15 is 16 wide and gets a radius of 6.
  int const radius = (rect.right - rect.left + 1) / 2 - 2;
  MColor line = control.GetColor(MStdColor::Shape);
  if (treeInvertLineColor) line = Luminance(line) >= 128 ? OpaqueBlack : OpaqueWhite;
  // Computed after the possible swap above, so the cross and the open disc's fill contrast with
  // the colour really used for the line.
  MColor const contrast = Luminance(line) >= 128 ? OpaqueBlack : OpaqueWhite;
  // An open node is a ring around a contrasting disc without a cross; a closed one is a solid disc
  // with the cross on it.
  if (open) {
    drawer.FillCircle(centre, radius, contrast, MColorOp::AlphaBlend);
    drawer.Circle(centre, radius, line, MColorOp::AlphaBlend);
    return;
  }
  drawer.FillCircle(centre, radius, line, MColorOp::AlphaBlend);
  drawer.Circle(centre, radius, line, MColorOp::AlphaBlend);
  MDrawer::LineParams const stroke{contrast, MColorOp::AlphaBlend, 1};
  int const inset = treeParentCrossOffset;
  // The strokes meet at the caller's x and y, which need not equal the centre computed from the
  // rectangle.
  drawer.Line(MVector2DT<int>(rect.left + inset, y), MVector2DT<int>(rect.right - inset, y), stroke);
  drawer.Line(MVector2DT<int>(x, rect.top + inset), MVector2DT<int>(x, rect.bottom - inset), stroke);
}

void MTexturedStyle::PaintTreeControlLine(MControl& control, MDrawer& drawer, int x1, int y1, int x2, int y2) {
  MColor line = control.GetColor(MStdColor::Shape);
  // Must match the rule in PaintTreeControlParentCross, or lines and node circles would differ in
  // colour.
  if (treeInvertLineColor) line = Luminance(line) >= 128 ? OpaqueBlack : OpaqueWhite;
  drawer.Line(MVector2DT<int>(x1, y1), MVector2DT<int>(x2, y2), MDrawer::LineParams{line, MColorOp::AlphaBlend, 1});
}

// Takes the state as an argument because a menu bar item may be disabled while the drawer's state
// is enabled. Inverted is left as it was when SetupInversion returns false.
void MTexturedStyle::PaintItemButton(TabSetDescriptor& descriptor, MControl& control, MDrawer& drawer, MRectT<int> rect,
                                     char selected, MControlState::Set state) {
  ControlPainter& painter = selected ? descriptor.selectedItem : descriptor.item;
  painter.Paint(drawer, rect, state, 1);
  if (painter.GetPainter(state).SetupInversion(control)) control.Inverted = control.PreparedInversion;
}

void MTexturedStyle::PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected) {
  PaintItemButton(tabSet, control, drawer, rect, selected, drawer.GetControlState());
}

void MTexturedStyle::PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected,
                                      char enabled) {
  MControlState::Set state = drawer.GetControlState();
  if (!enabled) state &= ~MControlState::Enabled;
  PaintItemButton(menuBar, control, drawer, rect, selected, state);
}

void MTexturedStyle::PaintSplitter(MControl&, MDrawer& drawer, MRectT<int> rect, MOrientation::Enum orientation,
                                   char active) {
  MControlState::Set state = drawer.GetControlState();
  // The flag is set or cleared explicitly, so a Clicked state already in the drawer can't make an
  // inactive splitter look pressed.
  state = active ? (state | MControlState::Clicked) : (state & ~MControlState::Clicked);
  (orientation == MOrientation::Vertical ? splitterV : splitterH).Paint(drawer, rect, state, 1);
}

/*
 * Draws a scrollable piano keyboard and turns mouse input into a selected key or toggled key
 * marks. Painting and hit testing walk the same edge table, octave by octave, from an origin
 * shifted left by the scroll position, so a change to the geometry of one has to be made in the
 * other. The scroll position lives in the scroll bar if there is one and otherwise in
 * ScrollPosition; GetScrollBarPosition and SetScrollBarPosition hide the difference. The setters
 * invalidate the control, and the next Paint reads the new state.
 */
#include "editors/MPiano.h"

#include <algorithm>
#include <cstdlib>

#include "core/MTranslator.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "editors/MEditorUnits.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MApplyStorage.h"
#include "widgets/MButton.h"
#include "widgets/MScrollBar.h"

// Both columns of right edges must rise from key to key: KeyAtPos takes the first edge beyond x,
// and Paint starts a key one pixel after the edge of its predecessor. The last edge, 109, lies one
// unit inside the 110 of the octave.
MPiano::Key const MPiano::PianoKeys[12] = {
    {9, 13, false}, {19, 15, true},  {28, 29, false}, {38, 31, true},  {46, 46, false}, {55, 61, false},
    {65, 63, true}, {73, 77, false}, {83, 79, true},  {91, 92, false}, {101, 94, true}, {109, 109, false},
};

namespace {

// The colour brightened by `amount` (negative darkens): the largest channel moves by the amount
// within 0..255 and the others follow in proportion; alpha stays.
MColor PianoShade(MColor c, int amount) {
  // With an amount of 20, (200, 100, 50) has the maximum 200 and the target 220, which gives (220,
  // 110, 55). Pure black has no proportions to keep and would divide by zero, so its channels all
  // take the target and become grey.
  int const m = std::max({int(c.red), int(c.green), int(c.blue)});
  int const target = std::clamp(m + amount, 0, 255);
  auto scale = [&](unsigned char v) { return static_cast<unsigned char>(m == 0 ? target : v * target / m); };
  return MColor(scale(c.red), scale(c.green), scale(c.blue), c.alpha);
}

// Scales the colour channels to 80 percent, so 240 becomes 192. Paint uses it to keep selected and
// highlighted black keys darker than white keys in the same state.
MColor PianoDimmed(MColor c) {
  auto dim = [](unsigned char v) { return static_cast<unsigned char>(std::min(255, int(v * 0.8))); };
  return MColor(dim(c.red), dim(c.green), dim(c.blue), c.alpha);
}

// The signed step travels with the button as an attached integer, which lets both arrows share
// OnButtonClick.
MRepeaterButton* PianoArrow(MPiano& piano, char const* id, MStdIcon::Enum icon, int step) {
  auto* button = new MRepeaterButton(&piano, MString(id), MContent(icon, 0));
  button->Flags.UseParentHelp = true;
  button->Properties.SetInt(MPiano::ScrollStepKey, step);
  button->OnButtonClick.Add(&piano, &MPiano::OnButtonClick);
  return button;
}

}  // namespace

MPiano::MPiano(MControl* parent, MString const& id, int withButtons) : MControl(parent, id) {
  Flags.TabStop = true;
  SetControlType(MControlType::NoBackground);
  // The bar and the buttons do not exist yet, so this call sets the flag and finds no child to
  // show.
  SetScrollable(1);
  if (withButtons) {
    int const step = MEditorStandardX(*this, 55);
    LeftButton = PianoArrow(*this, "Left", MStdIcon::LeftTriangle, -step);
    (new MLayoutLeft(this))->Add(LeftButton);
    RightButton = PianoArrow(*this, "Right", MStdIcon::RightTriangle, step);
    (new MLayoutRight(this))->Add(RightButton);
  } else {
    // The range 0..100 is provisional; ActualiseScrollBar puts in the real keyboard width once
    // InitializeControl runs.
    ScrollBar = new MScrollBar(this, MString("ScrollBar"), MOrientation::Horizontal, 0, 100, 0, 10, 1);
    ScrollBar->Step = 16;
    ScrollBar->OnChange.Add(this, &MPiano::OnScrollBarChange);
    (new MLayoutBottom(this))->Add(ScrollBar);
  }
}

MPiano::~MPiano() {
  ReleaseMarkedKeys();
  ReleaseHighlightedKeys();
}

// Leaves a null span behind, which also returns the piano to single selection, since ProcessClick
// and Paint choose the mode by MarkedKeys.data().
void MPiano::ReleaseMarkedKeys() {
  if (OwnsMarkedKeys) delete[] MarkedKeys.data();
  MarkedKeys = {};
  OwnsMarkedKeys = false;
}

void MPiano::ReleaseHighlightedKeys() {
  if (OwnsHighlightedKeys) delete[] HighlightedKeys.data();
  HighlightedKeys = {};
  OwnsHighlightedKeys = false;
}

void MPiano::SetMarkedKeys(std::span<unsigned char> keys, bool owns) {
  MTreeLock lock(*this, 1);
  // Passing the current array again, perhaps with another length or ownership, must not delete it
  // before it is stored back.
  if (keys.data() != MarkedKeys.data()) ReleaseMarkedKeys();
  MarkedKeys = keys;
  // A null array is not recorded as owned, whatever the caller passed.
  OwnsMarkedKeys = owns && keys.data();
  Invalidate();
}

void MPiano::SetHighlightedKeys(std::span<unsigned char> keys, bool owns) {
  MTreeLock lock(*this, 1);
  if (keys.data() != HighlightedKeys.data()) ReleaseHighlightedKeys();
  HighlightedKeys = keys;
  OwnsHighlightedKeys = owns && keys.data();
  Invalidate();
}

void MPiano::SetOctaveNames(std::span<char const* const> names) {
  MTreeLock lock(*this, 1);
  // The span refers to the caller's array of pointers without copying it, so the array and its
  // strings must stay alive as long as the piano paints.
  OctaveNames = names;
  Invalidate();
}

bool MPiano::IsMarked(int key) const {
  return key >= 0 && std::size_t(key) < MarkedKeys.size() && MarkedKeys[key] != 0;
}

bool MPiano::IsHighlighted(int key) const {
  return key >= 0 && std::size_t(key) < HighlightedKeys.size() && HighlightedKeys[key] != 0;
}

void MPiano::SetScrollable(char scrollable) {
  MTreeLock lock(*this, 1);
  Scrollable = scrollable != 0;
  for (MControl* c :
       {static_cast<MControl*>(ScrollBar), static_cast<MControl*>(LeftButton), static_cast<MControl*>(RightButton)})
    if (c) c->SetVisible(Scrollable ? 1 : 0);
}

void MPiano::SetSelected(MTypeStorage<int, int> const& selected) {
  MTreeLock lock(*this, 1);
  // When the storage reports no change, neither the repaint nor the scrolling happens, so a
  // repeated value does not pull the view back to the key.
  if (!MApplyStorage(Selected, selected)) return;
  Invalidate();
  EnsureVisible(Selected.Get());
}

// Finds the key's place as key/12 of an octave, not from the edge table, and centres it if that
// point is out of view. With an octave of 110 pixels, key 60 lies at 550; in a view 300 wide at
// position 0 it is outside, so the position becomes 550 - 150 = 400. A control without width is
// left alone.
void MPiano::EnsureVisible(int key) {
  MTreeLock lock(*this, 0);
  int const b = VisibleWidth();
  if (b <= 0) return;
  int const c = GetScrollBarPosition();
  // The product is formed in 64 bits because a large key number could overflow int before the
  // division.
  long long const x = 1LL * MEditorStandardX(*this, OctaveUnits) * key / 12;
  if (x < c || x >= 1LL * c + b) SetScrollBarPosition(static_cast<int>(x - b / 2));
}

void MPiano::ActualiseScrollBar() {
  MTreeLock lock(*this, 0);
  if (ScrollBar)
    ScrollBar->SetAll(0, OctaveCount * MEditorStandardX(*this, OctaveUnits), ScrollBar->Pos, VisibleWidth(), 0);
}

void MPiano::SetScrollBarPosition(int position) {
  MTreeLock lock(*this, 1);
  int const total = OctaveCount * MEditorStandardX(*this, OctaveUnits);
  int const b = VisibleWidth();
  if (ScrollBar) {
    ScrollBar->SetAll(0, total, position, b, 0);
  } else {
    // For a keyboard of 1100 pixels and a view of 300, position 900 leaves just 200 and is pulled
    // back to 800. If the view is wider than the keyboard, the result is negative and the next
    // line raises it to 0.
    if (total - position < b) position = total - b;
    ScrollPosition = std::max(0, position);
  }
  Invalidate();
}

int MPiano::GetScrollBarPosition() {
  MTreeLock lock(*this, 0);
  return ScrollBar ? ScrollBar->Pos : ScrollPosition;
}

// Scans the right edges from the left and returns the first key whose edge lies beyond x. At one
// pixel per unit and no scrolling, x = 15 is key 1 in the upper zone (15 < 19) but key 2 in the
// lower one, where key 1 ends at 15. x = 125 passes the first octave and gives 12 + 1 = 13.
int MPiano::KeyAtPos(int x, int y) {
  MTreeLock lock(*this, 1);
  MRectT<int> const& c = ClientRect;
  // The 13 pixels kept back at the bottom belong to the octave labels. Paint uses the same height
  // and the same two-thirds split, so both must change together.
  int const h = c.bottom - c.top - 13;
  if (y < c.top || y > h) return -1;
  bool const upper = y <= (2 * h) / 3;
  int const w8 = MEditorStandardX(*this, OctaveUnits);
  int x0 = c.left - GetScrollBarPosition();
  for (int o = 0; o < OctaveCount; ++o, x0 += w8) {
    for (int k = 0; k < 12; ++k) {
      if (x < x0 + MEditorStandardX(*this, upper ? PianoKeys[k].upperRight : PianoKeys[k].lowerRight))
        return 12 * o + k;
    }
  }
  return -1;
}

void MPiano::ProcessClick(int x, int y) {
  MTreeLock lock(*this, 1);
  int const k = KeyAtPos(x, y);
  if (k != -1) {
    // The presence of the array decides the mode, not its content: an array of zeros still means
    // toggling, and Selected is then left untouched.
    if (MarkedKeys.data()) {
      // A key beyond the caller's array has no mark to toggle.
      if (std::size_t(k) < MarkedKeys.size()) {
        MarkedKeys[k] = MarkedKeys[k] ? 0 : 1;
        ExecuteOnChange();
        Invalidate();
      }
    } else if (Selected.Get() != k) {
      Selected = k;
      ExecuteOnChange();
      Invalidate();
    }
  }
  OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(this));
}

void MPiano::OnButtonClick(MOnNotifyParams& params) {
  MTreeLock lock(*this, 0);
  auto* sender = dynamic_cast<MControl*>(params.sender);
  int step = 0;
  // A sender that is no control or carries no step is ignored.
  if (!sender || !sender->Properties.GetInt(ScrollStepKey, step)) return;
  // ScrollPosition can be used directly because the arrows are created just when there is no
  // scroll bar.
  SetScrollBarPosition(ScrollPosition + step);
}

void MPiano::OnScrollBarChange(MOnNotifyParams&) { Invalidate(); }

void MPiano::Actualise() { Invalidate(); }

void MPiano::InitializeControl() {
  MTreeLock lock(*this, 1);
  MControl::InitializeControl();
  // The bar needs its real range before EnsureVisible moves it, and both work from ClientRect, so
  // they follow the base initialisation.
  ActualiseScrollBar();
  EnsureVisible(Selected.Get());
}

void MPiano::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 0);
  // A scrollable piano accepts almost no width, while one that cannot scroll has to claim room for
  // the whole keyboard.
  width = Scrollable ? 1 : OctaveCount * MEditorStandardX(*this, OctaveUnits);
  height = 56;
}

int MPiano::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  int const x = event.x - TotalPosition.x;
  int const y = event.y - TotalPosition.y;
  switch (event.type) {
    case E::LeftDown:
      ProcessClick(x, y);
      return 1;
    case E::MouseMove: {
      MTreeLock lock(*this, 1);
      int const k = KeyAtPos(x, y);
      // The mouse moves far more often than the key under it changes, so a repaint is requested
      // just when the key differs.
      if (k != HoverKey) {
        HoverKey = k;
        Invalidate();
      }
      return 1;
    }
    case E::Wheel: {
      int const d = event.wheel;
      // Full notches are counted in units of 120, so 240 gives 2 steps; a smaller delta from a
      // fine wheel, such as 60 or -30, still counts as one step in its direction, and 0 gives
      // none.
      int const steps = std::abs(d) > 119 ? d / 120 : (d > 0) - (d < 0);
      MTreeLock lock(*this, 1);
      SetScrollBarPosition(GetScrollBarPosition() + 20 * steps);
      return 1;
    }
    case E::MouseLeave: {
      MTreeLock lock(*this, 1);
      if (HoverKey != -1) {
        HoverKey = -1;
        Invalidate();
      }
      return 1;
    }
    default:
      return MControl::Event(event);
  }
}

void MPiano::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  int const alpha = drawer.GetColor(MStdColor::Shape).alpha;
  MColor const white(240, 240, 240, static_cast<unsigned char>(alpha));
  MColor const black(20, 20, 20, static_cast<unsigned char>(alpha));
  // An own colour with alpha 0 means that none was set, and the style's standard colour is used
  // instead.
  MColor const selection = SelectionOwnColor.alpha ? SelectionOwnColor : drawer.GetColor(SelectionStdColor);
  MColor const highlight = HighlightOwnColor.alpha ? HighlightOwnColor : drawer.GetColor(HighlightStdColor);
  MColor const selectionDark = PianoDimmed(selection);
  MColor const highlightDark = PianoDimmed(highlight);

  MRectT<int> const& c = ClientRect;
  MClipRect clip(drawer);
  clip.Set(c, 1);
  if (clip.Empty) return;

  int const h = c.bottom - c.top - 13;
  int const zone = (2 * h) / 3;
  int const w8 = MEditorStandardX(*this, OctaveUnits);
  int const labelTop = c.bottom - MEditorStandardY(*this, 14) + 1;
  int const selected = Selected.Get();
  MFont* font = GetFontObject();
  int x0 = c.left - GetScrollBarPosition();
  for (int o = 0; o < OctaveCount; ++o, x0 += w8) {
    for (int k = 0; k < 12; ++k) {
      Key const& key = PianoKeys[k];
      int const n = 12 * o + k;
      // Follows the same rule as ProcessClick: once a mark array is set, Selected no longer shows.
      // Selection takes precedence over highlighting in the colour choice below.
      bool const isSelected = MarkedKeys.data() ? IsMarked(n) : n == selected;
      MColor base = key.black ? (isSelected         ? selectionDark
                                 : IsHighlighted(n) ? highlightDark
                                                    : black)
                              : (isSelected         ? selection
                                 : IsHighlighted(n) ? highlight
                                                    : white);
      if (n == HoverKey) {
        base.alpha = static_cast<unsigned char>(std::min(255, base.alpha + 20));
        base = PianoShade(base, 20);
      }
      // Combines two alphas of 0..255 without a division. The +1 keeps full opacity exact: 255
      // with 200 gives 256 * 200 >> 8 = 200, and 127 with 200 gives 100.
      MColor const normal(base.red, base.green, base.blue, static_cast<unsigned char>(((base.alpha + 1) * alpha) >> 8));
      MColor const light = PianoShade(normal, 20);
      MColor const dark = PianoShade(normal, -40);
      // E and B leave a one-pixel gap to the next white key.
      int const gap = (k == 4 || k == 11) ? 1 : 0;
      // A key begins one pixel after its predecessor's right edge, and the first one at the
      // octave's origin, so no key needs a left edge in the table.
      int const upperLeft = k == 0 ? x0 : x0 + MEditorStandardX(*this, PianoKeys[k - 1].upperRight) + 1;
      int const lowerLeft = k == 0 ? x0 : x0 + MEditorStandardX(*this, PianoKeys[k - 1].lowerRight) + 1;
      // The upper part runs from light to normal and the lower from normal to dark, so the two
      // gradients meet in the same colour at the zone border.
      drawer.FillRectangleGradient(
          MRectT<int>(upperLeft, c.top, x0 + MEditorStandardX(*this, key.upperRight) - gap, zone), light, normal,
          MOrientation::Vertical, MColorOp::AlphaBlend);
      drawer.FillRectangleGradient(
          MRectT<int>(lowerLeft, zone + 1, x0 + MEditorStandardX(*this, key.lowerRight) - gap, h), normal, dark,
          MOrientation::Vertical, MColorOp::AlphaBlend);
    }
    MRectT<int> const label(x0, labelTop, x0 + w8 - 2, c.bottom);
    drawer.FillRectangle(label, black, MColorOp::AlphaBlend);
    // A null entry counts as a missing name. With the default offset of -2, octave 5 without a
    // name is labelled 3.
    char const* name = std::size_t(o) < OctaveNames.size() ? OctaveNames[o] : nullptr;
    MString const text = name ? MString(name) : MString::Printf("%d", OctaveNumberOffset + o);
    if (font) drawer.AlignedTextOut(*font, label, text, MSet<char>(1 | 8), white, MColorOp::AlphaBlend);
  }
}

void MPiano::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  MControl::GetHelpInfo(item);
  item.SetAttribute(MString(HelpInfoControlName), MTranslated("Piano"));
  item.SetAttribute(MString(HelpInfoControlAttribute),
                    MTranslated("Piano provides easy way to mark a set of keys for some purpose."));
  MString const element(HelpInfoControlItemElement);
  for (char const* text : {"<control>Left mouse button</control> marks or unmarks particular key.",
                           "<control>Mouse-wheel</control> or <control>border buttons</control> scroll the piano if "
                           "it cannot fit."})
    (new MXmlItem(item, element))->SetValue(MTranslated(text));
}

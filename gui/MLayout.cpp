/*
 * Gives the concrete layouts their shared part: the list of controls they place, the spacing
 * between them and the two ways of measuring them. GetMinSize and GetSize each pick a size
 * computer and pass it to the virtual GetSizeOrMinSize, so a derived layout writes its arithmetic
 * once. The base versions of that method and of ExecuteLayout claim nothing. A control's LaidOut
 * flag, its OwnerLayout and its entry in Controls must change together.
 */
#include "gui/MLayout.h"

#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MLayoutMeasure.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "io/MXmlItem.h"

namespace {

// A negative metric leaves Space alone. With a metric of 4 and a Space of 2 the result is 6, but
// an empty layout asked through its controls gives 0, without Space.
int MetricPlusSpace(MLayout const& layout, char fromControls, int metric) {
  MStyle* style = nullptr;
  if (fromControls) {
    if (layout.Controls.GetCount() == 0) return 0;
    style = layout.Controls[0]->GetEffectiveStyle();
  } else if (MWindowsInstance) {
    style = MWindowsInstance->DefaultStyle;
  }
  return (style && metric >= 0 ? style->GetMetrics(static_cast<MStyleMetrics::Enum>(metric)) : 0) + layout.Space;
}

// GetAttribute takes no name: it reads the attribute HasAttribute has just found. A missing
// attribute leaves `into` as it was.
void ReadInt(MXmlItem& item, char const* name, int& into) {
  if (item.HasAttribute(name)) into = MLocale::StringToInteger(item.GetAttribute(), 10, nullptr);
}

}  // namespace

MLayout::MLayout(MControl* owner) {
  if (owner) owner->Layouts.Add(this);
}

MLayout::~MLayout() {
  // What UnregisterControl does for each, in order, without shifting the list each time.
  for (int i = 0; i < Controls.GetCount(); ++i) {
    Controls[i]->Flags.LaidOut = false;
    // The controls are not owned and may outlive the layout, so a pointer left here would dangle.
    Controls[i]->OwnerLayout = nullptr;
  }
  Controls.Clear(false, true);
}

void MLayout::LoadDefinition(MXmlItem& item) {
  ReadInt(item, "layoutspace", Space);
  ReadInt(item, "deflayoutborderx", DefaultLayoutBorderX);
  ReadInt(item, "deflayoutbordery", DefaultLayoutBorderY);
}

void MLayout::LoadControlDefinition(MControl&, MXmlItem&) {}

int MLayout::GetLayoutSpace(char fromControls) const {
  return MetricPlusSpace(*this, fromControls, SpaceMetric);
}

int MLayout::GetLayoutSpaceGrid(char fromControls) const {
  return MetricPlusSpace(*this, fromControls, MStyleMetrics::DefGridLayoutSpace);
}

// The default borders are copied now, so changing them later does not reach controls already
// registered. Each axis applies on its own; 0 is a real border, a negative default keeps the
// control's.
void MLayout::RegisterControl(MControl& control) {
  control.Flags.LaidOut = true;
  if (DefaultLayoutBorderX >= 0) control.LayoutBorder.x = DefaultLayoutBorderX;
  if (DefaultLayoutBorderY >= 0) control.LayoutBorder.y = DefaultLayoutBorderY;
  control.OwnerLayout = this;
  Controls.Add(&control);
}

// The list entry goes first: if the lookup fails, the control's flag and owner stay untouched.
void MLayout::UnregisterControl(MControl& control) {
  int index = -1;
  for (int i = 0; i < Controls.GetCount() && index < 0; ++i) {
    if (Controls[i] == &control) index = i;
  }
  Controls.Delete(index);  // a control that is not here raises the list's index error
  control.Flags.LaidOut = false;
  control.OwnerLayout = nullptr;
}

void MLayout::Add(MControl* control) {
  RegisterControl(*control);
  control->LayoutParameter = 0;
}

void MLayout::Delete(MControl* control) { UnregisterControl(*control); }

void MLayout::SetHSpan(MControl*, int, char) {}

MRectT<int> MLayout::ExecuteLayout(MControl&, MRectT<int> rect) { return rect; }

void MLayout::GetSizeOrMinSize(MControl&, int&, int&, int&, int&, int&, int&, int&, int&, SizeComputer&) {}

void MLayout::GetMinSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                         int& slack3, int& slack4) {
  MinimalSizeComputer computer;
  GetSizeOrMinSize(owner, usedW, usedH, innerW, innerH, slack1, slack2, slack3, slack4, computer);
}

void MLayout::GetSize(MControl& owner, int& usedW, int& usedH, int& innerW, int& innerH, int& slack1, int& slack2,
                      int& slack3, int& slack4) {
  CurrentSizeComputer computer;
  GetSizeOrMinSize(owner, usedW, usedH, innerW, innerH, slack1, slack2, slack3, slack4, computer);
}

int MLayout::DetectResizability() { return 0; }

void MLayout::SetDefLayoutBorder(int x, int y) {
  DefaultLayoutBorderX = x;
  DefaultLayoutBorderY = y;
}

// The four slacks are computed and dropped. A layout that claims its width from the inner area, as
// the grid does, reports it in `inner`.
MVector2DT<int> MLayout::GetTotalMinSize(MControl& owner, MVector2DT<int>& inner) {
  int usedW = 0, usedH = 0, innerW = 0, innerH = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
  GetMinSize(owner, usedW, usedH, innerW, innerH, s1, s2, s3, s4);
  inner = MVector2DT<int>(innerW, innerH);
  return MVector2DT<int>(usedW, usedH);
}

using MLayoutMeasure::UsedHeight;
using MLayoutMeasure::UsedWidth;

int MLayout::CurrentSizeComputer::GetW(MControl& c) {
  return (c.Flags.Plastic ? c.MinimalSize.x : UsedWidth(c)) + 2 * c.LayoutBorder.x;
}

int MLayout::CurrentSizeComputer::GetH(MControl& c) {
  return (c.Flags.Plastic ? c.MinimalSize.y : UsedHeight(c)) + 2 * c.LayoutBorder.y;
}

// A control without a ratio is not stretched, so its present width counts when larger. With
// minimum 40, used width 60 and border 2 the result is 64; with a ratio it is 44.
int MLayout::MinimalSizeComputer::GetW(MControl& c) {
  int w = c.MinimalSize.x;
  if (c.LayoutRatio.x == 0 && !c.Flags.Plastic && UsedWidth(c) > w) w = UsedWidth(c);
  return w + 2 * c.LayoutBorder.x;
}

int MLayout::MinimalSizeComputer::GetH(MControl& c) {
  if (c.Flags.Collapsed) return c.CollapsedSize.y + 2 * c.LayoutBorder.y;
  int h = c.MinimalSize.y;
  if (c.LayoutRatio.y == 0 && !c.Flags.Plastic && UsedHeight(c) > h) h = UsedHeight(c);
  return h + 2 * c.LayoutBorder.y;
}

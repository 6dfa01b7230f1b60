/*
 * Keeps a value within a range and shows it as a percentage text. Values, bounds and repaint
 * decisions all go through one ratio, computed by RatioUnlocked, which takes no lock: its callers
 * hold the tree lock already. The setters store first and then mark what must be painted again;
 * Paint works the percentage out afresh.
 */
#include "widgets/MProgressBar.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "draw/MDrawer.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"

MProgressBar::MProgressBar(MControl* parent, MString const& id, double minimum, double maximum)
    : MControl(parent, id), Minimum(minimum), Maximum(maximum), Value(minimum) {
  ControlType = MControlType::ProgressBar;
  LayoutRatio.y = 0;
  Flags.TabStop = false;
  Flags.PartOfParent = true;
  SetupSizes();
}

int MProgressBar::Percentage(double ratio) {
  if (!std::isfinite(ratio)) return 0;
  double const scaled = 100 * ratio;
  // The fraction is tested apart, which rounds halves upward for negatives too: ratio 0.125 gives
  // 12.5 and 13, ratio -0.125 gives -12.5, floor -13, and so -12.
  double const whole = std::floor(scaled);
  // Far outside the range the text would not fit an int; such a bar is full or empty anyway.
  double const rounded = std::clamp(whole + (scaled - whole >= 0.5 ? 1 : 0), -1e9, 1e9);
  return static_cast<int>(rounded);
}

double MProgressBar::RatioUnlocked(double x) const {
  // Avoids dividing by zero. A reversed range needs no case of its own: from 100 to 0, the value
  // 25 gives -75 / -100 = 0.75.
  if (Minimum == Maximum) return 1;
  return (x - Minimum) / (Maximum - Minimum);
}

double MProgressBar::GetRatio(double x) const {
  MTreeLock lock(*this, 0);
  return RatioUnlocked(x);
}

double MProgressBar::GetRatio() const {
  MTreeLock lock(*this, 0);
  return RatioUnlocked(Value);
}

double MProgressBar::GetValue() const {
  MTreeLock lock(*this, 0);
  return Value;
}

double MProgressBar::GetMinimum() const {
  MTreeLock lock(*this, 0);
  return Minimum;
}

double MProgressBar::GetMaximum() const {
  MTreeLock lock(*this, 0);
  return Maximum;
}

void MProgressBar::SetValue(double value) {
  MTreeLock lock(*this, 1);
  if (value == Value) return;
  double const r0 = RatioUnlocked(Value);
  double const r1 = RatioUnlocked(value);
  Value = value;
  // A ratio that is not finite has no bar end to repaint from: the whole control repaints.
  if (!std::isfinite(r0) || !std::isfinite(r1) || Percentage(r0) != Percentage(r1)) {
    Invalidate();
    return;
  }
  // The percentage text is unchanged here, so only the strip between the old and new bar ends is
  // dirty. At width 201 and range 0 to 100, going from 10 to 12.4 would change the text, but 10 to
  // 10.4 marks column 20 alone.
  MVector2DT<int> const size = GetSizeInUse();
  auto end = [&](double r) { return static_cast<int>(std::clamp(r * (size.x - 1), -1e9, 1e9)); };
  int const x0 = end(r0);
  int const x1 = end(r1);
  Invalidate(MRectT<int>(std::min(x0, x1), 0, std::max(x0, x1), size.y - 1));
}

double MProgressBar::IncValue(double delta) {
  SetValue(GetValue() + delta);
  return GetValue();
}

void MProgressBar::SetAll(double minimum, double maximum, double value) {
  MTreeLock lock(*this, 1);
  Minimum = minimum;
  Maximum = maximum;
  SetValue(value);
  // SetValue returns early for an equal value and measures both ends in the new range, so a
  // changed range needs the whole bar repainted.
  Invalidate();
}

void MProgressBar::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  MContent content(MString::Printf("%d%%", Percentage(RatioUnlocked(Value))), MSet<char>(0x19));
  MRectT<int> rect = ClientRect;
  content.Paint(drawer, rect, drawer.GetControlState());
}

void MProgressBar::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  // An absent attribute leaves the constructor's or an earlier value in place.
  if (item.HasAttribute("min")) Minimum = MLocale::StringToFloat(item.GetAttribute());
  if (item.HasAttribute("max")) Maximum = MLocale::StringToFloat(item.GetAttribute());
  if (item.HasAttribute("value")) Value = MLocale::StringToFloat(item.GetAttribute());
}

void MProgressBar::GetHelpInfo(MXmlItem& item) {
  MControl::GetHelpInfo(item);
  item.SetAttribute("controlname", MTranslated("Progress-bar"));
  item.SetAttribute("control", MTranslated("Progressbar shows state during a time consuming operation. "
                                           "The operation shall finish when the percentage reaches 100%."));
}

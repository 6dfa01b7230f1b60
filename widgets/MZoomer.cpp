// MZoomer: the page over the range, its scroll bar and zoom buttons, definition and saved state.
#include "widgets/MZoomer.h"

#include <algorithm>
#include <cmath>

#include "core/MControlEnumerations.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "io/MXmlItem.h"
#include "widgets/MButton.h"
#include "widgets/MReadInt.h"
#include "widgets/MScrollBar.h"

namespace {

// The smallest double step that makes the enable tests strict.
constexpr double Margin = 2.3e-308;

// Leaves the value untouched when the attribute is missing, so callers put the default there
// first. GetAttribute takes no name: it returns what HasAttribute just found, so that call must
// come first.
bool ReadDouble(MXmlItem& item, char const* name, double& value) {
  if (!item.HasAttribute(name)) return false;
  value = MLocale::StringToFloat(item.GetAttribute());
  return true;
}

}  // namespace

MZoomer::MZoomer(MControl* parent, MString const& id) : MControl(parent, id) {
  SetControlType(MControlType::Empty);
  Flags.TabStop = false;
}

MZoomer::MZoomer(MControl* parent, MString const& id, MOrientation::Enum orientation, double minimum, double maximum,
                 char buttons, double minimalPageSize)
    : MZoomer(parent, id) {
  Minimum = minimum;
  Maximum = maximum;
  MinimalPageSize = minimalPageSize;
  Pos = minimum;
  PageSize = maximum - minimum;
  // The bar comes before the buttons because CreateButton asks it for the orientation.
  CreateBar(orientation);
  CreateButtons(buttons);
  Actualise(0);
}

void MZoomer::CreateBar(MOrientation::Enum orientation) {
  // These numbers are only a start; Actualise sets the real range, position, page and step.
  ScrollBar = new MScrollBar(this, MString("ScrollBar"), orientation, 0, 100, 0, 10, 1);
  ScrollBar->Flags.UseParentHelp = true;
  ScrollBar->OnChange.Add(this, &MZoomer::OnScroll);
  SetClientLayout(ScrollBar);
}

// A button whose bit is missing keeps a null pointer, which Actualise tests before use.
void MZoomer::CreateButtons(char buttons) {
  if (buttons & ZoomDefaultButton)
    ZoomDefaultControl = CreateButton(MString("ZoomDefault"), MStdIcon::ZoomDefault, &MZoomer::OnZoomDefault);
  if (buttons & ZoomOutButton)
    ZoomOutControl = CreateButton(MString("ZoomOut"), MStdIcon::ZoomOut, &MZoomer::OnZoomOut);
  if (buttons & ZoomInButton) ZoomInControl = CreateButton(MString("ZoomIn"), MStdIcon::ZoomIn, &MZoomer::OnZoomIn);
}

MButton* MZoomer::CreateButton(MString const& id, MStdIcon::Enum icon, void (MZoomer::*handler)(MOnClickParams&)) {
  bool const horizontal = ScrollBar->GetOrientation() == MOrientation::Horizontal;
  MContent content(icon, 0);
  if (horizontal)
    content.Change().borderX = 4;
  else
    content.Change().borderY = 4;
  auto* button = new MButton(this, id, content);
  button->OnButtonClick.Add(this, handler);
  button->Flags.UseParentHelp = true;
  button->SetControlType(MControlType::NoBackground);
  button->Flags.TabStop = false;
  button->LayoutPlacement = static_cast<unsigned char>(MAlignment::ParseString(MString("center,center")));
  auto* layout = new MLayoutSide(this, horizontal ? MSide::Right : MSide::Bottom);
  layout->Space = 0;
  layout->Add(button);
  return button;
}

void MZoomer::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  MTreeLock lock(*this, 1);
  int vertical = 1;
  MReadInt(item, "vertical", vertical);
  ReadDouble(item, "mmin", Minimum);
  ReadDouble(item, "mmax", Maximum);
  ReadDouble(item, "minpagesize", MinimalPageSize);
  ReadDouble(item, "pagesize", PageSize);
  ReadDouble(item, "position", Pos);
  // A bar that already exists is kept, so a later load changes only the numbers and not the
  // orientation. Only the low byte of "vertical" counts: 256 gives a horizontal bar.
  if (!ScrollBar) {
    CreateBar((vertical & 0xff) == 0 ? MOrientation::Horizontal : MOrientation::Vertical);
    ScrollBar->LayoutPlacement = static_cast<unsigned char>(MAlignment::ParseString(MString("center,center")));
    CreateButtons(ZoomDefaultButton | ZoomOutButton | ZoomInButton);
  }
  Actualise(0);
}

void MZoomer::GetHelpInfo(MXmlItem& item) {
  MControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, MTranslated("Zoomer"));
  item.SetAttribute(HelpInfoControlAttribute,
                    MTranslated("Zoomer provides a simple way to zoom and move in an enlargeable view. "));
  MString const element(HelpInfoControlItemElement);
  for (char const* line :
       {"<control>Plus (+) button</control> zooms-in.", "<control>Minus (-) button</control> zooms-out.",
        "<control>Slash (/) button</control> zooms to default ratio, which typically means full "
        "zoom-out."})
    (new MXmlItem(item, element))->SetValue(MTranslated(line));
}

bool MZoomer::SaveState(MXmlItem& item) {
  MControl::SaveState(item);
  MTreeLock lock(*this, 0);
  item.SetAttribute(MString("mmin"), Minimum);
  item.SetAttribute(MString("mmax"), Maximum);
  item.SetAttribute(MString("pos"), Pos);
  item.SetAttribute(MString("pagesize"), PageSize);
  return true;
}

// The locals start from the current values, so a missing attribute changes nothing. The state
// stores the position as "pos", while the definition reads "position".
void MZoomer::LoadState(MXmlItem& item) {
  MControl::LoadState(item);
  double minimum = Minimum, maximum = Maximum, position = Pos, page = PageSize;
  ReadDouble(item, "mmin", minimum);
  ReadDouble(item, "mmax", maximum);
  ReadDouble(item, "pos", position);
  ReadDouble(item, "pagesize", page);
  SetAll(minimum, maximum, position, page, 0);
}

void MZoomer::SetPosition(double position, char notify) {
  MTreeLock lock(*this, 1);
  // An unchanged position returns before Actualise, so it sends no notification even when one is
  // asked for.
  if (position == Pos) return;  // a NaN always differs
  Pos = position;
  Actualise(notify);
}

void MZoomer::SetPageSize(double pageSize, char notify) {
  MTreeLock lock(*this, 1);
  if (pageSize == PageSize) return;
  PageSize = pageSize;
  Actualise(notify);
}

// All four values are stored before the single clamp; set one by one, a new position would be
// clamped against the old range.
void MZoomer::SetAll(double minimum, double maximum, double position, double pageSize, char notify) {
  MTreeLock lock(*this, 1);
  Minimum = minimum;
  Maximum = maximum;
  Pos = position;
  PageSize = pageSize;
  Actualise(notify);
}

void MZoomer::ZoomIn(char notify) {
  MTreeLock lock(*this, 1);
  // Uses the old page size, so this must precede the next line. Position 0 with page 1 becomes 0.1
  // with page 0.8, and the middle stays at 0.5.
  Pos += (1 - ZoomFactor) * PageSize / 2;
  PageSize *= ZoomFactor;
  Actualise(notify);
}

void MZoomer::ZoomOut(char notify) {
  MTreeLock lock(*this, 1);
  // The page grows first because the shift is a share of the new size: 0.1 with page 0.8 returns
  // to 0 with page 1, undoing ZoomIn.
  PageSize /= ZoomFactor;
  Pos -= (1 - ZoomFactor) * PageSize / 2;
  Actualise(notify);
}

void MZoomer::ZoomInAtPos(double x, char notify) {
  MTreeLock lock(*this, 1);
  // Scales the distance from the page's start to x like the page itself, so x keeps its relative
  // place. With x 0.25, position 0 and page 1 become 0.05 and 0.8, and x is still a quarter of the
  // way in. Clamping in Actualise may still shift it.
  Pos = x - (x - Pos) * ZoomFactor;
  PageSize *= ZoomFactor;
  Actualise(notify);
}

void MZoomer::ZoomOutAtPos(double x, char notify) {
  MTreeLock lock(*this, 1);
  PageSize /= ZoomFactor;
  Pos = x - (x - Pos) / ZoomFactor;
  Actualise(notify);
}

void MZoomer::ZoomDefault(char notify) {
  MTreeLock lock(*this, 1);
  PageSize = Maximum - Minimum;
  Pos = Minimum;
  Actualise(notify);
}

void MZoomer::Actualise(char notify) {
  MTreeLock lock(*this, 1);
  // The page is clamped before the position, whose upper limit depends on it. The argument order
  // matters: std::min returns its first argument when the second is a NaN, so a NaN page becomes
  // the whole range.
  PageSize = std::max(MinimalPageSize, std::min(Maximum - Minimum, PageSize));
  // Minimum wins when the page is larger than the range. A NaN position ends up at the last
  // possible one, Maximum - PageSize.
  Pos = std::max(Minimum, std::min(Maximum - PageSize, Pos));
  // An empty range would divide by zero, so the factor is then 1.
  double const f = std::abs(Maximum - Minimum) < 1e-20 ? 1.0 : 1 / (Maximum - Minimum);
  if (ScrollBar) {
    // The bar's page is at least one unit and is rounded, while the position is truncated. Over
    // 0..1 a page of 0.25 is 268435455.75 units and becomes 268435456; a position of 0.5 is
    // 536870911.5 and becomes 536870911.
    double const page = std::max(1.0, PageSize * f * BarRange);
    double const whole = std::floor(page);
    // Clamped before the conversions: a NaN or huge number must not reach an int.
    auto toBar = [](double x) { return std::isnan(x) ? 0 : static_cast<int>(std::clamp(x, 0.0, double(BarRange))); };
    ScrollBar->SetAll(0, BarRange, toBar(std::trunc((Pos - Minimum) * f * BarRange)),
                      toBar(whole + (page - whole >= 0.5 ? 1 : 0)), 0);
    ScrollBar->Step = toBar(std::trunc(f * StepRatio * PageSize * BarRange));
  }
  if (ZoomInControl) ZoomInControl->SetEnabled(PageSize > MinimalPageSize + Margin ? 1 : 0);
  bool const zoomedIn = (Maximum - Minimum) - Margin > PageSize;
  // The whole range in view leaves nothing to scroll: the bar shows no locator, as any scroll bar
  // without a range does (a whole page is one unit short of the bar's range).
  if (ScrollBar && !zoomedIn) ScrollBar->SetEnabled(0);
  if (ZoomOutControl) ZoomOutControl->SetEnabled(zoomedIn ? 1 : 0);
  if (ZoomDefaultControl) ZoomDefaultControl->SetEnabled(zoomedIn ? 1 : 0);
  // The outputs are filled before the change event, so its handlers already read the new values.
  // They are filled without a notification too.
  if (PositionOutput) *PositionOutput = Pos;
  if (EndOutput) *EndOutput = Pos + PageSize;
  if (!notify) return;
  ExecuteOnChange();
  if (LinkedControl) LinkedControl->Invalidate();
}

void MZoomer::OnZoomIn(MOnClickParams&) { ZoomIn(1); }
void MZoomer::OnZoomOut(MOnClickParams&) { ZoomOut(1); }
void MZoomer::OnZoomDefault(MOnClickParams&) { ZoomDefault(1); }

void MZoomer::OnScroll(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  // The reverse of the mapping in Actualise. The range is a double and is multiplied first, so the
  // product with the bar's integer position cannot overflow an int.
  Pos = Minimum + (Maximum - Minimum) * ScrollBar->Pos / BarRange;
  Actualise(1);
}

// MKnob and MRotator: the label, the painting and measuring of label and value, help.
#include "widgets/MKnob.h"

#include <algorithm>
#include <memory>

#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "io/MXmlItem.h"
#include "widgets/MFontStandIn.h"

namespace {

// Every label ends up with this alignment, since SetLabelContent writes it over whatever the given
// content carries.
constexpr char LabelAlignment = 25;
// Serves only to build the content of a label read from a definition; SetLabelContent then
// replaces it.
constexpr char TextAlignment = 24;

// A label in the normal font is measured and painted bold.
int LabelFont(MControl const& control) { return control.Font == MStdFont::Normal ? MStdFont::Bold : -1; }

}  // namespace

MKnob::MKnob(MControl* parent, MString const& id, MValue* value, char valueOwned)
    : MControlValueVerticalDragging(parent, id, value, valueOwned) {
  SetControlType(MControlType::Knob);
  Highlight = true;
  LayoutRatio = MVector2DT<int>(100, 0);
}

MKnob::~MKnob() {
  // The label is emptied under the content lock, so it is not released while another thread holds
  // that lock to measure or paint it.
  MLocker contentLock(ContentLock);
  Label = MContent();
}

void MKnob::LoadDefinition(MXmlItem& item) {
  MControlValueVerticalDragging::LoadDefinition(item);
  // GetAttribute takes no name: it reads the attribute that HasAttribute has just found, so no
  // other lookup may come between the two.
  if (item.HasAttribute(MString("label"))) SetLabelContent(MContent(item.GetAttribute(), TextAlignment));
}

void MKnob::SetLabelContent(MContent const& label) {
  {
    // The tree lock comes first and the content lock second, as in the other methods that take
    // both; the reverse order could deadlock with them. Both are released before Invalidate.
    MTreeLock lock(*this, 1);
    MLocker contentLock(ContentLock);
    Label = label;
    InitContent(Label);
    // Comes after InitContent so that this alignment is the one that stays.
    Label.Change().textAlignment = LabelAlignment;
  }
  Invalidate();
}

MContent MKnob::GetLabelContent() {
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  return Label;
}

bool MKnob::IsTextArea(MVector2DT<int> const& position) {
  // In a control 40 high, x = 40 still belongs to the knob and 41 is the first text column. The
  // right and bottom edges count as inside.
  return position.x > Size.y && position.x >= ClientRect.left && position.x <= ClientRect.right &&
         position.y >= ClientRect.top && position.y <= ClientRect.bottom;
}

int MKnob::DetectResizability() { return 1; }

void MKnob::GetMinimalClientAreaSize(int& width, int& height) {
  Actualise();
  MControlValueVerticalDragging::GetMinimalClientAreaSize(width, height);
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  // Without a drawer the label cannot be measured, and the size the base class found stands.
  if (!drawer) return;
  MFontStandIn bold(*this, LabelFont(*this));
  MVector2DT<int> const label = Label.GetSize(*drawer);
  width = std::max(width, label.x);
  height = std::max(height, label.y);
}

void MKnob::Paint(MDrawer& drawer) {
  // As writer: the font and the upper-case flag change for the time of the paint.
  MTreeLock lock(*this, 1);
  MLocker contentLock(ContentLock);
  MRectT<int> rect = ClientRect;
  // The style may change the area for the texts; without a style the whole client area is used.
  if (MStyle* style = GetEffectiveStyle()) style->ModifyClientPaintRect(*this, rect);
  int const middle = (rect.top + rect.bottom) / 2;
  {
    // The inner block ends the bold font before the value is painted. With rows 0 to 39 the middle
    // is 19, so the label gets 0 to 19 and the value 19 to 39.
    MFontStandIn bold(*this, LabelFont(*this));
    MRectT<int> upper = rect;
    upper.bottom = middle;
    Label.Paint(drawer, upper, drawer.GetControlState());
  }
  // Made after the label is painted, so only the value's text is freed from upper case.
  UpperCaseOff upperCaseOff(*this);
  MRectT<int> lower = rect;
  lower.top = middle;
  GetContent().Paint(drawer, lower, drawer.GetControlState());
}

void MKnob::GetHelpInfo(MXmlItem& item) {
  MControlValueVerticalDragging::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlAttribute,
                    MTranslated("Knob is an alternative to trackers, which simulates physical "
                                "knobs."));
  item.SetAttribute(HelpInfoControlName, MTranslated("Knob"));
}

MRotator::MRotator(MControl* parent, MString const& id, MValue* value, char valueOwned)
    : MKnob(parent, id, value, valueOwned) {
  SetControlType(MControlType::Rotator);
  // With this font LabelFont returns -1, so a rotator's label is not made bold but uses the large
  // font too.
  SetFont(MStdFont::Large2);
}

/*
 * Sets up the passive caption controls and paints the colour swatch. The constructors take the
 * controls out of the tab order, mark them as part of their parent and set the layout ratios that
 * decide how they stretch. Measuring and painting captions is left to the content base class, and
 * the swatch lays its own fill beneath.
 */
#include "widgets/MStatic.h"

#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MStyle.h"

MStatic::MStatic(MControl* parent, MString const& id, MContent const& content, char stretch)
    : MControlContent(parent, id, content) {
  ControlType = MControlType::Static;
  Flags.TabStop = false;
  Flags.PartOfParent = true;
  if (!stretch) LayoutRatio.x = 0;
  SetupSizes();
}

MLabel::MLabel(MControl* parent, MString const& id, MContent const& content) : MStatic(parent, id, content, 0) {
  LayoutPlacement = MAlignment::Left;
  LayoutRatio = MVector2DT<int>(0, 0);
}

void MLabel::GetMinimalClientAreaSize(int& width, int& height) {
  MStatic::GetMinimalClientAreaSize(width, height);
  if (MStyle* style = GetEffectiveStyle()) width += style->GetMetrics(MStyleMetrics::LabelSpace);
}

MStaticMultiLine::MStaticMultiLine(MControl* parent, MString const& id, MString const& text, MSet<char> alignment)
    : MStatic(parent, id, MContent(text, static_cast<char>(alignment.GetValue() & ~0x10)), 0) {
  LayoutRatio = MVector2DT<int>(100, 100);
  Flags.UpperCaseText = false;  // running text reads in its own letter case
}

void MStaticMultiLine::SetContent(MContent const& content) {
  MContent wrapping = content;
  // The change is made on the local copy, and only bit 0x10 goes: 0x18 becomes 0x08, so the other
  // alignment bits survive.
  MContentData& data = wrapping.Change();
  data.textAlignment = static_cast<char>(data.textAlignment.GetValue() & ~0x10);
  MControlContent::SetContent(wrapping);
}

MColorBox::MColorBox(MControl* parent, MString const& id)
    : MControlContent(parent, id, MContent(MString(), MContent::SingleLine)) {
  ControlType = MControlType::NoBackground;
  Flags.TabStop = false;
  Flags.PartOfParent = true;
  SetupSizes();
}

void MColorBox::GetMinimalClientAreaSize(int& width, int& height) {
  // Without a caption the incoming sizes are overwritten with 1 by 1, so an empty swatch claims
  // practically no room.
  if (GetContent().IsEmpty()) {
    width = height = 1;
    return;
  }
  MControlContent::GetMinimalClientAreaSize(width, height);
}

void MColorBox::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  MRectT<int> const rect(ClientRect.left + Inset, ClientRect.top + Inset, ClientRect.right - Inset,
                         ClientRect.bottom - Inset);
  MColor color = CustomColor.alpha != 0 ? CustomColor : drawer.GetColor(ColorIndex);
  int const shape = drawer.GetColor(MStdColor::Shape).alpha;
  // Multiplies three alphas of 0 to 255. Adding 1 before each multiplication keeps full strength
  // intact: three times 255 stays 255, while alpha 255, Opacity 128 and shape 255 give 128.
  color.alpha = static_cast<unsigned char>((((((color.alpha + 1) * Opacity) >> 8) + 1) * shape) >> 8);
  if (CornerRadius == 0)
    drawer.FillRectangle(rect, color, MColorOp::AlphaBlend);
  else
    drawer.FillRoundRectangle(rect, CornerRadius, color, MColorOp::AlphaBlend);
  if (!GetContentRef().IsEmpty()) MControlContent::Paint(drawer);
}

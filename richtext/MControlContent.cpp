/*
 * Holds one content for a control and measures and paints it. Painting and the minimal size first
 * let PreparePainting turn a pending vertical text into a mask, which takes the place of the
 * content, and then work on the handle returned by GetContent, so an override decides what is
 * shown. Methods that hold the window and content locks call others that take them again, so both
 * locks must be re-entrant within a thread.
 */
#include "richtext/MControlContent.h"

#include "core/MLock.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "raster/MTextOut.h"

MControlContent::MControlContent(MControl* parent, MString const& id, MContent const& content)
    : MControl(parent, id), Content(content) {}

MControlContent::~MControlContent() = default;

void MControlContent::InitContent(MContent&) {}

MContent MControlContent::GetContent() {
  // Copies the handle while both locks are held, so SetContent cannot replace it halfway. The
  // caller's copy shares the data and stays valid after a later change.
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  return Content;
}

MContent& MControlContent::GetContentRef() { return Content; }

void MControlContent::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  Content.LoadDefinition(item);
}

void MControlContent::SetContent(MContent const& content) {
  MTreeLock lock(*this, 1);
  {
    MLocker contentLock(ContentLock);
    Content = content;
    // Runs on the stored handle with both locks still held, so an override can adjust the content
    // before another thread gets it from GetContent.
    InitContent(Content);
  }
  Invalidate();
}

void MControlContent::SetCenteredLabel() {
  MTreeLock lock(*this, 1);
  LayoutRatio.x = 100;
  LayoutPlacement = 0;
  MLocker contentLock(ContentLock);
  // 25 is MContent::SingleLine (24) plus 1 for centring horizontally. Change detaches the data
  // first, so other holders of the same content keep their alignment.
  Content.Change().textAlignment = 25;
}

void MControlContent::SetVerticalText(MString const& text, char rotateLeft) {
  MLocker contentLock(ContentLock);
  VerticalText = text;
  RotateLeft = rotateLeft;
  // The empty mask is the sign for PreparePainting to render again; without this the old text
  // would stay.
  VerticalTextMask.Clear();
}

void MControlContent::PreparePainting() {
  MLocker contentLock(ContentLock);
  // A mask with a size counts as rendered, which makes repeated calls cheap. The returns below
  // leave it empty, so a missing font is tried again next time.
  if (VerticalText.IsEmpty() || (VerticalTextMask.GetWidth() > 0 && VerticalTextMask.GetHeight() > 0)) return;
  MFont* font = GetFontObject();
  if (!font) return;
  MVector2DT<int> const size = font->GetTextSize(VerticalText);
  if (size.x <= 0 || size.y <= 0) return;
  MBitmap text;
  text.Create(size);
  // White on a transparent ground: the mask keeps the shape alone, and its colour is chosen when
  // it is painted.
  text.Fill(MColor(0, 0, 0, 0));
  text.AlignedTextOut<MColorOp::Overlay>(MRectT<int>(0, 0, size.x - 1, size.y - 1), VerticalText, *font, 25,
                                         MColorOpT<MColorOp::Overlay>{MColor(255, 255, 255, 255)});
  MBitmap turned;
  // The turn swaps the sides, so a text of 80 x 12 becomes 12 x 80.
  if (RotateLeft)
    text.GetRotatedL(turned);
  else
    text.GetRotatedR(turned);
  turned.CreateAlphaMask(VerticalTextMask);
  Content = MContent(VerticalTextMask, MStdColor::Shape, 0);
}

void MControlContent::DeInitializeStyle() {
  MTreeLock lock(*this, 1);
  MControl::DeInitializeStyle();
  MLocker contentLock(ContentLock);
  // The mask was rendered with the font of the old style; clearing it makes the next
  // PreparePainting use the new one.
  VerticalTextMask.Clear();
}

void MControlContent::GetMinimalClientAreaSize(int& width, int& height) {
  // The window lock before the content lock, as everywhere.
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  width = height = 0;
  if (!drawer) return;
  // Has to run before GetContent, as it may replace the content to be measured.
  PreparePainting();
  // Through GetContent, so a control that shows another content (a switched button) is
  // measured and painted by what it shows.
  MContent content = GetContent();
  if (Flags.Plastic) {
    width = content.GetMinimalWidth(*drawer);
    height = content.GetMinimalHeight(*drawer);
  } else {
    MVector2DT<int> const size = content.GetSize(*drawer);
    width = size.x;
    height = size.y;
  }
}

int MControlContent::GetPlasticClientSize(char axis, int other) {
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  if (!drawer) return 0;
  // On axis 1 other is a height and the result a width; on the other axis it is the reverse.
  return axis == 1 ? Content.GetWidth(*drawer, other) : Content.GetHeight(*drawer, other);
}

bool MControlContent::PaintBackground(MDrawer& drawer) {
  // Relies on the order of MControlType: types up to NoBackground get at most the highlight, later
  // ones the normal background.
  if (ControlType > MControlType::NoBackground) return MControl::PaintBackground(drawer);
  if (Highlight) {
    MColor color = drawer.GetColor(MStdColor::Shape);
    color.SetMostDifferentBrightness();
    MVector2DT<int> const size = GetSizeInUse();
    drawer.FillRectangle(MRectT<int>(0, 0, size.x - 1, size.y - 1), color, MColorOp::AlphaBlend);
  }
  return true;
}

void MControlContent::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  MLocker contentLock(ContentLock);
  PreparePainting();
  MContent content = GetContent();
  MRectT<int> rect = ClientRect;
  // Works on a copy, so the style can change the painted area without touching ClientRect.
  if (MStyle* style = GetEffectiveStyle()) style->ModifyClientPaintRect(*this, rect);
  content.Paint(drawer, rect, drawer.GetControlState());
}

/*
 * Paints a row of equal slots, one per step, each with a dot on a shared line near the bottom and
 * its caption above. Measuring asks for slots that fit the widest caption, and painting divides
 * the actual client width anew. Without steps, measuring leaves the sizes alone and painting draws
 * nothing.
 */
#include "widgets/MTimeLine.h"

#include <algorithm>

#include "core/MDrawingEnumerations.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "widgets/MFontStandIn.h"

namespace {

constexpr int Baseline = 8;  // the line lies this far above the bottom
constexpr unsigned char FadedOpacity = 150;

}  // namespace

MTimeLine::MTimeLine(MControl* parent, MString const& id, MList<MContent, MItemType::OwnedPointer>* steps)
    : MControl(parent, id), Steps(steps) {
  ControlType = MControlType::NoBackground;
  Flags.TabStop = false;
  SetupSizes();
  LayoutRatio.y = 0;
  LayoutBorder.y = 10;
}

void MTimeLine::GetMinimalClientAreaSize(int& width, int& height) {
  MTreeLock lock(*this, 0);
  if (!Steps || Steps->GetCount() == 0) return;
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  if (!drawer) return;
  MFontStandIn font(*this, CurrentStepFont);
  int widest = 0;
  int tallest = 0;
  for (int i = 0; i < Steps->GetCount(); ++i) {
    MVector2DT<int> const size = (*Steps)[i]->GetSize(*drawer);
    widest = std::max(widest, size.x);
    tallest = std::max(tallest, size.y);
  }
  // The incoming width is a minimum per step, not for the row: 3 steps, width 50 and a widest
  // caption of 80 give 240.
  height = std::max(height, tallest) + 2 * Baseline;
  width = Steps->GetCount() * std::max(width, widest);
}

void MTimeLine::Paint(MDrawer& drawer) {
  MTreeLock lock(*this, 0);
  int const n = Steps ? Steps->GetCount() : 0;
  if (n == 0) return;
  MRectT<int> const& r = ClientRect;
  int const slot = (r.right - r.left + 1) / n;
  int const half = slot / 2;
  int const y = r.bottom - Baseline;
  MColor const color = drawer.GetColor(MStdColor::Shape);
  drawer.Line(MVector2DT<int>(r.left + half, y), MVector2DT<int>(r.right - half, y), MDrawer::LineParams{color, MColorOp::AlphaBlend, 1});
  for (int i = 0; i < n; ++i) {
    bool const current = i == CurrentStep;
    // Multiplying before dividing spreads the rounding remainder over the row: left 0, right 299
    // and 3 steps give 0, 99 and 199. With half a slot of 50, the last dot then lies at 249, where
    // the line ends.
    int const x = r.left + static_cast<int>(static_cast<long long>(i) * (r.right - r.left) / n);
    drawer.FillCircle(MVector2DT<int>(x + half, y), current ? 4 : 2, color, MColorOp::AlphaBlend);
    MContent& caption = *(*Steps)[i];
    MContentData& data = caption.Change();
    // Written into the borrowed step itself, so an opacity the owner set is replaced at each
    // paint.
    data.textOpacity = data.pictureOpacity = current ? 255 : FadedOpacity;
    MFontStandIn font(*this, current ? CurrentStepFont : -1);
    caption.Paint(drawer, MRectT<int>(x, r.top, x + slot, r.bottom - 2 * Baseline), drawer.GetControlState());
  }
}

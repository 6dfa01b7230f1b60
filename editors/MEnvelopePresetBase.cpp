// MEnvelopePresetBase: an envelope as a preset record and as a preset picture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/MLock.h"
#include "draw/MBitmap.h"
#include "draw/MDrawer.h"
#include "draw/MDrawerToMBitmap.h"
#include "draw/MDrawerUsingStyle.h"
#include "editors/MEnvelopeGraph.h"
#include "editors/MEnvelopeGraphPixels.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "io/MXmlItem.h"
#include "presets/MPresetManagerTImpl.h"
#include "presets/MXmlStore.h"
#include "raster/MColorOperators.h"
#include "raster/MSpans.h"
#include "richtext/MContent.h"

// Writes an envelope into a preset item, reads it back and draws its curve as a small picture.
// Saving, loading and the picture all run the same Store call on an MXmlStore, opened with 1 to
// write the item and 0 to read it, so one field list serves both directions. Each of the three
// holds the envelope's lock while it touches the live envelope. The picture is sampled from a
// local envelope by GetGraphImage, which works on whatever envelope and drawer it is given.
bool MEnvelopePresetBase::SavePreset(MXmlItem& item, int, MControl*, char) {
  MEnvelope& envelope = GetPresetEnvelope();
  MLocker locker(GetPresetEnvelopeLock());
  item.SetAttribute(MString("minx"), envelope.MinX);
  item.SetAttribute(MString("maxx"), envelope.MaxX);
  item.SetAttribute(MString("miny"), envelope.MinY);
  item.SetAttribute(MString("maxy"), envelope.MaxY);
  MXmlStore store(1, item);
  envelope.Store(store);
  return true;
}

bool MEnvelopePresetBase::LoadPreset(MXmlItem& item, MControl*) {
  {
    MLocker locker(GetPresetEnvelopeLock());
    MXmlStore store(0, item);
    GetPresetEnvelope().Store(store);
  }
  // Called after the block above has released the lock, so the reaction to the new points does not
  // run inside this hold.
  PresetEnvelopeLoaded();
  return true;
}

bool MEnvelopePresetBase::GetPresetContent(MXmlItem& item, MContent& content, MControl* control) {
  if (!control) return true;
  MStyle* style = control->GetEffectiveStyle();
  if (!style) return true;
  MLocker locker(GetPresetEnvelopeLock());
  MEnvelope const& live = GetPresetEnvelope();
  // The item is read into this local envelope, which starts from the live ranges, so making a
  // picture leaves the live points as they are.
  MEnvelope shown;
  shown.MinX = live.MinX;
  shown.MaxX = live.MaxX;
  shown.MinY = live.MinY;
  shown.MaxY = live.MaxY;
  MXmlStore store(0, item);
  shown.Store(store);

  auto* bitmap = new MBitmap();
  bitmap->Create(MVector2DT<int>(std::max(1, style->ConvertStandardX(48)), std::max(1, style->ConvertStandardY(48))));
  MColor c = control->GetColor(MStdColor::Blue);
  bitmap->Fill(MColor(c.red, c.green, c.blue, 0));
  // An alpha of 255 gives a frame alpha of 256 / 8 = 32, a faint border in the curve's hue.
  MColorOpT<MColorOp::Copy> frame{MColor(c.red, c.green, c.blue, static_cast<unsigned char>((c.alpha + 1) / 8))};
  bitmap->Rectangle(MRectT<int>(0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1), frame);
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(*control, *style);
  drawer.targetBitmap = bitmap;
  GetGraphImage(shown, drawer, MColorOp::Overlay);
  content = MContent();
  // The content takes over the bitmap here, which is why nothing in this method deletes it.
  content.Change().SetOwnedBitmap(bitmap);
  return true;
}

void MEnvelopePresetBase::GetGraphImage(MEnvelope& envelope, MDrawer& drawer, int op) {
  // One pixel stays free at each side: a width of 48 gives w = 46 and the curve fills columns 1 to
  // 46.
  int const w = drawer.GetWidth() - 2, h = drawer.GetHeight() - 2;
  // An envelope without points has no curve to show.
  if (w <= 0 || h <= 0 || envelope.points.GetCount() == 0) return;
  double const spanX = envelope.MaxX - envelope.MinX, spanY = envelope.MaxY - envelope.MinY;
  // A range without extent has no picture (its positions would be infinite).
  if (!(spanX != 0 && std::isfinite(spanX)) || !(spanY != 0 && std::isfinite(spanY))) return;
  MDrawer::LineParams const params{drawer.GetColor(MStdColor::Shape), op, 1};
  std::vector<double> values(static_cast<std::size_t>(w));
  MEnvelopeComputer computer(envelope);
  computer.Get(values.data(), envelope.MinX, spanX / w, w);
  for (int i = 0; i < w; ++i) {
    // MinY lands on y = h and MaxY on 0, because pixels count downwards; the value halfway between
    // lands on h / 2.
    double const y = h - (values[static_cast<std::size_t>(i)] - envelope.MinY) * h / spanY;
    drawer.LineToF(MVector2DT<double>(i + 1, menvgraph::Limit(y)), params);
  }
  drawer.LineFinish();
}

template class MPresetManagerT<MEnvelopeGraph>;

// MGraph: the layer defaults, the overlay painter and the 0..1 range mapping.
#include "editors/MGraph.h"

#include <algorithm>

#include "draw/MDrawer.h"
#include "editors/MGraphEditor.h"

// Gives a layer its neutral defaults, paints overlay layers through a child control and computes
// the pixel mapping of layers with fixed ranges. A default Event of 0 and a default cursor of -1
// let the editor go on to its next layer. The destructor removes the layer from its editor, which
// also deletes its overlay painter, so the editor has to clear the Editor pointer if it goes
// first.
MGraph::~MGraph() {
  if (Editor) Editor->RemoveGraph(*this);
}

MColor MGraph::GetColorValue(MGraphEditor&, MDrawer& drawer) {
  MColor c = OwnColor.alpha != 0 ? OwnColor : drawer.GetColor(static_cast<MStdColor::Enum>(StdColor));
  float const a = c.alpha * Opacity;
  // Truncates after capping at 255: an alpha of 255 with an opacity of 0.5 gives 127, and an
  // opacity of 0 ends at 1 through the next line.
  int alpha = a < 0 ? 0 : static_cast<int>(std::min(255.0f, a));
  if (alpha <= 1) alpha = 1;
  c.alpha = static_cast<unsigned char>(alpha);
  return c;
}

void MGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = 0;
  maxX = 1;
  minY = 0;
  maxY = 1;
}

void MGraph::Paint(MGraphEditor&, MDrawer&) {}
int MGraph::Event(MGraphEditor&, MSystemEventParams const&) { return 0; }
int MGraph::GetCursor(MGraphEditor&, MVector2DT<int> const&, MCursor**) { return -1; }
void MGraph::GetHelpInfo(MXmlItem&) {}
void MGraph::PrepareGenerateDoc(MGraphEditor&) {}
void MGraph::ForwardGenerateDoc(MGraphEditor&, MDocumentationContext&) {}
void MGraph::Zoomed(MGraphEditor&) {}
bool MGraph::SaveState(MXmlItem&) { return false; }
void MGraph::LoadState(MXmlItem&) {}

// ---- overlay painter ----

MGraph::MOverlayPainter::MOverlayPainter(MGraphEditor* editor, MString const& id, MGraph& graph)
    : MControl(editor, id), Graph(&graph), Editor(editor), Invalidator(this) {
  SetControlType(MControlType::NoBackground);
  Flags.Overlay = true;
  Flags.ReceivesMouse = false;
  Flags.TabStop = false;
}

MGraph::MOverlayPainter::~MOverlayPainter() { Invalidator.SetControl(nullptr); }

void MGraph::MOverlayPainter::Paint(MDrawer& drawer) {
  if (!Graph || !Editor) return;
  // The layer paints in editor coordinates; this control starts at PointClip's corner.
  MDrawer shifted(&drawer, MVector2DT<int>(-Editor->PointClip.left, -Editor->PointClip.top));
  Graph->Paint(*Editor, shifted);
}

// ---- the 0..1 range mapping ----

template <class Base>
void MGraphWithRanges<Base>::Zoomed(MGraphEditor& editor) {
  // With a view of 0.25 to 0.75 and a field from x = 10 to 110, Offset is -0.25 and PixelsPerUnit
  // is 100 / 0.5 = 200, so the value 0.5 maps to 0.25 * 200 + 10 = 60. The y call passes top minus
  // bottom, which makes its scale negative.
  MRectT<int> const& f = editor.Field;
  auto set = [](Axis& axis, double start, double end, double pixels, double origin, double min, double max) {
    axis.Offset = -start;
    // A field without extent maps nothing: no pixel scale, no inverse of one.
    axis.PixelsPerUnit = pixels / (end - start);
    axis.UnitsPerPixel = axis.PixelsPerUnit != 0 ? 1 / axis.PixelsPerUnit : 0;
    axis.Origin = origin;
    axis.InverseRangeSize = 1 / (max - min);
    axis.Min = min;
    axis.Max = max;
  };
  set(MapX, editor.ViewX.min, editor.ViewX.max, f.right - f.left, f.left, Base::RangeMinX, Base::RangeMaxX);
  set(MapY, editor.ViewY.min, editor.ViewY.max, f.top - f.bottom, f.bottom, Base::RangeMinY, Base::RangeMaxY);
}

// Zoomed is defined in this source only, so a layer with other ranges needs its own instantiation
// here.
template class MGraphWithRanges<MGraphWithRangesBase<0, 1, 0, 1>>;

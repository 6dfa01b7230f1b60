// MGraphEditor: painting of the axes, labels, grid, layers, cursor text and rubber band.
#include <algorithm>
#include <cmath>

#include "core/MLock.h"
#include "draw/MClipRect.h"
#include "draw/MDrawer.h"
#include "draw/MFont.h"
#include "editors/MGraph.h"
#include "editors/MGraphEditor.h"
#include "widgets/MAxisRenderer.h"

// Paints the editor from back to front: axis lines, labels and grid, the layers, one boxed text
// and the rubber band. Paint gathers the colours and the small font in this struct and hands it to
// PaintAxes, which draws each axis from a renderer's labels or, without a usable renderer, from
// evenly spaced generated ones. The snap lists are emptied before the axes and refilled while grid
// lines of a renderer are drawn, so they describe the latest paint. CursorText is emptied after
// the axes and tested after the layers, so a text set during layer painting takes the place of the
// mouse value.
struct MGraphEditorColors {
  MColor axis;
  MColor major;
  MColor minor;
  MFont* font = nullptr;
};

namespace {

int GraphRoundHalfUp(double v) {
  // Pixel positions are limited before their conversion: a huge view would not fit an int.
  return static_cast<int>(std::clamp(MGraph::RoundHalfUp(v), -1e8, 1e8));
}

// Paints a renderer's label content in the axis colour and the small font.
void GraphPaintLabel(MDrawer& drawer, MAxisRenderer::Item const& item, MColor color, char extraAlignment) {
  // The item is const, so colour, font and alignment are changed on a local content. The extra
  // alignment is added to the one the content already has; 0 adds nothing.
  MContent content = item.Caption;
  MContentData& data = content.Change();
  data.textColor = -1;
  data.explicitTextColor = color;
  data.font = MStdFont::Small;
  data.textAlignment |= MSet<char>(extraAlignment);
  content.Paint(drawer, item.Rect, drawer.GetControlState());
}

}  // namespace

void MGraphEditor::PaintAxes(MDrawer& drawer, MRectT<int> const& client, MGraphEditorColors const& colors) {
  int const L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  constexpr char single = 0x10, vcentre = 0x08, right = 0x02, bottom = 0x04, centre = 0x01;
  auto text = [&](MRectT<int> r, MString const& s, char alignment) {
    // Without a small font the generated labels are left out, while lines and grid are still
    // drawn.
    if (colors.font) drawer.AlignedTextOut(*colors.font, r, s, MSet<char>(alignment), colors.axis, 1);
  };
  // Rectangle edges are inclusive here, so equal left and right give a line one pixel wide.
  auto vline = [&](int x, MColor c) { drawer.FillRectangle(MRectT<int>(x, std::min(T, B), x, std::max(T, B)), c, 1); };
  auto hline = [&](int y, MColor c) { drawer.FillRectangle(MRectT<int>(std::min(L, R), y, std::max(L, R), y), c, 1); };
  MAxisRenderer::Params params;
  params.Gap = 10;

  // Lines and snap positions of the labels a renderer placed along x or y.
  auto rendererGrid = [&](MAxisRenderer::Result& result, bool horizontal, int divisions,
                          MList<double, MItemType::Value>& snap) {
    auto line = [&](double position, MColor c) {
      // The limit comes before the cast because converting a double outside the int range is
      // undefined in C++.
      int const at = static_cast<int>(std::clamp(position, -1e8, 1e8));
      if (horizontal)
        vline(at, c);
      else
        hline(at, c);
    };
    int const n = result.Items.GetCount();
    // The first and last labels get neither a major line nor a snap position, but the subdivision
    // below still uses them as end points. Two labels therefore give no major line.
    for (int i = 1; i + 1 < n; ++i) {
      line(result.Items[i]->Position, colors.major);
      snap.Add(result.Items[i]->Value);
    }
    // Marks supplied by the renderer take precedence; the even subdivision is used only when there
    // are none to show.
    if (result.ShowMarks && result.Marks.GetCount() > 0) {
      for (int i = 0; i < result.Marks.GetCount(); ++i) {
        line(result.Marks[i].Position, colors.minor);
        snap.Add(result.Marks[i].Value);
      }
    } else if (divisions > 0 && n >= 2) {
      for (int i = 0; i + 1 < n; ++i) {
        MAxisRenderer::Item const& a = *result.Items[i];
        MAxisRenderer::Item const& b = *result.Items[i + 1];
        int const p0 = static_cast<int>(a.Position);
        int const d = static_cast<int>(b.Position - p0);
        // Labels at pixels 100 and 160 with 4 divisions give lines at 115, 130 and 145. The snap
        // values are interpolated from the label values, not from the pixels, so rounding to
        // pixels does not reach them.
        for (int k = 1; k < divisions; ++k) {
          line(p0 + (k * d) / divisions, colors.minor);
          snap.Add(a.Value + k * (b.Value - a.Value) / divisions);
        }
      }
    }
  };

  // A renderer's labels laid out along `along` and painted under the clip; false when the clip
  // leaves nothing.
  auto render = [&](MAxisRendererList& axis, MRectT<int> const& along, MOrientation::Enum orientation,
                    Interval const& view, MRectT<int> const& clipRect, bool labels, char alignment,
                    MAxisRenderer::Result& result, MClipRect& clip) {
    // The layout runs before the clip test, so the result is filled even when this returns false.
    // The caller owns the clip, which keeps it in force for the grid lines drawn afterwards.
    axis.Process(drawer, along, orientation, result, params, view.min, view.max);
    clip.Set(clipRect, 1);
    if (clip.Empty) return false;
    for (int i = 0; labels && i < result.Items.GetCount(); ++i)
      GraphPaintLabel(drawer, *result.Items[i], colors.axis, alignment);
    return true;
  };
  // Generated labels of a vertical axis between the columns left and right: the ends at the
  // bottom and the top, and one every LabelSpacingY pixels between.
  auto verticalLabels = [&](int left, int right, UnitNameCallback name, Interval const& range, char alignment) {
    int const H = B + 1 - T;
    // Left and right axes share ViewY but bring their own range. A range of 0 to 200 seen through
    // the view 0.25 to 0.75 is labelled from 50 at the bottom to 150 at the top.
    double const lo = range.min + (range.max - range.min) * ViewY.min;
    double const hi = range.min + (range.max - range.min) * ViewY.max;
    MRectT<int> const band(left, T, right, B);
    text(band, name(this, lo), single | bottom | alignment);
    text(band, name(this, hi), single | alignment);
    // A height of 120 with spacing 30 gives m = 4 and inner labels 30, 60 and 90 pixels above B.
    // Below two whole spacings only the end labels remain.
    int const m = LabelSpacingY > 0 ? H / LabelSpacingY : 0;
    for (int i = 1; m >= 2 && i < m; ++i) {
      int const y = B - (H * i) / m;
      text(MRectT<int>(left, y - 10, right, y + 10), name(this, lo + i * (hi - lo) / m), single | vcentre | alignment);
    }
  };

  // Bottom axis.
  MAxisRendererList* axis = AxisXOverride ? AxisXOverride : AxisX;
  // A renderer is used only while more than a tenth of the range is visible; closer views fall
  // back to generated labels. That branch adds nothing to SnapX, so snapping on this axis then
  // returns its argument.
  if (axis && ViewX.max - ViewX.min > 0.1) {
    MAxisRenderer::Result result;
    MClipRect clip(drawer);
    // The clip covers the field and the label strip below it, since grid lines and labels are
    // drawn under the same clip. Switching LabelsX off hides the labels but keeps the grid and its
    // snap positions.
    if (render(*axis, MRectT<int>(L, B + 1, R, client.bottom), MOrientation::Horizontal, ViewX,
               MRectT<int>(L, T, R, client.bottom), Has(LabelsX), 0, result, clip))
      rendererGrid(result, true, GridDivisionsX, SnapX);
  } else {
    int const W = R + 1 - L;
    double const lo = RangeX.min + (RangeX.max - RangeX.min) * ViewX.min;
    double const hi = RangeX.min + (RangeX.max - RangeX.min) * ViewX.max;
    if (Has(LabelsX)) {
      MRectT<int> const band(L, B + 1, R, client.bottom);
      text(band, UnitNameX(this, lo), single | vcentre);
      text(band, UnitNameX(this, hi), single | vcentre | right);
      // A width of 300 with spacing 60 gives m = 5, so labels stand at 60, 120, 180 and 240 pixels
      // from L, each centred in a box reaching one spacing to either side.
      int const m = LabelSpacingX > 0 ? W / LabelSpacingX : 0;
      for (int i = 1; m >= 2 && i < m; ++i) {
        int const x = L + (W * i) / m;
        text(MRectT<int>(x - LabelSpacingX, B + 1, x + LabelSpacingX, client.bottom), UnitNameX(this, lo + i * (hi - lo) / m),
             single | vcentre | centre);
      }
    }
    if (LabelSpacingX > 0 && LabelSpacingY > 0 && GridDivisionsX > 0) {
      // The spacing ratio brings the grid cells of both axes to a similar size. With the default
      // settings a width of 300 gives 5 * 4 * 2 = 40 cells and a major line every 30 pixels,
      // matching the vertical label spacing of 30.
      int const count = (W / LabelSpacingX) * GridDivisionsX * std::max(1, LabelSpacingX / LabelSpacingY);
      for (int j = 1; count >= 2 && j < count; ++j)
        vline(L + (W * j) / count, j % GridDivisionsX == 0 ? colors.major : colors.minor);
    }
  }

  // Left axis.
  axis = AxisYOverride ? AxisYOverride : AxisY;
  if (axis && ViewY.max - ViewY.min > 0.1) {
    MAxisRenderer::Result result;
    MClipRect clip(drawer);
    if (render(*axis, MRectT<int>(client.left, T, L - 4, B), MOrientation::Vertical, ViewY,
               MRectT<int>(client.left, T, R, B), true, right, result, clip))
      rendererGrid(result, false, GridDivisionsY, SnapY);
  } else {
    if (Has(LabelsY)) verticalLabels(client.left, L - 4, UnitNameY, RangeY, right);
    int const H = B + 1 - T;
    if (LabelSpacingX > 0 && LabelSpacingY > 0 && GridDivisionsY > 0) {
      // The ratio is an integer division, 30 / 60 = 0 by default, and is raised to 1 so that the
      // count does not vanish. A height of 300 gives 10 * 4 * 1 = 40 cells, counted upwards from
      // B.
      int const count = (H / LabelSpacingY) * GridDivisionsY * std::max(1, LabelSpacingY / LabelSpacingX);
      for (int j = 1; count >= 2 && j < count; ++j)
        hline(B - (H * j) / count, j % GridDivisionsY == 0 ? colors.major : colors.minor);
    }
  }

  // Right axis: labels only.
  axis = AxisRightOverride ? AxisRightOverride : AxisRight;
  if (axis && ViewY.max - ViewY.min > 0.1) {
    MAxisRenderer::Result result;
    MClipRect clip(drawer);
    // The return value is not needed: this axis adds no grid lines and no snap positions.
    render(*axis, MRectT<int>(R + 4, T, client.right, B), MOrientation::Vertical, ViewY, MRectT<int>(R, T, client.right, B),
           true, 0, result, clip);
  } else if (Has(LabelsRight)) {
    verticalLabels(R + 4, client.right, UnitNameRight, RangeRight, 0);
  }
}

void MGraphEditor::Paint(MDrawer& drawer) {
  // Without a field even OnPaint is not raised, and the snap lists keep the content of the
  // previous paint.
  if (!HasField()) return;
  // Handlers run before the colours, field edges and flags are read below, so settings they change
  // already apply to this paint.
  OnPaint.ExecuteImmediately(MOnNotifyParams(this));
  MGraphEditorColors colors;
  MColor const shape = GetColor(MStdColor::Shape);
  MColor contrast = shape;
  contrast.SetMostDifferentBrightness();
  colors.axis = MGraph::ScaledAlpha(shape, 150);
  colors.major = MGraph::ScaledAlpha(contrast, 120);
  colors.minor = MGraph::ScaledAlpha(contrast, 50);
  colors.font = drawer.GetFont(MStdFont::Small);
  int const L = Field.left, T = Field.top, R = Field.right, B = Field.bottom;
  if (Has(AxisLines)) {
    MDrawer::LineParams const line{colors.axis, 1, 1};
    drawer.Line(MVector2DT<int>(L, B), MVector2DT<int>(R, B), line);
    drawer.Line(MVector2DT<int>(L, T), MVector2DT<int>(L, B), line);
  }
  // PaintAxes only appends, so old positions must go first. It adds label values before the finer
  // ones between them, which leaves the lists out of order; hence both sorted flags are reset.
  SnapX.Clear(false, false);
  SnapY.Clear(false, false);
  SnapXSorted = SnapYSorted = false;
  {
    // The lock spans the axes only and is released before any layer paints. Without an AxisLock
    // the axes are painted unlocked.
    if (AxisLock) {
      MLocker locker(AxisLock);
      PaintAxes(drawer, ClientRect, colors);
    } else {
      PaintAxes(drawer, ClientRect, colors);
    }
  }
  CursorText = MString();

  bool onTop = false;
  // Walking backwards paints the layer at index 0 last, above the others of its pass. Layers with
  // an OverlayPainter are skipped in both passes.
  for (int i = Graphs.GetCount() - 1; i >= 0; --i) {
    MGraph& graph = *Graphs[i];
    if (graph.Has(MGraph::OnTop)) onTop = true;
    if (graph.Has(MGraph::Visible) && !graph.Has(MGraph::OnTop) && !graph.OverlayPainter) graph.Paint(*this, drawer);
  }
  // OnTop layers need a second pass to cover all ordinary ones whatever their index; the pass is
  // skipped when the first met none.
  for (int i = Graphs.GetCount() - 1; onTop && i >= 0; --i) {
    MGraph& graph = *Graphs[i];
    if (graph.Has(MGraph::Visible) && graph.Has(MGraph::OnTop) && !graph.OverlayPainter) graph.Paint(*this, drawer);
  }

  if (!CursorText.IsEmpty()) {
    PaintCursorTextImmediately(drawer, CursorText, CursorTextColor, CursorTextPosition);
  } else if (Has(CursorValue)) {
    MVector2DT<int> const mouse = GetLocalCursorPos();
    if (mouse.x >= L && mouse.x <= R && mouse.y >= T && mouse.y <= B) {
      MVector2DT<double> const f = PointToFractions(mouse);
      // Fractions refer to the whole range: with RangeX from 0 to 200, a fraction of 0.25 becomes
      // 50.
      MVector2DT<double> const value(RangeX.min + (RangeX.max - RangeX.min) * f.x,
                                     RangeY.min + (RangeY.max - RangeY.min) * f.y);
      MString text = PositionName(this, value);
      MColor color = drawer.GetColor(MStdColor::Shape);
      PaintCursorTextImmediately(drawer, text, color, MVector2DT<int>(AtMouse, AtMouse));
    }
  }
  if (Has(Banding)) PaintBand(drawer);
}

void MGraphEditor::PaintBand(MDrawer& drawer) {
  // The band is kept as fractions and converted at each paint, so it stays on the same values when
  // the view or the field changes.
  MVector2DT<double> const a = FractionsToPoint(BandStart);
  MVector2DT<double> const b = FractionsToPoint(BandEnd);
  drawer.DrawSelection(MRectT<int>(GraphRoundHalfUp(a.x), GraphRoundHalfUp(a.y), GraphRoundHalfUp(b.x), GraphRoundHalfUp(b.y)),
                       MStdColor::Blue);
}

void MGraphEditor::PaintCursorTextImmediately(MDrawer& drawer, MString& text, MColor& color,
                                              MVector2DT<int> const& position) {
  MFont* font = GetFontObject();
  if (!font) return;
  MVector2DT<int> size = font->GetTextSize(text);
  // Four extra pixels leave two on each side, matching the inset PaintText applies to the text.
  size.x += 4;
  size.y += 4;
  // Only x is compared with AtMouse; y is then ignored.
  MRectT<int> const rect = position.x == AtMouse ? GetRectInField(GetLocalCursorPos(), size, 1, 1)
                                                 : GetRectInField(position, size, 0, 0);
  if (color.alpha == 0) {
    color = drawer.GetColor(MStdColor::Shape);
    color.SetMostDifferentBrightness();
  }
  MColor box = color;
  box.SetMostDifferentBrightness();
  // The weights add up to 65535, so the shifted sum fits a byte: white gives 254 and pure red 76.
  auto const grey = static_cast<unsigned char>((box.red * 19595u + box.green * 38469u + box.blue * 7471u) >> 16);
  box.red = box.green = box.blue = grey;
  PaintText(drawer, text, color, box, *font, rect);
}

void MGraphEditor::PaintText(MDrawer& drawer, MString& text, MColor textColor, MColor boxColor, MFont& font,
                             MRectT<int> rect) {
  // The colour is a copy here, so the default does not reach the caller, unlike in
  // PaintCursorTextImmediately.
  if (textColor.alpha == 0) {
    textColor = drawer.GetColor(MStdColor::Shape);
    textColor.SetMostDifferentBrightness();
  }
  drawer.Rectangle(rect, boxColor, 1);
  // The inset of one pixel keeps the fill off the frame drawn just before.
  drawer.FillRectangle(rect.Inset(1),
                       MGraph::ScaledAlpha(boxColor, 100), 1);
  drawer.AlignedTextOut(font, rect.Inset(2), text,
                        MSet<char>(0), textColor, 1);
}

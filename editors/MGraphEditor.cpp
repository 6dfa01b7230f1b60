// MGraphEditor: construction, layers, views, snapping, layout, input, cursor, help and state.
// Painting is in MGraphEditorPaint.cpp.
#include "editors/MGraphEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "editors/MGraph.h"
#include "gui/MControlLock.h"
#include "gui/MDocumentationContext.h"
#include "gui/MLayoutCorner.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "io/MXmlItem.h"
#include "widgets/MScrollBar.h"
#include "widgets/MZoomer.h"

namespace {

// Joins a zoomer to one stack of the corner layout, as a definition naming that stack would.
void GraphEditorPlaceZoomer(MLayoutCorner& corner, MControl& control, char const* target) {
  MXmlItem item;
  item.SetAttribute(MString("target"), MString(target));
  corner.LoadControlDefinition(control, item);
}

// The interval index of f among the sorted positions (at least two), for SnapToGrid.
int GraphSnapInterval(MList<double, MItemType::Value> const& list, double f) {
  constexpr double eps = 1e-20;
  int const m = list.GetCount();
  // A value before the first position uses the first interval and one past the end uses the last,
  // so the caller can read both i and i + 1.
  if (m == 2 || list[0] - f > eps) return 0;
  if (f - list[m - 1] > eps) return m - 2;
  // Halves the range while list[lo] stays at or below f and list[hi] at or above it. For 0, 0.25,
  // 0.5, 1 and f = 0.6, lo moves to 1 and then 2, giving the interval 0.5 to 1.
  int lo = 0, hi = m - 1;
  while (hi - lo > 1) {
    int const mid = (lo + hi) / 2;
    if (std::fabs(list[mid] - f) <= eps) {
      lo = mid;
      break;
    }
    if (list[mid] < f)
      lo = mid;
    else
      hi = mid;
  }
  return std::min(lo, m - 2);
}

// Returns the grid position nearest to f, or f itself when the list is empty. The first call after
// sorted is cleared prepares the list in place, so positions added while the flag is still set are
// searched unsorted. On a tie the upper position wins: with 0, 0.5 and 1, the value 0.25 snaps to
// 0.5.
double GraphSnap(MList<double, MItemType::Value>& list, bool& sorted, double f) {
  if (list.GetCount() == 0) return f;
  if (!sorted) {
    sorted = true;
    // Both ends of the axis join the grid, so a value near a border can snap to it even if the
    // grid lists inner lines only.
    list.Add(0.0);
    list.Add(1.0);
    std::sort(&list[0], &list[0] + list.GetCount());
    // Entries within 1e-20 of their predecessor count as one.
    int kept = 1;
    // Compacts in place, comparing with the last kept entry: 0, 0, 0.5, 1, 1 becomes 0, 0.5, 1 and
    // the count drops to 3.
    for (int i = 1; i < list.GetCount(); ++i) {
      if (list[i] - list[kept - 1] > 1e-20) list[kept++] = list[i];
    }
    list.SetCount(kept);
  }
  if (list.GetCount() < 2) return list[0];
  int const i = GraphSnapInterval(list, f);
  double const a = list[i], b = list[i + 1];
  return std::fabs(f - a) < std::fabs(f - b) ? a : b;
}

}  // namespace

// Creates the two zoomers that hold the view and places them at the bottom and right through the
// corner layout. Both report to OnZoom, which derives the vertical view, refreshes the editor and
// has the layers recompute their mappings. The zoomers must exist before any layout runs, since
// InitializeControl uses them without a null test.
MGraphEditor::MGraphEditor(MControl* parent, MString const& id)
    : MControlWithForwardGenerateDocCallback<MControl>(parent, id) {
  SetControlType(MControlType::Control);
  Flags.CursorByPlace = true;  // the layers' points and lines have cursors of their own
  SetupSizes();
  auto* corner = new MLayoutCorner(this);
  char const buttons = MZoomer::ZoomInButton | MZoomer::ZoomOutButton | MZoomer::ZoomDefaultButton;
  ZoomerX = new MZoomer(this, MString("ZoomerX"), MOrientation::Horizontal, 0.0, 1.0, buttons, 1e-8);
  ZoomerX->OnChange.Add(this, &MGraphEditor::OnZoom);
  // The horizontal zoomer writes its start and end straight into ViewX. The vertical one has no
  // such outputs because its position runs from the top down, and OnZoom has to mirror it into
  // ViewY.
  ZoomerX->PositionOutput = &ViewX.min;
  ZoomerX->EndOutput = &ViewX.max;
  ZoomerX->Actualise(0);
  GraphEditorPlaceZoomer(*corner, *ZoomerX, "bottom");
  ZoomerY = new MZoomer(this, MString("ZoomerY"), MOrientation::Vertical, 0.0, 1.0, buttons, 1e-8);
  ZoomerY->OnChange.Add(this, &MGraphEditor::OnZoom);
  ZoomerY->Actualise(0);
  GraphEditorPlaceZoomer(*corner, *ZoomerY, "right");
  Invalidator.SetControl(this);
}

MGraphEditor::~MGraphEditor() {
  // Clears each attached layer's Editor pointer, so a layer that outlives the editor does not call
  // RemoveGraph on it from its destructor. With 0 the overlay painters are left alone here; they
  // are child controls of this editor.
  ClearGraphs(0);
  Invalidator.SetControl(nullptr);
}

// ---- layers ----

void MGraphEditor::AddGraph(MGraph& graph, char takeRange) {
  MTreeLock lock(*this, 1);
  Graphs.Add(&graph);
  graph.Editor = this;
  // Only the first layer may set the editor's value range; later layers are shown within the range
  // already in place.
  if (takeRange && Graphs.GetCount() == 1) graph.GetRange(RangeX.min, RangeX.max, RangeY.min, RangeY.max);
  if (!MWindows::EnableGPU && graph.Has(MGraph::Overlay) && !graph.OverlayPainter) {
    graph.OverlayPainter = new MGraph::MOverlayPainter(this, MString(), graph);
    MRectT<int> const& c = PointClip;
    graph.OverlayPainter->Position = MVector2DT<int>(c.left, c.top);
    // The clip's right and bottom edges are inclusive, hence the + 1.
    graph.OverlayPainter->SetSize(MVector2DT<int>(c.right - c.left + 1, c.bottom - c.top + 1));
  }
  // Needs Editor and the field to be in place; it gives the new layer a valid mapping before its
  // first paint.
  graph.Zoomed(*this);
  Invalidate();
}

void MGraphEditor::RemoveGraph(MGraph& graph) {
  MTreeLock lock(*this, 1);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    if (Graphs[i] != &graph) continue;
    // A layer that has since been added to another editor keeps that editor's link and painter;
    // here it only leaves the list.
    if (graph.Editor == this) {
      graph.Editor = nullptr;
      delete graph.OverlayPainter;
      graph.OverlayPainter = nullptr;
    }
    Graphs.Delete(i, false, true);
    Invalidate();
    return;
  }
}

// Detaches the layers without destroying them, as they are borrowed. Layers whose Editor points
// elsewhere are left untouched, and deletePainters tells whether the overlay controls are deleted
// or merely forgotten.
void MGraphEditor::ClearGraphs(char deletePainters) {
  MTreeLock lock(*this, 1);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    MGraph& graph = *Graphs[i];
    if (graph.Editor != this) continue;
    graph.Editor = nullptr;
    if (deletePainters) delete graph.OverlayPainter;
    graph.OverlayPainter = nullptr;
  }
  Graphs.Clear(false, true);
  Invalidate();
}

// ---- view and grid ----

void MGraphEditor::OnZoom(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  // Mirrors the vertical zoomer: a Pos of 0.2 with a PageSize of 0.5 gives a view from 0.3 to 0.8.
  // This has to come before the layers' Zoomed calls, which read ViewY.
  ViewY.min = 1 - ZoomerY->Pos - ZoomerY->PageSize;
  ViewY.max = 1 - ZoomerY->Pos;
  Actualise();
  for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->Zoomed(*this);
}

// Maps a pixel in control coordinates to fractions of the whole range. With a field 200 pixels
// wide from 0 and a view of 0.25 to 0.75, x = 100 gives 0.5. The y axis is turned over, so the
// field's bottom is ViewY.min. The field must have an extent on both axes; GestureFractions covers
// the case where it has none.
MVector2DT<double> MGraphEditor::PointToFractions(MVector2DT<int> p) const {
  double const w = Field.right - Field.left, h = Field.bottom - Field.top;
  return MVector2DT<double>(ViewX.min + (ViewX.max - ViewX.min) * (p.x - Field.left) / w,
                            ViewY.min + (ViewY.max - ViewY.min) * (Field.bottom - p.y) / h);
}

// The inverse of PointToFractions. It divides by the view's extent, so neither view may be empty.
MVector2DT<double> MGraphEditor::FractionsToPoint(MVector2DT<double> f) const {
  return MVector2DT<double>(Field.left + (f.x - ViewX.min) * (Field.right - Field.left) / (ViewX.max - ViewX.min),
                            Field.bottom - (f.y - ViewY.min) * (Field.bottom - Field.top) / (ViewY.max - ViewY.min));
}

MVector2DT<double> MGraphEditor::GestureFractions(MVector2DT<int> p) const {
  // A field without extent on an axis would form 0/0 there: its view's centre stands in.
  MVector2DT<double> f((ViewX.min + ViewX.max) / 2, (ViewY.min + ViewY.max) / 2);
  // The floating-point division may yield a NaN or infinity on an axis without extent; that
  // component is then simply not taken over, while the other axis still is.
  MVector2DT<double> const mapped = PointToFractions(p);
  if (Field.right > Field.left) f.x = mapped.x;
  if (Field.bottom > Field.top) f.y = mapped.y;
  return f;
}

void MGraphEditor::ZoomAbout(MVector2DT<int> point, bool in) {
  MVector2DT<double> const f = GestureFractions(point);
  if (Has(ZoomX)) in ? ZoomerX->ZoomInAtPos(f.x, 0) : ZoomerX->ZoomOutAtPos(f.x, 0);
  // The vertical zoomer counts from the top, so the fraction is mirrored to keep the point under
  // the mouse as the centre of the zoom.
  if (Has(ZoomY)) in ? ZoomerY->ZoomInAtPos(1 - f.y, 0) : ZoomerY->ZoomOutAtPos(1 - f.y, 0);
  MOnNotifyParams params(this);
  // One call after both zoomers have changed applies the two axes together.
  OnZoom(params);
}

void MGraphEditor::ZoomIn(MVector2DT<int> point) { ZoomAbout(point, true); }
void MGraphEditor::ZoomOut(MVector2DT<int> point) { ZoomAbout(point, false); }

double MGraphEditor::SnapToGridX(double const& value) { return GraphSnap(SnapX, SnapXSorted, value); }
double MGraphEditor::SnapToGridY(double const& value) { return GraphSnap(SnapY, SnapYSorted, value); }

MRectT<int> MGraphEditor::CalculateSpaces() {
  MTreeLock lock(*this, 0);
  MStyle* style = GetEffectiveStyle();
  int const a = style ? style->ConvertStandardX(12) : 12;
  int const b = style ? style->ConvertStandardY(36) : 36;
  // The four numbers are margin widths around the field, not positions. Without a style and with
  // labels on x and on the left, they are 41, 5, 5 and 17.
  return MRectT<int>(Has(LabelsY) ? b + 5 : 5, 5, Has(LabelsRight) ? b + 5 : 5, Has(LabelsX) ? a + 5 : 5);
}

void MGraphEditor::Actualise() { Initialize(); }

// ---- text ----

MString MGraphEditor::PercentsUnitNameCallback(MGraphEditor*, double value) {
  return MLocale::PercentsToString(value);
}

// Puts the x text above the y text, both made by the editor's own unit callbacks, so replacing one
// of those changes this text too.
MString MGraphEditor::DefaultPositionNameCallback(MGraphEditor* editor, MVector2DT<double> const& value) {
  MString text = editor->UnitNameX(editor, value.x);
  text << "\n";
  text << editor->UnitNameY(editor, value.y);
  return text;
}

// Places a text box of the given size beside a position, keeping it off the field's top and bottom
// edges. A box that would cross the right edge flips to the left of the position. With a field
// ending at 200, a width of 50, offsetX set and x = 180, the left edge would be 200, so right
// becomes 160 and left 109.
MRectT<int> MGraphEditor::GetRectInField(MVector2DT<int> const& position, MVector2DT<int> const& size, char offsetX,
                                         char centreY) {
  int const w = size.x, h = size.y;
  MRectT<int> r;
  r.top = position.y - (centreY ? h / 2 : 0);
  if (r.top <= Field.top) r.top = Field.top + 1;
  r.bottom = r.top + h - 1;
  if (r.top + h > Field.bottom) {
    r.bottom = Field.bottom - 1;
    r.top = Field.bottom - h - 2;
    // Moving the box up may push it past the top when it is taller than the field; the top edge
    // then wins.
    if (r.top <= Field.top) r.top = Field.top + 1;
  }
  r.left = std::max(position.x, Field.left) + (offsetX ? 20 : 0);
  r.right = r.left + w - 1;
  if (r.left + w > Field.right) {
    r.right = std::min(position.x, Field.right) - (offsetX ? 20 : 0);
    r.left = r.right - w - 1;
  }
  return r;
}

// ---- control slots ----

void MGraphEditor::GetMinimalClientAreaSize(int& width, int& height) {
  MRectT<int> const s = CalculateSpaces();
  // Leaves LabelSpacingX of width and 30 pixels of height for the field between the margins.
  width = s.left + s.right + LabelSpacingX;
  height = s.top + s.bottom + 30;
}

void MGraphEditor::GetDefaultClientAreaSize(int& width, int& height) {
  MRectT<int> const s = CalculateSpaces();
  // The minimal size plus 96 pixels on each axis, as 126 is 30 + 96.
  width = s.left + s.right + LabelSpacingX + 96;
  height = s.top + s.bottom + 126;
}

void MGraphEditor::InitializeControl() {
  MTreeLock lock(*this, 1);
  MControl::InitializeControl();
  // The order matters from here on: the margins and ClientRect give Field, Field gives both clips,
  // and only then can the layers map themselves to it.
  MRectT<int> const s = CalculateSpaces();
  MRectT<int> const& c = ClientRect;
  Field = MRectT<int>(c.left + s.left, c.top + s.top, c.right - s.right, c.bottom - s.bottom);
  CurveClip = Field.Inset(-2);
  // Reaches up to the client area's top and out to its right edge, but just 2 pixels past the
  // field on the left and bottom.
  PointClip = MRectT<int>(Field.left - 2, c.top, c.right, Field.bottom + 2);
  ZoomerX->SetVisible(Has(ZoomX) ? 1 : 0);
  ZoomerY->SetVisible(Has(ZoomY) ? 1 : 0);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    MGraph& graph = *Graphs[i];
    graph.Zoomed(*this);
    if (MGraph::MOverlayPainter* painter = graph.OverlayPainter) {
      // The painter shifts its drawing by PointClip's corner, so its position has to follow each
      // change of the clip or the layer would appear displaced.
      painter->Position = MVector2DT<int>(PointClip.left, PointClip.top);
      painter->SetSize(MVector2DT<int>(PointClip.right - PointClip.left + 1, PointClip.bottom - PointClip.top + 1));
    }
  }
}

// Runs the Alt gestures: dragging a band to zoom, dragging with Ctrl to pan, and double clicks. A
// path that returns early leaves handled true and ends the event; a break reaches the bottom,
// which sets it to false so that Event offers the record to the layers. The double clicks zoom and
// still break, so the layers see them as well.
int MGraphEditor::ZoomGesture(MSystemEventParams const& event, MVector2DT<int> p, bool& handled) {
  using E = MSystemEventParams;
  handled = true;
  bool const alt = (event.buttons & E::OptionKey) != 0;
  bool const inside = Field.IsInside(p);
  switch (event.type) {
    case E::LeftDown:
      if (!alt || !inside) break;
      // BandStart is the band's fixed corner when banding and the grabbed point when panning, so
      // the two modes share it.
      BandStart = BandEnd = GestureFractions(p);
      Set((event.buttons & E::ControlKey) ? Panning : Banding, true);
      Invalidate();
      return 1;
    case E::LeftUp: {
      bool const banding = Has(Banding);
      // A release ends either mode, wherever the mouse is. After panning it still travels on to
      // the layers; after banding it is used up here.
      Set(Panning, false);
      if (!banding) break;
      Set(Banding, false);
      // Sorting the corners lets the band be drawn in any direction.
      if (BandStart.x > BandEnd.x) std::swap(BandStart.x, BandEnd.x);
      if (BandStart.y > BandEnd.y) std::swap(BandStart.y, BandEnd.y);
      if (BandEnd.x - BandStart.x < 1e-20 || BandEnd.y - BandStart.y < 1e-20) {
        // Nothing to zoom into; the repaint takes the band off the screen.
        Invalidate();
        return 1;
      }
      // A band from 0.3 to 0.8 in y gives a page size of 0.5 and a position of 1 - 0.8 = 0.2,
      // which OnZoom turns back into the view 0.3 to 0.8.
      ZoomerX->SetPageSize(BandEnd.x - BandStart.x, 0);
      ZoomerX->SetPosition(BandStart.x, 0);
      ZoomerY->SetPageSize(BandEnd.y - BandStart.y, 0);
      ZoomerY->SetPosition(1 - BandEnd.y, 0);
      MOnNotifyParams params(this);
      OnZoom(params);
      return 1;
    }
    case E::LeftDoubleClick:
      if (alt && inside) ZoomOut(p);
      break;
    case E::RightDoubleClick:
      if (alt && inside) ZoomIn(p);
      break;
    case E::MouseMove:
      // The value shown at the cursor depends on the mouse position, so each move needs a repaint.
      if (Has(CursorValue)) Invalidate();
      if (Has(Panning)) {
        MVector2DT<double> const f = GestureFractions(p);
        // Dragging right from 0.5 to 0.6 lowers the position by 0.1, so the content follows the
        // mouse. The signs are reversed for y because its zoomer runs from the top.
        ZoomerX->SetPosition(ZoomerX->Pos + BandStart.x - f.x, 0);
        ZoomerY->SetPosition(f.y + ZoomerY->Pos - BandStart.y, 0);
        MOnNotifyParams params(this);
        OnZoom(params);
        // The view has moved, so the same pixel now stands for another fraction. Keeping the old
        // anchor would make the next move wrong once a zoomer stops at its end.
        BandStart = GestureFractions(p);
        return 1;
      }
      if (Has(Banding)) {
        BandEnd = GestureFractions(p);
        Invalidate();
        return 1;
      }
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}

// Offers the event to the layers in list order and stops at the first non-zero result, so an
// earlier layer takes precedence. A layer must be both editable and visible to be asked.
int MGraphEditor::LayerEvent(MSystemEventParams const& event) {
  MTreeLock lock(*this, 0);
  if (!HasField()) return 0;
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    MGraph& graph = *Graphs[i];
    if (!graph.Has(MGraph::Editable) || !graph.Has(MGraph::Visible)) continue;
    if (int const result = graph.Event(*this, event)) return result;
  }
  return 0;
}

// Passes an event down in a fixed order: the zoom gestures, when both axes can zoom, then the
// layers, then the wheel and arrow keys, and last the base control. A gesture in progress
// therefore keeps the mouse from the layers, and a layer that uses the wheel or an arrow key keeps
// the view still.
int MGraphEditor::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  // Gestures work in control coordinates, while the layers get the unchanged event in window
  // coordinates.
  MVector2DT<int> const p(event.x - TotalPosition.x, event.y - TotalPosition.y);
  if (Has(ZoomX) && Has(ZoomY)) {
    bool handled = false;
    int const result = ZoomGesture(event, p, handled);
    if (handled) return result;
  }
  bool const key = event.type == E::KeyDown || event.type == E::KeyUp || event.type == E::Character;
  if (int const result = LayerEvent(event)) {
    // The base control still sees mouse events a layer has used, with its result ignored; a used
    // key stops at the layer.
    if (!key) MControl::Event(event);
    return result;
  }
  // Relies on the arrow key codes forming one run from left to down.
  bool const arrow = event.key >= E::KeyCodeLeft && event.key <= E::KeyCodeDown;
  switch (event.type) {
    case E::Wheel: {
      int const d = event.wheel;
      // Only the sign of steps is used below, so a wheel value of 240 and one of 30 both zoom in
      // once.
      int const steps = std::abs(d) > 119 ? d / 120 : (d > 0) - (d < 0);
      if (steps < 0)
        ZoomOut(p);
      else
        ZoomIn(p);
      return 1;
    }
    case E::KeyUp:
      // The release is consumed like the press, so the base control does not get one without the
      // other.
      if (arrow) return 1;
      break;
    case E::KeyDown: {
      if (!arrow) break;
      MZoomer* zoomer = event.key <= E::KeyCodeRight ? ZoomerX : ZoomerY;
      // Without a scroll bar to move, the key goes on to the base control.
      if (!zoomer || !zoomer->ScrollBar) break;
      if (event.key == E::KeyCodeLeft || event.key == E::KeyCodeUp)
        zoomer->ScrollBar->ScrollUp(1);
      else
        zoomer->ScrollBar->ScrollDown(1);
      return 1;
    }
    default:
      break;
  }
  return MControl::Event(event);
}

int MGraphEditor::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  MTreeLock lock(*this, 0);
  // The running gesture comes first, so its cursor stays while the mouse crosses points that have
  // cursors of their own.
  if (Has(Panning)) return MStdCursor::Move;
  if (Has(Banding)) return MStdCursor::Cross;
  // Layers take positions in window coordinates, as they take input records.
  MVector2DT<int> const inWindow(position.x + TotalPosition.x, position.y + TotalPosition.y);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    MGraph& graph = *Graphs[i];
    if (!graph.Has(MGraph::Editable) || !graph.Has(MGraph::Visible)) continue;
    int const c = graph.GetCursor(*this, inWindow, cursor);
    // The first layer with an opinion decides; -1 moves on to the next.
    if (c != -1) return c;
  }
  if (MWindowSystem* system = GetSystemOfWindow(); system && (Has(ZoomX) || Has(ZoomY))) {
    // Shows the gesture's cursor as soon as Alt is held, before a button goes down: move with
    // Ctrl, a cross without.
    unsigned char const buttons = system->GetButtons();
    if (buttons & MSystemEventParams::OptionKey)
      return (buttons & MSystemEventParams::ControlKey) ? MStdCursor::Move : MStdCursor::Cross;
  }
  return MControl::GetCursor(position, cursor);
}

void MGraphEditor::GetHelpInfo(MXmlItem& item) {
  MTreeLock lock(*this, 0);
  // Runs first so that the name and description set below replace those of the base control.
  MControl::GetHelpInfo(item);
  item.SetAttribute(MString(HelpInfoControlName), MTranslated("Graph editor"));
  item.SetAttribute(MString(HelpInfoControlAttribute),
                    MTranslated("Graph editor will show and edit one or more graphs."));
  MString const element(HelpInfoControlItemElement);
  auto addItem = [&](char const* text) { (new MXmlItem(item, element))->SetValue(MTranslated(text)); };
  if (Has(ZoomX) || Has(ZoomY))
    addItem("<control>Zoomers</control> below and on the right control zoom and position of the view.");
  if (Has(ZoomX) && Has(ZoomY)) {
    addItem("<control>Mouse wheel</control> zooms in or out. Alternatively you can zoom in using <control>Alt + right "
            "button double click</control> and out using <control>Alt + left button double click</control>. You can "
            "also use keyboard <control>numbers 0 to 9</control> to quickly set zoom level.");
    addItem("<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the "
            "selected rectangle if possible.");
    addItem("<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. This "
            "is not possible when zoomed all the way out.");
  }
  MString collected;
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    MGraph& graph = *Graphs[i];
    if (!graph.Has(MGraph::Visible)) continue;
    MXmlItem layer;
    graph.GetHelpInfo(layer);
    MString const name = layer.GetAttribute(MString(HelpInfoControlName), MString());
    // A layer that gives no name, as with the default GetHelpInfo, adds nothing to the text, not
    // even its items.
    if (name.IsEmpty()) continue;
    collected << "<header1>" << name << "</header1>";
    collected << layer.GetAttribute(MString(HelpInfoControlAttribute), MString());
    MXmlItem::Iterator it;
    it.Reset(layer, element);
    while (MXmlItem* sub = it.GetNext())
      collected << MString(MStringFormatter(MString("<li>{0}</li>")).arg(sub->GetValue()));
  }
  if (collected.IsEmpty()) return;
  MString const info(HelpInfoInstanceAttribute);
  // The layers' text is appended to the instance text already in the item, which would otherwise
  // be lost.
  MString text = item.GetAttribute(info, MString());
  text << collected;
  item.SetAttribute(info, text);
}

void MGraphEditor::PrepareGenerateDoc() {
  MControlWithForwardGenerateDocCallback<MControl>::PrepareGenerateDoc();
  for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->PrepareGenerateDoc(*this);
}

void MGraphEditor::ForwardGenerateDoc(MDocumentationContext& context) {
  // The layers are documented one level deeper and before the editor itself; the depth is restored
  // before the base call, which continues at the original level.
  ++context.Depth;
  for (int i = 0; i < Graphs.GetCount(); ++i) Graphs[i]->ForwardGenerateDoc(*this, context);
  --context.Depth;
  MControlWithForwardGenerateDocCallback<MControl>::ForwardGenerateDoc(context);
}

bool MGraphEditor::SaveState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  bool stored = MControl::SaveState(item);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    // The names graph0, graph1 and so on follow the list order, so a state fits only if the layers
    // are added in the same order when it is loaded.
    MXmlItem* sub = item.GetSubItem(MString(MStringFormatter(MString("graph{0}")).arg(i)));
    // The layer's call stands on the left of the || on purpose: the other way round, a true result
    // would skip saving the remaining layers.
    stored = Graphs[i]->SaveState(*sub) || stored;
  }
  return stored;
}

void MGraphEditor::LoadState(MXmlItem& item) {
  MTreeLock lock(*this, 1);
  MControl::LoadState(item);
  for (int i = 0; i < Graphs.GetCount(); ++i) {
    // A layer without a stored item keeps its current state, so a state saved with fewer layers
    // still loads.
    if (MXmlItem* sub = item.GetExistingSubItem(MString(MStringFormatter(MString("graph{0}")).arg(i))))
      Graphs[i]->LoadState(*sub);
  }
  MOnNotifyParams params(this);
  // Derives the vertical view from the zoomers again and has the layers remap themselves once all
  // states are in.
  OnZoom(params);
}

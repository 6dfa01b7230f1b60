#pragma once

#include "core/MList.h"
#include "core/MRectT.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "gui/MControlInvalidator.h"
#include "widgets/MControlWithForwardGenerateDocCallback.h"

class MAxisRendererList;
class MFont;
class MGraph;
struct MGraphEditorColors;
class MSynchronizer;
class MZoomer;

// The field in which graph layers (MGraph) are shown and edited against two value axes. The
// editor gives its layers one field, the value ranges, zoomable views ("ZoomerX" below the field,
// "ZoomerY" at its right), axis labels and a grid for snapping, a text box that follows the
// mouse, help and saved state; everything inside the field is painted by the layers, which also
// get the input the editor does not use itself.
//
// Ownership: the layers are borrowed (a layer leaves its editor when destroyed; the editor
// detaches every layer when destroyed); the zoomers and the overlay painters are children; the
// axis renderers belong to whoever set them. Settings are public members set by the owner.
//
// Threads: GUI thread. Layer management, zoom, layout and state take the window lock as writer,
// the margins, cursor, help and the layer walk of input as reader; painting takes AxisLock
// around the axes. Other threads repaint only through Invalidator.
class MGraphEditor : public MControlWithForwardGenerateDocCallback<MControl> {
public:
  // Value of the low and high end of an axis, or the visible fractions start..end of a view.
  struct Interval {
    double min = 0;
    double max = 1;
  };
  using UnitNameCallback = MString (*)(MGraphEditor* editor, double value);
  using PositionNameCallback = MString (*)(MGraphEditor* editor, MVector2DT<double> const& value);

  // Option and state bits of EditorFlags.
  static constexpr unsigned ZoomX = 1u << 0;
  static constexpr unsigned ZoomY = 1u << 1;
  static constexpr unsigned LabelsX = 1u << 2;
  static constexpr unsigned LabelsY = 1u << 3;
  static constexpr unsigned AxisLines = 1u << 4;
  static constexpr unsigned CursorValue = 1u << 5;
  static constexpr unsigned LabelsRight = 1u << 6;
  static constexpr unsigned Banding = 1u << 7;
  static constexpr unsigned Panning = 1u << 8;
  // x of CursorTextPosition that places the text box at the mouse.
  static constexpr int AtMouse = 2147483647;

  MGraphEditor(MControl* parent, MString const& id);
  ~MGraphEditor() override;

  bool Has(unsigned flag) const { return (EditorFlags & flag) != 0; }
  void Set(unsigned flag, bool on) { EditorFlags = on ? (EditorFlags | flag) : (EditorFlags & ~flag); }

  // ---- layers ----
  // Appends the layer; with takeRange and the layer alone, its GetRange sets RangeX and RangeY.
  void AddGraph(MGraph& graph, char takeRange);
  void RemoveGraph(MGraph& graph);
  void ClearGraphs(char deletePainters);

  // ---- view and grid ----
  // Handler of both zoomers: ViewY from "ZoomerY", a new layout, then every layer's Zoomed.
  void OnZoom(MOnNotifyParams& params);
  void ZoomIn(MVector2DT<int> point);
  void ZoomOut(MVector2DT<int> point);
  // The nearest grid position of the last paint (fractions of the range), or the argument when
  // that paint drew none on the axis.
  double SnapToGridX(double const& value);
  double SnapToGridY(double const& value);
  // Widths of the margins between the client rectangle and the field: left, top, right, bottom.
  MRectT<int> CalculateSpaces();
  // True when the field has extent on both axes (layers are mapped, painted and given input).
  bool HasField() const { return Field.right > Field.left && Field.bottom > Field.top; }
  // Fractions 0..1 of the ranges at a point of the control, and back to pixels.
  MVector2DT<double> PointToFractions(MVector2DT<int> point) const;
  MVector2DT<double> FractionsToPoint(MVector2DT<double> fractions) const;

  // ---- text ----
  static MString PercentsUnitNameCallback(MGraphEditor* editor, double value);
  static MString DefaultPositionNameCallback(MGraphEditor* editor, MVector2DT<double> const& value);
  // A boxed text at the position (AtMouse: at the mouse); alpha 0 in color means the default
  // colour, which is written back.
  void PaintCursorTextImmediately(MDrawer& drawer, MString& text, MColor& color, MVector2DT<int> const& position);
  // A box of the size beside the position, kept inside the field.
  MRectT<int> GetRectInField(MVector2DT<int> const& position, MVector2DT<int> const& size, char offsetX, char centreY);
  static void PaintText(MDrawer& drawer, MString& text, MColor textColor, MColor boxColor, MFont& font,
                        MRectT<int> rect);

  // ---- control slots ----
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void GetDefaultClientAreaSize(int& width, int& height) override;
  int DetectResizability() override { return 3; }
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  void PrepareGenerateDoc() override;
  void ForwardGenerateDoc(MDocumentationContext& context) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  using MControl::LoadState;
  using MControl::SaveState;

  // ---- data ----
  MList<MGraph, MItemType::BorrowedPointer> Graphs;
  MRectT<int> Field{0, 0, -1, -1};
  MRectT<int> CurveClip{0, 0, -1, -1};
  MRectT<int> PointClip{0, 0, -1, -1};
  int LabelSpacingX = 60;
  int LabelSpacingY = 30;
  int GridDivisionsX = 4;
  int GridDivisionsY = 4;
  Interval RangeX;
  Interval RangeY;
  Interval RangeRight;
  Interval ViewX;
  Interval ViewY;
  UnitNameCallback UnitNameX = PercentsUnitNameCallback;
  UnitNameCallback UnitNameY = PercentsUnitNameCallback;
  UnitNameCallback UnitNameRight = PercentsUnitNameCallback;
  PositionNameCallback PositionName = DefaultPositionNameCallback;
  MZoomer* ZoomerX = nullptr;
  MZoomer* ZoomerY = nullptr;
  MAxisRendererList* AxisX = nullptr;
  MAxisRendererList* AxisY = nullptr;
  MAxisRendererList* AxisRight = nullptr;
  MAxisRendererList* AxisXOverride = nullptr;
  MAxisRendererList* AxisYOverride = nullptr;
  MAxisRendererList* AxisRightOverride = nullptr;
  MList<double, MItemType::Value> SnapX;
  MList<double, MItemType::Value> SnapY;
  bool SnapXSorted = false;
  bool SnapYSorted = false;
  MVector2DT<double> BandStart;
  MVector2DT<double> BandEnd;
  MControlInvalidator Invalidator;
  MSynchronizer* AxisLock = nullptr;
  MEvent<MOnNotifyParams> OnPaint;
  MString CursorText;
  MColor CursorTextColor{255, 255, 255, 255};
  MVector2DT<int> CursorTextPosition{AtMouse, AtMouse};
  unsigned EditorFlags = ZoomX | ZoomY | LabelsX | LabelsY | AxisLines;

private:
  // The fractions of a point for the zoom gestures: an axis without extent gives its view's centre.
  MVector2DT<double> GestureFractions(MVector2DT<int> point) const;
  void ZoomAbout(MVector2DT<int> point, bool in);
  int LayerEvent(MSystemEventParams const& event);
  int ZoomGesture(MSystemEventParams const& event, MVector2DT<int> point, bool& handled);
  void PaintAxes(MDrawer& drawer, MRectT<int> const& client, MGraphEditorColors const& colors);
  void PaintBand(MDrawer& drawer);
};

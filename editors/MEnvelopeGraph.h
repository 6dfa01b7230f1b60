#pragma once

#include <cstdint>

#include "core/MArray.h"
#include "core/MEmptyClass.h"
#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MList.h"
#include "core/MLock.h"
#include "core/MPolygonT.h"
#include "core/MRectT.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "editors/MGraph.h"
#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "gui/MPresetBaseT.h"
#include "widgets/MAxisRenderer.h"

class MContent;
class MSynchronizer;

// The layer base that holds the edited envelope.
class MEnvelopeGraphBase : public MGraph {
public:
  MEnvelope* Envelope = nullptr;
};

// The envelope graph maps the envelope's own range (not 0..1) into the field.
template <>
void MGraphWithRanges<MEnvelopeGraphBase>::Zoomed(MGraphEditor& editor);

// Preset hooks of anything that holds an envelope: a preset is the envelope's range as "minx",
// "maxx", "miny", "maxy" (written for other readers, never read back) followed by the envelope's
// own keys and points; its picture is the curve drawn into a small transparent bitmap. The
// envelope is read and written under GetPresetEnvelopeLock() (null: no locking).
class MEnvelopePresetBase : public MPresetBaseT<MEmptyClass> {
public:
  virtual ~MEnvelopePresetBase() = default;

  virtual MEnvelope& GetPresetEnvelope() = 0;
  virtual MSynchronizer* GetPresetEnvelopeLock() = 0;
  // After a preset was loaded, outside the lock.
  virtual void PresetEnvelopeLoaded() = 0;

  bool SavePreset(MXmlItem& item, int index, MControl* control, char silent);
  bool LoadPreset(MXmlItem& item, MControl* control);
  // A picture of 48 x 48 standard units of the control's style; without a control the content
  // is left as it is.
  bool GetPresetContent(MXmlItem& item, MContent& content, MControl* control);
  // The curve across the drawer, one vertex per column inside a one-pixel border; nothing for a
  // drawer of 2 x 2 pixels or less, an envelope without points or a range without extent.
  static void GetGraphImage(MEnvelope& envelope, MDrawer& drawer, int op);
};

// The layer that shows and edits an MEnvelope in a graph editor: the curve with its area fill,
// the points, the curvature handles (one per segment) and the smoothing bars. The left button
// selects, moves and inserts points and drags handles, segments and bars; the middle button, or
// the left with Control or in drawing mode, draws with a pen; the right with Control erases;
// the right button's release opens the menu (MenuRunner). Every change queues OnChange and then
// OnAfterChange on MEventProcessor::Global (at the release when NotifyImmediately is cleared).
//
// The envelope is owned when OwnsEnvelope is set, else borrowed. EnvelopeLock (optional,
// borrowed) guards it against a host thread that evaluates it: every access here takes it, inside
// the editor's window lock. An envelope whose range has no extent on an axis is neither mapped,
// hit nor drawn. GUI thread.
class MEnvelopeGraph : public MGraphWithRanges<MEnvelopeGraphBase>, public MEnvelopePresetBase {
public:
  static constexpr std::uint32_t Dragging = 1u << 4;
  static constexpr std::uint32_t FillArea = 1u << 5;
  static constexpr std::uint32_t ChangePending = 1u << 7;
  static constexpr std::uint32_t NotifyImmediately = 1u << 10;
  static constexpr std::uint32_t OwnsEnvelope = 1u << 11;

  // DragMode values.
  enum : int { DragBand, DragPoint, DragSelection, DragCurvature, DragSegment, DragWidthLeft, DragWidthRight };

  // The preset window lists pictures of the presets.
  static constexpr bool PresetPictures = true;

  using PointNameFunction = MString (*)(MEnvelopeGraph* graph, MEnvelopeItem* point);
  // Runs the context menu for the listed points (borrowed) at a position in editor pixels; the
  // menu's window installs it. Without one the right-button release only reports it handled.
  using MenuFunction = void (*)(MEnvelopeGraph& graph, MGraphEditor& editor, MVector2DT<int> position,
                                MPointerList<MEnvelopeItem>& points, char offerInsert);
  static MenuFunction MenuRunner;
  // Documents the menu built for the selection with insert offered.
  using MenuDocFunction = void (*)(MEnvelopeGraph& graph, MGraphEditor& editor, MDocumentationContext& context);
  static MenuDocFunction MenuDocumenter;

  MEnvelopeGraph();
  ~MEnvelopeGraph() override;

  // Deletes an owned envelope, then binds this one; ends a running drag.
  void SetEnvelope(MEnvelope* envelope, bool owns);
  // Binds a new empty envelope (range 0..1) that the graph owns.
  void CreateEnvelope();

  // ---- mapping (editor pixels) ----
  bool IsMapped() const;
  double XToPos(double x) const { return MapX.ToPixel(x); }
  double YToPos(double y) const { return MapY.ToPixel(y); }
  double PosToX(MGraphEditor& editor, int pixel, bool snap) const;
  double PosToY(MGraphEditor& editor, int pixel, bool snap) const;
  double SnapToGridPosX(MGraphEditor& editor, int pixel) const;
  // Installs or clears the editor's unit override renderers from the envelope's settings.
  void UpdateUnits(MGraphEditor& editor);

  // ---- hit tests (editor pixels; an index or -1) ----
  int PointAtPos(MGraphEditor& editor, int x, int y);
  int PointCurvatureAtPos(MGraphEditor& editor, int x, int y);
  int LineAtPos(MGraphEditor& editor, int x, int y);
  int PointWidthAtPos(MGraphEditor& editor, int x, int y, int& side);
  // Where the curvature handle of segment index sits, in envelope units.
  static void GetCurvaturePos(MEnvelope& envelope, MEnvelopeComputer& computer, int index, double& x, double& y);
  void GetCurvaturePos(int index, double& x, double& y);

  // ---- editing (editor pixels) ----
  // Inserts a point; direction < 0 or > 0 thins a stroke drawn that way.
  void PutPoint(MGraphEditor& editor, int px, int py, int direction);
  bool DeletePoint(MGraphEditor& editor, int px, int py);
  // One pen or eraser step from previousX to px.
  void ReplacePoints(MGraphEditor& editor, int px, int py, int previousX);
  void DeletePoints(MGraphEditor& editor, int px, int py, int previousX);
  // The selected points, or all of them when none is selected.
  void GetSelectedItems(MPointerList<MEnvelopeItem>& list);
  void ExecuteMenu(MGraphEditor& editor, MVector2DT<int> position, MPointerList<MEnvelopeItem>& list, char offerInsert);
  void SetChanged(bool changed);
  void FireChange();

  // ---- layer slots ----
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void Paint(MGraphEditor& editor, MDrawer& drawer) override;
  int Event(MGraphEditor& editor, MSystemEventParams const& event) override;
  int GetCursor(MGraphEditor& editor, MVector2DT<int> const& position, MCursor** cursor) override;
  void GetHelpInfo(MXmlItem& item) override;
  void ForwardGenerateDoc(MGraphEditor& editor, MDocumentationContext& context) override;
  void Zoomed(MGraphEditor& editor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // ---- preset hooks ----
  MEnvelope& GetPresetEnvelope() override { return *Envelope; }
  MSynchronizer* GetPresetEnvelopeLock() override { return EnvelopeLock; }
  void PresetEnvelopeLoaded() override { FireChange(); }

  // ---- data ----
  int DragMode = DragBand;
  int CurrentPoint = -1;
  MEnvelopeItem* SegmentStart = nullptr;
  MEnvelopeItem* SegmentEnd = nullptr;
  MVector2DT<int> LastPosition;
  MRectT<double> SelectionRect{0, 0, 0, 0};
  int MinPoints = 0;
  int MaxPoints = 2147483647;
  PointNameFunction PointNameCallback = nullptr;
  MSynchronizer* EnvelopeLock = nullptr;
  MEnvelopeComputer Computer;
  double BaseLevel = 0;
  int StepCount = -1;
  MArray<float, 32> Steps;
  MLock OwnLock;
  MAxisRendererIntegers UnitsX{0, 10, 1};
  MAxisRendererIntegers UnitsY{0, 10, 1};
  MPolygonT<MVector2DT<double>> FillPolygon;
  MEvent<MOnNotifyParams> OnChange;
  MEvent<MOnNotifyParams> OnAfterChange;
  // An object the graph carries for its owner; deleted with the graph when AttachmentKind is 2.
  int AttachmentKind = 0;
  MObject* Attachment = nullptr;

private:
  int LeftPress(MGraphEditor& editor, MSystemEventParams const& event, MVector2DT<int> p, unsigned buttons);
  int LeftRelease(MGraphEditor& editor, unsigned buttons);
  int DoubleClick(MGraphEditor& editor, MVector2DT<int> p);
  void DragStep(MGraphEditor& editor, MVector2DT<int> p, unsigned buttons);
  void MovePoints(MGraphEditor& editor, MVector2DT<int> p, bool fine);
  int Wheel(MGraphEditor& editor, MVector2DT<int> p, int delta);
  int KeyRelease(MGraphEditor& editor, MSystemEventParams const& event, unsigned buttons);
  void ContextMenu(MGraphEditor& editor, MVector2DT<int> p);
  void PaintPoints(MGraphEditor& editor, MDrawer& drawer, MEnvelope& snapshot, MColor line);
  void PaintDragText(MGraphEditor& editor, MDrawer& drawer);
  MString PointName(MGraphEditor& editor, MEnvelopeItem* point);
};

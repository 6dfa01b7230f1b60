/*
 * Builds and runs the modal context menu of an envelope graph, and draws the small icons that show
 * each segment type. Install hooks two free functions into MEnvelopeGraph; they construct a menu
 * for the graph's envelope and a list of points, then run it or document it. The constructor
 * builds the controls section by section, and the sections about points exist only when the list
 * is not empty. Most controls change the envelope at once through handlers that edit under the
 * graph's EnvelopeLock, release it and then raise the change events. Insert and Clear instead end
 * the modal loop with a result code, and ExecuteMenu does their work afterwards.
 */
#include "editors/MEnvelopeGraphMenu.h"

#include <algorithm>
#include <cmath>

#include "audio/MInterpolation.h"
#include "core/MGuard.h"
#include "core/MLock.h"
#include "core/MRand.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "editors/MGraphEditor.h"
#include "editors/MStepSequencerEditor.h"
#include "generators/MEnvelopeComputer.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "lists/MMenu.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MPanel.h"
#include "widgets/MSelector.h"

namespace {

MAlphaOpT<MAlphaOp::Add> const EnvelopeMenuFullCoverage{255};

// A two-point envelope from (0, 0) to (1, 1) whose segment has the type and curvature.
MEnvelope EnvelopeMenuSegmentEnvelope(int type, double curvature) {
  // Only the end point gets coordinates; the start point relies on a new item lying at (0, 0).
  MEnvelope envelope;
  auto* start = new MEnvelopeItem();
  start->Type = static_cast<MEnvelopeItemType::Enum>(type);
  start->c = curvature;
  auto* end = new MEnvelopeItem();
  end->x = end->y = 1;
  envelope.points.Add(start);
  envelope.points.Add(end);
  return envelope;
}

// The shape of a type icon on the unit square; the envelope computer draws the types that have
// no formula of their own.
class EnvelopeMenuIconCurve {
public:
  // Members are initialised in the order they are declared, so envelope_ is complete before
  // computer_ is built from it; keep the two declarations in that order.
  explicit EnvelopeMenuIconCurve(int type)
      : type_(type),
        envelope_(EnvelopeMenuSegmentEnvelope(type, type == MEnvelopeItemType::Double1 ? 0.9 : 0.2)),
        computer_(envelope_) {
    // Both curves are prepared whatever the type, though only the Free1 and the two Smooth cases
    // read them.
    bezier_.Initialize(MVector2DT<double>(0, 0), MVector2DT<double>(1.0, 0.6), MVector2DT<double>(1, 1));
    cubic_.InitializeByDerivatives(MVector2DT<double>(0, 0), 2, MVector2DT<double>(1, 1), 3);
  }

  // Takes t from 0 to 1 and returns the height, where 0 is the bottom of the icon and 1 the top.
  double operator()(double t) {
    switch (type_) {
      case MEnvelopeItemType::Mode1:
        return t * t;
      case MEnvelopeItemType::Mode2:
        return t * t * t * t;
      case MEnvelopeItemType::Mode3:
        // The two exponents are reciprocals, which gives a curve that stays near 0 and shoots up
        // just before t = 1. The max keeps rounding from handing pow a negative base, which would
        // yield NaN with a fractional exponent.
        return 1 - std::pow(std::max(0.0, 1 - std::pow(t, 14.879731724872837)), 0.06720551273974976);
      case MEnvelopeItemType::Free1:
        return bezier_.Get(t);
      case MEnvelopeItemType::Smooth1:
      case MEnvelopeItemType::Smooth2:
        return cubic_.Get(t);
      default:
        return computer_.Get(t);
    }
  }

private:
  int type_;
  // Must stay declared before computer_, which is constructed from it.
  MEnvelope envelope_;
  MEnvelopeComputer computer_;
  MInterpolation::BezierQuadratic bezier_;
  MInterpolation::Cubic cubic_;
};

// Compares addresses and never dereferences the point, so it can be asked about an item that the
// envelope has already dropped.
bool EnvelopeMenuHolds(MEnvelope& envelope, MEnvelopeItem* point) {
  for (int i = 0; i < envelope.points.GetCount(); ++i)
    if (envelope.points[i] == point) return true;
  return false;
}

// The null check has to come first because the menu's constructor dereferences graph.Envelope. The
// menu lives on the stack, so its controls and icons are gone when this returns.
void EnvelopeMenuRun(MEnvelopeGraph& graph, MGraphEditor& editor, MVector2DT<int> position,
                     MPointerList<MEnvelopeItem>& points, char offerInsert) {
  if (!graph.Envelope) return;
  MEnvelopeGraphMenu menu(editor, graph, position, points, offerInsert);
  menu.ExecuteMenu();
}

// Documents the menu for the points selected at the moment, with the insert button included. With
// no selection the point sections are absent, just as in the real menu. The zero position matters
// only to the insert branch of ExecuteMenu.
void EnvelopeMenuDocument(MEnvelopeGraph& graph, MGraphEditor& editor, MDocumentationContext& context) {
  if (!graph.Envelope) return;
  MPointerList<MEnvelopeItem> selection;
  graph.GetSelectedItems(selection);
  MEnvelopeGraphMenu menu(editor, graph, MVector2DT<int>(0, 0), selection, 1);
  menu.GenerateDocWindow(context, MString("EnvelopeMenu"), 1);
}

// The widest a title with its info text may make its box: a longer text wraps at this width, so
// the window measures to a few boxes side by side instead of to the longest sentence.
constexpr int InfoTextWidth = 260;

// Every check box and button with info below the control, its info wrapping at InfoTextWidth
// where it can wrap.
void WrapInfoTexts(MControl& control) {
  for (int i = 0; i < control.Children.GetCount(); ++i) {
    MControl& child = *control.Children[i];
    // Children are handled before their parent, so a nested control already has its final size
    // when an enclosing one is measured.
    WrapInfoTexts(child);
    if (!dynamic_cast<MCheckBoxWithInfo*>(&child) && !dynamic_cast<MButtonWithInfo*>(&child)) continue;
    MStyle* style = child.GetEffectiveStyle();
    int const width = style ? style->ConvertStandardX(InfoTextWidth) : InfoTextWidth;
    // MinimalSize has to be measured afresh before it is compared with the limit.
    child.DetectMinimalSize();
    if (child.MinimalSize.x <= width) continue;
    // A text that does not wrap (a button's row) keeps its own width: narrower, it would be cut.
    int const height = child.GetPlasticSize(0, width);
    // Growing taller at the limited width is the sign that the text wrapped. A box measuring 400
    // by 40 that needs a height of 60 at width 260 becomes 260 by 60; a control still 40 high
    // there keeps its 400.
    if (height <= child.MinimalSize.y) continue;
    // Automatic detection is switched off so that the size set here is not replaced by the
    // one-line measurement.
    child.Flags.AutoDetectMinimalSize = false;
    child.MinimalSize = MVector2DT<int>(width, height);
    child.Size = child.MinimalSize;
  }
}

}  // namespace

// Has to run before a graph can open this menu, since the graph reaches it only through these two
// function pointers.
void MEnvelopeGraphMenu::Install() {
  MEnvelopeGraph::MenuRunner = &EnvelopeMenuRun;
  MEnvelopeGraph::MenuDocumenter = &EnvelopeMenuDocument;
}

// Writes the icon's outline in mask coordinates with y growing downwards: value 0 lies at y = 45,
// value 1 at y = 3, and x runs from 3 to 45. Whatever the path held before is discarded, and each
// type starts at the vertex (3, 45).
void MEnvelopeGraphMenu::GetTypeIconPath(int type, MPolygonT<MVector2DT<double>>& path) {
  path.Clear();
  path.Add(MVector2DT<double>(3, 45));
  auto add = [&](double x, double y) { path.Add(MVector2DT<double>(x, y)); };
  if (type == MEnvelopeItemType::Stairs) {
    // Vertical edges need two vertices with the same x, which the sampling loop below cannot
    // produce because it takes one height per column. Stairs and Pulses are therefore listed by
    // hand.
    double const stairs[][2] = {{13.5, 45}, {13.5, 31.14}, {24, 31.14}, {24, 17.28}, {34.5, 17.28}, {34.5, 3}, {45, 3}};
    for (auto const& p : stairs) add(p[0], p[1]);
    return;
  }
  if (type == MEnvelopeItemType::Pulses) {
    double const pulses[][2] = {{3, 3},    {13.5, 3},  {13.5, 45}, {24, 45}, {24, 3},
                                {34.5, 3}, {34.5, 45}, {45, 45},   {45, 3}};
    for (auto const& p : pulses) add(p[0], p[1]);
    return;
  }
  EnvelopeMenuIconCurve curve(type);
  // One vertex per whole x puts vertex i at x = 3 + i, which DrawTypeIcon relies on for its dot.
  // For Mode1, x = 24 gives t = 0.5 and a height of 0.25, so y = 45 - 10.5 = 34.5.
  for (int x = 4; x <= 44; ++x) add(x, 45 - 42 * curve((x - 3) / 42.0));
  // Mode3 does most of its rise after the last sample: at x = 44 its height is still only about
  // 0.08. Without this vertex the icon would lack the steep end.
  if (type == MEnvelopeItemType::Mode3) add(45, 3);
}

void MEnvelopeGraphMenu::DrawTypeIcon(MAlphaMask& mask, int type) {
  // The mask is created and cleared before drawing, because the strokes below only add coverage to
  // what is there.
  mask.Create(MVector2DT<int>(IconSize, IconSize));
  mask.Fill(0);
  MPolygonT<MVector2DT<double>> path;
  GetTypeIconPath(type, path);
  // The pen starts on the first vertex, so the loop begins with the second; otherwise the first
  // line would start from wherever the pen happened to be.
  mask.penF = path[0];
  for (int i = 1; i < path.GetCount(); ++i) mask.LineToF(path[i], EnvelopeMenuFullCoverage);
  // The curvature dot sits on the curve at x = 24, the vertex 21 steps from the start.
  if (type == MEnvelopeItemType::Mode1 || type == MEnvelopeItemType::Mode2 || type == MEnvelopeItemType::Mode3 ||
      type == MEnvelopeItemType::Double1)
    mask.FillCircle(MVector2DT<int>(24, static_cast<int>(path[21].y)), 2, EnvelopeMenuFullCoverage);
  if (type == MEnvelopeItemType::Free1) mask.FillCircle(MVector2DT<int>(45, 37), 2, EnvelopeMenuFullCoverage);
}

MEnvelopeGraphMenu::MEnvelopeGraphMenu(MGraphEditor& editor, MEnvelopeGraph& graph, MVector2DT<int> position,
                                       MPointerList<MEnvelopeItem>& list, char offerInsert)
    : MWindowMenu(MString("EnvelopeMenu")),
      Editor(editor),
      Envelope(*graph.Envelope),
      Graph(graph),
      List(list),
      Position(position) {
  MGuarded("MEnvelopeGraphMenu::MEnvelopeGraphMenu", [&] { Build(offerInsert); });
}

// The controls go first because the type selector's items were made from the icon masks; only then
// are the masks deleted.
MEnvelopeGraphMenu::~MEnvelopeGraphMenu() {
  DestroyControls(0);
  for (int i = TypeCount - 1; i >= 0; --i) {
    delete TypeIcons[i];
    TypeIcons[i] = nullptr;
  }
}

// The order matters: BuildFrame counts the locked points that BuildGlobalChecks compares with the
// list, and the icons must exist before BuildCurvature hands them to the selector. Wrapping comes
// last on both paths, since it can only resize controls that already exist.
void MEnvelopeGraphMenu::Build(char offerInsert) {
  BuildFrame();
  BuildGlobalChecks();
  BuildSnapRows();
  BuildActions(offerInsert);
  for (int t = 0; t < TypeCount; ++t) {
    TypeIcons[t] = new MAlphaMask();
    DrawTypeIcon(*TypeIcons[t], t);
  }

  // The remaining sections must not run for an empty list: BuildCurvature and BuildSmoothing read
  // List[0] for their initial state.
  if (List.GetCount() == 0) {
    new MLayoutOccupyBorder(this, 0, 2, 0, 0);
    WrapInfoTexts(*this);
    return;
  }
  BuildPointActions();
  BuildCurvature();
  BuildSmoothing();
  WrapInfoTexts(*this);
}

// ---- Build's sections ----

MCheckBoxWithInfo* MEnvelopeGraphMenu::AddCheck(MControl* parent, char const* id, char const* title, char const* info,
                                                bool state, void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&)) {
  auto* box = new MCheckBoxWithInfo(parent, MString(id), MTranslated(title), MTranslated(info),
                                    MTypeStorage<char, char>(char(state ? 1 : 0)));
  box->OnChange.Add(this, handler);
  return box;
}

MButtonWithInfo* MEnvelopeGraphMenu::AddButton(MControl* parent, char const* id, char const* title, char const* info,
                                               MStdIcon::Enum icon,
                                               void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&)) {
  auto* b = new MButtonWithInfo(parent, MString(id), MTranslated(title), MTranslated(info), icon);
  // A button without a handler gets a ModalValue from its caller instead, and ExecuteMenu acts on
  // that result.
  if (handler) b->OnButtonClick.Add(this, handler);
  return b;
}

void MEnvelopeGraphMenu::BuildFrame() {
  SetHelpMessage(MTranslated(
      "<name>Envelope graph menu</name> provides additional features to edit the graph. Open it using right mouse "
      "button in the graph. Note that if you select some points in the graph, or click on a point for example, the "
      "menu will be different and will cover features related to the selected set of points only."));
  int const n = List.GetCount();
  for (int i = 0; i < n; ++i)
    if (List[i]->flags & MEnvelopeItem::Locked) ++LockedCount;
  MString caption;
  // The test for all points precedes the test for one, so the only point of a one-point envelope
  // is captioned as all points.
  if (n == Envelope.points.GetCount())
    caption = MTranslated("Properties of all points");
  else if (n == 1)
    caption = MTranslated("Point properties");
  else
    caption = MStringFormatter(MTranslated("Properties of {0} points")).arg(n);
  SetCaption(caption, MCaptionType::Normal);
  SetControlType(MControlType::Window);
  ButtonRow.Create(*this, 0);
  Flags.MoveByCaptionOnly = false;
}

void MEnvelopeGraphMenu::BuildGlobalChecks() {
  int const n = List.GetCount();
  auto* groupA = new MLayoutTop(this);
  DrawingMode = AddCheck(this, "DrawingMode", "Drawing mode",
                         "Drawing mode hides smoothing and curvatures and lets you draw the shape.",
                         Envelope.DrawingMode != 0, &MEnvelopeGraphMenu::OnGlobalChange);
  groupA->Add(DrawingMode);
  // Shown checked only if every listed point is locked: with two of three locked it starts
  // unchecked, and checking it locks all three.
  Locked = AddCheck(this, "Locked", "Locked", "Locked points cannot be moved or changed.", LockedCount == n,
                    &MEnvelopeGraphMenu::OnLockChange);
  groupA->Add(Locked);
}

// An axis gets its row only if the editor has grid lines for it. A row that is not shown leaves
// its check box member unassigned, which is why OnGlobalChange tests those pointers before use.
void MEnvelopeGraphMenu::BuildSnapRows() {
  bool const gridX = Editor.SnapX.GetCount() > 0, gridY = Editor.SnapY.GetCount() > 0;
  if (gridX || gridY) {
    auto* groupB = new MLayoutTop(this);
    struct SnapRow {
      bool shown;
      char const* id;
      char const* buttonId;
      char value;
      MStdIcon::Enum icon;
      // Address of the menu member that receives the created check box, so one loop can fill both
      // members.
      MCheckBoxWithInfo** box;
    } const rows[] = {
        {gridX, "SnaptogridX", "SnapX", Envelope.SnapToGridX, MStdIcon::SnapHorizontal, &SnapToGridX},
        {gridY, "SnaptogridY", "SnapY", Envelope.SnapToGridY, MStdIcon::SnapVertical, &SnapToGridY},
    };
    for (int axis = 0; axis < 2; ++axis) {
      SnapRow const& row = rows[axis];
      if (!row.shown) continue;
      *row.box = AddCheck(this, row.id, axis == 0 ? "Snap to grid X" : "Snap to grid Y",
                          "In snap to grid mode most operations are moved to the nearest grid.", row.value != 0,
                          &MEnvelopeGraphMenu::OnGlobalChange);
      groupB->Add(*row.box);
      auto* units = new MButton(this, MString(row.buttonId), MContent(row.icon, MContent::SingleLine));
      // A small button at the box's right: the box keeps the row's width for its text.
      units->LayoutRatio.x = 0;
      // Both buttons share one handler, which reads this property to learn the axis: 0 for X, 1
      // for Y.
      units->Properties.SetInt(0, axis);
      units->OnButtonClick.Add(this, &MEnvelopeGraphMenu::OnUnitsOverride);
      groupB->Add(units);
    }
  }
}

void MEnvelopeGraphMenu::BuildActions(char offerInsert) {
  auto* groupC = new MLayoutTop(this);
  if (offerInsert) {
    MButton* insert =
        AddButton(this, "Insert", "Insert point", "Creates a point at mouse position.", MStdIcon::Pencil, nullptr);
    insert->ModalValue = static_cast<MModalValue::Enum>(InsertResult);
    // Insertion is possible only below the graph's maximum: with MaxPoints at 10, nine points
    // leave the button enabled and ten disable it.
    insert->SetEnabled(Envelope.points.GetCount() < Graph.MaxPoints ? 1 : 0);
    groupC->Add(insert);
  }
  groupC->Add(AddButton(this, "StepSequencer", "Step sequencer", "Generates the envelope from step sequencer.",
                        MStdIcon::Analyse, &MEnvelopeGraphMenu::OnStepSequencer));
}

void MEnvelopeGraphMenu::BuildPointActions() {
  int const n = List.GetCount();
  auto* groupD = new MLayoutTop(this);
  // Distribution keeps the first and last point in place, so it needs at least one more between
  // them.
  if (n >= 3)
    groupD->Add(AddButton(this, "Distribute", "Distribute points", "Makes all points equally spaced.",
                          MStdIcon::Process, &MEnvelopeGraphMenu::OnDistribute));
  groupD->Add(AddButton(this, "Randomize", "Randomize", "Modifies Y coordinates slightly.", MStdIcon::Randomize,
                        &MEnvelopeGraphMenu::OnRandomize));
  MButton* clear = AddButton(this, "Clear", "Clear points", "Deletes all points.", MStdIcon::Delete, nullptr);
  clear->ModalValue = static_cast<MModalValue::Enum>(ClearResult);
  // Only a rough test, disabling the button when the envelope is already at its minimum. Whether
  // this particular selection may go is decided in ExecuteMenu.
  clear->SetEnabled(Graph.MinPoints < Envelope.points.GetCount() ? 1 : 0);
  groupD->Add(clear);
}

void MEnvelopeGraphMenu::BuildCurvature() {
  MEnvelopeItem const& first = *List[0];
  auto* curvature = new MPanel(this, MString("Curvature"), 1);
  curvature->SetCaption(MTranslated("Curvature"), MCaptionType::Small);
  (new MLayoutTop(this))->Add(curvature);
  TypeSelector = new MSelector(curvature, MString("Value"));
  // Items are added in type order, so an item's index is the type's value; OnCurvatureChange casts
  // the selected index straight back.
  for (int t = 0; t < TypeCount; ++t)
    TypeSelector->AddItem(
        MContent(MString(MEnvelopeItemType::Names[t]), *TypeIcons[t], MStdColor::Shape, MSide::Bottom));
  TypeSelector->ColumnCount = 6;
  TypeSelector->ColumnMode = true;
  // The first point stands for the whole selection. The handler is attached only after this, so
  // showing the initial type cannot overwrite the types of the other points.
  TypeSelector->SetSelected(MTypeStorage<int, int>(static_cast<int>(first.Type)), 0);
  TypeSelector->OnChange.Add(this, &MEnvelopeGraphMenu::OnCurvatureChange);
  (new MLayoutTop(curvature))->Add(TypeSelector);
  (new MLayoutTop(curvature))
      ->Add(AddButton(curvature, "Clear", "Clear curvature", "Makes the curvature default value, thus straight line.",
                      MStdIcon::Reset, &MEnvelopeGraphMenu::OnClearCurvature));
}

void MEnvelopeGraphMenu::BuildSmoothing() {
  // The check boxes show the first point's settings even if the others differ; changing one writes
  // the new value to every listed point.
  MEnvelopeItem const& first = *List[0];
  auto* smoothing = new MPanel(this, MString("Smoothing"), 1);
  smoothing->SetCaption(MTranslated("Smoothing"), MCaptionType::Small);
  (new MLayoutTop(this))->Add(smoothing);
  auto* sides = new MLayoutTop(smoothing);
  LockSides = AddCheck(smoothing, "LockSides", "Lock sides", "If enabled smoothing factor will be equal on both sides.",
                       (first.flags & MEnvelopeItem::LockSides) != 0, &MEnvelopeGraphMenu::OnLockSidesChange);
  sides->Add(LockSides);
  Proportional = AddCheck(smoothing, "Proportional", "Proportional",
                          "If enabled the smoothing area size will be defined by the smaller side.",
                          (first.flags & MEnvelopeItem::Proportional) != 0, &MEnvelopeGraphMenu::OnProportionalChange);
  sides->Add(Proportional);
  FasterSmoothness =
      AddCheck(smoothing, "FasterSmoothness", "Faster smoothing",
               "Enables slightly faster algorithm, which can however often cause unnecessary curving.",
               first.SmoothingType != MEnvelopeSmoothingType::Mode1, &MEnvelopeGraphMenu::OnSmoothnessCheckChange);
  (new MLayoutTop(smoothing))->Add(FasterSmoothness);
  (new MLayoutTop(smoothing))
      ->Add(AddButton(smoothing, "Clear", "Clear smoothing", "Makes the smoothing length zero, thus disabled.",
                      MStdIcon::Reset, &MEnvelopeGraphMenu::OnClearSmoothing));
}

// Runs the menu until it closes and then carries out the two deferred actions. Any other result
// needs nothing here, as the handlers have already applied their changes.
void MEnvelopeGraphMenu::ExecuteMenu() {
  MGuarded("MEnvelopeGraphMenu::ExecuteMenu", [&] {
    int const result = ExecuteModal(&Editor);
    if (result == InsertResult) {
      Graph.PutPoint(Editor, Position.x, Position.y, 0);
    } else if (result == ClearResult) {
      {
        MLocker locker(Graph.EnvelopeLock);
        // A point goes only if it is in the list and neither of its coordinates is fixed.
        auto doomed = [&](MEnvelopeItem* point) {
          if (point->flags & (MEnvelopeItem::FixedX | MEnvelopeItem::FixedY)) return false;
          for (int i = 0; i < List.GetCount(); ++i)
            if (List[i] == point) return true;
          return false;
        };
        // Counting first makes the operation all or nothing. With a minimum of 2 and five points,
        // selecting four of which one is fixed removes three and leaves 2; if none were fixed, one
        // would remain, so nothing is removed.
        int count = 0;
        for (int i = 0; i < Envelope.points.GetCount(); ++i) count += doomed(Envelope.points[i]) ? 1 : 0;
        // Clearing never leaves fewer points than the graph's minimum: then nothing goes.
        if (Envelope.points.GetCount() - count >= Graph.MinPoints) {
          for (int i = Envelope.points.GetCount() - 1; i >= 0; --i)
            if (doomed(Envelope.points[i])) Envelope.points.Delete(i);
          // The list is emptied only after the loop, because doomed still searches it for each
          // point; afterwards it must not refer to the removed ones.
          List.Clear();
        }
      }
      ExecuteOnChange();
    }
  });
}

// Raises OnChange before OnAfterChange and then repaints. Callers release EnvelopeLock first, so
// listeners do not run inside the lock. The sender is the MObject reached through the graph's
// MGraph base.
void MEnvelopeGraphMenu::ExecuteOnChange() {
  MObject* sender = static_cast<MGraph*>(&Graph);
  Graph.OnChange.Execute(MEventProcessor::Global, MOnNotifyParams(sender));
  Graph.OnAfterChange.Execute(MEventProcessor::Global, MOnNotifyParams(sender));
  Editor.Invalidate();
}

// Shared path for edits that set plain fields of each listed point. The body runs with
// EnvelopeLock held and must not alter the order or number of points, since Repair is not called
// here; OnDistribute and OnRandomize move points and so do their own locking and repair.
template <class Body>
void MEnvelopeGraphMenu::ChangePoints(char const* operation, Body body) {
  MGuarded(operation, [&] {
    {
      MLocker locker(Graph.EnvelopeLock);
      for (int i = 0; i < List.GetCount(); ++i) body(*List[i]);
    }
    ExecuteOnChange();
  });
}

// One handler serves the drawing mode and both snap boxes, rereading all that exist instead of
// asking which one changed. No point is touched, so it only repaints and raises no change events.
void MEnvelopeGraphMenu::OnGlobalChange(MOnNotifyParams&) {
  MGuarded("MEnvelopeGraphMenu::OnGlobalChange", [&] {
    Envelope.DrawingMode = DrawingMode->GetCheck() ? 1 : 0;
    if (SnapToGridX) Envelope.SnapToGridX = SnapToGridX->GetCheck() ? 1 : 0;
    if (SnapToGridY) Envelope.SnapToGridY = SnapToGridY->GetCheck() ? 1 : 0;
    Editor.Invalidate();
  });
}

namespace {

// The cast is needed because the bit operators promote to int. Clearing flag 4 in flags 5 leaves
// 1, and the other bits are kept either way.
void EnvelopeMenuSetFlag(MEnvelopeItem& point, unsigned char flag, bool on) {
  point.flags = static_cast<unsigned char>(on ? (point.flags | flag) : (point.flags & ~flag));
}

}  // namespace

void MEnvelopeGraphMenu::OnLockChange(MOnNotifyParams&) {
  bool const on = Locked->GetCheck() != 0;
  ChangePoints("MEnvelopeGraphMenu::OnLockChange",
               [&](MEnvelopeItem& p) { EnvelopeMenuSetFlag(p, MEnvelopeItem::Locked, on); });
}

void MEnvelopeGraphMenu::OnCurvatureChange(MOnNotifyParams&) {
  // The clamp keeps the cast within the known types; a negative index, for instance, becomes type
  // 0.
  int const type = std::clamp(TypeSelector->GetSelected(), 0, TypeCount - 1);
  ChangePoints("MEnvelopeGraphMenu::OnCurvatureChange",
               [&](MEnvelopeItem& p) { p.Type = static_cast<MEnvelopeItemType::Enum>(type); });
}

// Resets the curvature values only; the segment type stays as it was.
void MEnvelopeGraphMenu::OnClearCurvature(MOnNotifyParams&) {
  ChangePoints("MEnvelopeGraphMenu::OnClearCurvature", [](MEnvelopeItem& p) { p.cx = p.c = 0; });
}

void MEnvelopeGraphMenu::OnLockSidesChange(MOnNotifyParams&) {
  bool const on = LockSides->GetCheck() != 0;
  ChangePoints("MEnvelopeGraphMenu::OnLockSidesChange",
               [&](MEnvelopeItem& p) { EnvelopeMenuSetFlag(p, MEnvelopeItem::LockSides, on); });
}

void MEnvelopeGraphMenu::OnProportionalChange(MOnNotifyParams&) {
  bool const on = Proportional->GetCheck() != 0;
  ChangePoints("MEnvelopeGraphMenu::OnProportionalChange",
               [&](MEnvelopeItem& p) { EnvelopeMenuSetFlag(p, MEnvelopeItem::Proportional, on); });
}

void MEnvelopeGraphMenu::OnSmoothnessCheckChange(MOnNotifyParams&) {
  // Any type other than Mode1 is shown as checked, but this writes only Mode2 or Mode1.
  auto const type = FasterSmoothness->GetCheck() ? MEnvelopeSmoothingType::Mode2 : MEnvelopeSmoothingType::Mode1;
  ChangePoints("MEnvelopeGraphMenu::OnSmoothnessCheckChange", [&](MEnvelopeItem& p) { p.SmoothingType = type; });
}

// Zeroes the smoothing length on both sides and leaves the side flags and the smoothing type
// alone.
void MEnvelopeGraphMenu::OnClearSmoothing(MOnNotifyParams&) {
  ChangePoints("MEnvelopeGraphMenu::OnClearSmoothing", [](MEnvelopeItem& p) { p.SmoothX1 = p.SmoothX2 = 0; });
}

void MEnvelopeGraphMenu::OnDistribute(MOnNotifyParams&) {
  MGuarded("MEnvelopeGraphMenu::OnDistribute", [&] {
    int const n = List.GetCount();
    // Checked again although the button is built only for three or more points: the list can
    // shrink while the menu is open, when points dropped by Repair are removed from it. It also
    // keeps the divisor n - 1 at 2 or more.
    if (n < 3) return;
    {
      MLocker locker(Graph.EnvelopeLock);
      // Takes the first and last list entries as the ends of the range. Five points from x = 0.2
      // to 1.0 have a span of 0.8, so the inner three land on 0.4, 0.6 and 0.8.
      double const x0 = List[0]->x, span = List[n - 1]->x - x0;
      for (int i = 1; i < n - 1; ++i) List[i]->x = x0 + i * span / (n - 1);
      // A selection with gaps can pass unlisted points; evaluation and hit tests need the order.
      Envelope.Repair();
      // Going backwards lets an entry be deleted without skipping the one after it.
      for (int i = List.GetCount() - 1; i >= 0; --i)
        if (!EnvelopeMenuHolds(Envelope, List[i])) List.Delete(i);
    }
    ExecuteOnChange();
  });
}

void MEnvelopeGraphMenu::OnRandomize(MOnNotifyParams&) {
  MGuarded("MEnvelopeGraphMenu::OnRandomize", [&] {
    {
      MLocker locker(Graph.EnvelopeLock);
      // The largest shift is a tenth of the envelope's Y range, up or down.
      double const amplitude = 0.1 * (Envelope.MaxY - Envelope.MinY);
      for (int i = 0; i < List.GetCount(); ++i) {
        // Fifteen random bits give 0 to 32767, so r runs from -16383 to 16384 and the factor from
        // just above -1 to exactly 1. With a Y range of 2 the amplitude is 0.2, and r = 8192 moves
        // the point up by 0.1.
        int const r = static_cast<int>((MRand::Next() >> 16) & 0x7fff) - 16383;
        List[i]->y += r / 16384.0 * amplitude;
      }
      // A shifted point can lie outside MinY to MaxY at this stage, so the envelope is repaired
      // before the lock is released.
      Envelope.Repair();
      // Repair may delete points; the list must not keep them.
      for (int i = List.GetCount() - 1; i >= 0; --i)
        if (!EnvelopeMenuHolds(Envelope, List[i])) List.Delete(i);
    }
    ExecuteOnChange();
  });
}

void MEnvelopeGraphMenu::OnUnitsOverride(MOnNotifyParams& params) {
  MGuarded("MEnvelopeGraphMenu::OnUnitsOverride", [&] {
    auto* sender = dynamic_cast<MControl*>(params.sender);
    // Falls back to the X axis if the sender is not a control or carries no axis property.
    int axis = 0;
    if (sender) sender->Properties.GetInt(0, axis);
    // A reference into the envelope: the menu marks read the current value through it, and the
    // assignment below stores the choice directly.
    int& units = axis == 0 ? Envelope.OverrideUnitsX : Envelope.OverrideUnitsY;
    MMenu menu(this, MString("UnitsMenu"));
    auto mark = [&](int value) { return units == value ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff; };
    menu.AddItem(new MMenuItem(MTranslated("Disable"), mark(0), 0));
    for (int k = 3; k <= 16; ++k) menu.AddItem(new MMenuItem(MString::Printf("%d", k), mark(k), k));
    menu.DoModal(this);
    int const result = menu.ResultID;
    // A negative result means nothing was chosen, so the setting stays. The item IDs are 0 and 3
    // to 16, so choosing 7 stores 7 and Disable stores 0.
    if (result < 0) return;
    units = result < 3 ? 0 : result;
    Graph.UpdateUnits(Editor);
    Editor.Invalidate();
  });
}

void MEnvelopeGraphMenu::OnStepSequencer(MOnNotifyParams&) {
  MGuarded("MEnvelopeGraphMenu::OnStepSequencer", [&] {
    // A negative StepCount marks a graph whose steps were never set up. It gets 8 steps, and all
    // 32 slots are filled so that raising the count in the editor finds defined levels. Cancelling
    // the dialog does not undo this.
    if (Graph.StepCount < 0) {
      Graph.StepCount = 8;
      for (int i = 0; i < 32; ++i) Graph.Steps[i] = static_cast<float>(Graph.BaseLevel);
    }
    MStepSequencerEditor steps(MString("EnvelopeStepSequencerEditor"), MTranslated("Step sequencer"), Graph.StepCount,
                               &Graph.Steps, MWindows::EditorMode, nullptr, nullptr);
    steps.MinValue = Envelope.MinY;
    steps.MaxValue = Envelope.MaxY;
    steps.BaseValue = Graph.BaseLevel;
    if (steps.DoModal(this) != MModalValue::Ok) return;
    {
      MLocker locker(Graph.EnvelopeLock);
      // The whole envelope is replaced, not just the listed points, so the list is emptied too and
      // keeps no reference to removed points.
      Envelope.points.Clear();
      List.Clear();
      // The limit of 32 matches the number of slots filled above. With a count of 0 the loop is
      // skipped, so the division by count never sees zero.
      int const count = std::clamp(Graph.StepCount, 0, 32);
      for (int g = 0; g < count; ++g) {
        auto* point = new MEnvelopeItem();
        // Each point marks the start of its step: four steps over 0 to 1 give 0, 0.25, 0.5 and
        // 0.75, with no point at MaxX.
        point->x = Envelope.MinX + (Envelope.MaxX - Envelope.MinX) * g / count;
        point->y = Graph.Steps[g];
        point->Type = MEnvelopeItemType::Stairs;
        point->cx = point->c = 0;
        point->SmoothX1 = point->SmoothX2 = 0;
        point->SmoothingType = MEnvelopeSmoothingType::Mode1;
        point->flags = MEnvelopeItem::LockSides | MEnvelopeItem::Proportional;
        Envelope.points.Add(point);
      }
    }
    ExecuteOnChange();
    // The menu closes because its caption and point sections describe points that no longer exist.
    EndModal(MModalValue::Ok);
  });
}

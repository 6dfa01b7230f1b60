#pragma once

#include "core/MList.h"
#include "core/MPolygonT.h"
#include "core/MStdIcon.h"
#include "core/MVector2DT.h"
#include "editors/MEnvelopeGraph.h"
#include "lists/MWindowMenu.h"
#include "widgets/MMessageDialog.h"

class MAlphaMask;
class MButtonWithInfo;
class MCheckBoxWithInfo;
class MGraphEditor;
class MSelector;

// The envelope graph's right-click window, built for one set of points (under the mouse, the
// selection or all): drawing, lock and snap boxes, insert and clear, distributing and
// randomizing, the step sequencer, the segment type and smoothing of the points and the grid
// unit overrides. Settings take effect at once; "Insert point" and "Clear points" end the window
// with 10 and 12, which ExecuteMenu carries out. Point changes are made under the graph's
// EnvelopeLock; every handler drops an MException and reports any other exception. The listed
// points are borrowed for one modal run. GUI thread.
class MEnvelopeGraphMenu : public MWindowMenu {
public:
  static constexpr int TypeCount = 12;
  static constexpr int IconSize = 48;
  static constexpr int InsertResult = 10;
  static constexpr int ClearResult = 12;

  MEnvelopeGraphMenu(MGraphEditor& editor, MEnvelopeGraph& graph, MVector2DT<int> position,
                     MPointerList<MEnvelopeItem>& list, char offerInsert);
  ~MEnvelopeGraphMenu() override;

  // Runs the window over the editor and performs its result.
  void ExecuteMenu();
  // Queues the graph's change events and repaints the editor.
  void ExecuteOnChange() override;

  // The stroke of a segment type's icon: the pen's start (3, 45), then every vertex.
  static void GetTypeIconPath(int type, MPolygonT<MVector2DT<double>>& path);
  // The 48 x 48 coverage picture of a segment type: the stroke and, for some types, a dot.
  static void DrawTypeIcon(MAlphaMask& mask, int type);
  // Makes the menu the one every envelope graph opens and documents.
  static void Install();

  void OnGlobalChange(MOnNotifyParams& params);
  void OnLockChange(MOnNotifyParams& params);
  void OnCurvatureChange(MOnNotifyParams& params);
  void OnClearCurvature(MOnNotifyParams& params);
  void OnLockSidesChange(MOnNotifyParams& params);
  void OnProportionalChange(MOnNotifyParams& params);
  void OnSmoothnessCheckChange(MOnNotifyParams& params);
  void OnClearSmoothing(MOnNotifyParams& params);
  void OnDistribute(MOnNotifyParams& params);
  void OnRandomize(MOnNotifyParams& params);
  void OnUnitsOverride(MOnNotifyParams& params);
  void OnStepSequencer(MOnNotifyParams& params);

  MGraphEditor& Editor;
  MEnvelope& Envelope;
  MEnvelopeGraph& Graph;
  MPointerList<MEnvelopeItem>& List;
  MVector2DT<int> Position;
  int LockedCount = 0;
  MCheckBoxWithInfo* DrawingMode = nullptr;
  MCheckBoxWithInfo* SnapToGridX = nullptr;
  MCheckBoxWithInfo* SnapToGridY = nullptr;
  MCheckBoxWithInfo* Locked = nullptr;
  MCheckBoxWithInfo* Proportional = nullptr;
  MCheckBoxWithInfo* LockSides = nullptr;
  MCheckBoxWithInfo* FasterSmoothness = nullptr;
  MSelector* TypeSelector = nullptr;
  MAlphaMask* TypeIcons[TypeCount] = {};  // owned
  MButtonsOkCancel ButtonRow;

private:
  // Builds the menu in named sections, in the order they make the controls: caption, help and
  // buttons; the drawing mode and lock checks; the snap rows; the insert and step sequencer
  // actions; then, for listed points, their actions, the curvature panel and the smoothing panel.
  void Build(char offerInsert);
  void BuildFrame();
  void BuildGlobalChecks();
  void BuildSnapRows();
  void BuildActions(char offerInsert);
  void BuildPointActions();
  void BuildCurvature();
  void BuildSmoothing();
  MCheckBoxWithInfo* AddCheck(MControl* parent, char const* id, char const* title, char const* info, bool state,
                              void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&));
  MButtonWithInfo* AddButton(MControl* parent, char const* id, char const* title, char const* info, MStdIcon::Enum icon,
                             void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams&));
  // Runs body on every listed point under the lock, then fires the change events.
  template <class Body>
  void ChangePoints(char const* operation, Body body);
};

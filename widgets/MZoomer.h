#pragma once

#include "core/MOrientation.h"
#include "core/MStdIcon.h"
#include "gui/MControl.h"

class MButton;
class MScrollBar;

// A view of part of a continuous range [Minimum, Maximum]: a scroll bar shows and moves the page
// (Position, PageSize), and up to three buttons zoom in, zoom out and back to the whole range.
// Zooming keeps the page's middle, or a given point, in place. Every operation takes the window
// lock as writer; the last argument says whether to notify (change event, linked control).
class MZoomer : public MControl {
public:
  // Button bits of the second constructor.
  static constexpr char ZoomInButton = 1;
  static constexpr char ZoomOutButton = 2;
  static constexpr char ZoomDefaultButton = 4;
  // The scroll bar's integer range: 0 .. 2^30 - 1.
  static constexpr int BarRange = 1073741823;

  // Nothing is created until LoadDefinition.
  MZoomer(MControl* parent, MString const& id);
  MZoomer(MControl* parent, MString const& id, MOrientation::Enum orientation, double minimum, double maximum,
          char buttons, double minimalPageSize);

  void LoadDefinition(MXmlItem& item) override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  void SetPosition(double position, char notify);
  void SetPageSize(double pageSize, char notify);
  void SetAll(double minimum, double maximum, double position, double pageSize, char notify);
  void ZoomIn(char notify);
  void ZoomOut(char notify);
  void ZoomInAtPos(double x, char notify);
  void ZoomOutAtPos(double x, char notify);
  void ZoomDefault(char notify);
  // Clamps page and position, moves the bar, enables the buttons and fills the outputs.
  void Actualise(char notify);
  using MControl::Actualise;

  void OnZoomIn(MOnClickParams& params);
  void OnZoomOut(MOnClickParams& params);
  void OnZoomDefault(MOnClickParams& params);
  void OnScroll(MOnNotifyParams& params);

  MScrollBar* ScrollBar = nullptr;
  MButton* ZoomInControl = nullptr;
  MButton* ZoomOutControl = nullptr;
  MButton* ZoomDefaultControl = nullptr;
  double Minimum = 0;
  double Maximum = 1;
  double MinimalPageSize = 0.1;
  double Pos = 0;
  double PageSize = 1;
  // When set, receive the position and the page's end after each update.
  double* PositionOutput = nullptr;
  double* EndOutput = nullptr;
  // When set, repainted after each notifying update.
  MControl* LinkedControl = nullptr;
  double ZoomFactor = 0.8;
  double StepRatio = 0.15;

private:
  void CreateBar(MOrientation::Enum orientation);
  void CreateButtons(char buttons);
  MButton* CreateButton(MString const& id, MStdIcon::Enum icon, void (MZoomer::*handler)(MOnClickParams&));
};

#pragma once

#include "gui/MLayouts.h"
#include "gui/MTypeStorage.h"
#include "richtext/MContent.h"
#include "widgets/MPanel.h"

class MButton;
class MSplitter;

// A container whose content folds away to its collapse button, giving the window's space to
// other editors. Collapsing shrinks the window; the first expansion measures how much the window
// grows, and later collapses give exactly that back.
class MCollapsableContainer : public MContainer {
public:
  // `buttonSide`: where the button stands while expanded; `direction`: the way the content folds
  // (left or right fold horizontally).
  MCollapsableContainer(MControl* parent, MString const& id, MSide::Enum buttonSide, MSide::Enum direction);

  // Binds the state to a caller's char, writes a value, or returns to the own char; arranges the
  // container again when that changed anything.
  void SetCollapsedState(MTypeStorage<char, char> const& state);
  // Picks up a state written into a bound char.
  void Actualise() override;
  // The first call takes the expanded and collapsed layout ratios; every call arranges the state.
  void InitializeState() override;
  // Documentation shows the container expanded.
  void PrepareGenerateDoc() override;
  void ActualiseCollapse();
  void OnButtonClick(MOnClickParams& params);

  MContainer* Container = nullptr;
  MButton* CollapseButton = nullptr;
  MLayoutSide* ButtonLayout = nullptr;
  bool CollapseHorizontally = false;
  MTypeStorage<char, char> CollapsedState{char(0)};
  char AppliedState = 0;
  MContent ButtonCaption;
  bool ResizeWindow = true;
  // How much the window grew at the last expansion; -1 while not yet measured.
  MVector2DT<int> SizeChange{-1, -1};
  // The splitter whose cell holds the container, set by the owner that placed it there: folding
  // then fixes that cell instead of changing the layout ratios.
  MSplitter* Splitter = nullptr;
  MVector2DT<int> Cell;
  bool StateInitialized = false;
  MVector2DT<int> CollapsedRatio;
  MVector2DT<int> ExpandedRatio;
};

/*
 * Folds a panel down to its button and back. The state lives in CollapsedState, which may be bound
 * to an owner's char, while AppliedState remembers what was last laid out. Changes of state end in
 * ActualiseCollapse, which swaps the client layout between button and content and adjusts either
 * the splitter cell or the layout ratio. A click on the button also lays out the window again and
 * can resize it by the space gained or lost.
 */
#include "widgets/MCollapsableContainer.h"

#include <algorithm>

#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "widgets/MButton.h"
#include "widgets/MSplitter.h"

MCollapsableContainer::MCollapsableContainer(MControl* parent, MString const& id, MSide::Enum buttonSide,
                                             MSide::Enum direction)
    : MContainer(parent, id) {
  Container = new MContainer(this, MString("Container"));
  // The direction decides which dimension folds, and with it the icon; the side the button sits on
  // is chosen separately.
  CollapseHorizontally = direction == MSide::Left || direction == MSide::Right;
  ButtonCaption = MContent(CollapseHorizontally ? MStdIcon::CollapseH : MStdIcon::Collapse, MAlignment::Center);
  CollapseButton = new MButton(this, MString("Collapse"), ButtonCaption);
  CollapseButton->OnButtonClick.Add(this, &MCollapsableContainer::OnButtonClick);
  CollapseButton->SetHelpMessage(
      MTranslated("<name><img icon=collapse> Collapse button</name> minimizes or enlarges the panel to save space for "
                  "other editors."));
  ButtonLayout = new MLayoutSide(this, buttonSide);
}

void MCollapsableContainer::SetCollapsedState(MTypeStorage<char, char> const& state) {
  MTreeLock lock(*this, 1);
  char* const before = CollapsedState.GetPointer();
  char const value = CollapsedState.Get();
  CollapsedState = state;
  // Binding to another char counts as a change even when both hold the same value.
  if (CollapsedState.GetPointer() != before || CollapsedState.Get() != value) ActualiseCollapse();
}

void MCollapsableContainer::Actualise() {
  MTreeLock lock(*this, 1);
  // For a bound char that its owner has changed directly: the comparison with AppliedState makes
  // repeated calls cheap.
  if (CollapsedState.Get() != AppliedState) ActualiseCollapse();
}

void MCollapsableContainer::InitializeState() {
  MTreeLock lock(*this, 1);
  // The ratios are taken once only, as a later call could find the folded ratio in LayoutRatio. A
  // ratio of (1, 1) folding horizontally gives (0, 1) when collapsed.
  if (!StateInitialized) {
    ExpandedRatio = CollapsedRatio = LayoutRatio;
    (CollapseHorizontally ? CollapsedRatio.x : CollapsedRatio.y) = 0;
    StateInitialized = true;
  }
  ActualiseCollapse();
}

void MCollapsableContainer::PrepareGenerateDoc() {
  MContainer::PrepareGenerateDoc();
  // Unfolds the panel, so its content is visible to the documentation.
  SetCollapsedState(MTypeStorage<char, char>(char(0)));
}

void MCollapsableContainer::ActualiseCollapse() {
  MTreeLock lock(*this, 1);
  WindowInitializedOff pause(*Window);
  char const state = CollapsedState.Get();
  // The button must leave its present layout before it is placed in another one below.
  if (CollapseButton->OwnerLayout) CollapseButton->OwnerLayout->Delete(CollapseButton);
  Container->Flags.Visible = state == 0;
  if (state) {
    // Shrunk only on the change to folded, so repeated calls keep a size laid out since.
    if (state != AppliedState) MinimalSize = Size = MVector2DT<int>(1, 1);
    SetClientLayout(CollapseButton);
  } else {
    SetClientLayout(Container);
    // Filling the folded container stretched the button; beside the content it is small again.
    CollapseButton->Size = CollapseButton->MinimalSize;
    ButtonLayout->Add(CollapseButton);
  }
  AppliedState = state;
  // Inside a splitter the cell governs the size, so the layout ratio is left alone.
  if (Splitter) {
    if (Splitter->SetCellResizable(Cell, state ? 0 : 1)) Splitter->ActualiseControlSize(*this);
  } else if (StateInitialized) {
    LayoutRatio = state ? CollapsedRatio : ExpandedRatio;
  }
}

void MCollapsableContainer::OnButtonClick(MOnClickParams&) {
  MTreeLock lock(*this, 1);
  CollapsedState = static_cast<char>(CollapsedState.Get() == 0 ? 1 : 0);
  MControl& window = *Window;
  MVector2DT<int> size = window.GetSizeInUse();
  bool const initialized = window.Flags.WindowInitialized;
  // Held off until the new layout and size are in place; the earlier value is restored before
  // Initialize runs.
  window.Flags.WindowInitialized = false;
  ActualiseCollapse();
  ExecuteOnChangeImmediately();
  bool const collapsed = CollapsedState.Get() != 0;
  if (ResizeWindow && collapsed) {
    MVector2DT<int> decrease = SizeChange;
    // Negative values mean that no unfolding has been measured yet, so the drop in minimal size is
    // used: 500 before and 300 after takes 200 off the window.
    if (SizeChange.x < 0 && SizeChange.y < 0) {
      MVector2DT<int> const before = window.MinimalSize;
      window.DetectMinimalSize();
      decrease =
          MVector2DT<int>(std::max(0, before.x - window.MinimalSize.x), std::max(0, before.y - window.MinimalSize.y));
    }
    size = MVector2DT<int>(std::max(0, size.x - decrease.x), std::max(0, size.y - decrease.y));
    window.SetSize(size);
  }
  window.Flags.WindowInitialized = initialized;
  window.Flags.LayoutValid = false;
  window.Initialize();
  if (!collapsed) {
    MVector2DT<int> const now = window.GetSizeInUse();
    // Remembers how much the window grew, so the next fold takes the same amount back: 600 growing
    // to 800 stores 200.
    SizeChange = MVector2DT<int>(std::max(0, now.x - size.x), std::max(0, now.y - size.y));
  }
  ExecuteOnChange();
}

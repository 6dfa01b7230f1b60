// MTabSet: construction, XML and saved state, the selection, pages, the scroll and enable
// buttons, torn-out popups, the context menu and help.
#include "lists/MTabSet.h"

#include <algorithm>
#include <memory>

#include "core/MEventBase.h"
#include "core/MStringFormatter.h"
#include "gui/MRenderer.h"
#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "io/MXmlItem.h"
#include "lists/MMenu.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MReadInt.h"

namespace {

// The arrow is a child of the tab set and looks like a part of it to the user: help comes from the
// parent, and the arrow is no stop of its own for the Tab key.
MRepeaterButton* ScrollButton(MTabSet& owner, char const* id, MStdIcon::Enum icon) {
  auto* button = new MRepeaterButton(&owner, MString(id), MContent(icon, 0));
  button->LayoutParameter = 0;
  button->Flags.UseParentHelp = true;
  button->Flags.TabStop = false;
  return button;
}

}  // namespace

// PopupPanel gets no delete here, because ShowTabPopup creates it as a child of PopupWindow.
MTabSet::Button::~Button() {
  Properties.Clear();
  delete PopupWindow;
  PopupWindow = nullptr;
}

MTabSet::MTabSet(MControl* parent, MString const& id, int fitAllButtons)
    : MControl(parent, id), FitAllButtons(fitAllButtons != 0) {
  SetControlType(MControlType::TabSet);
  Flags.CursorByPlace = true;  // the tab buttons have a cursor of their own
  // Whether the arrows show is not decided here; ActualiseSubControls sets their visibility from
  // the scroll position each time it runs.
  LeftButton = ScrollButton(*this, "Left", MStdIcon::LeftTriangle);
  (new MLayoutLeft(this))->Add(LeftButton);
  RightButton = ScrollButton(*this, "Right", MStdIcon::RightTriangle);
  (new MLayoutRight(this))->Add(RightButton);
  LeftButton->OnButtonClick.Add(this, &MTabSet::OnLeftButtonClick);
  RightButton->OnButtonClick.Add(this, &MTabSet::OnRightButtonClick);
  Flags.HoverRepaint = true;
  LayoutRatio.y = 0;
  SetupSizes();
}

MTabSet::~MTabSet() {
  // The popup windows and the menu hold handlers that point at this object, so they are destroyed
  // in the destructor body, while the members and the MControl base still exist.
  delete ContextMenuObject;
  ContextMenuObject = nullptr;
  Buttons.Clear();
}

// ---- definition and saved state ----

void MTabSet::LoadDefinition(MXmlItem& item) {
  MControl::LoadDefinition(item);
  int fit = 0;
  if (MReadInt(item, "fitallbuttons", fit)) SetFitAllButtons(fit);
  MXmlItem* items = item.GetExistingSubItem("items");
  // An absent list becomes an empty "items" child, so the loop below needs no special case and
  // adds no tab.
  if (!items) items = new MXmlItem(item, "items");
  MXmlItem::Iterator tabs;
  tabs.Reset(*items, "item");
  while (MXmlItem* tab = tabs.GetNext()) {
    MContent content;
    content.LoadDefinition(*tab);
    int size = 0;
    MReadInt(*tab, "size", size);
    // Tabs from a definition start without a page, so Ctrl+click merely selects them until someone
    // sets Page.
    AddButton(content, nullptr, size);
  }
}

bool MTabSet::SaveState(MXmlItem& item) {
  MControl::SaveState(item);
  // 0 takes the lock as a reader, which is enough for a query; members that change the tab set
  // pass 1.
  MTreeLock lock(*this, 0);
  item.SetAttribute("selected", MString::Printf("%d", GetSelected()));
  return true;
}

void MTabSet::LoadState(MXmlItem& item) {
  MControl::LoadState(item);
  MTreeLock lock(*this, 1);
  // The current selection is the starting value for the read. The result is clamped and set with
  // notify 0, so restoring a state fires no change event.
  int index = GetSelected();
  MReadInt(item, "selected", index);
  SetSelected(MTypeStorage<int, int>(ClampIndex(index)), 0);
}

// ---- tabs and selection ----

void MTabSet::SetFitAllButtons(int fit) {
  MTreeLock lock(*this, 1);
  bool const value = fit != 0;
  if (value == FitAllButtons) return;
  FitAllButtons = value;
  // Before the window is initialized there is nothing to lay out again; InitializeControl calls
  // Actualise later.
  if (Window->Flags.WindowInitialized) {
    Actualise();
    Invalidate();
  }
}

MTabSet::Button* MTabSet::AddButton(MContent const& content, MControl* page, int width) {
  MTreeLock lock(*this, 1);
  auto button = std::make_unique<Button>();
  button->Content = content;
  button->Page = page;
  // The content is measured once, here. Content changed later does not alter Width, and without a
  // drawer the width stays 0.
  if (width == 0) {
    if (std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this))
      width = button->Content.GetSize(*drawer).x;
  }
  button->Width = width;
  // Taken before Buttons.Add, since the count is no longer 0 afterwards.
  bool const first = Buttons.GetCount() == 0;
  // Directly: no notifications before the window is laid out.
  if (page) page->Flags.Visible = first;
  Button* added = button.get();
  Buttons.Add(button.release());
  // In a window not yet initialized only the first tab triggers the update; the later ones are
  // covered by the Actualise call in InitializeControl.
  if (first || Window->Flags.WindowInitialized) Actualise();
  return added;
}

// The value is not clamped. A bound variable can be changed by its owner to an index outside the
// row, so users of the result check it against the count.
int MTabSet::GetSelected() const { return Selection.Get(); }

// An empty row gives 0, not -1: min(index, -1) is negative and max lifts it to 0. Callers must
// therefore test for an empty row before using the result as an index.
int MTabSet::ClampIndex(int index) const { return std::max(0, std::min(index, Buttons.GetCount() - 1)); }

void MTabSet::SetSelected(MTypeStorage<int, int> const& selection, char notify) {
  MTreeLock lock(*this, 1);
  int const n = Buttons.GetCount();
  // With no tabs nothing is taken over, neither a value nor a binding, so tabs have to be added
  // before a selection is set.
  if (n == 0) return;
  // An empty storage stands for the tab selected now, so the popup test below still has an index
  // to work on.
  int const requested = selection.IsDefined() ? selection.Get() : GetSelected();
  int const k = ClampIndex(requested);
  if (Buttons[k]->PopupWindow) {
    // A torn-out tab comes forward instead of being selected.
    ShowTabPopup(k);
    return;
  }
  bool changed = false;
  if (!selection.IsOwn()) {
    // Variables are compared by address: binding the same one again is no change, whatever value
    // it holds by now.
    if (Selection.GetPointer() != selection.GetPointer()) {
      Selection = selection;
      changed = true;
    }
  } else if (selection.IsDefined()) {
    // Compared after clamping: a value past the ends that names the selected tab is no change.
    if (GetSelected() != k) {
      Selection = k;
      changed = true;
    }
  } else if (!Selection.IsOwn()) {
    // Read before Selection is replaced, so leaving the bound variable keeps the tab that it last
    // named.
    int const last = GetSelected();
    Selection = MTypeStorage<int, int>(last);
    changed = true;
  }
  if (!changed) return;
  // A newly bound variable may hold an index past the ends, which the clamp of k did not touch.
  // With 5 tabs a bound 9 becomes 4 here.
  Selection = ClampIndex(GetSelected());
  {
    // The block confines this guard to Actualise, so it has ended before Window->Initialize runs.
    WindowInitializedOff off(*Window);
    Actualise();
  }
  Window->Initialize();
  if (notify) ExecuteOnChange();
}

void MTabSet::Actualise() {
  // Showing pages and scrolling can lead back here; the depth counter makes such a nested call
  // return at once. The catch below swallows exceptions so that the counter is lowered on every
  // path.
  if (ActualiseDepth > 0) return;
  ++ActualiseDepth;
  try {
    MTreeLock lock(*this, 1);
    int const selected = GetSelected();
    // The other pages are hidden before the selected one is shown, so two pages are not visible
    // together in between.
    for (int i = 0; i < Buttons.GetCount(); ++i) {
      if (MControl* page = Buttons[i]->Page; page && i != selected) page->SetVisible(0);
    }
    if (selected >= 0 && selected < Buttons.GetCount() && Buttons[selected]->Page) Buttons[selected]->Page->SetVisible(1);
    EnsureVisible(selected);
    ActualiseSubControls();
  } catch (...) {
    // A failed layout of the pages leaves the tab set as it is; nothing reports it.
  }
  --ActualiseDepth;
}

void MTabSet::InitializeControl() {
  MControl::InitializeControl();
  Actualise();
  // Repeated on purpose: Actualise returns early when it is already running and can be cut short
  // by an exception, yet the arrows and tab containers still need their places.
  ActualiseSubControls();
  for (int i = 0; i < Buttons.GetCount(); ++i) {
    if (Buttons[i]->Page && Buttons[i]->PopupWindow) Buttons[i]->PopupWindow->ReInitialize();
  }
}

// ---- scroll buttons, tab containers and the enable switch ----

void MTabSet::OnLeftButtonClick(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  if (ScrollOffset <= 0) return;
  MRectT<int> const area = GetButtonsArea();
  // The tab under the left edge, or -1 if there is none; max then turns the resulting -2 into tab
  // 0.
  int const first = GetButtonAtPos(area.left, area.top);
  EnsureVisible(std::max(0, first - 1));
}

void MTabSet::OnRightButtonClick(MOnNotifyParams&) {
  MTreeLock lock(*this, 1);
  MRectT<int> const area = GetButtonsArea();
  // The tab under the right edge. The step to its neighbour is capped at the last tab, so a click
  // at the end of the row stays there.
  int const last = GetButtonAtPos(area.right, area.bottom);
  EnsureVisible(std::max(0, std::min(last + 1, Buttons.GetCount() - 1)));
}

void MTabSet::ActualiseSubControls() {
  MTreeLock lock(*this, 1);
  int const n = Buttons.GetCount();
  MRectT<int> const area = GetButtonsArea();
  Metrics const m = GetTabMetrics();
  bool left = false, right = false;
  if (!FitAllButtons && n > 0) {
    // The probes lie a border's width inside the area, so that a neighbour reaching in with only
    // its border does not count as hidden. An arrow shows when the tab found is not the first or
    // the last; a probe that hits nothing gives -1 and no arrow.
    left = GetButtonAtPos(area.left + m.right, area.top) > 0;
    int const end = GetButtonAtPos(area.right - m.left, area.bottom);
    right = end >= 0 && end < n - 1;
  }
  LeftButton->SetVisible(left);
  LeftButton->SetEnabled(left);
  RightButton->SetVisible(right);
  RightButton->SetEnabled(right);
  for (int i = 0; i < n; ++i) {
    Button& button = *Buttons[i];
    if (button.EnableFlag) {
      // The switch is created the first time a tab has a flag and then kept. Clearing EnableFlag
      // only hides it, so setting a flag again reuses the same button.
      if (!button.EnableButton) {
        MContent off(MStdIcon::Enable, 0);
        off.Change().pictureOpacity = 60;
        MButton* enable = AddTabContainerButton(button, MString("Enable"), off);
        enable->SetSwitchedContent(MContent(MStdIcon::Enable, 0));
        enable->Switchable = true;
        enable->OnButtonClick.Add(this, &MTabSet::OnEnableButton);
        button.EnableButton = enable;
      }
      button.EnableButton->SetVisible(1);
      // Bound anew on each pass, because EnableFlag may point to another variable by now.
      button.EnableButton->SetSwitchStorage(MTypeStorage<char, char>(button.EnableFlag));
    } else if (button.EnableButton) {
      button.EnableButton->SetVisible(0);
    }
  }
  // A second loop, because a container's minimal size depends on the switches created, shown or
  // hidden in the first.
  for (int i = 0; i < n; ++i) {
    MContainer* container = Buttons[i]->TabContainer;
    if (!container) continue;
    MRectT<int> const c = GetButtonContentRect(GetButtonRect(i));
    int width = 0, height = 0;
    container->GetMinimalClientAreaSize(width, height);
    // Right-aligned in the tab's content, with the right edge inclusive: for content from 10 to
    // 109 and a width of 20 the container starts at 89 and is 21 wide, so it ends at 109.
    container->Position = MVector2DT<int>(c.right - width, c.top);
    container->Size = MVector2DT<int>(width + 1, c.bottom - c.top + 1);
    container->ActualiseTotalPosition();
    container->InitializeAllControls();
  }
}

MContainer* MTabSet::CreateTabContainer(Button& button) {
  MTreeLock lock(*this, 1);
  // All buttons of a tab share one container, so repeated calls return the existing one. It gets
  // its position and size only from ActualiseSubControls.
  if (button.TabContainer) return button.TabContainer;
  auto* container = new MContainer(this, MString("Container"));
  container->Flags.UseParentHelp = true;
  container->Flags.TabStop = false;
  button.ContainerLayout = new MLayoutHorizontal(container);
  button.TabContainer = container;
  return container;
}

MButton* MTabSet::AddTabContainerButton(Button& button, MString const& id, MContent const& content) {
  MTreeLock lock(*this, 1);
  MContainer* container = CreateTabContainer(button);
  auto* added = new MButton(container, id, content);
  added->SetControlType(MControlType::NoBackground);
  added->SetupSizes();
  added->NoPushedLook = true;
  added->LayoutRatio.x = 0;
  button.ContainerLayout->Add(added);
  return added;
}

void MTabSet::OnEnableButton(MOnNotifyParams& params) {
  // The index is looked up under a reader lock that ends with the block, before the event is fired
  // and the window initialized. It stays -1 when the sender is not the switch of a present tab.
  int index = -1;
  {
    MTreeLock lock(*this, 0);
    for (int i = 0; i < Buttons.GetCount(); ++i)
      if (Buttons[i]->EnableButton && static_cast<MObject*>(Buttons[i]->EnableButton) == params.sender) index = i;
  }
  if (index < 0) return;
  OnEnable.Execute(MEventProcessor::Global, MOnItemParams<int>(this, index));
  Window->Initialize();
}

// ---- torn-out tabs ----

void MTabSet::ShowTabPopup(int index) {
  MTreeLock lock(*this, 1);
  if (!PopupsAllowed || index < 0 || index >= Buttons.GetCount()) return;
  Button& button = *Buttons[index];
  if (!button.Page) return;
  // A tab has at most one popup; a further request brings the existing window to the front.
  if (button.PopupWindow) {
    button.PopupWindow->ReInitialize();
    button.PopupWindow->Show();
    button.PopupWindow->Activate();
    return;
  }
  // The tab set's ID and the index tell the popups apart: ID "Tabs" with index 2 gives
  // "TabPopupTabs2".
  MString const id = MString::Format(MString("TabPopup{0}{1}")).arg(ID).arg(index);
  auto window = std::make_unique<MWindow>(Window, id, button.Content.GetText(), 0);
  window->SetCaptionContent(button.Content);
  window->Flags.SaveSubControlState = false;
  auto* panel = new MPanel(window.get(), MString("PopupContainer"));
  window->SetClientLayout(panel);
  // Only the page's controls move into the popup panel. The page itself stays where it is, empty,
  // and takes them back in CloseTabPopup.
  button.Page->MoveControlsTo(*panel, 0);
  button.Page->ReInitialize();
  window->OnClose.Add(this, &MTabSet::OnPopupCloseHandler);
  // Until here the unique_ptr would delete the window if a step failed; from now on the tab owns
  // it.
  button.PopupWindow = window.release();
  button.PopupPanel = panel;
  button.PopupWindow->AdaptSize();
  button.PopupWindow->Show();
}

void MTabSet::CloseTabPopup(int index) {
  MTreeLock lock(*this, 1);
  if (!PopupsAllowed || index < 0 || index >= Buttons.GetCount()) return;
  Button& button = *Buttons[index];
  if (!button.PopupWindow || !button.Page) return;
  // Forgotten first: closing the window reports back to OnPopupCloseHandler.
  std::unique_ptr<MControl> window(button.PopupWindow);
  // The panel is a child of the window, so the controls must move back to the page before the
  // unique_ptr deletes the window at the end of this function.
  MControl* panel = button.PopupPanel;
  button.PopupWindow = nullptr;
  button.PopupPanel = nullptr;
  window->Close();
  panel->MoveControlsTo(*button.Page, 1);
}

void MTabSet::OnPopupCloseHandler(MOnNotifyParams& params) {
  int index = -1;
  {
    MTreeLock lock(*this, 0);
    for (int i = 0; i < Buttons.GetCount(); ++i)
      if (Buttons[i]->PopupWindow && static_cast<MObject*>(Buttons[i]->PopupWindow) == params.sender) index = i;
  }
  // When CloseTabPopup itself closed the window, the tab has already forgotten it, so the search
  // finds nothing and the call does not repeat.
  if (index >= 0) CloseTabPopup(index);
}

// ---- context menu ----

void MTabSet::ContextMenu() {
  MTreeLock lock(*this, 1);
  // The last menu is kept after closing, since OnContextMenuHandler reads ResultID from it; it is
  // deleted when the next one opens or with the tab set.
  delete ContextMenuObject;
  ContextMenuObject = nullptr;
  auto menu = std::make_unique<MMenu>(nullptr, MString("MTabSetContextMenu"));
  for (int i = 0; i < Buttons.GetCount(); ++i) {
    // The item carries the tab's index, which comes back as ResultID.
    auto* item = new MMenuItem(MString(), -1, i);
    item->Content = Buttons[i]->Content;
    menu->AddItem(item);
  }
  // Connected before ShowModal, so that the handler is in place when the menu closes.
  menu->OnClose.Add(this, &MTabSet::OnContextMenuHandler);
  ContextMenuObject = menu.release();
  ContextMenuObject->ShowModal(this);
}

void MTabSet::OnContextMenuHandler(MOnNotifyParams&) {
  int chosen = -1;
  {
    MTreeLock lock(*this, 0);
    if (ContextMenuObject) chosen = ContextMenuObject->ResultID;
  }
  // A negative result means that no tab was chosen.
  if (chosen < 0) return;
  // Notify is 0 because the event is fired on the next line, even if the chosen tab was already
  // selected; with 1 a change would fire it twice.
  SetSelected(MTypeStorage<int, int>(chosen), 0);
  ExecuteOnChange();
}

// ---- help ----

void MTabSet::GetHelpInfo(MXmlItem& item) {
  MControl::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, MTranslated("Tab-set"));
  item.SetAttribute(
      HelpInfoControlAttribute,
      MTranslated("Tab-set is typically used whereever there is too much to edit, but not enough space to fit. It "
                  "can be also used to switch between possible alternatives."));
  MString const element(HelpInfoControlItemElement);
  // Every line is translated separately and becomes a child element of its own.
  for (char const* line :
       {"<control>Left mouse button</control> selects a tab.",
        "<control>Ctrl + Left mouse button or Right mouse button</control> displays the whole tab in a popup window. "
        "This comes handy when you want to have multiple tabs visible at the same time.",
        "<control>Left and right arrows</control> select neighboring tab.",
        "Click on one of the buttons on the border to scroll in the control and show currently invisible tabs."}) {
    (new MXmlItem(item, element))->SetValue(MTranslated(line));
  }
}

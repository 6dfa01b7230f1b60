#pragma once

#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "gui/MControl.h"
#include "gui/MTagTable.h"
#include "gui/MTypeStorage.h"
#include "richtext/MContent.h"

class MButton;
class MContainer;
class MLayoutHorizontal;
class MMenu;
class MRepeaterButton;

// A row of tab buttons, each with a caption and optionally a page control elsewhere in the same
// window: selecting a tab shows its page and hides the others. The row either scrolls (two
// repeating arrow buttons at its ends) or spreads every tab over its width (fit all buttons).
// A tab with a page can be torn out into a popup window of its own (Ctrl+click) and put back by
// closing that window. The tab set owns its tabs, their popup windows and its context menu; pages
// are borrowed. The selection is an int of its own or of the owner (SetSelected binds it). GUI
// thread only; every member takes the window lock (readers for queries). A user's selection
// fires the change event; a click on a tab's enable switch fires OnEnable, both queued on the
// global event processor.
class MTabSet : public MControl {
public:
  struct Button {
    Button() = default;
    Button(Button const&) = delete;
    Button& operator=(Button const&) = delete;
    // Frees the properties (deleting the owned ones), then the popup window of a torn-out tab.
    virtual ~Button();

    MTagTableT<4> Properties;  // values a user of the tab hangs on it
    MControl* Page = nullptr;  // borrowed
    MContent Content;
    int Width = 0;
    char* EnableFlag = nullptr;  // borrowed; when set the tab shows an enable switch bound to it
    MControl* PopupWindow = nullptr;  // owned
    MControl* PopupPanel = nullptr;
    MContainer* TabContainer = nullptr;  // a child of the tab set
    MLayoutHorizontal* ContainerLayout = nullptr;
    MButton* EnableButton = nullptr;
  };

  // fitAllButtons: spread the tabs over the width instead of scrolling (the XML control passes 1).
  MTabSet(MControl* parent, MString const& id, int fitAllButtons = 1);
  ~MTabSet() override;

  // "fitallbuttons", and the tabs as "item" elements of an "items" child (each a caption with an
  // optional "size" in pixels, 0 measuring it).
  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  int DetectResizability() override;
  void InitializeControl() override;
  void Paint(MDrawer& drawer) override;
  void Actualise() override;
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }
  int PreEvent(MControl* target, MSystemEventParams const& event) override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;
  virtual void PaintItemContent(MDrawer& drawer, int index, MRectT<int> rect, MControlState::Set state);
  // Pops up a menu of every tab; choosing one selects it.
  virtual void ContextMenu();

  void SetFitAllButtons(int fit);
  // width 0 measures the content. The first tab's page is shown, every later one's hidden.
  Button* AddButton(MContent const& content, MControl* page, int width);
  // A value selects that tab (clamped); a variable binds the selection to it; an empty storage
  // returns from a bound variable to the own value. notify: fire the change event on a change.
  void SetSelected(MTypeStorage<int, int> const& selection, char notify);
  int GetSelected() const;
  int GetCount() const { return Buttons.GetCount(); }
  Button* GetButton(int index) const { return Buttons[index]; }

  // Geometry in control coordinates.
  MRectT<int> GetButtonsArea();
  MRectT<int> GetButtonRect(int index);
  MRectT<int> GetButtonContentRect(MRectT<int> rect);
  // The lowest index whose rectangle holds the point (edges included), else -1.
  int GetButtonAtPos(int x, int y);
  // Scrolls the row so that the tab is wholly visible (scrolling mode only).
  void EnsureVisible(int index);
  void ActualiseSubControls();

  void ShowTabPopup(int index);
  void CloseTabPopup(int index);
  MContainer* CreateTabContainer(Button& button);
  MButton* AddTabContainerButton(Button& button, MString const& id, MContent const& content);

  void OnLeftButtonClick(MOnNotifyParams& params);
  void OnRightButtonClick(MOnNotifyParams& params);
  void OnEnableButton(MOnNotifyParams& params);
  void OnContextMenuHandler(MOnNotifyParams& params);
  void OnPopupCloseHandler(MOnNotifyParams& params);

  MList<Button, MItemType::OwnedPointer> Buttons;
  MTypeStorage<int, int> Selection{0};
  int HotTab = -1;
  int ScrollOffset = 0;
  int ActualiseDepth = 0;
  MRepeaterButton* LeftButton = nullptr;
  MRepeaterButton* RightButton = nullptr;
  MMenu* ContextMenuObject = nullptr;  // owned
  MEvent<MOnItemParams<int>> OnEnable;
  bool FitAllButtons = true;
  bool EqualWidths = true;
  bool PopupsAllowed = true;

private:
  struct Metrics {
    int left = 0, right = 0, overlap = 0;
  };
  Metrics GetTabMetrics() const;
  int ClampIndex(int index) const;
  void PaintTab(MDrawer& drawer, int index, bool selected, MControlState::Set state);
  void SetHotTab(int index);
};

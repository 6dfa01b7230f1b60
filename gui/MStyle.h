#pragma once

#include "core/MControlEnumerations.h"
#include "core/MEventBase.h"
#include "core/MOrientation.h"
#include "core/MRectT.h"
#include "core/MStdIcon.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"

class MAlphaMask;
class MBitmap;
class MCaptionButton;
class MControl;
class MFont;
class MCursor;
class MContent;
class MDrawer;
class MResourceLibrary;
class MScrollBar;
class MStream;
class MStringList;
class MTracker;
class MWindows;
class MXmlItem;
struct MSystemEventParams;

// The state bits of a control as the style sees them.
struct MControlState {
  enum Enum { Enabled = 1, Focused = 2, Highlighted = 4, Clicked = 8 };
  using Set = int;
};

// The state of one list, tree or menu item as the item painters get it: the check state in the
// two low bits (0 off, 1 on, 2 grayed), then enabled, selected, open (tree items) and whether the
// item has a check box.
struct MListItemState {
  enum Enum { CheckMask = 3, Enabled = 4, Selected = 8, Open = 16, HasCheckBox = 32 };
  using Set = int;
};

// The look of controls and part of their geometry: icons, bitmaps, fonts, cursors, colours,
// metrics, the scaling of design units to pixels, the sizing of a control's client area around
// its border and caption, and hooks to initialise, paint and see the input of the controls and
// the item parts it draws. A control uses its window's style or, without one, the window
// manager's default style. The concrete styles live above the control core and are installed at
// start-up; the control core, widgets and lists reach them only through this interface. Objects
// the resource operations hand out belong to the style and live as long as it; Initialize
// reloads their contents. GUI thread, under the lock of the window concerned.
class MStyle : public MEventTarget {
public:
  // Describes a style class; read nowhere but kept for every concrete style to fill.
  struct Info {
    int number = 0;
    char flag = 0;
    MString styleId;
    MString description;
    MString notice;
  };

  MStyle() = default;
  MStyle(MStyle const&) = delete;
  MStyle& operator=(MStyle const&) = delete;
  ~MStyle() override = default;

  // ---- resources and configuration ----
  virtual Info GetInfo() const = 0;
  // Reads a style file (a resource library) and makes it the style's library, releasing the
  // previous one; a reading error passes on and leaves the previous library in force.
  virtual void Load(MStream& stream) = 0;
  // Makes a loaded library the style's; the style takes it over.
  virtual void SetResourceLibrary(MResourceLibrary& library) = 0;
  // Writes the style's library, settings included.
  virtual void Save(MStream& stream) = 0;
  // The folder of the style's files: resourcePath when set, else the global data folder
  // "MStyles" (created when missing).
  virtual MString GetResourcePath();
  // Appends the names of the style files available to this style.
  virtual void GetResourceList(MStringList&) {}
  // The user's settings from an element of the style settings file, and back; Initialize applies
  // them.
  virtual void LoadConfiguration(MXmlItem&) {}
  virtual void SaveConfiguration(MXmlItem&) {}
  // Builds everything the style hands out; may run again after any change of library or settings.
  virtual void Initialize(MWindows& manager) { windows = &manager; }
  // Shows the style's configuration window modally; true when the settings changed.
  virtual bool ShowConfiguration(MControl*) { return false; }

  // ---- standard resources for a control (null allowed) in a state ----
  virtual MAlphaMask* GetIcon(MStdIcon::Enum icon, MControl* control, MControlState::Set state) = 0;
  virtual MBitmap* GetBitmap(MStdBitmap::Enum bitmap, MControl* control, MControlState::Set state) = 0;
  // Sets the font's capitals mode from a given control; the font is shared, so the mode stays
  // until the next call that names a control.
  virtual MFont* GetFont(MStdFont::Enum font, MControl* control, MControlState::Set state) = 0;
  virtual MCursor* GetCursor(MStdCursor::Enum cursor, MControl* control, MControlState::Set state) = 0;
  virtual MColor GetColor(MStdColor::Enum color, MControl* control, MControlState::Set state) = 0;
  // A colour derived from the given one that fits the style.
  virtual MColor AdjustColor(MColor color, MControl*, MControlState::Set) { return color; }
  // In pixels.
  virtual int GetMetrics(MStyleMetrics::Enum metric) = 0;
  // Strength 0 to 255 of the shadow under the control's text.
  virtual int GetTextShadowAlpha(MControl&) { return 255; }

  // ---- control geometry, in the control's own pixels ----
  // Corrects a client rectangle for the control's caption.
  virtual void FinishClientRectangle(MControl& control, MRectT<int>& rect) = 0;
  // Outer size along one axis (vertical when the flag is set) for a client size, and back.
  virtual int GetSizeFromClientSize(MControl& control, char vertical, int size) = 0;
  virtual int GetClientSizeFromSize(MControl& control, char vertical, int size) = 0;
  // From the control's current size: the area inside the client border, and the one inside the
  // outer frame.
  virtual void SetupControlClientArea(MControl& control, MRectT<int>& clientRect, MRectT<int>& frameRect) = 0;
  virtual bool IsInsideControlCaption(MControl& control, MVector2DT<int> const& point) = 0;
  virtual MVector2DT<int> GetMinimalClientSize(MControl& control) = 0;
  virtual MVector2DT<int> GetDefaultSize(MControl& control) = 0;
  virtual MVector2DT<int> GetDefaultLayoutBorder(MControl&) { return MVector2DT<int>(0, 0); }
  virtual MVector2DT<int> GetCollapsedControlSize(MControl& control) = 0;
  virtual void SetMinimalSizeAfterCollapse(MControl& control) = 0;
  // The control that shows the caption button, or null.
  virtual MControl* GetCaptionButtonControl(MControl& control, MCaptionButton& button) = 0;
  // Design units to pixels.
  virtual int ConvertStandardX(int value) { return value; }
  virtual int ConvertStandardY(int value) { return value; }
  // Outer size for a client size; border 0 the client border, 1 the outer one.
  virtual MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int border) = 0;

  // ---- per-control hooks ----
  virtual void InitControl(MControl& control) = 0;
  // Sees every input event of a control before the control; non-zero consumes it.
  virtual int Event(MControl& control, MSystemEventParams const& params) = 0;
  virtual void PreparePainting(MControl&) {}
  // Paints the control's background; answers whether the control should paint itself.
  virtual bool PaintBackground(MControl& control, MDrawer& drawer) = 0;
  virtual void DestroyControl(MControl& control) = 0;
  virtual void CreateWindowBorderAlphaMask(MControl&, MAlphaMask&) {}
  virtual void ModifyClientPaintRect(MControl& control, MRectT<int>& rect) = 0;
  // Where a pixel position lies on the tracker's value range, and its value button.
  virtual double GetTrackerRatio(MTracker& tracker, int position) = 0;
  virtual MRectT<int> GetTrackerButtonArea(MTracker& tracker) = 0;
  // The least client width at which a value text, measured with `drawer` and shown while the
  // value stands at `ratio`, is painted whole and clear of the tracker's pointer; 0 from a style
  // that puts nothing in the text's way (the text's own width is then all it needs).
  virtual int GetTrackerClientWidthForText(MTracker&, MDrawer&, MContent const&, double) { return 0; }
  // A mouse event on a scroll bar (arrows, track, locator); the bar counts it handled either way.
  virtual int ProcessScrollBarMouseEvent(MScrollBar& bar, MSystemEventParams const& params) = 0;
  virtual void GetScrollBarCursor(MScrollBar& bar, MVector2DT<int> const& point, MCursor** cursor) = 0;

  // ---- item painting for lists, trees, menus, tab sets, menu bars and splitters ----
  virtual void PaintControlCheck(MControl& control, MDrawer& drawer, MListItemState::Set state,
                                 MRectT<int> const& rect) = 0;
  // The selected look when the state has the selected bit, the cursor look when current is set.
  virtual void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> const& rect, MListItemState::Set state,
                                char current) = 0;
  virtual void PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> const& rect, int x, int y,
                                           char open) = 0;
  virtual void PaintTreeControlLine(MControl& control, MDrawer& drawer, int x1, int y1, int x2, int y2) = 0;
  virtual void PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected) = 0;
  virtual void PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected, char enabled) = 0;
  virtual void PaintSplitter(MControl& control, MDrawer& drawer, MRectT<int> rect, MOrientation::Enum orientation,
                             char active) = 0;

  // The window manager, set by Initialize; null before.
  MWindows* windows = nullptr;
  // Folder of the style's files; empty means the default folder.
  MString resourcePath;
};

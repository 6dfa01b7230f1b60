#pragma once

#include "core/MControlEnumerations.h"
#include "core/MEventBase.h"
#include "core/MRectT.h"
#include "core/MStdIcon.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"

class MAlphaMask;
class MBitmap;
class MControl;
class MFont;
class MCursor;
class MDrawer;
class MResourceLibrary;
class MWindows;
class MXmlItem;
struct MSystemEventParams;

// The state bits of a control as the style sees them.
struct MControlState {
  enum Enum { Enabled = 1, Focused = 2, Highlighted = 4, Clicked = 8 };
  using Set = int;
};

// The look of controls and part of their geometry: metrics, the scaling of design units to
// pixels, the sizing of a control's client area around its border and caption, cursors, and
// hooks to initialise, paint and see the input of the controls it draws. A control uses its
// window's style or, without one, the window manager's default style. The concrete styles live
// above the control core and are installed at start-up; the control core reaches them only
// through this interface. GUI thread, under the lock of the window concerned.
class MStyle : public MEventTarget {
public:
  ~MStyle() override = default;

  virtual void Initialize(MWindows& windows) { windows_ = &windows; }
  virtual void LoadConfiguration(MXmlItem&) {}
  virtual void SaveConfiguration(MXmlItem&) {}
  // Lends the style the library of its pictures and fonts; it outlives the style.
  virtual void SetResourceLibrary(MResourceLibrary&) {}

  virtual MCursor* GetCursor(MStdCursor::Enum cursor, MControl* control, MControlState::Set state) = 0;
  virtual int GetMetrics(MStyleMetrics::Enum metric) = 0;
  // The style's standard images, fonts and colours for a control (null allowed) in a state. The
  // objects belong to the style and live as long as it; null when the style has none of that kind.
  virtual MAlphaMask* GetIcon(MStdIcon::Enum, MControl*, MControlState::Set) { return nullptr; }
  virtual MBitmap* GetBitmap(MStdBitmap::Enum, MControl*, MControlState::Set) { return nullptr; }
  virtual MFont* GetFont(MStdFont::Enum, MControl*, MControlState::Set) { return nullptr; }
  // A style without colours answers transparent black, which paints nothing.
  virtual MColor GetColor(MStdColor::Enum, MControl*, MControlState::Set) { return MColor(0, 0, 0, 0); }
  virtual MColor AdjustColor(MColor color, MControl*, MControlState::Set) { return color; }
  virtual int GetTextShadowAlpha(MControl&) { return 255; }

  // Outer size along one axis (vertical when the flag is set) for a client size, and back.
  virtual int GetSizeFromClientSize(MControl& control, char vertical, int size) = 0;
  virtual int GetClientSizeFromSize(MControl& control, char vertical, int size) = 0;
  // From the control's current size: the client area (client border) and the outer area.
  virtual void SetupControlClientArea(MControl& control, MRectT<int>& controlRect, MRectT<int>& clientRect) = 0;
  virtual bool IsInsideControlCaption(MControl& control, MVector2DT<int> const& point) = 0;
  virtual MVector2DT<int> GetMinimalClientSize(MControl& control) = 0;
  virtual MVector2DT<int> GetDefaultSize(MControl& control) = 0;
  virtual MVector2DT<int> GetDefaultLayoutBorder(MControl&) { return MVector2DT<int>(0, 0); }
  virtual MVector2DT<int> GetCollapsedControlSize(MControl& control) = 0;
  virtual void SetMinimalSizeAfterCollapse(MControl& control) = 0;
  // Design units to pixels.
  virtual int ConvertStandardX(int value) { return value; }
  virtual int ConvertStandardY(int value) { return value; }
  // Outer size for a client size; border 0 the client border, 1 the outer one.
  virtual MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int border) = 0;

  virtual void InitControl(MControl& control) = 0;
  // Sees every input event of a window before its controls; non-zero consumes it.
  virtual int Event(MControl& control, MSystemEventParams const& params) = 0;
  virtual void PreparePainting(MControl&) {}
  // Paints the control's background; answers whether the control should paint itself.
  virtual bool PaintBackground(MControl& control, MDrawer& drawer) = 0;
  virtual void DestroyControl(MControl& control) = 0;
  virtual void CreateWindowBorderAlphaMask(MControl&, MAlphaMask&) {}
  virtual void ModifyClientPaintRect(MControl& control, MRectT<int>& rect) = 0;

protected:
  MWindows* windows_ = nullptr;
};

#pragma once

#include "core/MOrientation.h"
#include "gui/MControl.h"

// The scroll bar: an integer position inside [Minimum, Maximum] with a page size (the visible
// part), a step for the arrows, keys and wheel, two arrow areas and a draggable locator. It paints
// nothing itself: the style paints the "hscrollbar" and "vscrollbar" types and routes mouse input
// and cursor requests to the Default routines with its arrow length. Without a style the bar uses
// DefaultArrowLength. Setters, wheel and LoadState take the window lock as writer; the position
// and range are read directly by owners. User moves queue the change event.
class MScrollBar : public MControl {
public:
  static constexpr int DefaultArrowLength = 16;
  static constexpr int DefaultMinimalLocatorLength = 8;

  MScrollBar(MControl* parent, MString const& id, MOrientation::Enum orientation = MOrientation::Vertical,
             int minimum = 0, int maximum = 100, int position = 0, int pageSize = 10, int step = 1);
  ~MScrollBar() override;

  void LoadDefinition(MXmlItem& item) override;
  void PrepareGenerateDoc() override;
  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  void SetOrientation(MOrientation::Enum orientation);
  MOrientation::Enum GetOrientation() const { return Orientation; }
  void SetPosition(int position, char notify);
  // Range, position and page clamped into each other; enabled exactly when there is something
  // to scroll. Notifies (when asked) even when nothing changed.
  void SetAll(int minimum, int maximum, int position, int pageSize, char notify);
  // A locator over the whole track, disabled.
  void SetFullSize(char notify);
  void ScrollUp(char notify);
  void ScrollDown(char notify);
  void PageUp(char notify);
  void PageDown(char notify);
  void ScrollHome(char notify);
  void ScrollEnd(char notify);

  // The locator's first and last pixel along the bar, from arrow length a and minimal length m.
  void CalculateLocatorPosition(int arrowLength, int minimalLocatorLength);
  // Arrow steps, page clicks and dragging for a left press, release or held move.
  int DefaultProcessScrollBarMouseEvent(int arrowLength, MSystemEventParams const& event);
  // The standard cursor for a point (control coordinates); with `cursor` and a style, also the
  // style's cursor for it.
  int DefaultGetScrollBarCursor(int arrowLength, MVector2DT<int> const& point, MCursor** cursor);

  int Pos = 0;
  int PageSize = 0;
  int Minimum = 0;
  int Maximum = 0;
  int Step = 1;
  int LocatorStart = 0;
  int LocatorEnd = 0;
  int DragOffset = -1;
  bool Dragging = false;

private:
  int Length() const;
  int Along(MVector2DT<int> const& point) const;

  MOrientation::Enum Orientation = MOrientation::Vertical;
};

#pragma once

#include "widgets/MControlValue.h"

// A value control edited by the mouse and keys: a vertical drag (left or middle button) steps the
// value, upward increasing; the wheel and the arrows step it, Home and End set its ends, the right
// button resets it, and Escape or Backspace during a drag restore the value the drag began with
// (the drag goes on). The pointer is held at the drag's start point so a drag never runs out of
// screen. Derived widgets may make a click cycle through the available values (ClickCycles).
// The drag state belongs to the GUI thread; the value itself is reached as in MControlValue.
class MControlValueVerticalDragging : public MControlValue {
public:
  MControlValueVerticalDragging(MControl* parent, MString const& id, MValue* value = nullptr, char owned = 0);

  // Whether the point (control coordinates) lies on a text part of the control; none here.
  virtual bool IsTextArea(MVector2DT<int> const& position);

  int Event(MSystemEventParams const& event) override;
  int GetCursor(MVector2DT<int> const& position, MCursor** cursor) override;
  // The base help and one line per way of editing the value.
  void GetHelpInfo(MXmlItem& item) override;
  bool HasHelpInfo() const override { return true; }

  // Drag pixels per step: more for a value with few available values, fixed at construction.
  int PixelsPerStep = 1;
  bool Dragging = false;
  // Set by derived widgets: a left click steps to the next available value, a right click to the
  // previous one.
  bool ClickCycles = false;
  // Set by derived widgets: a left click opens the value menu.
  bool ClickOpensMenu = false;

private:
  // A Shift click, a click on text or a double click: the value menu where the value is a short
  // list; other values have no text editor yet.
  void EditAsText();
  void StartDrag(MVector2DT<int> const& position);
  void MoveDrag(MVector2DT<int> const& position, MSystemEventParams const& event);

  MVector2DT<int> DragAnchor;
  // Drag pixels not yet turned into steps.
  int DragRemainder = 0;
  double StartRatio = 0;
};

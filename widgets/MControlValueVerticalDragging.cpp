// MControlValueVerticalDragging: mouse, wheel and key editing of a value, its cursor and its help.
#include "widgets/MControlValueVerticalDragging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MSystemEventParams.h"
#include "gui/MValue.h"
#include "io/MXmlItem.h"

namespace {

using E = MSystemEventParams;

bool IsArrow(int key) { return key >= E::KeyCodeLeft && key <= E::KeyCodeDown; }

// Few available values need a longer drag per step: two values 9 pixels, ninety-nine 1.
int PixelsPerStepFor(MValue* value) {
  int const count = value ? value->GetAvailableValueCount() : 0;
  if (count < 1 || count > 99) return 1;
  return std::max(1, static_cast<int>(std::sqrt(101.0 - count)));
}

// The line after the shared ones.
char const* const TextHelpLine =
    "<control>Shift + left mouse button</control> or <control>double-click using left mouse button</control> lets "
    "you edit the value as text. In some cases this shows a menu with all possible values instead.";

}  // namespace

MControlValueVerticalDragging::MControlValueVerticalDragging(MControl* parent, MString const& id, MValue* value,
                                                             char owned)
    : MControlValue(parent, id, value, owned), PixelsPerStep(PixelsPerStepFor(value)) {
  Flags.CursorByPlace = true;  // a derived control's text area has a cursor of its own
}

bool MControlValueVerticalDragging::IsTextArea(MVector2DT<int> const&) { return false; }

void MControlValueVerticalDragging::StartDrag(MVector2DT<int> const& position) {
  MTreeLock lock(*this, 1);
  Dragging = true;
  DragAnchor = position;
  DragRemainder = 0;
  StartRatio = Value ? Value->GetRatio() : 0;
}

void MControlValueVerticalDragging::MoveDrag(MVector2DT<int> const& position, MSystemEventParams const& event) {
  int const travel = DragAnchor.y + DragRemainder - position.y;  // upward is positive
  DragRemainder = travel % PixelsPerStep;
  int steps = travel / PixelsPerStep;
  bool const fine = (event.buttons & E::ControlKey) || (event.buttons & E::MiddleButton) || Flags.MiddleHeld;
  if (!fine && PixelsPerStep == 1) steps *= 4;
  Increase(steps);
  // The pointer goes back to the anchor, so the next move measures from there.
  if (position.x != DragAnchor.x || position.y != DragAnchor.y) DragAnchor = SetCursorPos(DragAnchor);
}

void MControlValueVerticalDragging::EditAsText() {
  // A value with few enough values to need two pixels per step is picked from its menu; any
  // other is typed.
  if (PixelsPerStep >= 2 && ValueMenuAllowed && CanShowValueSetMenu())
    ShowValueSetMenu();
  else
    ShowEditText(0);
}

int MControlValueVerticalDragging::Event(MSystemEventParams const& event) {
  MVector2DT<int> const local(event.x - TotalPosition.x, event.y - TotalPosition.y);
  bool const control = (event.buttons & E::ControlKey) != 0;
  bool const shift = (event.buttons & E::ShiftKey) != 0;
  switch (event.type) {
    case E::LeftDown:
      if (ClickCycles || ClickOpensMenu) return 1;
      // A Shift press or a press on text is the start of a text edit, not of a drag.
      if (TextEditingAllowed && (shift || IsTextArea(local))) return 1;
      StartDrag(local);
      return 1;
    case E::RightDown:
      if (!ClickCycles || control)
        Default();
      else
        CycleValue(-1);
      return 1;
    case E::MiddleDown:
      StartDrag(local);
      return 1;
    case E::LeftUp:
      if (!Flags.LeftHeld) break;
      if (Dragging)
        Dragging = false;
      else if (ClickCycles && !control)
        CycleValue(+1);
      else if (ClickOpensMenu)
        ShowValueSetMenu();
      else if (TextEditingAllowed && (shift || IsTextArea(local)))
        EditAsText();
      return 1;
    case E::MiddleUp:
      Dragging = false;
      return 1;
    case E::LeftDoubleClick:
      if (!TextEditingAllowed) break;
      Dragging = false;
      EditAsText();
      return 1;
    case E::MouseMove:
      if (!Dragging) break;
      MoveDrag(local, event);
      return 1;
    case E::Wheel:
      StepByWheelOrKey(event, 0);
      return 1;
    case E::KeyDown:
      if (StepByWheelOrKey(event, 0)) return 1;
      switch (event.key) {
        case E::KeyCodeEscape:
        case BackspaceKey:
          if (!Dragging) break;
          RestoreRatio(StartRatio, 0);
          return 1;
        default:
          break;
      }
      break;
    case E::KeyUp:
      if (event.key == HomeKey || event.key == EndKey || IsArrow(event.key)) return 1;
      if ((event.key == E::KeyCodeEscape || event.key == BackspaceKey) && Dragging) return 1;
      break;
    case E::FocusLost:
      Dragging = false;
      break;
    default:
      break;
  }
  return MControlValue::Event(event);
}

int MControlValueVerticalDragging::GetCursor(MVector2DT<int> const& position, MCursor**) {
  if (ClickCycles || ClickOpensMenu) return MStdCursor::Link;
  if (TextEditingAllowed && ((GetButtons() & E::ShiftKey) || IsTextArea(position))) return MStdCursor::Link;
  return Dragging ? MStdCursor::Hollow : MStdCursor::ArrowUD;
}

void MControlValueVerticalDragging::GetHelpInfo(MXmlItem& item) {
  MControlValue::GetHelpInfo(item);
  MString const element(MControl::HelpInfoControlItemElement);
  for (char const* line : ValueEditingHelp) (new MXmlItem(item, element))->SetValue(MTranslated(line));
  (new MXmlItem(item, element))->SetValue(MTranslated(TextHelpLine));
}

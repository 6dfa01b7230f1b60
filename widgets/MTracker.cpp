// MTracker: pointer, wheel and key editing of a value or an interval on a slider.
#include "widgets/MTracker.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/MTranslator.h"
#include "draw/MDrawer.h"
#include "gui/MControlLock.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "gui/MValue.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"

namespace {

using E = MSystemEventParams;

// Entry i belongs to flag i in IntervalTextLine. GetHelpInfo walks both arrays with the size of
// this one, so a line added, removed or moved here needs the same change there.
char const* const IntervalHelp[] = {
    "<control>Click/drag using left mouse button</control> to change the bottom limit.",
    "<control>Shift + left mouse button or double-click</control> lets you edit the bottom value as text.",
    "<control>Click/drag using right mouse button</control> to change the top limit.",
    "<control>Shift + right mouse button or double-click</control> lets you edit the top value as text.",
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom limit "
    "more accurately.",
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.",
    "<control>Home key</control> configures minimal possible value, conversely <control>End key</control> setups "
    "maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top limit.",
};
// Lines only shown when text editing is allowed.
bool const IntervalTextLine[] = {false, true, false, true, false, false, false};

}  // namespace

MTracker::MTracker(MControl* parent, MString const& id, MValue* value, char valueOwned, MValue* maxValue,
                   char maxValueOwned)
    : MControlValue(parent, id, value, valueOwned, maxValue, maxValueOwned) {
  SetControlType(MControlType::Tracker);
  Flags.CursorByPlace = true;  // the text button has a cursor of its own
  Highlight = true;
  LayoutRatio.y = 0;
}

void MTracker::GetMinimalClientAreaSize(int& width, int& height) {
  MControlValue::GetMinimalClientAreaSize(width, height);
  // With no texts to fit, the base class's minimum stands and the horizontal layout ratio is not
  // touched.
  if (TextsToFit.empty()) return;
  // As writer: the upper-case flag shares its word with flags that other threads read.
  MTreeLock lock(*this, 1);
  MStyle* style = GetEffectiveStyle();
  std::unique_ptr<MDrawer> drawer = MRenderer::DrawerForMeasuring(*this);
  if (!style || !drawer) return;
  // Measured in the value's own letter case, as painted.
  UpperCaseOff upperCaseOff(*this);
  for (auto const& [ratio, text] : TextsToFit) {
    MContent content(text, MContent::SingleLine);
    // A positive answer from the style is the client width that leaves the text enough room at
    // this ratio; otherwise the bare text width is used. The widest entry wins: answers of 140 and
    // 0, the latter with a text 75 wide, give at least 140.
    int const room = style->GetTrackerClientWidthForText(*this, *drawer, content, ratio);
    width = std::max(width, room > 0 ? room : content.GetSize(*drawer).x);
  }
  // A layout shares its width out by ratio: the room goes with a share as large, so the tracker's
  // column neither starves it nor widens its neighbours' columns to match.
  LayoutRatio.x = std::max(1, width);
}

int MTracker::DetectResizability() { return 1; }

void MTracker::GetHelpInfo(MXmlItem& item) {
  MControlValue::GetHelpInfo(item);
  MTreeLock lock(*this, 0);
  item.SetAttribute(HelpInfoControlAttribute,
                    MTranslated("Tracker (also known an slider) is an alternative to common knob control. However the "
                                "tracker is typically quite small, easy to use and capable of quite high precision and "
                                "in most cases provides immediate text or similar representation of value you are "
                                "editing."));
  item.SetAttribute(HelpInfoControlName, MTranslated(MaxValue ? "Interval tracker" : "Tracker"));
  MString const element(HelpInfoControlItemElement);
  // Lines flagged as text lines are left out unless text editing is allowed, so the help does not
  // promise an editor that will not open.
  auto add = [&](char const* const* lines, bool const* textLine, int count) {
    for (int i = 0; i < count; ++i)
      if (!textLine[i] || TextEditingAllowed) (new MXmlItem(item, element))->SetValue(MTranslated(lines[i]));
  };
  // An interval gets its own set of lines in place of the single-value ones, hence the early
  // return.
  if (MaxValue) {
    add(IntervalHelp, IntervalTextLine, static_cast<int>(std::size(IntervalHelp)));
    return;
  }
  for (char const* line : ValueEditingHelp) (new MXmlItem(item, element))->SetValue(MTranslated(line));
  if (TextEditingAllowed)
    (new MXmlItem(item, element))
        ->SetValue(MTranslated("<control>Shift + left mouse button or double-click</control> lets you edit the value "
                               "as text."));
}

// Takes control coordinates, with all four edges inclusive. Without a style there is no text area,
// so presses there start drags.
bool MTracker::InButtonArea(MVector2DT<int> const& position) {
  MStyle* style = GetEffectiveStyle();
  if (!style) return false;
  MRectT<int> const area = style->GetTrackerButtonArea(*this);
  return position.x >= area.left && position.x <= area.right && position.y >= area.top && position.y <= area.bottom;
}

// The style decides where the slider's track lies, so it also turns a pointer x into a ratio;
// painting and hit testing then share one geometry.
double MTracker::PointerRatio(int x) {
  MStyle* style = GetEffectiveStyle();
  return style ? style->GetTrackerRatio(*this, x) : 0.0;
}

// Picks the end to edit: 0 is Value, 1 is MaxValue. The Option key counts only on an interval, so
// a single value gives 0 whatever keys are held.
int MTracker::Target(unsigned char buttons) const { return MaxValue && (buttons & E::OptionKey) ? 1 : 0; }

// Remembers one end's ratio for Escape and Backspace. It must run before the first change of a
// drag, or the value restored would already be the edited one. There is a single slot, so each new
// press replaces the last.
void MTracker::SaveRatio(int which) {
  MTreeLock lock(*this, 0);
  MValue* end = which ? MaxValue : Value;
  SavedRatio = end ? end->GetRatio() : 0;
  SavedEnd = which;
}

void MTracker::StartFineDrag(MVector2DT<int> const& position) {
  FineDragging = true;
  DragPoint = position;
}

// A press chooses a mode, moves edit according to it and a release clears it. DirectDragging makes
// the value follow the pointer's x; FineDragging changes it by vertical movement from DragPoint. A
// press that sets neither flag is waiting to open the text editor on release. Cases that break out
// of the switch end in the base class, while those returning 1 stop here.
int MTracker::Event(MSystemEventParams const& event) {
  MVector2DT<int> const local(event.x - TotalPosition.x, event.y - TotalPosition.y);
  bool const control = (event.buttons & E::ControlKey) != 0;
  bool const shift = (event.buttons & E::ShiftKey) != 0;
  int const target = Target(event.buttons);
  // A Shift press or one on the text is the start of a text edit, not of a drag.
  auto editsText = [&] { return TextEditingAllowed && (shift || InButtonArea(local)); };
  switch (event.type) {
    case E::LeftDoubleClick:
    case E::RightDoubleClick:
      // A double click belongs to the text editor when there is one.
      if (TextEditingAllowed) {
        ShowEditText(event.type == E::LeftDoubleClick ? 0 : 1);
        return 1;
      }
      {
        // Without an editor the second click is replayed as an ordinary press, so quick clicking
        // still moves the value. The copy has a plain press type, so the recursion goes one level
        // deep.
        MSystemEventParams press = event;
        press.type = event.type == E::LeftDoubleClick ? E::LeftDown : E::RightDown;
        return Event(press);
      }
    case E::LeftDown:
      SaveRatio(target);
      if (control) {
        StartFineDrag(local);
      } else if (!editsText()) {
        // The value jumps to the pointer at once, and later moves go on from there while the flag
        // is set.
        DirectDragging = true;
        SetRatio(PointerRatio(local.x));
      }
      return 1;
    case E::LeftUp:
      if (!Flags.LeftHeld) break;
      if (DirectDragging)
        DirectDragging = false;
      else if (!FineDragging && editsText())
        ShowEditText(0);
      // Cleared only after the test above: cleared earlier, a fine drag that ends over the text
      // would open the editor.
      FineDragging = false;
      return 1;
    case E::RightDown:
      if (control) {
        SaveRatio(target);
        StartFineDrag(local);
      } else if (!editsText()) {
        // On an interval the right button drags the top limit, saved first so it can be restored.
        // A single value has no second end, so the press calls Default instead.
        if (MaxValue) {
          SaveRatio(1);
          DirectDragging = true;
          SetRatio(PointerRatio(local.x), 1);
        } else {
          Default();
        }
      }
      return 1;
    case E::RightUp:
      if (!Flags.RightHeld || !MaxValue) break;
      FineDragging = false;
      if (DirectDragging)
        DirectDragging = false;
      else if (editsText())
        ShowEditText(1);
      return 1;
    case E::MiddleDown:
      // The middle button starts a fine drag without Ctrl, and neither Shift nor the text area
      // turns it into a text edit.
      SaveRatio(target);
      StartFineDrag(local);
      return 1;
    case E::MiddleUp:
      FineDragging = false;
      return 1;
    case E::MouseMove:
      if (FineDragging) {
        // Screen y grows downwards, so moving up raises the value: a drag point at y 50 and the
        // pointer at 47 pass 3. Sideways movement adds nothing, though it also sends the pointer
        // back.
        Increase(DragPoint.y - local.y, target);
        // The pointer goes back to the drag point, so the next move measures from there.
        if (local.x != DragPoint.x || local.y != DragPoint.y) DragPoint = SetCursorPos(DragPoint);
        return 1;
      }
      if (DirectDragging) {
        // The buttons held during the move choose the end, and the left one wins when both are
        // down.
        if (event.buttons & E::LeftButton)
          SetRatio(PointerRatio(local.x));
        else if ((event.buttons & E::RightButton) && MaxValue)
          SetRatio(PointerRatio(local.x), 1);
        return 1;
      }
      break;
    case E::Wheel:
      StepByWheelOrKey(event, target);
      return 1;
    case E::KeyDown:
      // Stepping keys get the first try; only keys it does not take reach the switch below.
      if (StepByWheelOrKey(event, target)) return 1;
      switch (event.key) {
        case E::KeyCodeEscape:
        case BackspaceKey:
          // Outside a drag there is nothing to restore, so the key goes on to the base class.
          // Restoring leaves the drag flags set; they last until the button is released.
          if (!FineDragging && !DirectDragging) break;
          RestoreRatio(SavedRatio, SavedEnd);
          return 1;
        default:
          break;
      }
      break;
    case E::KeyUp:
      // Swallows the releases that match the stepping keys. The range test relies on the four
      // arrow codes being contiguous, with Left first and Down last.
      if (event.key == HomeKey || event.key == EndKey || (event.key >= E::KeyCodeLeft && event.key <= E::KeyCodeDown))
        return 1;
      if ((event.key == E::KeyCodeEscape || event.key == BackspaceKey) && FineDragging) return 1;
      break;
    default:
      break;
  }
  return MControlValue::Event(event);
}

int MTracker::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  // The link cursor outranks the drag cursors. No event is at hand here, so the Shift state is
  // asked for directly.
  if (TextEditingAllowed && ((GetButtons() & E::ShiftKey) || InButtonArea(position))) return MStdCursor::Link;
  if (FineDragging) return MStdCursor::Hollow;
  if (DirectDragging) return MStdCursor::Arrow;
  return MControlValue::GetCursor(position, cursor);
}

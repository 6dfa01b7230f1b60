// MSwitcher: the arrow buttons, wheel and keys, the cursor and help.
#include "widgets/MSwitcher.h"

#include <cstdlib>

#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "gui/MValue.h"
#include "io/MXmlItem.h"
#include "widgets/MButton.h"

namespace {

using E = MSystemEventParams;

// Creates the button as the owner's child and puts it in a new right-hand layout; the caller needs
// the pointer only to hook up the click.
MRepeaterButton* ArrowButton(MSwitcher& owner, char const* id, MStdIcon::Enum icon) {
  auto* button = new MRepeaterButton(&owner, MString(id), MContent(icon, 0));
  button->SetControlType(MControlType::NoBackground);
  button->Flags.UseParentHelp = true;
  (new MLayoutRight(&owner))->Add(button);
  return button;
}

}  // namespace

MSwitcher::MSwitcher(MControl* parent, MString const& id, MValue* value, char valueOwned, char buttons)
    : MControlValue(parent, id, value, valueOwned) {
  Flags.TabStop = true;
  SetControlType(MControlType::Switcher);
  // Without buttons both pointers stay null, and the keys and the wheel still step the value.
  if (buttons) {
    RightButton = ArrowButton(*this, "Right", MStdIcon::RightTriangle);
    RightButton->OnButtonClick.Add(this, &MSwitcher::OnUpButtonClick);
    LeftButton = ArrowButton(*this, "Left", MStdIcon::LeftTriangle);
    LeftButton->OnButtonClick.Add(this, &MSwitcher::OnDownButtonClick);
  }
  LayoutRatio.y = 0;
}

int MSwitcher::DetectResizability() { return 1; }

// Shared by the arrow buttons and the Up and Down keys. The result of UpDown gates the rest:
// without a change neither Actualise nor the change event runs. Listeners are called while the
// writer lock is still held.
void MSwitcher::Step(int direction) {
  MTreeLock lock(*this, 1);
  if (Value && Value->UpDown(direction, 0)) {
    Actualise();
    ExecuteOnChange();
  }
}

void MSwitcher::OnUpButtonClick(MOnNotifyParams&) { Step(1); }
void MSwitcher::OnDownButtonClick(MOnNotifyParams&) { Step(-1); }

int MSwitcher::Event(MSystemEventParams const& event) {
  switch (event.type) {
    case E::LeftUp: {
      // Event positions are brought into control coordinates before the test, whose edges are
      // inclusive. A release outside, or one with no menu available, goes on to the base class.
      int const x = event.x - TotalPosition.x, y = event.y - TotalPosition.y;
      bool const inside = x >= ClientRect.left && x <= ClientRect.right && y >= ClientRect.top && y <= ClientRect.bottom;
      if (inside && CanShowValueSetMenu()) {
        ShowValueSetMenu();
        return 1;
      }
      break;
    }
    case E::Wheel: {
      MTreeLock lock(*this, 1);
      int const d = event.wheel;
      // A wheel notch is 120 units: 240 gives 2 steps, -120 gives -1, and 180 is cut to 1. Smaller
      // turns, as from a fine wheel, still count as one step by their sign, so 40 gives 1; 0 gives
      // none. The event is consumed even when the value did not move.
      if (Value && Value->Increase(std::abs(d) > 119 ? d / 120 : (d > 0) - (d < 0))) {
        Actualise();
        ExecuteOnChange();
      }
      return 1;
    }
    case E::KeyDown:
      if (event.key == E::KeyCodeUp || event.key == E::KeyCodeDown) {
        Step(event.key == E::KeyCodeUp ? 1 : -1);
        return 1;
      }
      if (event.key == E::KeyCodeReturn && CanShowValueSetMenu()) {
        ShowValueSetMenu();
        return 1;
      }
      break;
    case E::KeyUp:
      // Releases of the keys handled on press are consumed too, so the base class does not see a
      // release without its press.
      if (event.key == E::KeyCodeUp || event.key == E::KeyCodeDown) return 1;
      if (event.key == E::KeyCodeReturn && CanShowValueSetMenu()) return 1;
      break;
    default:
      break;
  }
  return MControlValue::Event(event);
}

int MSwitcher::GetCursor(MVector2DT<int> const& position, MCursor** cursor) {
  if (CanShowValueSetMenu()) return MStdCursor::Link;
  return MControlValue::GetCursor(position, cursor);
}

void MSwitcher::GetHelpInfo(MXmlItem& item) {
  // The base fills the item first, so the name and description set below are the switcher's own.
  MControlValue::GetHelpInfo(item);
  item.SetAttribute(HelpInfoControlName, MTranslated("Switcher"));
  item.SetAttribute(
      HelpInfoControlAttribute,
      MTranslated("Switcher is an alternative to tracker or knob controls, but it has only a limited set of "
                  "values."));
  MString const element(HelpInfoControlItemElement);
  (new MXmlItem(item, element))
      ->SetValue(MTranslated(
          "<control>Left mouse button</control> shows a menu with list of all possible values. This function "
          "might be unavailable in certain cases when the number of possible values is too high."));
  (new MXmlItem(item, element))
      ->SetValue(
          MTranslated("<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> in the "
                      "control and <control>mouse-wheel</control> increase or decrease the value."));
}

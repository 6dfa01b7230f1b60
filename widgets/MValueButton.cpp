/*
 * Sets up a vertically dragged value control that looks like a button or an edit field, and adds
 * its own help.
 */
#include "widgets/MValueButton.h"

#include "core/MTranslator.h"
#include "io/MXmlItem.h"

MValueButton::MValueButton(MControl* parent, MString const& id, MValue* value, char valueOwned, char buttonLook)
    : MControlValueVerticalDragging(parent, id, value, valueOwned) {
  // Any nonzero buttonLook gives the button, zero the edit field.
  SetControlType(buttonLook ? MControlType::Button : MControlType::Edit);
  BarLevel = 50;
  Highlight = true;
  LayoutRatio.y = 0;
}

int MValueButton::DetectResizability() { return 1; }

// The base class fills the item first; the description and name written after it are this
// control's own.
void MValueButton::GetHelpInfo(MXmlItem& item) {
  MControlValueVerticalDragging::GetHelpInfo(item);
  item.SetAttribute(
      HelpInfoControlAttribute,
      MTranslated(
          "Value button is an alternative to the tracker and its main advantage is that it is very small. In some "
          "cases the button simply serves as a clickable item and a menu is shown when clicked. However mouse wheel "
          "and other controls still do work."));
  item.SetAttribute(HelpInfoControlName, MTranslated("Value button"));
}

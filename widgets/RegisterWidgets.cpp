#include "widgets/RegisterWidgets.h"

#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MPanel.h"
#include "widgets/MScrollBar.h"
#include "widgets/MStatic.h"

void RegisterWidgets() {
  static bool done = false;
  if (done) return;
  done = true;
  MControl::XmlLoader.RegisterControl<MPanel>("panel");
  MControl::XmlLoader.RegisterControl<MContainer>("container");
  MControl::XmlLoader.RegisterControl<MStatic>("static");
  MControl::XmlLoader.RegisterControl<MLabel>("label");
  MControl::XmlLoader.RegisterControl<MStaticMultiLine>("multilinestatic");
  MControl::XmlLoader.RegisterControl<MButton>("button");
  MControl::XmlLoader.RegisterControl<MRepeaterButton>("repeaterbutton");
  MControl::XmlLoader.RegisterControl<MCheckBox>("checkbox");
  MControl::XmlLoader.RegisterControl<MScrollBar>("scrollbar");
}

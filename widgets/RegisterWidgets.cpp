#include "widgets/RegisterWidgets.h"

#include "gui/MControl.h"
#include "gui/MXmlLoader.h"
#include "gui/MYesNo.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MScrollBar.h"
#include "widgets/MStatic.h"

void RegisterWidgets() {
  static bool done = false;
  if (done) return;
  done = true;
  // The message boxes answer the control core's questions; a hook a test installed stays.
  if (MShowYesNoFunction == MAcknowledgeYesNo) MShowYesNoFunction = MAskYesNoInBox;
  MShowErrorFunction = MShowErrorInBox;
  MControl::XmlLoader.RegisterControl<MPanel>("panel");
  MControl::XmlLoader.RegisterControl<MContainer>("container");
  MControl::XmlLoader.RegisterControl<MStatic>("static");
  MControl::XmlLoader.RegisterControl<MLabel>("label");
  MControl::XmlLoader.RegisterControl<MStaticMultiLine>("multilinestatic");
  MControl::XmlLoader.RegisterControl<MButton>("button");
  MControl::XmlLoader.RegisterControl<MRepeaterButton>("repeaterbutton");
  MControl::XmlLoader.RegisterControl<MCheckBox>("checkbox");
  MControl::XmlLoader.RegisterControl<MEdit>("edit");
  MControl::XmlLoader.RegisterControl<MMultiLineEdit>("multilineedit");
  MControl::XmlLoader.RegisterControl<MScrollBar>("scrollbar");
  MControl::XmlLoader.RegisterControl<MProgressBar>("progressbar");
}

#include "widgets/RegisterWidgets.h"

#include "gui/MWindows.h"
#include "gui/MYesNo.h"
#include "widgets/MContextHelp.h"
#include "widgets/MDocumentation.h"
#include "widgets/MMessageDialog.h"

void RegisterWidgets() {
  static bool done = false;
  if (done) return;
  done = true;
  // The message boxes answer the control core's questions; a hook a test installed stays.
  if (MShowYesNoFunction == MAcknowledgeYesNo) MShowYesNoFunction = MAskYesNoInBox;
  MShowErrorFunction = MShowErrorInBox;
  MWindows::HelpHandler = MShowContextHelp;
  MWindows::GenerateDocPDFHandler = MGenerateDocPDF;
  MWindows::GenerateScreenshotHandler = MGenerateScreenshot;
}

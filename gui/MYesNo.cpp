#include "gui/MYesNo.h"

#include "io/MModuleInstance.h"

namespace {

bool AcknowledgeAndTakeTheDefault(MString const& question, MControl*, char yesIsDefault, MString const&) {
  MShowMessageBox(question);
  return yesIsDefault != 0;
}

}  // namespace

MYesNoFunction MShowYesNoFunction = AcknowledgeAndTakeTheDefault;

bool MAskYesNo(MString const& question, MControl* parent, char yesIsDefault, MString const& title) {
  MYesNoFunction ask = MShowYesNoFunction ? MShowYesNoFunction : AcknowledgeAndTakeTheDefault;
  return ask(question, parent, yesIsDefault, title);
}

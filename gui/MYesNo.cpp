/*
 * Sends yes/no questions through a replaceable function; if the hook is set to null, the
 * acknowledging box steps in, so asking never calls a null pointer.
 */
#include "gui/MYesNo.h"

#include "io/MModuleInstance.h"

bool MAcknowledgeYesNo(MString const& question, MControl*, char yesIsDefault, MString const&) {
  MShowMessageBox(question);
  return yesIsDefault != 0;
}

MYesNoFunction MShowYesNoFunction = MAcknowledgeYesNo;
MErrorFunction MShowErrorFunction = nullptr;

bool MAskYesNo(MString const& question, MControl* parent, char yesIsDefault, MString const& title) {
  MYesNoFunction ask = MShowYesNoFunction ? MShowYesNoFunction : MAcknowledgeYesNo;
  return ask(question, parent, yesIsDefault, title);
}

#pragma once

#include "core/MString.h"

class MControl;

// A yes/no question asked in a modal box: the question (already translated), the window it
// belongs to, whether "Yes" is the default button and a title (empty: the standard one); the
// answer is true for "Yes". The message boxes install their dialog in MShowYesNoFunction. Until
// then the question is shown through MShowMessageBox, which can only be acknowledged, and the
// default button's answer is given. Tests install a scripted answer. GUI thread.
using MYesNoFunction = bool (*)(MString const& question, MControl* parent, char yesIsDefault, MString const& title);
extern MYesNoFunction MShowYesNoFunction;
// The hook's value before the message boxes are installed: MShowMessageBox and the default answer.
bool MAcknowledgeYesNo(MString const& question, MControl* parent, char yesIsDefault, MString const& title);
bool MAskYesNo(MString const& question, MControl* parent, char yesIsDefault, MString const& title);

// An error shown in a modal box: the message, the window it belongs to and a title (empty: the
// standard one). The message boxes install theirs; while it is null errors go to MShowMessageBox.
using MErrorFunction = void (*)(MString const& message, MControl* parent, MString const& title);
extern MErrorFunction MShowErrorFunction;

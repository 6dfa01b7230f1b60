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
bool MAskYesNo(MString const& question, MControl* parent, char yesIsDefault, MString const& title);

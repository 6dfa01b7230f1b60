#pragma once

#include "core/MControlEnumerations.h"
#include "core/MString.h"

class MContent;
class MControl;

// Shows a content modally in a viewer window ("help", at least 400 wide, no saved state).
void MShowDetails(MContent const& content, MControl* parent, MString const& caption);
// The same with a "Display in web browser" button first in the bottom row; true when the user
// left with it.
bool MShowDetailsWithGenerate(MContent const& content, MControl* parent, MString const& caption);
// The window manager's help handler: builds the control's help page and shows it; from the
// window, "Display in web browser" writes the window's documentation and opens it. An error in
// any step is shown in an error box.
void MShowContextHelp(MHelpReason::Enum reason, MControl* control);

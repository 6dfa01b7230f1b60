#pragma once

#include "core/MString.h"

class MButton;
class MControl;
class MLayoutHorizontal;
class MLayoutSide;
class MContent;
struct MSystemEventParams;

// The row of large buttons at the foot of the installer's windows (the wizard, the uninstaller,
// the update manager), so that all of them show their buttons alike: a band across the bottom on
// which every button keeps its own size, the first ones at the left and the last one at the right
// end, the free width between them. The band is a child of the window, the buttons children of
// the band. GUI thread.
class MSetupButtonRow {
public:
  // The border around each control of the row (pixels), and the least client width of a button
  // (standard units), so that the buttons line up at one size.
  static constexpr int Border = 4;
  static constexpr int ButtonMinimalWidth = 100;

  // The band, put into the window's bottom layout.
  MSetupButtonRow(MControl& window, MLayoutSide& bottom);

  // A button at the end of the row, in the large font; atRightEnd puts the free width before it.
  MButton* Add(MString const& id, MContent const& caption, bool atRightEnd = false);

  // A window's PostEvent for its way out (Cancel, Exit) by the key: the key's press and release
  // are taken (1) when key is Escape, and the press clicks the button while it is shown and
  // enabled; 0 for other records.
  static int PressOnEscape(MSystemEventParams const& event, MButton* button);

  MControl* band = nullptr;

private:
  MLayoutHorizontal* row_ = nullptr;
};

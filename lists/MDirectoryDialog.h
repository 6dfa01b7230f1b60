#pragma once

#include "gui/MControl.h"
#include "widgets/MMessageDialog.h"

class MContainer;
class MDirectoryTreeControl;

// The modal window for choosing a folder: the directory tree "tree" with its folder buttons, an
// empty panel "custom" for the caller's own controls and, when asked, "okbutton" (the default)
// and "cancelbutton". The id is "Directory_" + name, so each use keeps its own window state.
// The tree has the keys when the window opens. After DoModal returned Ok (1) the chosen folder is
// the tree's selection. The window owns its children; GUI thread.
class MDirectoryDialog : public MWindow {
public:
  MDirectoryDialog(MString const& name, MString const& caption, MString const& rootPath, char buttons);
  ~MDirectoryDialog() override;

  MDirectoryTreeControl* Tree = nullptr;
  MContainer* Custom = nullptr;
  MButtonsOkCancel Buttons;
};

#include "lists/MDirectoryDialog.h"

#include "gui/MLayouts.h"
#include "lists/MDirectoryTreeControl.h"
#include "widgets/MPanel.h"

namespace {

MString DialogID(MString const& name) {
  MString id("Directory_");
  id << name;
  return id;
}

}  // namespace

MDirectoryDialog::MDirectoryDialog(MString const& name, MString const& caption, MString const& rootPath, char buttons)
    : MWindow(nullptr, DialogID(name), caption, 1) {
  Tree = new MDirectoryTreeControl(this, MString("tree"), rootPath, 0, 1);
  Tree->MinimalClientSize = MVector2DT<int>(300, 300);
  Tree->CreateButtons(nullptr, 0);
  SetClientLayout(Tree);
  Custom = new MContainer(this, MString("custom"));
  Custom->LayoutRatio.y = 0;
  (new MLayoutBottom(this))->RegisterControl(*Custom);
  if (buttons) Buttons.Create(*this, 1);
}

MDirectoryDialog::~MDirectoryDialog() = default;

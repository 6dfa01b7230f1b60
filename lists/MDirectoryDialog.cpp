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
  // A folder tree is read down the page: the dialog opens at a third of the work area's width and
  // two thirds of its height, or larger when its content needs it.
  MRectT<int> const area = GetScreenRect(this);
  Size = MVector2DT<int>((area.right - area.left + 1) / 3, (area.bottom - area.top + 1) * 2 / 3);
  Tree = new MDirectoryTreeControl(this, MString("tree"), rootPath, 0, 1);
  Tree->MinimalClientSize = MVector2DT<int>(300, 300);
  Tree->CreateButtons(nullptr, 0);
  SetClientLayout(Tree);
  Custom = new MContainer(this, MString("custom"));
  Custom->LayoutRatio.y = 0;
  (new MLayoutBottom(this))->RegisterControl(*Custom);
  if (buttons) Buttons.Create(*this, 1);
  // The keys move through the folders from the start.
  Tree->SetFocus();
}

MDirectoryDialog::~MDirectoryDialog() = default;

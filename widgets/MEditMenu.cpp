// The edit's context menu: copy, paste, cut and clear.
#include "core/MStdIcon.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "widgets/MEdit.h"
#include "widgets/MPopupMenuHook.h"

namespace {

// The ids travel out in the rows and come back through ChosenID, so the choice does not depend on
// the order of the rows.
enum MenuID { CopyID = 0, PasteID = 1, CutID = 2, ClearID = 3 };

MPopupMenuRow Row(char const* text, MStdIcon::Enum icon, int id, bool enabled) {
  return MPopupMenuRow{MTranslated(text), icon, id, enabled};
}

}  // namespace

// Without a registered Make function there is no menu and the call does nothing.
void MEdit::ShowEditMenu() {
  if (!MPopupMenuFunctions.Make) return;
  bool selected = false, empty = true;
  {
    // The lock covers just the reading of selection and text; it is released before the menu is
    // built and shown.
    MTreeLock lock(*this, 0);
    int first, last;
    GetSelection(first, last);
    // The last index is inclusive: first 3 and last 3 mean one selected character. A negative
    // SelectionEnd means no selection.
    selected = SelectionEnd >= 0 && last >= first;
    empty = Text.IsEmpty();
  }
  std::vector<MPopupMenuRow> const rows{
      Row("Copy", MStdIcon::ClipboardCopy, CopyID, selected && ClipboardAllowed),
      Row("Paste", MStdIcon::ClipboardPaste, PasteID, !ReadOnly && ClipboardAllowed),
      Row("Cut", MStdIcon::Delete, CutID, !ReadOnly && selected),
      Row("Clear", MStdIcon::Eraser, ClearID, !ReadOnly && !empty),
  };
  // The previous menu is released before Make builds its successor, so the two never exist
  // together.
  EditMenu.reset();
  EditMenu.reset(MPopupMenuFunctions.Make(rows));
  EditMenu->OnClose.Add(this, &MEdit::OnEditMenu);
  EditMenu->ShowModal(this);
}

void MEdit::OnEditMenu(MOnNotifyParams& params) {
  // The close of a menu that a newer one has replaced since says nothing.
  if (!EditMenu || params.sender != EditMenu.get()) return;
  switch (MPopupMenuFunctions.ChosenID(*EditMenu)) {
    case CopyID:
      CopySelection();
      break;
    case PasteID:
      PasteSelection();
      break;
    case CutID: {
      // Deleting leaves selection positions that refer to removed characters, so they are cleared
      // under the same lock, before the change handlers run.
      MTreeLock lock(*this, 1);
      DeleteSelection();
      ClearSelection();
      Invalidate();
      ExecuteOnChange();
      break;
    }
    case ClearID: {
      MTreeLock lock(*this, 1);
      SetText(MString());
      Invalidate();
      ExecuteOnChange();
      break;
    }
    default:
      break;
  }
}

/*
 * Runs a modal colour editor from a button click: Click builds the editor and waits for its
 * result, while OnEditorChange copies each intermediate colour into the button.
 */
#include "editors/MColorSelectButton.h"

#include "core/MTranslator.h"
#include "gui/MControlLock.h"

MColorSelectButton::MColorSelectButton(MControl* parent, MString const& id, MColorStorage color)
    : MColorButton(parent, id, color) {}

MColorSelectButton::~MColorSelectButton() = default;

void MColorSelectButton::Click(int x, int y) {
  MButton::Click(x, y);
  MColor const before = GetColor();
  {
    MString name = ID;
    name << "Editor";
    MColorEditor editor(nullptr, name);
    editor.CreateBottomOkCancelButtons(0);
    editor.MakeWindow(this, MTranslated("Select a color"), 1, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
    editor.SetControlType(MControlType::Window);
    editor.SetCaptionType(MCaptionType::Normal);
    editor.FirstInitialize();
    editor.SetColor(MColorStorage(before), 1);
    editor.OnChange.Add(this, &MColorSelectButton::OnEditorChange);
    int const result = editor.DoModal(KeepOwner());
    // Replaces whatever OnEditorChange last copied; the editor is read while it still exists.
    SetColor(MColorStorage(result == MModalValue::Ok ? editor.GetColor() : before));
  }
  ExecuteOnChange();
}

void MColorSelectButton::OnEditorChange(MOnNotifyParams& params) {
  auto* editor = dynamic_cast<MColorEditor*>(params.sender);
  if (!editor) return;
  {
    MTreeLock lock(*this, 1);
    SetColor(MColorStorage(editor->GetColor()));
  }
  // Fired outside the lock's scope, so handlers do not run under it.
  ExecuteOnChange();
}

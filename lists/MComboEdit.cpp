/*
 * Extends a text editor with a button and a menu of predefined values. SetList fills the menu,
 * either directly or from LoadDefinition, and the button or the Up and Down keys show it. The
 * choice returns through Menu.OnClose, whose handler copies the chosen row's text into the editor.
 * Menu.ChosenItem and Menu.ResultID carry the choice between the two, so code that replaces rows
 * has to reset them first.
 */
#include "lists/MComboEdit.h"

#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MLayouts.h"
#include "gui/MSystemEventParams.h"
#include "io/MXmlItem.h"
#include "widgets/MButton.h"

MComboEdit::MComboEdit(MControl* parent, MString const& id, MString const& text) : MEdit(parent, id, text, 1) {
  InitMenuButton();
}

MComboEdit::~MComboEdit() = default;

// Meant to run once, from the constructor: a second call would add another button and register the
// close handler again.
void MComboEdit::InitMenuButton() {
  MenuButton = new MButton(this, MString("Menu"), MContent(MStdIcon::DownTriangle, 0));
  MenuButton->OnButtonClick.Add(this, &MComboEdit::OnMenuButtonClick);
  MenuButton->Flags.UseParentHelp = true;
  Menu.OnClose.Add(this, &MComboEdit::OnShowMenuHandler);
  (new MLayoutRight(this))->Add(MenuButton);
}

void MComboEdit::SetList(MStringList const& list) {
  MTreeLock lock(Menu, 1);
  // A choice still waiting for its close handler must not outlive its row.
  Menu.ChosenItem = nullptr;
  // A negative ResultID makes OnShowMenuHandler leave the editor text alone.
  Menu.ResultID = -1;
  Menu.Clear();
  for (int i = 0; i < list.GetCount(); ++i) Menu.AddItem(new MenuItem(list[i]));
}

void MComboEdit::OnMenuButtonClick(MOnClickParams&) { Menu.ShowModal(this); }

void MComboEdit::OnShowMenuHandler(MOnNotifyParams&) {
  MenuItem const* chosen = Menu.ChosenItem;
  if (chosen && Menu.ResultID >= 0) SetText(chosen->Text);
}

void MComboEdit::LoadDefinition(MXmlItem& item) {
  MEdit::LoadDefinition(item);
  MStringList texts;
  MXmlItem::Iterator rows;
  // Every "item" row under "items" gives one menu text, in document order; SetList then replaces
  // the previous rows.
  rows.Reset(*item.GetSubItem(MString("items")), "item");
  while (MXmlItem* row = rows.GetNext()) texts.Add(row->GetExistingAttribute(MString("text")));
  SetList(texts);
}

int MComboEdit::Event(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  bool const upDown = event.key == E::KeyCodeUp || event.key == E::KeyCodeDown;
  if (upDown && event.type == E::KeyDown) {
    Menu.ShowModal(this);
    return 1;
  }
  // The release is consumed as well, so the base editor does not get a key-up for a press it never
  // saw.
  if (upDown && event.type == E::KeyUp) return 1;
  return MEdit::Event(event);
}

void MComboEdit::GetHelpInfo(MXmlItem& item) {
  MEdit::GetHelpInfo(item);
  item.SetAttribute(MString(MControl::HelpInfoControlName), MTranslated("Combo-edit"));
  item.SetAttribute(
      MString(MControl::HelpInfoControlAttribute),
      MTranslated("Combo-edit control is editable like normal editor, however you can use button located on "
                  "the right side to show a menu containing predefined values "));
  (new MXmlItem(item, MString(MControl::HelpInfoControlItemElement)))
      ->SetValue(MTranslated("<control>Up, Down or Space key</control> or a click on the button shows the menu."));
}

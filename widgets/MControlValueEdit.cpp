// MControlValue: editing the value or its maximum as text in the text entry dialog.
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MCursor.h"
#include "gui/MValue.h"
#include "widgets/MControlValue.h"
#include "widgets/MEditTextDialog.h"

namespace {

// Filters are stateless: the dialog only asks them, whatever the value's constness says.
MCharFilter::Interface& EditFilter(MValue const& value) {
  return const_cast<MCharFilter::Interface&>(value.GetCharFilter());
}

MContent Prompt(char const* text) { return MContent(MTranslated(text), MContent::SingleLine); }

}  // namespace

// Defined here because deleting the dialog needs its complete type, which this file includes.
void MControlValue::EditDialogDeleter::operator()(MEditTextDialog* dialog) const { delete dialog; }

MEditTextDialog* MControlValue::MShowEditText(MContent const& prompt, MString text,
                                              MHandler<MOnStringParams, MEventTarget, MHandlerNoAdditionals> handler,
                                              char canCancel, MControl* parent, MString const& caption,
                                              MCharFilter::Interface& filter, char password) {
  MNormalCursor cursor;
  auto* dialog = new MEditTextDialog(parent, prompt, text, canCancel, caption, filter, password, 0);
  // The handler is attached before the dialog is shown, so that a text entered there finds it. The
  // dialog is not deleted here: it goes to the caller, who has to free it.
  dialog->OnText.AddHandler(handler);
  dialog->ShowModal(parent);
  return dialog;
}

void MControlValue::ShowEditText(int which) {
  MNormalCursor cursor;
  if (which != 0) {
    if (!MaxValue) return;
    // EditDialog receives the new dialog after MShowEditText has returned, and at that point frees
    // the one it held before.
    EditDialog.reset(MShowEditText(Prompt("Enter new maximum value"), MaxValue->GetText(),
                                   {this, &MControlValue::OnEditTextMax}, 1, this, MString(), EditFilter(*MaxValue), 0));
    return;
  }
  if (!Value) return;
  auto* dialog = new MEditTextDialog(this, Prompt("Enter new value"), Value->GetText(), 1, MString(),
                                     EditFilter(*Value), 0, 0);
  // Built here rather than through MShowEditText because the value must customise the dialog
  // between its construction and its showing. EditDialog owns it from now on.
  EditDialog.reset(dialog);
  Value->CustomizeTextEditor(*dialog);
  dialog->OnText.Add(this, &MControlValue::OnEditText);
  dialog->ShowModal(this);
}

void MControlValue::OnEditText(MOnStringParams& params) {
  MTreeLock lock(*this, 1);
  // Checked again under the lock, as the value may have been replaced while the dialog was open.
  if (!Value) return;
  Value->SetText(params.text);
  Actualise();
  ExecuteOnChange();
}

void MControlValue::OnEditTextMax(MOnStringParams& params) {
  MTreeLock lock(*this, 1);
  if (!MaxValue) return;
  MaxValue->SetText(params.text);
  // A maximum entered below the value is accepted: Actualise exchanges the two, so ratios of 0.6
  // and 0.2 end as 0.2 and 0.6.
  Actualise();
  ExecuteOnChange();
}

/*
 * Builds the page from a licence entry: the constructor reads the agreement out of the payload
 * library and shows it between a header and a tick box. A change of the box has the buttons
 * updated, and IsNextAvailable answers from the box's present state.
 */
#include "installer/MLicenceSetupPage.h"

#include "core/MScopeGuard.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "installer/MSetupWindow.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MXmlItem.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"

namespace {

MString ReadAgreement(MLargeResourceLibrary& library, MXmlItem& item) {
  MStream* stream = library.GetFile(item, 0);
  // Gives the stream back to the library on every way out, also when reading the text throws.
  MScopeGuard release([&] { library.ReleaseFile(item, stream); });
  return stream->GetString(1);
}

}  // namespace

MLicenceSetupPage::MLicenceSetupPage(MControl* parent, MString id, MXmlItem* item) : MSetupPage(parent, id) {
  // Read before the page makes its controls, so an unreadable entry throws first.
  MString const agreement = ReadAgreement(GetSetupWindow().library, *item);

  auto* header = new MStaticHeader(
      this, MString("header"),
      MTranslated("Please read the following Licence Agreement. Use the scrollbar to view the rest of the agreement."));
  (new MLayoutTop(this))->Add(header);

  licenceEdit = new MMultiLineEdit(this, MString("licenceedit"), agreement, 1);
  licenceEdit->SetReadOnly(1);
  SetClientLayout(licenceEdit);

  // The definition's own caption is shown as written.
  MString const caption =
      item->HasAttribute(MString("agreetext")) ? item->GetAttribute() : MTranslated("I agree to the licence terms.");
  // Starts at 0, unticked: IsNextAvailable is false until the user acts.
  agreeBox = new MCheckBox(this, MString("licenceagree"), MContent(caption, MContent::SingleLine),
                           MTypeStorage<char, char>(char(0)));
  agreeBox->OnChange.Add(this, &MLicenceSetupPage::OnAgreeChange);
  // The tick row keeps the button row's border above and below, clear of the agreement and of
  // the buttons' strip.
  auto* tickRow = new MLayoutBottom(this);
  tickRow->SetDefLayoutBorder(0, MSetupWindow::ButtonRowBorder);
  tickRow->Add(agreeBox);
}

bool MLicenceSetupPage::IsNextAvailable() { return agreeBox->GetCheck() != 0; }

// Runs for unticking too, so withdrawn consent also reaches the buttons.
void MLicenceSetupPage::OnAgreeChange(MOnNotifyParams&) { ActualiseButtons(); }

/*
 * Builds the wizard's frame from the captions gathered in Pages and steps through one container
 * per caption. A button click asks OnNext or OnPrevious, changes CurrentPage and calls Initialize;
 * Actualise derives the shown page, the button texts and the time line's step from CurrentPage
 * alone.
 */
#include "widgets/MWizardWindow.h"

#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "widgets/MButton.h"
#include "widgets/MPanel.h"
#include "widgets/MTimeLine.h"

namespace {

constexpr char CloseAndHelp = 0x01 | 0x08;

// Adds to ButtonLayout, which must exist before the first call.
MButton* MakeButton(MWizardWindow& wizard, char const* id, MContent const& content) {
  auto* button = new MButton(&wizard, MString(id), content);
  button->SetFont(MStdFont::Large2);
  wizard.ButtonLayout->Add(button);
  return button;
}

}  // namespace

MWizardWindow::MWizardWindow(MControl* owner, MString const& id, MString const& caption, char flag)
    : MWindow(owner, id, caption, flag) {
  SetCaptionButtons(MSet<char>(CloseAndHelp));
}

void MWizardWindow::AddWizardPage(MContent content) {
  content.Change().placement = 0;  // centred
  // The list owns this copy, so the caller's content may go.
  Pages.Add(new MContent(content));
}

void MWizardWindow::InitializeWizard(char cancelButton) {
  PagesContainer = new MContainer(this, MString("Pages"));
  SetClientLayout(PagesContainer);
  SwitchLayout = new MLayoutSwitch(PagesContainer);
  SwitchLayout->AllControlsCount = true;  // as large as the largest page
  ButtonLayout = new MLayoutBottom(this);

  PreviousButton = MakeButton(*this, "Previous", MContent(MTranslated("Previous"), MContent::SingleLine));
  PreviousButton->OnButtonClick.Add(this, &MWizardWindow::OnPreviousButton);
  NextButton = MakeButton(*this, "Next", MContent());
  NextButton->OnButtonClick.Add(this, &MWizardWindow::OnNextButton);
  if (cancelButton) {
    CancelButton = MakeButton(*this, "Cancel", MContent(MTranslated("Cancel"), MContent::SingleLine));
    // No click handler is attached here; the modal value alone carries the cancel result.
    CancelButton->ModalValue = MModalValue::Cancel;
  }

  // Container i belongs to caption i, so CurrentPage indexes both lists.
  for (int i = 0; i < Pages.GetCount(); ++i) {
    MString id("Page");
    id << MLocale::IntegerToString(static_cast<long long>(i), 10, 0, MChar(' '));
    auto* page = new MContainer(PagesContainer, id);
    SwitchLayout->Add(page);
    PageContainers.Add(page);
  }

  TimeLine = new MTimeLine(this, MString("TimeLine"), &Pages);
  auto* timeLineLayout = new MLayoutBottom(this);
  timeLineLayout->RegisterControl(*TimeLine);
  timeLineLayout->Space = 0;
}

void MWizardWindow::InitializeControl() {
  Actualise();
  MControl::InitializeControl();
}

void MWizardWindow::Actualise() {
  if (!NextButton) return;  // no frame yet
  Invalidate();
  // With three pages last is 2: pages 0 and 1 offer "Next", page 2 "Finish". Without pages it is
  // -1, and the range test below keeps the empty list from being indexed.
  int const last = PageContainers.GetCount() - 1;
  PreviousButton->SetEnabled(CurrentPage > 0);
  NextButton->SetContent(MContent(MTranslated(CurrentPage < last ? "Next" : "Finish"), MContent::SingleLine));
  TimeLine->CurrentStep = CurrentPage;
  if (CurrentPage >= 0 && CurrentPage <= last) SwitchLayout->ShowControl(PageContainers[CurrentPage], 1);
}

char MWizardWindow::OnNext(int) { return 1; }

char MWizardWindow::OnPrevious(int) { return 1; }

void MWizardWindow::OnNextButton(MOnClickParams&) {
  // Asked on the last page too, so a refusal also keeps the wizard from ending.
  if (!OnNext(CurrentPage)) return;
  if (CurrentPage >= PageContainers.GetCount() - 1) {
    EndModal(MModalValue::Ok);
    return;
  }
  ++CurrentPage;
  Initialize();
}

void MWizardWindow::OnPreviousButton(MOnClickParams&) {
  if (!OnPrevious(CurrentPage) || CurrentPage <= 0) return;
  --CurrentPage;
  Initialize();
}

#pragma once

#include "core/MList.h"
#include "gui/MControl.h"
#include "richtext/MContent.h"

class MButton;
class MContainer;
class MLayoutBottom;
class MLayoutSwitch;
class MTimeLine;
struct MOnClickParams;

// The base of paged wizards: a modal window showing one page at a time, a time line naming every
// page above a row of "Previous", "Next" (or "Finish" on the last page) and an optional "Cancel".
// A derived wizard adds its pages (AddWizardPage), then calls InitializeWizard once, fills the page
// containers "Page0", "Page1", ... and decides in OnNext/OnPrevious whether a page may be left.
// Pages are only hidden when left, so their controls keep their state. Run it with DoModal: "ok"
// when the last page was finished, "cancel" otherwise. GUI thread only.
class MWizardWindow : public MWindow {
public:
  MWizardWindow(MControl* owner, MString const& id, MString const& caption, char flag);

  // Appends a page caption (centred); before InitializeWizard only.
  void AddWizardPage(MContent content);
  // Builds the frame for the pages added, with a Cancel button when asked.
  void InitializeWizard(char cancelButton);

  void InitializeControl() override;
  void Actualise() override;
  // Whether the page given may be left forwards (on the last page: whether the wizard may end)
  // or backwards. Both allow it here.
  virtual char OnNext(int page);
  virtual char OnPrevious(int page);

  void OnNextButton(MOnClickParams& params);
  void OnPreviousButton(MOnClickParams& params);

  MList<MContent, MItemType::OwnedPointer> Pages;
  MContainer* PagesContainer = nullptr;
  MLayoutSwitch* SwitchLayout = nullptr;
  MTimeLine* TimeLine = nullptr;
  MList<MContainer, MItemType::BorrowedPointer> PageContainers;
  MButton* NextButton = nullptr;
  MButton* PreviousButton = nullptr;
  MButton* CancelButton = nullptr;
  MLayoutBottom* ButtonLayout = nullptr;
  int CurrentPage = 0;
};

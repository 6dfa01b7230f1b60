#pragma once

#include <vector>

#include "core/MEventParams.h"
#include "installer/MSetupPage.h"

class MCheckBox;
class MXmlItem;

// The welcome and result pages: the "info" texts of a definition item one after the other, the
// programs and addresses of its "execute" items started as the sequence passes them, a check box
// for each labelled "execute" and, on the success page, the offer to search for updates.
// GUI thread only.
class MInfoSetupPage : public MSetupPage {
public:
  // item may be null (nothing to show); offerUpdate non-zero on the success page of a definition
  // with "updateaddress".
  MInfoSetupPage(MControl* parent, MString id, MXmlItem* item, char offerUpdate);

  // Restarts the sequence; true when there is no text to show.
  bool Do(int backwards) override;
  // Shows the next text (false) or lets the wizard move on (true).
  bool DoNext() override;
  // Runs what is left of the sequence.
  void DoExit() override;
  // Not while a started program is waited for: the walk may not go on beside that wait.
  bool IsExitAvailable() override;

  // Walks on through the sub-items, running "execute" items, to the next "info" item or null.
  MXmlItem* GetNextInfo();
  // The text of an "info" item; its title goes into title.
  MString GetInfoContent(MXmlItem& info, MString& title);
  void OnExecuteChange(MOnNotifyParams& params);
  // On the error page: what failed, what is left and what to do, paragraphs apart by "\n\n". The
  // page then always shows it, in place of the "error" text's guess, below the definition's own
  // first text, or alone when the definition has none.
  void SetFailure(MString const& text);

  MStaticHeader* header = nullptr;
  MStaticMultiLine* infoText = nullptr;
  MXmlItem* infoItem = nullptr;
  int infoIndex = 0;

private:
  void RunExecute(MXmlItem& execute);
  // Starts the program and returns once it has ended; the windows answer meanwhile.
  void AwaitProgram(MString const& destination);
  // Names the files the installation left out (Ignore) below a success text.
  void AddSkippedFiles(MString& text);
  MString FailureMarkup() const;

  // The definition item each check box switches on and off.
  struct Box {
    MCheckBox* box;
    MXmlItem* item;
  };
  std::vector<Box> boxes_;
  MString failure_;
  bool failureShown_ = false;
  bool awaiting_ = false;
};

#pragma once

#include "widgets/MPanel.h"
#include "widgets/MStatic.h"

class MException;
class MSetupWindow;

// One page of the setup wizard. The wizard links its pages into a chain; Process brings the
// chain to a page: a page whose Do answers true is skipped (it still commits its choices through
// DoNext, in either direction), the first page that does not skip is shown, and every page
// reached runs its RunPage. The three buttons of the wizard act on the page on screen.
// GUI thread only.
class MSetupPage : public MPanel {
public:
  MSetupPage(MControl* parent, MString id);

  // true: skip this page. backwards is 1 when the chain is walked backwards.
  virtual bool Do(int backwards);
  // The page's own work once it was reached.
  virtual void RunPage();
  virtual bool IsNextAvailable();
  virtual bool IsPrevAvailable();
  virtual bool IsExitAvailable();
  // Commits the page's choices; false keeps the page on screen.
  virtual bool DoNext();
  virtual bool DoPrev();
  virtual void DoExit();

  void Process(int backwards);
  void ActualiseButtons();
  // Puts the keyboard focus on the page's first enabled control that takes input, else on the
  // first button that works.
  void FocusFirstInput();
  void ProcessNextClick();
  void ProcessPrevClick();
  void ProcessExitClick();
  // The text with the wizard's path macros expanded.
  MString ExpandPathString(MString const& text);

  // Hides the page, processes the wizard's error page and then shows the message, parented to
  // this page: how errors of the chain and of the button actions reach the user.
  void ShowFailure(MException const& error);

  // The position in the wizard's page list, -1 when the page is not in it.
  int GetPageIndex();
  // The wizard this page belongs to; throws when it is in none.
  MSetupWindow& GetSetupWindow() const;

  MSetupPage* nextPage = nullptr;
  MSetupPage* prevPage = nullptr;
  int finalPage = 0;
  // The page has been painted since it last came on screen (the wizard's paint sets it).
  bool drawn = false;
};

// The green heading at the top of a page: its text as rich-text mark-up.
class MStaticHeader : public MStaticMultiLine {
public:
  MStaticHeader(MControl* parent, MString const& id, MString const& text);
  // A non-empty text is put into the heading's pattern unchanged (its own tags take effect).
  void SetText(MString const& text);
};

/*
 * Moves a setup wizard along its linked pages and handles its Next, Previous and Exit clicks.
 * Process asks a page whether it can be skipped: a skipped page passes control on in the same
 * direction, the other becomes the window's current page, with buttons and focus set afresh.
 * Clicks check the page's own conditions, hide it and start Process on its neighbour. The run's
 * result, the failure flag and the error and abort pages are kept in the shared window, so
 * navigation needs the page to be inside one.
 */
#include "installer/MSetupPage.h"

#include "core/MError.h"
#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "installer/MSetupWindow.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"

namespace {

// The first visible control below root, in order, that is enabled and takes keys. A read-only
// text counts (its keys scroll it): Tab then walks the page in order before the buttons, instead
// of leaving a page's only tick for Previous at once.
MControl* FirstInput(MControl& root) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    MControl& child = *root.Children[i];
    if (!child.Flags.Visible) continue;
    // Depth first: a focusable control wins over its own children, and a hidden one is passed over
    // with everything inside it.
    if (child.IsFocusable()) return &child;
    if (MControl* inner = FirstInput(child)) return inner;
  }
  return nullptr;
}

}  // namespace

MSetupPage::MSetupPage(MControl* parent, MString id) : MPanel(parent, id, 0) {
  Flags.Visible = false;
  LayoutPlacement = MAlignment::Center;
}

bool MSetupPage::Do(int) { return false; }
void MSetupPage::RunPage() {}
bool MSetupPage::IsNextAvailable() { return true; }
bool MSetupPage::IsPrevAvailable() { return true; }
bool MSetupPage::IsExitAvailable() { return true; }
bool MSetupPage::DoNext() { return true; }
bool MSetupPage::DoPrev() { return true; }
void MSetupPage::DoExit() {}

MSetupWindow& MSetupPage::GetSetupWindow() const {
  // The cast also yields null when Window itself is null, so a page without a window throws too.
  auto* window = dynamic_cast<MSetupWindow*>(Window);
  if (!window) MThrow(0, "The page is not in a setup window.");
  return *window;
}

int MSetupPage::GetPageIndex() {
  auto& pages = GetSetupWindow().pages;
  for (int i = 0; i < pages.GetCount(); ++i)
    if (pages[i] == this) return i;
  return -1;
}

void MSetupPage::ShowFailure(MException const& error) {
  MSetupWindow& window = GetSetupWindow();
  SetVisible(0);
  if (window.errorPage) window.errorPage->Process(0);
  MShowError(MContent(error.message, MContent::SingleLine), this);
}

void MSetupPage::Process(int backwards) {
  MSetupWindow& window = GetSetupWindow();
  // Set before Do runs, so the installation counts as failed even if the error page skips itself.
  if (this == window.errorPage) window.failed = true;
  try {
    if (Do(backwards)) {
      MSetupPage* target = backwards == 1 ? prevPage : nextPage;
      if (target) {
        // The answer is ignored here: a skipped page cannot hold up the chain, unlike on a Next
        // click.
        DoNext();
        SetVisible(0);
        target->Process(backwards);
      } else {
        window.EndRun(MModalValue::Ok);
      }
    } else {
      window.currentPage = this;
      drawn = false;
      SetVisible(1);
      ActualiseButtons();
      FocusFirstInput();
    }
  } catch (MException& e) {
    ShowFailure(e);
  }
  // Reached on every path, also after a skip or a failure. Since the target's Process has returned
  // by then, skipped pages do this work last: if page 1 skips to page 2, RunPage runs for 2, then
  // for 1. What a target's RunPage throws lands in the catch of the page that skipped to it.
  Initialize();
  FlushMessages();
  RunPage();
}

void MSetupPage::FocusFirstInput() {
  // Where the keyboard starts must show and act: never a disabled or hidden button.
  MSetupWindow& window = GetSetupWindow();
  MControl* first = FirstInput(*this);
  // Relies on ActualiseButtons having run first, as it decides which buttons can take the focus.
  for (MButton* button : {window.prevButton, window.nextButton, window.exitButton})
    if (!first && button && button->IsFocusable()) first = button;
  if (first) first->SetFocus();
}

void MSetupPage::ActualiseButtons() {
  MSetupWindow& window = GetSetupWindow();
  int const index = GetPageIndex();
  int const last = window.pages.GetCount() - 1;
  window.nextButton->SetVisible(finalPage == 0);
  window.prevButton->SetVisible(finalPage == 0);
  // With five pages, index 4 turns Next off and index 0 turns Previous off, whatever the page
  // itself answers.
  window.nextButton->SetEnabled(index != last && IsNextAvailable());
  window.prevButton->SetEnabled(index != 0 && IsPrevAvailable());
  window.exitButton->SetVisible(IsExitAvailable());
}

void MSetupPage::ProcessNextClick() {
  MSetupWindow& window = GetSetupWindow();
  if (GetPageIndex() == window.pages.GetCount() - 1) return;
  if (!IsNextAvailable()) return;
  if (!DoNext()) return;
  if (nextPage) {
    SetVisible(0);
    nextPage->Process(0);
  } else {
    window.EndRun(MModalValue::Ok);
  }
}

void MSetupPage::ProcessPrevClick() {
  if (GetPageIndex() == 0) return;
  if (!IsPrevAvailable()) return;
  if (!DoPrev()) return;
  if (!prevPage) return;
  SetVisible(0);
  prevPage->Process(1);
}

void MSetupPage::ProcessExitClick() {
  MSetupWindow& window = GetSetupWindow();
  if (finalPage) {
    DoExit();
    window.EndRun(MModalValue::Cancel);
    return;
  }
  MXmlItem& root = window.GetDefinition();
  // GetAttribute names no attribute: it reads the one HasAttribute has just found, so keep the two
  // calls together.
  MString const question = root.HasAttribute(MString("exitconfirm"))
                               ? root.GetAttribute()
                               : MTranslated("Are you sure you want to exit the installation.");
  if (!MShowYesNo(MContent(question, MContent::SingleLine), this, 1)) return;
  DoExit();
  SetVisible(0);
  if (window.abortPage) window.abortPage->Process(0);
}

MString MSetupPage::ExpandPathString(MString const& text) { return GetSetupWindow().ExpandPathString(text); }

// ---- the heading ----

MStaticHeader::MStaticHeader(MControl* parent, MString const& id, MString const& text)
    : MStaticMultiLine(parent, id, MString(), 8) {
  SetText(text);
  Flags.Plastic = true;
}

void MStaticHeader::SetText(MString const& text) {
  if (text.IsEmpty()) {
    SetContent(MContent(MString(), MContent::SingleLine));
    return;
  }
  MContent content;
  // "Welcome" becomes "<left><l1><cgreen>Welcome</left><p>".
  MString const markup(MStringFormatter(MString("<left><l1><cgreen>{0}</left><p>")).arg(text));
  content.Change().SetSTML(markup);
  // Kept as the text too (not painted beside the document), so what the heading shows can be read.
  content.Change().text = markup;
  SetContent(content);
}

#pragma once

#include "core/MList.h"
#include "core/MString.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "installer/MSetupButtonRow.h"

class MButton;
class MLargeResourceLibrary;
class MLayoutSwitch;
class MSetupPage;
class MXmlItem;
struct MOnClickParams;

// The setup wizard: a header band (the definition's "topimage" or the caption), an optional
// picture on the left, a stack of pages of which one is on screen, and the Previous, Next and
// Exit buttons. Its constructor first offers to run the uninstallers of software the definition
// says must go, then builds the path macros and the pages the definition asks for, links them
// into a chain and processes the first page (which may already run the installation). Its
// members are the pages' shared state. GUI thread only.
class MSetupWindow : public MControl {
public:
  // Creates the pages of the chain and the two result pages; the wizard's own one builds them
  // from the definition, tests give their own pages.
  class PageFactory {
  public:
    virtual ~PageFactory() = default;
    // The chain pages in order, each appended to window.pages as it is created.
    virtual void CreateChainPages(MSetupWindow& window) const;
    // The abort ("onabort") or error ("onerror") page for the definition item (may be null).
    virtual MSetupPage* CreateResultPage(MSetupWindow& window, MString const& id, MXmlItem* item) const;
  };

  explicit MSetupWindow(MLargeResourceLibrary& library);
  MSetupWindow(MLargeResourceLibrary& library, PageFactory const& factory);
  ~MSetupWindow() override;

  // Rebuilds the system-folder macros, dropping every added one.
  void InitPathMacros();
  // Appends the macro "{name}".
  void AddPathMacro(MString const& name, MString const& value);
  // The text with every macro replaced, pass after pass while a pass replaces something; a
  // macro that names itself, directly or through others, stops after 32 passes or once the text
  // passes 64 KiB, as it stands.
  MString ExpandPathString(MString const& text) const;

  void OnNext(MOnClickParams& params);
  void OnPrev(MOnClickParams& params);
  void OnExit(MOnClickParams& params);

  // The window manager's close is the wizard's Exit (asked for on an ordinary page, ignored
  // while Exit is unavailable); it never closes the window by itself.
  bool CanClose() override;
  // Escape is the Exit button wherever the focus is, and so is Return on a page without Next (a
  // result page): a press clicks it while it shows.
  int PostEvent(MSystemEventParams const& event) override;
  // A click on the button row before the page on screen has been drawn presses nothing, nor does
  // the second click of a double click whose first went on to this page: a double click on Next
  // must not press the next page's button unseen.
  int PreEvent(MControl* target, MSystemEventParams const& event) override;
  // A paint of the wizard paints what the page on screen marked when it came (the page itself has
  // no surface of its own): the page counts as drawn from there on.
  bool PaintBackground(MDrawer& drawer) override;

  // The definition: the payload's header item.
  MXmlItem& GetDefinition() const;
  // Ends the wizard's run with the value. Before the modal run has started (a chain that ends
  // inside the constructor) the value is kept, and RunModal answers it without a modal run.
  void EndRun(MModalValue::Enum value);
  // The modal run with no owner, or the value of an end asked for before it.
  int RunModal();

  MBitmap leftImage;
  MBitmap topImage;
  // The border around each control of the button row (pixels).
  static constexpr int ButtonRowBorder = MSetupButtonRow::Border;

  MList<MSetupPage, MItemType::BorrowedPointer> pages;
  MButton* exitButton = nullptr;
  MButton* nextButton = nullptr;
  MButton* prevButton = nullptr;
  MSetupPage* errorPage = nullptr;
  MSetupPage* abortPage = nullptr;
  MSetupPage* currentPage = nullptr;
  MString productName;
  MLargeResourceLibrary& library;
  MStringList macroNames;
  MStringList macroValues;
  MString configurationId;
  MString installedSetupPath;
  // The files the user chose to leave out when they could not be written (Ignore); the success
  // page names them.
  MStringList skippedFiles;
  // An old copy of a replaced file that the installation could not remove (the first one); the
  // success page tells that the next run removes it.
  MString leftBackup;
  // The run reached its error page: the installation failed or could not start.
  bool failed = false;
  int showComponents = 0;
  int adminRights = 0;
  int x64 = 0;

private:
  void Build(PageFactory const& factory);
  void RemoveSoftwareFirst();
  // Reads the archived TGA of the definition item into bitmap.
  void LoadImage(MXmlItem& item, MBitmap& bitmap);
  // The chain as created so far: linked, sized and put into the switch; the first page shown.
  void LinkPages();
  // The button's action on the page on screen; an error goes to the error page.
  template <class Action>
  void OnButton(Action action);

  MLayoutSwitch* switchLayout_ = nullptr;
  MControl* buttonRow_ = nullptr;
  MSetupPage* pressedPage_ = nullptr;  // the page of the last press on the button row
  bool secondPressDropped_ = false;
  bool runStarted_ = false;
  int earlyEnd_ = MModalValue::None;
};

// Starts an uninstaller found for software the definition names: from an elevated process only a
// program that root owns and no one else may write, in folders likewise; otherwise nothing runs
// and a line goes to standard error. The single argument "uninstall"; waits for its end.
void MRunUninstaller(MString const& program);

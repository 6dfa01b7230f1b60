/*
 * Sets up the wizard window and steers its run. Construction goes through Build, which offers to
 * run the uninstallers the definition names, fills the path macros, lays out images, pages and
 * buttons, and enters the first page as its last step. The page factory fills the page list,
 * LinkPages turns that list into a chain, and the abort and error pages join afterwards, outside
 * the chain. Button clicks are handed to the current page, while PreEvent and PostEvent filter
 * presses and keys around them. EndRun may come before RunModal, so the two share the early
 * result.
 */
#include "installer/MSetupWindow.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "gui/MStyle.h"
#include "gui/MSystemEventParams.h"
#include "installer/MSetupButtonRow.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupPage.h"
#include "installer/MSetupPages.h"
#include "io/MFile.h"
#include "io/MFileSystem.h"
#include "io/MLargeResourceLibrary.h"
#include "io/MRootOwnership.h"
#include "io/MSystemPath.h"
#include "io/MXmlItem.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MPanel.h"
#include "widgets/MStatic.h"

namespace {

MXmlItem* FindItem(MXmlItem& root, char const* name) { return root.GetExistingSubItem(MString(name)); }

}  // namespace

// A refusal returns without throwing, so RemoveSoftwareFirst simply goes on with its next program.
// The ownership test looks at the same corrected path that is started below; for an effective user
// other than root it is skipped.
void MRunUninstaller(MString const& program) {
  // The search along PATH is for commands; an uninstaller is a file of its own.
  MString const path = MFile::GetCorrectPath(program);
  std::string system;
  // Root runs only a file that nobody else could have replaced: root's alone in root's folders,
  // where a sticky folder (/tmp) lets nobody else replace what root owns in it.
  if (geteuid() == 0 &&
      (!MFileSystem::ToSystemPath(path, system) ||
       !MRootOwnership::IsRootOnly(system, MRootOwnership::Kind::File, MRootOwnership::Above::EveryOrSticky))) {
    std::fprintf(stderr, "Uninstaller not started: it may be changed by others than root: %s\n", system.c_str());
    return;
  }
  MStringList arguments;
  arguments.Add(MString("uninstall"));
  MFile::ExecuteFile(path, &arguments, MString(), 1);
}

// ---- page factory ----

void MSetupWindow::PageFactory::CreateChainPages(MSetupWindow& window) const {
  // The order of the Add calls is the order of the wizard, as LinkPages chains the pages by their
  // index. The processing and success pages do not depend on the definition, so a definition with
  // only "files" gives components, processing, onsuccess. The success page is made even where its
  // item is missing, with a null item.
  MXmlItem& root = window.GetDefinition();
  if (MXmlItem* item = FindItem(root, "onstart"))
    window.pages.Add(new MInfoSetupPage(&window, MString("onstart"), item, 0));
  if (MXmlItem* item = FindItem(root, "licence"))
    window.pages.Add(new MLicenceSetupPage(&window, MString("licence"), item));
  if (FindItem(root, "configuration")) window.pages.Add(new MConfigurationSetupPage(&window, MString("configuration")));
  if (FindItem(root, "files")) window.pages.Add(new MComponentSetupPage(&window, MString("components")));
  if (FindItem(root, "directory")) window.pages.Add(new MDirectorySetupPage(&window, MString("directories")));
  window.pages.Add(new MProcessingSetupPage(&window, MString("processing")));
  auto* success = new MInfoSetupPage(&window, MString("onsuccess"), FindItem(root, "onsuccess"),
                                     root.HasAttribute(MString("updateaddress")) ? 1 : 0);
  success->finalPage = 1;
  window.pages.Add(success);
}

// The caller marks the page as final and adds it to the page list and the switch layout; this only
// makes it.
MSetupPage* MSetupWindow::PageFactory::CreateResultPage(MSetupWindow& window, MString const& id, MXmlItem* item) const {
  return new MInfoSetupPage(&window, id, item, 0);
}

// ---- construction ----

MSetupWindow::MSetupWindow(MLargeResourceLibrary& archive) : MSetupWindow(archive, PageFactory()) {}

// The factory is used during Build and not kept, so the temporary one of the other constructor
// lives long enough.
MSetupWindow::MSetupWindow(MLargeResourceLibrary& archive, PageFactory const& factory)
    : MControl(nullptr, MString("MSetupWindow")), library(archive) {
  Build(factory);
}

MSetupWindow::~MSetupWindow() {
  macroNames.Clear();
  macroValues.Clear();
}

MXmlItem& MSetupWindow::GetDefinition() const { return library.header; }

// Gathers the programs that exist, asks once for all of them and runs them in the order of the
// definition. With nothing found no question is asked, and a "no" leaves the software in place
// while Build goes on.
void MSetupWindow::RemoveSoftwareFirst() {
  MXmlItem& root = GetDefinition();
  MStringList names, programs;
  MPointerList<MXmlItem> items;
  MSetupDefinition::GetSubItems(root, MString("uninstall"), items);
  for (int i = 0; i < items.GetCount(); ++i) {
    MXmlItem& item = *items[i];
    MGuarded("Uninstall", [&] {
      MString const name = item.GetValue();
      MString program;
      if (item.HasAttribute(MString("Execute")))
        program = item.GetAttribute();
      else
        program = MFile::GetSoftwareInstallationPath(name) << "/setup.app/Contents/MacOS/setup.bin";
      // Both lists grow together, and only after the lookups that may throw, so a product that is
      // not found adds neither a name to the question nor a program to run.
      if (MFile::Exists(program)) {
        names.Add(name);
        programs.Add(program);
      }
    });
  }
  if (names.GetCount() == 0) return;
  MString question = MTranslated("Setup needs to uninstall following software from your computer.");
  question << "\n\n" << names.GetString(MString("\n")) << "\n\n" << MTranslated("Do you want to proceed?");
  if (!MShowYesNo(MContent(question, MContent::SingleLine), nullptr, 1)) return;
  for (int i = 0; i < programs.GetCount(); ++i) {
    try {
      MRunUninstaller(programs[i]);
    } catch (MException&) {
      // A failing uninstaller does not stop the next one or the installation.
    }
  }
}

void MSetupWindow::LoadImage(MXmlItem& item, MBitmap& bitmap) {
  MStream* stream = library.GetFile(item, 0);
  // Made after GetFile has returned, so a failed GetFile releases nothing, while a LoadTGA that
  // throws still gives the stream back.
  MScopeGuard release([&] { library.ReleaseFile(item, stream); });
  bitmap.LoadTGA(*stream);
}

void MSetupWindow::Build(PageFactory const& factory) {
  RemoveSoftwareFirst();
  // The macros stand before the factory makes any page, so a page can expand paths from its
  // constructor on.
  InitPathMacros();
  adminRights = 1;
  MXmlItem& root = GetDefinition();
  productName = root.GetExistingAttribute(MString("name"));
  MString caption = productName;
  caption << MTranslated(" installer");

  MakeWindow(nullptr, caption, 1, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
  // Without a system caption, the band added below carries the title or the top image.
  SetCaptionType(MCaptionType::None);
  SetCaptionButtons(MSet<char>());
  Flags.MoveByCaptionOnly = false;
  Flags.AutoSaveState = false;
  if (Style) {
    int const border = std::max(Style->GetMetrics(MStyleMetrics::WindowBorderSizeX),
                                Style->GetMetrics(MStyleMetrics::WindowBorderSizeY));
    // ResizeBorder is a signed char: a metric of 200 is held at 127, where the bare cast would
    // turn it into -56.
    ResizeBorder = static_cast<signed char>(std::min(border, 127));
  }

  MContent header(caption, MContent::SingleLine);
  if (MXmlItem* item = FindItem(root, "topimage")) {
    LoadImage(*item, topImage);
    header = MContent(topImage, MSet<unsigned char>());
  }
  auto* gradient = new MPanelGradientBlack(this, MString("gradient"), header, 1);
  gradient->SetFont(MStdFont::Large3);
  // The band stands for the system caption: a long product name never widens the window.
  if (!FindItem(root, "topimage")) gradient->Flags.IgnoreClientAreaWidth = true;
  (new MLayoutTop(this))->Add(gradient);

  auto* bottom = new MLayoutBottom(this);

  if (MXmlItem* item = FindItem(root, "leftimage")) {
    LoadImage(*item, leftImage);
    MContent picture(leftImage, MSet<unsigned char>());
    picture.Change().SetBorderSize(MVector2DT<int>(0, 0));
    (new MLayoutLeft(this))->Add(new MStatic(this, MString("leftimage"), picture, 0));
  }

  new MLayoutOccupyBorder(this, 8, 8, 8, 0);
  switchLayout_ = new MLayoutSwitch(this);
  switchLayout_->AllControlsCount = true;

  factory.CreateChainPages(*this);
  LinkPages();

  // The result pages are added after LinkPages has run; before it, onsuccess would get onabort as
  // its next page. For the same reason they must be put into the switch layout here, which
  // LinkPages did for the chain.
  abortPage = factory.CreateResultPage(*this, MString("onabort"), FindItem(root, "onabort"));
  abortPage->finalPage = 1;
  pages.Add(abortPage);
  switchLayout_->Add(abortPage);
  errorPage = factory.CreateResultPage(*this, MString("onerror"), FindItem(root, "onerror"));
  errorPage->finalPage = 1;
  pages.Add(errorPage);
  switchLayout_->Add(errorPage);

  MSetupButtonRow row(*this, *bottom);
  // PreEvent finds out whether a press is on the button row by looking for this band among the
  // target's parents.
  buttonRow_ = row.band;
  // The member pointer says where the finished button is stored and also tells Exit from the other
  // two.
  struct Entry {
    char const* id;
    char const* caption;
    MButton** member;
    void (MSetupWindow::*handler)(MOnClickParams&);
  };
  Entry const buttons[] = {{"Prev", "< Previous", &prevButton, &MSetupWindow::OnPrev},
                           {"Next", "Next >", &nextButton, &MSetupWindow::OnNext},
                           {"Exit", "Exit", &exitButton, &MSetupWindow::OnExit}};
  for (Entry const& entry : buttons) {
    // Exit at the right end: every button keeps its own size and place when Exit is hidden on the
    // processing page and Previous and Next on the result pages.
    MButton* button = row.Add(MString(entry.id), MContent(MTranslated(entry.caption), MContent::SingleLine),
                              entry.member == &exitButton);
    button->OnButtonClick.Add(this, entry.handler);
    *entry.member = button;
  }
  // Return in a page's field (a folder edit) goes on as Next does; the button keeps the row's font.
  nextButton->SetDefault();
  nextButton->SetFont(MStdFont::Large1);
  nextButton->SetFocus();

  Flags.CloseOnEscape = false;
  showComponents = 1;
  // Comes last because the page may already use the buttons and the result pages. An EndRun called
  // from here is remembered for RunModal, as the run has not started.
  if (pages.GetCount() > 0) pages[0]->Process(0);
}

// The first page gets a null prevPage, and the last one's nextPage is not touched here.
void MSetupWindow::LinkPages() {
  MSetupPage* previous = nullptr;
  for (int i = 0; i < pages.GetCount(); ++i) {
    MSetupPage* page = pages[i];
    if (previous) previous->nextPage = page;
    page->prevPage = previous;
    page->MinimalClientSize = MVector2DT<int>(400, 0);
    switchLayout_->Add(page);
    previous = page;
  }
  switchLayout_->ShowControl(pages.GetCount() > 0 ? pages[0] : nullptr, 1);
  MinimalClientSize = MVector2DT<int>(750, 400);
}

// ---- the run ----

void MSetupWindow::EndRun(MModalValue::Enum value) {
  // Before RunModal there is no modal loop to end, so the value is stored. The first one wins:
  // Cancel followed by another value stays Cancel.
  if (!runStarted_) {
    if (earlyEnd_ == MModalValue::None) earlyEnd_ = value;
    return;
  }
  EndModal(value);
}

int MSetupWindow::RunModal() {
  // A run that ended during construction returns its value without entering the modal loop. The
  // flag is set before DoModal so that an EndRun from inside the loop ends it.
  if (earlyEnd_ != MModalValue::None) return earlyEnd_;
  runStarted_ = true;
  return DoModal(nullptr);
}

template <class Action>
void MSetupWindow::OnButton(Action action) {
  // The page is held here because the action may change currentPage; a failure is then shown by
  // the page whose button was clicked.
  MSetupPage* page = currentPage;
  if (!page) return;
  try {
    action(*page);
  } catch (MException& e) {
    page->ShowFailure(e);
  }
}

void MSetupWindow::OnNext(MOnClickParams&) {
  OnButton([](MSetupPage& page) { page.ProcessNextClick(); });
}

void MSetupWindow::OnPrev(MOnClickParams&) {
  OnButton([](MSetupPage& page) { page.ProcessPrevClick(); });
}

void MSetupWindow::OnExit(MOnClickParams&) {
  OnButton([](MSetupPage& page) { page.ProcessExitClick(); });
}

// The answer is always false: a request to close becomes a click on Exit, and the page decides
// what follows. Where Exit is hidden or the page does not offer it, the request has no effect.
bool MSetupWindow::CanClose() {
  if (currentPage && exitButton && exitButton->Flags.Visible && currentPage->IsExitAvailable()) {
    MOnClickParams params(exitButton, 0, 0);
    OnExit(params);
  }
  return false;
}

int MSetupWindow::PostEvent(MSystemEventParams const& event) {
  using E = MSystemEventParams;
  if (int const taken = MSetupButtonRow::PressOnEscape(event, exitButton)) return taken;
  // Return reaches here when Next, the default button, is hidden: on a result page Exit is the
  // only way on, as Finish is in other wizards.
  if ((event.type != E::KeyDown && event.type != E::KeyUp) || event.key != E::KeyCodeReturn || !nextButton ||
      nextButton->IsVisible())
    return MControl::PostEvent(event);
  if (event.type == E::KeyDown && exitButton && exitButton->IsVisible() && exitButton->IsEnabled())
    exitButton->Click(0, 0);
  // The release of Return is taken as well but clicks nothing, and so is a press while Exit is
  // hidden or disabled.
  return 1;
}

int MSetupWindow::PreEvent(MControl* target, MSystemEventParams const& event) {
  using E = MSystemEventParams;
  bool const press = event.type == E::LeftDown || event.type == E::LeftDoubleClick;
  if (press || event.type == E::LeftUp) {
    bool onRow = false;
    for (MControl* c = target; c && !onRow; c = c->Parent) onRow = c == buttonRow_;
    // Until PaintBackground has marked the page as drawn, a press on the row was aimed at what the
    // screen showed before, so it is swallowed.
    if (onRow && currentPage && !currentPage->drawn) {
      if (press) return 1;
      // A release ends the press where it began, but clicks nothing: it goes there from outside.
      MSystemEventParams away = event;
      away.x = away.y = -0x7FFF;
      EventDispatcher(away);
      return 1;
    }
    // The second press of a double click belongs to the first: where that one went on to another
    // page, it presses nothing there (its record, nor the press that follows it untaken).
    if (onRow && event.type == E::LeftDoubleClick && currentPage != pressedPage_) {
      // For example, a press on Next is recorded with page A and its click leads to page B; the
      // double click then finds B current instead of A and is dropped.
      secondPressDropped_ = true;
      return 1;
    }
    // The flag is cleared by the next press or release that gets this far, so it drops at most one
    // press; a new press after a release counts again.
    bool const dropped = std::exchange(secondPressDropped_, false);
    if (onRow && event.type == E::LeftDown) {
      if (dropped) return 1;
      pressedPage_ = currentPage;
    }
  }
  return MControl::PreEvent(target, event);
}

bool MSetupWindow::PaintBackground(MDrawer& drawer) {
  if (currentPage) currentPage->drawn = true;
  return MControl::PaintBackground(drawer);
}

// ---- path macros ----

void MSetupWindow::AddPathMacro(MString const& name, MString const& value) {
  // Name and value are added in step, as ExpandPathString pairs them by index.
  macroNames.Add(MString(MStringFormatter(MString("{{{0}}}")).arg(name)));
  macroValues.Add(value);
}

void MSetupWindow::InitPathMacros() {
  macroNames.Clear();
  macroValues.Clear();
  for (int kind = 0; kind <= MFile::SystemPath::UserDataTemp; ++kind) {
    MGuarded("Creating path macros", [&] {
      // Named only: a folder is made by the step that writes into it, not by opening the wizard.
      MString path = MFile::SystemPath::Locate(static_cast<MFile::SystemPath::Enum>(kind));
      // Names is read only up to Logs; later kinds get an empty keyword.
      MString const keyword(kind <= MFile::SystemPath::Logs ? MFile::SystemPath::Names[kind] : "");
      MString name = keyword;
      AddPathMacro(name << "32", path);
      // On x64 a path "/Data (x86)" stays so under the name with 32, while the plain name and the
      // one with 64 get "/Data".
      if (x64) path.ReplaceAll(MString(" (x86)"), MString());
      AddPathMacro(keyword, path);
      if (x64) {
        // The << above changed name itself, so it starts again from the keyword; otherwise it
        // would end in "3264".
        name = keyword;
        AddPathMacro(name << "64", path);
      }
    });
  }
  AddPathMacro(MString(".exe"), MString(MFile::PostfixEXE));
}

MString MSetupWindow::ExpandPathString(MString const& text) const {
  // A macro whose value names itself, directly or through others, would replace for ever.
  constexpr int kMaxPasses = 32;
  // The length is tested between passes, so the result may end up longer than this.
  constexpr int kMaxLength = 64 * 1024;
  MString result = text;
  // Passes repeat because a value may hold other macros. If A's value names B and B comes earlier
  // in the list, the first pass replaces A, the second B, and the third finds nothing and stops.
  // At either limit the text is returned with the macros still in it.
  for (int pass = 0; pass < kMaxPasses && result.GetLength() <= kMaxLength; ++pass) {
    int replaced = 0;
    for (int i = 0; i < macroNames.GetCount(); ++i) replaced += result.ReplaceAll(macroNames[i], macroValues[i]);
    if (replaced == 0) break;
  }
  return result;
}

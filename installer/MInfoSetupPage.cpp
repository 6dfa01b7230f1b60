#include "installer/MInfoSetupPage.h"

#include <memory>

#include "core/MError.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTranslator.h"
#include "gui/MLayouts.h"
#include "installer/MInstallationFolder.h"
#include "installer/MRecordTrust.h"
#include "installer/MResultTexts.h"
#include "installer/MSetupConfig.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupWindow.h"
#include "io/MFile.h"
#include "io/MMLParser.h"
#include "io/MPathFormat.h"
#include "io/MXmlItem.h"
#include "widgets/MCheckBox.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MProgressWindow.h"
#include "widgets/MStatic.h"

namespace {

using MSetupDefinition::IsKeyword;
using MSetupDefinition::IsNamed;

// Rich text that keeps its mark-up as its text, so what a page shows can be read back.
MContent Markup(MString const& markup) {
  MContent content;
  content.Change().SetSTML(markup);
  content.Change().text = markup;
  return content;
}

constexpr char const* ErrorTitle = "Installation has not been completed.";

MString Format(char const* pattern, MString const& a) { return MString(MStringFormatter(MString(pattern)).arg(a)); }

}  // namespace

MInfoSetupPage::MInfoSetupPage(MControl* parent, MString id, MXmlItem* item, char offerUpdate)
    : MSetupPage(parent, id), infoItem(item) {
  header = new MStaticHeader(this, MString("title"), MString());
  (new MLayoutTop(this))->Add(header);

  infoText = new MStaticMultiLine(this, MString("info"), MString(), 8);
  infoText->MinimalClientSize = MVector2DT<int>(400, 400);
  infoText->Flags.Plastic = true;
  SetClientLayout(infoText);

  // Made from the last "execute" to the first: bottom layouts stack upwards, so the boxes read in
  // definition order from the top.
  MPointerList<MXmlItem> labelled;
  if (infoItem) {
    MPointerList<MXmlItem> executes;
    MSetupDefinition::GetSubItems(*infoItem, MString("execute"), executes);
    for (int i = 0; i < executes.GetCount(); ++i)
      if (!executes[i]->GetValue().IsEmpty()) labelled.Add(executes[i]);
  }
  for (int i = labelled.GetCount() - 1; i >= 0; --i) {
    auto* box = new MCheckBox(this, MString(), Markup(labelled[i]->GetValue()));
    box->SetCheck(MTypeStorage<char, char>(char(1)));
    boxes_.push_back({box, labelled[i]});
  }
  if (offerUpdate) {
    MXmlItem& update = *GetSetupWindow().GetDefinition().GetSubItem(MString("executeupdate"));
    if (MSetupDefinition::GetInteger(update, MString("enabled"), 0) != 0) {
      MString const offer = MTranslated(
          "<b>Search for updates</b><p>The sofware supports automatic update management. It is highly "
          "recommended to update it now.");
      auto* box = new MCheckBox(this, MString(), Markup(offer));
      box->SetCheck(MTypeStorage<char, char>(char(0)));
      update.SetAttribute(MString("enabled"), 0);
      boxes_.push_back({box, &update});
    }
  }
  for (Box const& b : boxes_) {
    (new MLayoutBottom(this))->Add(b.box);
    b.box->OnChange.Add(this, &MInfoSetupPage::OnExecuteChange);
    b.box->Flags.Plastic = true;
    b.box->LayoutRatio.y = 0;
    b.box->Flags.UpperCaseText = false;  // running text, often with an address in it
  }
  if (!boxes_.empty()) new MLayoutOccupyBorder(this, 0, 0, 0, 64);
}

bool MInfoSetupPage::Do(int) {
  infoIndex = 0;
  failureShown_ = false;
  return DoNext();
}

bool MInfoSetupPage::DoNext() {
  MXmlItem* info = GetNextInfo();
  bool const tell = !failure_.IsEmpty() && !failureShown_;
  // A failed run never ends without a word: the page tells it even without a text of its own.
  if (!info && !tell) return true;
  MString title(ErrorTitle);
  MString text;
  if (info) text = GetInfoContent(*info, title);
  // Told once: in place of the "error" text's guess (GetInfoContent), else below the text shown.
  if (tell && !failureShown_) {
    if (!text.IsEmpty()) text << "<p>";
    text << FailureMarkup();
    failureShown_ = true;
  }
  header->SetText(title);
  infoText->SetContent(Markup(text));
  return false;
}

void MInfoSetupPage::SetFailure(MString const& text) { failure_ = text; }

MString MInfoSetupPage::FailureMarkup() const {
  MString markup;
  int start = 0;
  for (int at; (at = failure_.Search(MString("\n\n"), start)) >= 0; start = at + 2)
    markup << MMarkup::EscapeText(failure_.GetSubString(start, at - start)) << "<p>";
  return markup << MMarkup::EscapeText(failure_.GetSubString(start, failure_.GetLength() - start));
}

void MInfoSetupPage::DoExit() {
  while (GetNextInfo()) {
  }
  MSetupPage::DoExit();
}

MXmlItem* MInfoSetupPage::GetNextInfo() {
  while (infoItem && infoIndex < infoItem->GetSubItemCount()) {
    MXmlItem& sub = *infoItem->GetSubItemAt(infoIndex);
    if (IsNamed(sub, "info")) {
      ++infoIndex;
      return &sub;
    }
    if (IsNamed(sub, "execute")) RunExecute(sub);
    ++infoIndex;
  }
  return nullptr;
}

void MInfoSetupPage::RunExecute(MXmlItem& execute) {
  MString const destination = ExpandPathString(MSetupDefinition::GetRequired(execute, MString("destination")));
  char const wait = static_cast<char>(MSetupDefinition::GetInteger(execute, MString("wait"), 0));
  bool const address = MPathFormat<0>::IsURL(destination);
  if (MSetupDefinition::GetInteger(execute, MString("enabled"), 1) == 0) return;
  if (!address && !MFile::Exists(destination)) return;
  try {
    // An address is opened for the invoking user; run as a program it would never open. A program
    // or bundle runs with the rights of the user the run is for: the user may have put it there.
    if (address)
      MFile::ExecuteWWW(destination);
    else if (wait)
      AwaitProgram(destination);
    else
      MFile::ExecuteUntrustedFile(destination, MRecordTrust::RunUser(), MPathFormat<0>::ExtractPath(destination), 0);
  } catch (MException const& e) {
    MShowError(MContent(e.message, MContent::SingleLine), this);
  }
}

void MInfoSetupPage::AwaitProgram(MString const& destination) {
  // The program is waited for on a thread of its own while a box over the wizard says so: the
  // windows paint and answer, and a lost display ends the process as in any other wait. Nothing
  // may stop the program, so the box has no Cancel and refuses a close, and the wizard refuses its
  // exit (a close of its window) until the program has ended.
  struct Program {
    MString path;
    MString folder;
    uid_t user;
  };
  auto const program = std::make_shared<Program>(Program{
      destination.GetOwnCopy(), MPathFormat<0>::ExtractPath(destination).GetOwnCopy(), MRecordTrust::RunUser()});
  MProgressWindow window(
      MContent(
          MStringFormatter(MTranslated("Waiting for {0} to end...")).arg(MPathFormat<0>::ExtractFileName(destination)),
          MContent::SingleLine),
      &GetSetupWindow(), 0.0, 1.0, 0.0, 0, 1, MString());
  for (MStatic* line : window.Lines) line->Flags.UpperCaseText = false;
  window.Show();
  awaiting_ = true;
  MScopeGuard awaited([this] { awaiting_ = false; });
  window.Await([program] { MFile::ExecuteUntrustedFile(program->path, program->user, program->folder, 1); }, [] {});
}

bool MInfoSetupPage::IsExitAvailable() { return !awaiting_ && MSetupPage::IsExitAvailable(); }

void MInfoSetupPage::AddSkippedFiles(MString& text) {
  MStringList const lines = MSkippedFilesLines(GetSetupWindow().skippedFiles);
  for (int i = 0; i < lines.GetCount(); ++i) text << "<p>" << MMarkup::EscapeText(lines[i]);
}

MString MInfoSetupPage::GetInfoContent(MXmlItem& info, MString& title) {
  // The product's name is shown as written, whatever mark-up characters it holds.
  MString const product = MMarkup::EscapeText(GetSetupWindow().productName);
  MString const type = info.HasAttribute(MString("type")) ? info.GetAttribute() : MString();
  if (IsKeyword(type, "introduction")) {
    title = Format("Welcome to {0} installation wizard.", product);
    return MString(MStringFormatter(MString("<p>You are going to install {0}.</p> It is strongly recommended that you "
                                            "uninstall any previous version of {1} and exit all programs before "
                                            "proceeding to installation. "))
                       .arg(product)
                       .arg(product));
  }
  if (IsKeyword(type, "success")) {
    title = MString("Installation successfully finished.");
    MString text = Format("<p>Thank you for choosing {0}. For more information about Quorvant products see <cgreen>",
                          product);
    text << MString(MSetupConfig::WebAddress) << MString("</cgreen>.");
    // Where it went: a folder typed on the folder page may not be the one the user had in mind.
    // Shortened as the boxes shorten a path, so that a long one leaves the sentence on the page;
    // the page wraps it at its slashes.
    MString const copy = GetSetupWindow().installedSetupPath;
    if (!copy.IsEmpty())
      text << MString(MStringFormatter(MTranslated("<p>{0} has been installed in {1}."))
                          .arg(product)
                          .arg(MMarkup::EscapeText(MShortenedFolder(MPathFormat<0>::ExtractPath(copy)))));
    AddSkippedFiles(text);
    if (!GetSetupWindow().leftBackup.IsEmpty())
      text << "<p>" << MMarkup::EscapeText(MBackupLeftText(GetSetupWindow().leftBackup));
    return text;
  }
  if (IsKeyword(type, "error")) {
    title = MString(ErrorTitle);
    // The real cause and what is left, where the run knows them, in place of the guess.
    if (!failure_.IsEmpty()) {
      failureShown_ = true;
      return FailureMarkup();
    }
    return MString(
        "An error occured during installation. It is usually caused by corrupt installation files or insufficient "
        "rights.");
  }
  if (IsKeyword(type, "abort")) {
    title = MString("Installation has been aborted.");
    return MString("You have aborted the installation. Launch the installation wizard again to install the software.");
  }
  title = info.HasAttribute(MString("title")) ? MMarkup::EscapeText(info.GetAttribute()) : MString();
  return info.GetValue();
}

void MInfoSetupPage::OnExecuteChange(MOnNotifyParams& params) {
  for (Box const& b : boxes_)
    if (b.box == params.sender) b.item->SetAttribute(MString("enabled"), static_cast<int>(b.box->GetCheck()));
}

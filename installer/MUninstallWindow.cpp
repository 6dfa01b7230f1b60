#include "installer/MUninstallWindow.h"

#include <cxxabi.h>

#include <string>

#include "core/MDateTime.h"
#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MJobThread.h"
#include "core/MLocale.h"
#include "core/MStringFormatter.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "gui/MEventLoop.h"
#include "gui/MLayouts.h"
#include "gui/MTimer.h"
#include "installer/MInstallationRecord.h"
#include "installer/MRunLock.h"
#include "installer/MSetupApplication.h"
#include "installer/MSetupButtonRow.h"
#include "installer/MSetupConfig.h"
#include "installer/MSetupDefinition.h"
#include "installer/MSetupStartUp.h"
#include "io/MFile.h"
#include "io/MFileLock.h"
#include "io/MFileStream.h"
#include "io/MFileSystem.h"
#include "io/MHTTPStream.h"
#include "io/MMLParser.h"
#include "io/MPathFormat.h"
#include "richtext/MContent.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MNoteWindow.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

struct NoteAddressSeam : MTestSeam<NoteAddressSeam, MString> {};
// Before each of the uninstallation's last steps: the step's number.
struct LastStepSeam : MTestSeam<LastStepSeam, void (*)(int)> {};

// Rich text that keeps its mark-up as its text, so what a box or caption shows can be read back.
MContent Markup(MString const& markup) {
  MContent content;
  content.Change().SetSTML(markup);
  content.Change().text = markup;
  return content;
}

// A 10-unit empty band between two rows.
void Gap(MControl& window) { new MLayoutOccupyBorder(&window, 0, 10, 0, 0); }

// The same band above what the next bottom layout docks.
void BottomGap(MControl& window) { new MLayoutOccupyBorder(&window, 0, 0, 0, 10); }

void AddTop(MControl& window, MControl* control) { (new MLayoutTop(&window))->Add(control); }

}  // namespace

#if M_TEST_SEAMS
void MSetUninstallNoteAddressForTests(MString const& address) { NoteAddressSeam::Set(address); }
void MSetUninstallStepForTests(void (*step)(int)) { LastStepSeam::Set(step); }
#endif

void MUninstallWindow::AtLastStep(LastStep step) {
  if (auto const seam = LastStepSeam::Get()) seam(static_cast<int>(step));
}

char const* const MUninstallWindow::Options[OptionCount] = {
    "I like it, I will install it again.",
    "It is too complicated for me.",
    "It is too slow.",
    "I just don't like it.",
    "It does not work... <i>(please specify what it does)</i>",
    "I use another software... <i>(please specify)</i>",
    "Something else... <i>(please specify)</i>",
};

MString MUninstallNoteKey(int year) {
  // The key has always been the wrapped 32-bit product; the server recomputes it so.
  auto const product = static_cast<std::int32_t>(static_cast<std::uint32_t>(year) *
                                                 static_cast<std::uint32_t>(MSetupConfig::NoteConstant));
  return MLocale::IntegerToString(static_cast<long long>(product), 10, 0, MChar(' '));
}

MUninstallWindow::MUninstallWindow(MControl* parent)
    : MWindow(parent, MString("uninstaller"), MTranslated("Uninstaller"), 1) {
  try {
    // A link standing at the state is refused like a corrupt state: the elevated uninstaller
    // must not read what another file names.
    MString const stateFile = MInstallationRecord::PathIn(MFile::GetCurrentPath());
    MFileStream file;
    file.Open(stateFile, MSet<unsigned char>(OpenRead | OpenNoLink));
    stateRead_ = fstat(file.GetDescriptor(), &stateStatus_) == 0;
    MInstallationRecord::Load(state, file, stateFile);
  } catch (MInstallationRecord::TooLarge& e) {
    MShowError(MContent(e.message, MContent::SingleLine), nullptr);
    return;
  } catch (MException&) {
    MShowError(MContent(MTranslated("Sorry. The software definition file has not been found."), MContent::SingleLine),
               nullptr);
    return;
  }
  loaded_ = true;
  Build();
}

// The note on a thread of its own, which owns its copies of what it sends and its cancellation.
// Destroyed, it cancels the note and waits for it only briefly: a note the cancel does not reach
// (a name lookup) finishes on its own.
class MUninstallWindow::NoteSending {
  struct Note {
    MString address, subject, key, text;
    MHTTPCancellation cancellation;
  };
  std::shared_ptr<Note> note_;

public:
  NoteSending(MString const& address, MString const& subject, MString const& key, MString const& text)
      : note_(std::make_shared<Note>()) {
    note_->address = address.GetOwnCopy();
    note_->subject = subject.GetOwnCopy();
    note_->key = key.GetOwnCopy();
    note_->text = text.GetOwnCopy();
    thread_ = std::make_unique<MJobThread>([note = note_] {
      // The note is a courtesy: whatever happens to it is dropped.
      MGuarded("MUninstallWindow::OnUninstall", [&note] {
        MNoteWindow::SendNoteToServer(note->address, note->subject, note->key, note->text, MString(), MString(),
                                      MString(), 0, &note->cancellation);
      });
    });
  }
  // A note the cancel reaches ends at once; one it does not is left after a short wait.
  ~NoteSending() {
    Cancel();
    thread_->EndsWithin(MControl::CancelledJobGraceMs);
  }
  NoteSending(NoteSending const&) = delete;
  NoteSending& operator=(NoteSending const&) = delete;

  void Cancel() { note_->cancellation.Cancel(); }
  bool HasEnded() { return thread_->EndsWithin(0); }

  // The moment of the event loop's clock at which the note is given up.
  long long deadline = 0;
  // Ends the wait for the note once it has ended or its time is up: the note's thread calls
  // nothing back, so the window looks.
  class Watch : public MTimer {
  public:
    static constexpr int PeriodMs = 20;
    std::function<bool()> done;
    std::function<void()> action;
    void OnTimer() override {
      if (!done()) return;
      MTimerList::Global.Remove(*this);
      action();
    }
  } timer;

private:
  std::unique_ptr<MJobThread> thread_;
};

MUninstallWindow::~MUninstallWindow() = default;

void MUninstallWindow::Build() {
  Flags.AutoSaveState = false;
  MString const name = state.GetExistingAttribute(MString("name"));
  MString caption = name;
  caption << MTranslated(" uninstaller");
  CreateGradientCaption(MContent(caption, MContent::SingleLine));
  softwareName = name;

  MString const question =
      MString(MStringFormatter(MTranslated("Are you sure you want to uninstall {0}?")).arg(softwareName));
  auto* top = new MStatic(this, MString("top"), MContent(question, MContent::SingleLine));
  top->LayoutRatio.x = 0;
  top->SetFont(MStdFont::Large1);
  top->MinimalClientSize = MVector2DT<int>(500, 0);
  top->Flags.IgnoreClientAreaWidth = true;
  AddTop(*this, top);
  Gap(*this);

  auto* request = new MStaticMultiLine(
      this, MString("top2"),
      MTranslated("If you are certain you want to remove the software from your computer, please help us improve it "
                  "by selecting the reasons you are doing so. We would appreciate any information that would help "
                  "us make our software better. Thank you!"),
      8);
  request->Flags.Plastic = true;
  AddTop(*this, request);
  Gap(*this);

  for (int i = 0; i < OptionCount; ++i) {
    MString id("option");
    id << MLocale::IntegerToString(static_cast<long long>(i), 10, 0, MChar(' '));
    options[i] = new MCheckBox(this, id, Markup(MTranslated(Options[i])));
    options[i]->Flags.Plastic = true;
    options[i]->Flags.UpperCaseText = false;  // sentences, as the wizard's choices show them
    AddTop(*this, options[i]);
  }
  Gap(*this);

  details = new MMultiLineEdit(this, MString("details"), MString(), 1);
  details->SetCaption(MTranslated("Comments"), MCaptionType::Small);
  details->MinimalClientSize = MVector2DT<int>(0, 64);

  MSetupButtonRow buttons(*this, *new MLayoutBottom(this));
  auto makeButton = [&](char const* id, bool atRightEnd) {
    return buttons.Add(MString(id), MContent(MTranslated(id), MContent::SingleLine), atRightEnd);
  };
  uninstallButton = makeButton("Uninstall", false);
  uninstallButton->OnButtonClick.Add(this, &MUninstallWindow::OnUninstall);
  if (MSetupDefinition::GetInteger(state, MString("update"), 0) != 0) {
    updateButton = makeButton("Update", false);
    updateButton->OnButtonClick.Add(this, &MUninstallWindow::OnUpdate);
  }
  cancelButton = makeButton("Cancel", true);
  cancelButton->ModalValue = MModalValue::Cancel;

  // The status and the bar stand right above the buttons and the comment box takes the height
  // left between them and the reasons, so that no empty band opens while the rows wait hidden.
  progress = new MProgressBar(this, MString("progress"), 0.0, 100.0);
  info = new MStatic(this, MString("info"), MContent(MTranslated("Preparing..."), MContent::SingleLine));
  info->LayoutRatio.x = 100;
  for (MControl* row : {static_cast<MControl*>(progress), static_cast<MControl*>(info)}) {
    BottomGap(*this);
    (new MLayoutBottom(this))->Add(row);
  }
  BottomGap(*this);
  SetClientLayout(details);
  // A status and a bar at 0 % read as work going on while the window still waits for the answer.
  info->Flags.Visible = false;
  progress->Flags.Visible = false;

  MinimalClientSize = MVector2DT<int>(400, 0);
  Flags.CloseOnEscape = false;
  Flags.AutoSaveState = false;
  mainPath = state.GetExistingAttribute(MString("mainpath"));
}

int MUninstallWindow::RunModal() {
  if (!loaded_) return MModalValue::Ok;
  return DoModal(nullptr);
}

bool MUninstallWindow::Perform() {
  MFileLock lock;
  std::vector<MString> made;
  // Another run under way is told; this one has done nothing that failed.
  if (!MTakeInstallationLock(lock, &made)) return true;
  // The lock finished an uninstallation stopped among its last steps: the record went with it.
  MString const folder = MFile::GetCurrentPath();
  if (!MFile::IsSoftwareInstallationPath(folder)) {
    MLetGoOfStoppedRun(lock, MInstallationRecord::PathIn(folder), made);
    MTellWhatIsLeft(folder, true);
    return true;
  }
  MUninstallWindow window(nullptr);
  window.runLock_ = &lock;
  window.RunModal();
  return window.loaded_ && !window.failed_;
}

bool MUninstallWindow::CanClose() {
  if (finishing_) {
    EndRun();
    return false;
  }
  if (removing_) closeAsked_ = true;
  return !removing_;
}

MString MUninstallWindow::ComposeNote() const {
  MString reasons;
  for (int i = 0; i < OptionCount; ++i)
    if (options[i]->GetCheck()) reasons << Options[i] << "\n";
  MString comment = details->GetText();
  comment.CutOff();
  if (reasons.IsEmpty() && comment.IsEmpty()) return MString();
  reasons << "\n\n" << comment;
  return reasons;
}

void MUninstallWindow::SendNote(MString const& text) {
  // The note is a courtesy: whatever happens to it, the removal goes on.
  MGuarded("MUninstallWindow::OnUninstall", [&] {
    MString subject("UNINSTALLATION - ");
    subject << softwareName;
    MString address = NoteAddressSeam::Get();
    if (address.IsEmpty()) address = MString(MSetupConfig::NoteAddress);
    auto note =
        std::make_unique<NoteSending>(address, subject, MUninstallNoteKey(MDateTime::GetCurrentUTC().date.year), text);
    note->deadline = MClock::Now() + NoteWaitMs;
    note->timer.done = [note = note.get()] { return note->HasEnded() || MClock::Now() >= note->deadline; };
    note->timer.action = [this] { EndRun(); };
    note_ = std::move(note);
  });
}

void MUninstallWindow::EndAfterNote() {
  finishing_ = true;
  long long const left = note_ && !note_->HasEnded() && !closeAsked_ ? note_->deadline - MClock::Now() : 0;
  if (left <= 0) {
    EndRun();
    return;
  }
  // Meanwhile the window runs its modal loop: it paints, and a close ends the wait.
  note_->timer.Start(NoteSending::Watch::PeriodMs);
}

void MUninstallWindow::EndRun() {
  if (ended_) return;
  ended_ = true;
  if (note_) note_->Cancel();
  EndModal(MModalValue::Ok);
}

void MUninstallWindow::SetStatus(char const* text) {
  info->SetContent(MContent(MTranslated(text), MContent::SingleLine));
  FlushMessages();
}

void MUninstallWindow::ShowProgressRows() {
  // The window keeps its size: the rows take their height from the comment box.
  info->SetVisible(1);
  progress->SetVisible(1);
  Initialize();
}

void MUninstallWindow::OnUninstall(MOnClickParams&) {
  removing_ = true;
  try {
    MString const note = ComposeNote();
    uninstallButton->SetEnabled(0);
    if (updateButton) updateButton->SetEnabled(0);
    cancelButton->SetEnabled(0);
    ShowProgressRows();
    if (!note.IsEmpty()) SendNote(note);
    FlushMessages();

    // A removal that failed is told as such, never as a completed one.
    bool failed = false;
    MString failure;
    try {
      PerformUninstallation();
    } catch (MException& e) {
      failed = true;
      failure = e.message;
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      MReportSystemException("PerformUninstallation");
      SetStatus(NotCompleted);
    }
    progress->SetAll(0, 1, 1);
    failed_ = failed || !completed_;
    if (failed) {
      SetStatus(NotCompleted);
      MShowError(MContent(failure, MContent::SingleLine), this);
    } else if (!completed_) {
      MShowError(Markup(NotRemovedText()), this);
    } else if (kept_.count > 0) {
      MShowInfo(Markup(KeptText()), this);
    } else if (processing.GetFailedRemovalCount() > 0) {
      MShowInfo(Markup(MTranslated("<b>Uninstallation has been completed.</b><p><p>Some of the files could not be "
                                   "deleted. You may delete them manually, but they are completely harmless.")),
                this);
    } else {
      MShowInfo(MContent(MTranslated("Uninstallation has been completed."), MContent::SingleLine), this);
    }
    EndAfterNote();
    return;
  } catch (MException&) {
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    MReportSystemException("MUninstallWindow::OnUninstall");
  }
  // The buttons are off, Escape and the caption are gone: Cancel is the one way left out.
  failed_ = true;
  removing_ = false;
  cancelButton->SetEnabled(1);
}

void MUninstallWindow::LeftoverNames::AppendTo(MString& text) const {
  for (int i = 0; i < first.GetCount(); ++i) text << "<li>" << MMarkup::EscapeText(first[i]) << "</li>";
  if (count > first.GetCount())
    text << MStringFormatter(MTranslated("<p>and {0} more")).arg(count - first.GetCount()).GetString();
}

MString MUninstallWindow::NotRemovedText() const {
  Leftovers const found = FindLeftovers();
  MString text = MStringFormatter(MTranslated("<b>Uninstallation could not remove {0}.</b>"))
                     .arg(MMarkup::EscapeText(softwareName))
                     .GetString();
  if (found.foreign.count > 0) {
    text << MStringFormatter(MTranslated(
                "<p><p>{0} holds these items, which the installation did not put there; they stay there:"))
                .arg(MMarkup::EscapeText(ShownName(mainPath)))
                .GetString();
    found.foreign.AppendTo(text);
  }
  if (found.readOnly.count > 0) {
    text << MTranslated(
        "<p><p>These installed items could not be removed, as the folder that holds them is read-only:");
    found.readOnly.AppendTo(text);
    text << MTranslated("<p><p>Allow writing to that folder, then run the uninstaller again.");
  }
  if (found.locked.count > 0) {
    text << MTranslated("<p><p>These installed items could not be removed, as the system does not let them be "
                        "changed (they may be locked):");
    found.locked.AppendTo(text);
    text << MTranslated("<p><p>Unlock them, then run the uninstaller again.");
  }
  for (auto const& by : found.notRemoved) AppendNotRemoved(by, text);
  return text;
}

void MUninstallWindow::AppendNotRemoved(Leftovers::NotRemoved const& by, MString& text) const {
  if (by.user.IsEmpty()) {
    bool const notItsOwn = refusal_.cause == Refusal::RecordOpen || refusal_.cause == Refusal::RecordLinked;
    text << MStringFormatter(notItsOwn ? MTranslated("<p><p>These items that the record names were left as they "
                                                     "are, as {0}:")
                                       : MTranslated("<p><p>These installed items were not removed, as {0}:"))
                .arg(MMarkup::EscapeText(RefusalCause()))
                .GetString();
    by.names.AppendTo(text);
    text << "<p><p>" << MMarkup::EscapeText(RefusalNextStep());
    return;
  }
  // A record the user could have changed names what it likes: it is no list of installed items,
  // and no other rights remove more of what it names.
  if (recordWord_ == MRecordTrust::Word::User && !by.root) {
    text << MStringFormatter(MTranslated("<p><p>These items that the record names could not be removed with the "
                                         "rights of {0}:"))
                .arg(MMarkup::EscapeText(by.user))
                .GetString();
    by.names.AppendTo(text);
    text << MStringFormatter(MTranslated("<p><p>The record, {0}, is not this installation's own alone: {1} could "
                                         "have changed it. What it names was removed with the rights of {2} only; "
                                         "nothing else was touched."))
                .arg(MMarkup::EscapeText(ShownName(MInstallationRecord::PathIn(mainPath))))
                .arg(MMarkup::EscapeText(by.user))
                .arg(MMarkup::EscapeText(by.user))
                .GetString();
    return;
  }
  text << MStringFormatter(MTranslated("<p><p>These installed items could not be removed with the rights of {0}:"))
              .arg(MMarkup::EscapeText(by.user))
              .GetString();
  by.names.AppendTo(text);
  // What a user's rights could not remove, the installing user's or root's can; root has no
  // further step to take.
  if (!by.root)
    text << MStringFormatter(MTranslated("<p><p>Run the uninstaller again as the user who installed {0}, or as root."))
                .arg(MMarkup::EscapeText(softwareName))
                .GetString();
}

MString MUninstallWindow::KeptText() const {
  MString text = MTranslated("<b>Uninstallation has been completed.</b>");
  text << MStringFormatter(MTranslated(
              "<p><p>{0} holds these items, which the installation did not put there. They were kept, and the folder "
              "with them:"))
              .arg(MMarkup::EscapeText(ShownName(mainPath)))
              .GetString();
  for (int i = 0; i < kept_.first.GetCount(); ++i) text << "<li>" << MMarkup::EscapeText(kept_.first[i]) << "</li>";
  if (kept_.count > kept_.first.GetCount())
    text << MStringFormatter(MTranslated("<p>and {0} more")).arg(kept_.count - kept_.first.GetCount()).GetString();
  return text;
}

void MUninstallWindow::OnUpdate(MOnClickParams&) {
  MGuarded("MUninstallWindow::OnUpdate", [&] {
    EndModal(MModalValue::Ok);
    Hide();
    failed_ = !MRunUpdateManager();
  });
}

int MUninstallWindow::PostEvent(MSystemEventParams const& event) {
  if (int const taken = MSetupButtonRow::PressOnEscape(event, cancelButton)) return taken;
  return MWindow::PostEvent(event);
}

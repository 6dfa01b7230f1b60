#include "widgets/MProgressWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MAssert.h"
#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "core/MScopeGuard.h"
#include "core/MStringFormatter.h"
#include "core/MTestSeam.h"
#include "core/MTranslator.h"
#include "gui/MControlLock.h"
#include "gui/MEventLoop.h"
#include "gui/MInputGate.h"
#include "gui/MLayouts.h"
#include "gui/MYesNo.h"
#include "widgets/MButton.h"
#include "widgets/MControlBuilders.h"
#include "widgets/MPanel.h"
#include "widgets/MProgressBar.h"
#include "widgets/MStatic.h"

namespace {

struct GraceHeldSeam : MTestSeam<GraceHeldSeam, bool> {};

// The statistics count whole seconds of the monotonic clock: a clock step cannot make the elapsed
// time jump or run backwards.
long long NowSeconds() { return MClock::Now() / 1000; }

constexpr unsigned char MinimizeButtonOnly = 0x04;

bool ProgressTextsEqual(MString const& a, MString const& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int i = 0; i < a.GetLength(); ++i)
    if (a[i].code != b[i].code) return false;
  return true;
}

}  // namespace

MProgressWindow::MProgressWindow(MContent const& info, MControl* parent, double minimum, double maximum, double value,
                                 char canCancel, int barCount, MString caption)
    : MControl(nullptr, MString()) {
  CaptionButtons = MinimizeButtonOnly;
  Flags.CloseOnDeactivation = false;
  Values[0] = value;
  if (caption.IsEmpty()) caption = MTranslated("Wait please...");
  MakeWindow(parent, caption, 1, MVector2DT<int>(0, 0), MVector2DT<int>(1, 1), 0);
  Flags.CloseOnEscape = false;
  Flags.ResizableX = Flags.ResizableY = false;
  Flags.AutoSaveState = false;
  Flags.AutoDetectMinimalSize = true;
  Flags.SizesAdapted = false;
  MAddGradientCaption(*this, MContent(caption, MContent::SingleLine), 8);

  CancelButton = new MButton(this, MString("cancel"), MContent(MTranslated("Cancel"), MStdIcon::Cancel, MSide::Right));
  CancelButton->MinimalClientSize.y = 24;
  CancelButton->OnButtonClick.Add(this, &MProgressWindow::OnCancel);
  CancelButton->Flags.Visible = canCancel != 0;
  (new MLayoutBottom(this))->Add(CancelButton);

  StatisticsContainer = new MContainer(this, MString("StatisticsContainer"));
  (new MLayoutBottom(this))->Add(StatisticsContainer);
  auto* image = new MStatic(StatisticsContainer, MString("image"), MContent(MStdBitmap::Notice, 0));
  (new MLayoutLeft(StatisticsContainer))->Add(image);
  StatisticsStatic =
      new MStatic(StatisticsContainer, MString("Statistics"), MContent(MString(), MContent::SingleLine), 1);
  StatisticsStatic->MinimalClientSize.x = 250;
  CustomStatisticsStatic =
      new MStatic(StatisticsContainer, MString("CustomStatistics"), MContent(MString(), MContent::SingleLine), 1);
  auto* row = new MLayoutHorizontal(StatisticsContainer);
  row->Add(StatisticsStatic);
  row->Add(CustomStatisticsStatic);

  auto* column = new MLayoutVertical(this);
  for (int i = 0; i < MaxBars; ++i) {
    MStatic* line = new MStatic(this, MString("info"), i == 0 ? info : MContent(MString(), MContent::SingleLine), 0);
    line->LayoutRatio = MVector2DT<int>(100, 100);
    line->LayoutBorder = MVector2DT<int>(10, 10);
    line->MinimalClientSize.y = 40;
    column->Add(line);
    Lines[i] = line;
    MProgressBar* bar = new MProgressBar(this, MString("progress"), minimum, maximum);
    bar->SetValue(Values[i]);
    bar->LayoutBorder = MVector2DT<int>(3, 3);
    column->Add(bar);
    Bars[i] = bar;
  }
  SetProgressBarCount(barCount);

  ThrowOnCancel = true;
  Statistics = true;
  StatisticsContainer->SetVisible(1);
  InitializeStatistics();
}

MProgressWindow::~MProgressWindow() = default;

void MProgressWindow::CheckIndex(int index) {
  // Only four slots exist: a wrong index is the caller's error, never an access past them.
  M_ASSERT(index >= 0 && index < MaxBars, "a progress window has bars and lines 0 to 3");
}

double MProgressWindow::GetStoredValue(int bar) const {
  CheckIndex(bar);
  return Values[bar];
}

void MProgressWindow::Show() {
  MTreeLock lock(*this, 1);
  ShowModal(KeepOwner());
  Activate();
  Update();
}

void MProgressWindow::Set(double value, int bar) {
  TestCancelledState();
  CheckIndex(bar);
  double const minimum = Bars[bar]->GetMinimum();
  double const v = std::max(minimum, std::min(Bars[bar]->GetMaximum(), value));
  if (v == minimum) InitializeStatistics();
  if (std::fabs(Values[bar] - v) < 1e-20) return;
  Values[bar] = v;
  for (int i = bar + 1; i < BarCount; ++i) Values[i] = Bars[i]->GetMinimum();
  UpdateValues();
}

void MProgressWindow::Increase(double amount, int bar) {
  TestCancelledState();
  CheckIndex(bar);
  Set(Values[bar] + amount, bar);
}

void MProgressWindow::SetRange(double minimum, double maximum, int bar) {
  TestCancelledState();
  CheckIndex(bar);
  if (bar == 0) InitializeStatistics();
  Values[bar] = std::max(minimum, std::min(maximum, Values[bar]));
  Bars[bar]->SetAll(minimum, maximum, Values[bar]);
  UpdateValues();
}

void MProgressWindow::SetText(MContent const& content, int line) {
  TestCancelledState();
  CheckIndex(line);
  Lines[line]->SetContent(content);
  Lines[line]->Update();
  ProcessPendingEvents();
}

void MProgressWindow::SetProgressBarCount(int count) {
  MTreeLock lock(*this, 1);
  BarCount = std::clamp(count, 1, MaxBars);
  for (int i = 0; i < MaxBars; ++i) {
    Lines[i]->SetVisible(i < BarCount);
    Bars[i]->SetVisible(i < BarCount);
  }
  ReInitialize();
}

void MProgressWindow::SetCanCancel(char canCancel) { CancelButton->SetVisible(canCancel != 0); }

void MProgressWindow::InitializeStart() {
  UpdateValues();
  StartRatio = Bars[0]->GetRatio();
}

void MProgressWindow::InitializeStatistics() {
  if (Statistics) StatisticsStart = NowSeconds();
}

void MProgressWindow::TestCancelledState() {
  if (*CancelledFlag && ThrowOnCancel) MThrow(0, "Processing has been cancelled.");
}

void MProgressWindow::ShowValues() {
  double inner = 0;
  for (int i = BarCount - 1; i >= 0; --i) {
    Bars[i]->SetValue(Values[i] + inner);
    inner = Bars[i]->GetRatio();
  }
}

void MProgressWindow::UpdateValues() {
  TestCancelledState();
  ShowValues();
  UpdateStatistics();
  long long const now = MClock::Now();
  // Both ways: a clock that stepped back only brings the next repaint forward.
  if (std::llabs(now - LastRepaint) < RepaintIntervalMs) return;
  LastRepaint = now;
  Update();
  ProcessPendingEvents();
}

void MProgressWindow::UpdateStatistics() {
  if (!Statistics) return;
  double const r = Bars[0]->GetRatio();
  double const s = StartRatio;
  double p = r;
  if (std::fabs(s - 1) >= 1e-20) p = std::clamp((r - s) / (1 - s), 0.0, 1.0);
  long long const elapsed = NowSeconds() - StatisticsStart;
  // A guess from under a second or a sliver of the work swings wildly (and reads "0 min, 0 sec"
  // half way through a quick job): none until there is something to go on. Bounded so that a
  // small share of progress cannot overflow the conversion; -1: no estimate yet.
  long long const estimated =
      p >= 0.03 && elapsed >= 1 ? static_cast<long long>(std::min(static_cast<double>(elapsed) / p, 1e15)) : -1;
  // The text names whole seconds: it is built again only when one of them changed, not at every
  // step of the caller's work.
  if (!StatisticsShown || elapsed != ShownElapsed || estimated != ShownEstimated) {
    MString estimatedText, remainingText;
    if (estimated >= 0) {
      estimatedText = MLocale::SecondsToStringLong(estimated);
      remainingText = MLocale::SecondsToStringLong(estimated - elapsed);
    }
    MString const text = MStringFormatter(MTranslated("Elapsed: {0}\nEstimated: {1}\nRemaining: {2}"))
                             .arg(MLocale::SecondsToStringLong(elapsed))
                             .arg(estimatedText)
                             .arg(remainingText);
    StatisticsStatic->SetContent(MContent(text, 0x08));
    StatisticsShown = true;
    ShownElapsed = elapsed;
    ShownEstimated = estimated;
  }
  if (!CustomStatisticsText.IsEmpty() && !ProgressTextsEqual(CustomStatisticsText, ShownCustomText)) {
    CustomStatisticsStatic->SetContent(MContent(CustomStatisticsText, 0x08));
    ShownCustomText = CustomStatisticsText;
  }
}

void MProgressWindow::OnCancel(MOnClickParams&) {
  // Work that may not be cancelled is never asked about, whatever key or request comes. One
  // question at a time, and none once cancelled: a click may wait in the queue while a close asks,
  // and a close may come while the click asks.
  if (!CancelButton->Flags.Visible || Asking || *CancelledFlag) return;
  Asking = true;
  MScopeGuard asked([this] { Asking = false; });
  if (!MAskYesNo(MTranslated("Are you sure you want to cancel the operation?"), this, 0, MString())) return;
  *CancelledFlag = 1;
  if (Awaiting) EndModal(MModalValue::Cancel);
}

#if M_TEST_SEAMS
void MHoldAwaitGraceForTests(bool held) { GraceHeldSeam::Set(held); }
#endif

bool MProgressWindow::Await(std::function<void()> const& job, std::function<void()> const& cancel) {
  if (*CancelledFlag) return false;
  Awaiting = true;
  MScopeGuard awaited([this] { Awaiting = false; });
  int const grace = GraceHeldSeam::Get() ? std::numeric_limits<int>::max() : AwaitGraceMs;
  if (DoModalWait(KeepOwner(), job, cancel, grace) == MModalValue::None) return true;
  // The run ended otherwise has closed the window: whatever ended it, the work stops as cancelled.
  *CancelledFlag = 1;
  return false;
}

bool MProgressWindow::CanClose() {
  MOnClickParams params;
  OnCancel(params);
  return false;
}

void MProgressWindow::InitializeControl() {
  MControl::InitializeControl();
  MTimer::Start(Statistics ? StatisticsPeriodMs : 0);
  // Only the display: painting or handling input here would run in the middle of laying out the
  // tree, and a cancel test would throw out of it. The window paints when initialisation ends.
  ShowValues();
  UpdateStatistics();
}

void MProgressWindow::OnTimer() { UpdateStatistics(); }

void MProgressWindow::ProcessPendingEvents() {
  FlushMessagesOfThisWindow();
  // A click queues its handlers; the caller does not return to its loop, so they run here.
  MGuarded("MProgressWindow::ProcessPendingEvents", [] { MRunFrameworkTick(); });
}

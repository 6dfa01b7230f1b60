#pragma once

#include <functional>

#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MTimer.h"
#include "richtext/MContent.h"

class MButton;
class MContainer;
class MProgressBar;
class MStatic;

// The window shown while the program works on the GUI thread: a title band, up to four text lines
// each above a bar, a statistics row (elapsed, estimated and remaining time) and an optional Cancel
// button. The bars nest: bar 0 counts the outer steps, bar 1 the steps inside one of them, and so
// on; an outer bar also shows the share its inner bar has reached.
//
// The caller builds it, calls Show, reports through the setters and destroys it when done. The
// setters repaint at most every 100 ms (SetText every time) and then let the window handle its
// pending events, so a click on Cancel reaches it while the caller's work is on the stack. Once
// the user confirmed cancelling, every setter and TestCancelledState throw the MException
// "Processing has been cancelled." (code 0) while ThrowOnCancel is set. GUI thread only; the
// window owns its controls like any control tree. Times come from MClock, which tests replace.
class MProgressWindow : public MControl, public MTimer {
public:
  static constexpr int MaxBars = 4;
  static constexpr int RepaintIntervalMs = 100;
  static constexpr int StatisticsPeriodMs = 1000;

  // The first text line, the owner, the range of every bar, bar 0's first value, whether Cancel
  // shows, the number of bars (clamped to 1..4) and the caption ("Wait please..." when empty).
  MProgressWindow(MContent const& info, MControl* parent, double minimum, double maximum, double value,
                  char canCancel, int barCount, MString caption);
  ~MProgressWindow() override;

  // Shows the window modally over its owner without a loop of its own, activates and paints it.
  void Show();
  // Sets one bar's own value (clamped to its range); setting an outer bar resets the inner ones
  // to their minimums, and a value at the minimum restarts the elapsed time.
  void Set(double value, int bar);
  void Increase(double amount, int bar);
  // Gives one bar a new range (bar 0 restarts the elapsed time) and keeps its value inside it.
  void SetRange(double minimum, double maximum, int bar);
  void SetText(MContent const& content, int line);
  // Shows 1 to 4 line-and-bar pairs (other counts are clamped).
  void SetProgressBarCount(int count);
  void SetCanCancel(char canCancel);
  // From now on the estimate counts progress from bar 0's present ratio.
  void InitializeStart();
  void InitializeStatistics();
  void TestCancelledState();
  // Shows the bars' values and the statistics; repaints and handles pending events at most every
  // 100 ms.
  void UpdateValues();
  void UpdateStatistics();
  // Asks whether to cancel where cancelling is offered (Cancel shown; else nothing); a Yes sets
  // the cancelled state and ends a wait of Await.
  void OnCancel(MOnClickParams& params);
  // Runs the job on a thread of its own while the window goes on answering: it paints, its
  // statistics tick, and Cancel and a close ask their question. True when the job ended; false
  // once the user confirmed cancelling, before the job or during it: `cancel` has then been called
  // and the job given a short time to end (MControl::DoModalWait), whatever part of its work it
  // did; one that runs on is left to finish on its own, so the job owns what it touches. What the
  // job threw passes on, unless the user cancelled. A job that ends within AwaitGraceMs takes no
  // turn of the event loop. GUI thread.
  bool Await(std::function<void()> const& job, std::function<void()> const& cancel);
  static constexpr int AwaitGraceMs = 50;

  void InitializeControl() override;
  void OnTimer() override;
  // A close request (a window manager's) asks the Cancel button's question where cancelling is
  // allowed and is refused otherwise: the window stays up until the work that drives it ends.
  bool CanClose() override;

  int GetProgressBarCount() const { return BarCount; }
  double GetStoredValue(int bar) const;

  MProgressBar* Bars[MaxBars] = {};
  MStatic* Lines[MaxBars] = {};
  MButton* CancelButton = nullptr;
  MContainer* StatisticsContainer = nullptr;
  MStatic* StatisticsStatic = nullptr;
  MStatic* CustomStatisticsStatic = nullptr;
  // Shown beside the time statistics at every statistics update when not empty.
  MString CustomStatisticsText;
  char Cancelled = 0;
  // What the cancel test reads and OnCancel sets: Cancelled unless a caller points it elsewhere.
  char* CancelledFlag = &Cancelled;
  // A caller that polls the cancelled state itself clears it.
  bool ThrowOnCancel = false;
  bool Statistics = false;

private:
  static void CheckIndex(int index);
  // Sets the bars from the deepest in use up to bar 0, each showing its inner bar's share.
  void ShowValues();
  // Handles this window's pending platform events and runs the handlers they queued (a click on
  // Cancel asks its question here).
  void ProcessPendingEvents();

  // Await's wait is under way; the cancel question is open.
  bool Awaiting = false;
  bool Asking = false;
  int BarCount = 1;
  long long StatisticsStart = 0;  // seconds
  double StartRatio = 0;
  double Values[MaxBars] = {};
  long long LastRepaint = 0;  // milliseconds
  // What the statistics texts show, so that they are set only when they change.
  bool StatisticsShown = false;
  long long ShownElapsed = 0;
  long long ShownEstimated = 0;
  MString ShownCustomText;
};

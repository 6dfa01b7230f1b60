// A window's first initialisation and showing, its modal runs, its states and the services that
// keep it responsive.

#include <algorithm>
#include <exception>
#include <functional>

#include "core/MEventBase.h"
#include "core/MGuard.h"
#include "core/MJobThread.h"
#include "core/MScopeGuard.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslator.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MControlLock.h"
#include "gui/MEventLoop.h"
#include "gui/MStyle.h"
#include "gui/MTimer.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "gui/MYesNo.h"

void MControl::FirstInitialize() {
  MTreeLock lock(*this, 1);
  MWindowSystem* system = GetSystemOfWindow();
  Window->Flags.WindowInitialized = false;
  if (ControlType != MControlType::Window && ControlType != MControlType::Menu) {
    ControlType = MControlType::Window;
    SetupSizes();
  }
  bool readMaximized = false;
  if (Flags.AutoSaveState && !Flags.StateRead) {
    Flags.RestoredMaximized = false;
    LoadState();
    Flags.StateRead = true;
    readMaximized = Flags.RestoredMaximized;
  }
  if (Flags.Collapsed) {
    if (MStyle* style = GetEffectiveStyle()) CollapsedSize = style->GetCollapsedControlSize(*this);
  }
  ActualiseControlChain();
  if (!Flags.SizesAdapted) {
    AdaptSizeOfAllControls();
    Flags.SizesAdapted = true;
  }
  if (Flags.AutoDetectMinimalSize && !Flags.LayoutValid) {
    SetupDefaultSize();
    DetectMinimalSize();
    Flags.LayoutValid = true;
    int const resizable = DetectResizability();
    Flags.ResizableX = (resizable & 1) != 0;
    Flags.ResizableY = (resizable & 2) != 0;
  }
  Window->Flags.WindowInitialized = true;
  if (!Parent) {
    MAlphaMask mask;
    if (MStyle* style = GetEffectiveStyle()) style->CreateWindowBorderAlphaMask(*this, mask);
    if (mask.GetWidth() > 0 && mask.GetHeight() > 0 && system) system->SetShape(*this, mask);
  }
  InitializeAllControls();
  if (Flags.MoveToScreenCenter) {
    // Once only; a window the saved state maximized stays where maximizing put it.
    if (!readMaximized) MoveToScreenCenter();
    Flags.MoveToScreenCenter = false;
  }
  if (system) system->InitializeWindowControl(*this);
  Invalidate();
  if (system) UpdateSystemWindowPositionAndSize();
  UpdateCursor();
}

void MControl::Show() {
  MWindowSystem* system = GetSystemOfWindow();
  if (!system) return;
  MTreeLock lock(*this, 1);
  Flags.Shown = Flags.Visible = true;
  bool const initialized = Window->Flags.WindowInitialized;
  Window->Flags.WindowInitialized = false;
  UpdateWindowPositionAndSize(0);
  Window->Flags.WindowInitialized = initialized;
  if (initialized) {
    Initialize();
  } else {
    FirstInitialize();
  }
  if (!FocusedControl) {
    MControl* first = IsFocusable() ? this : GetNextFocusableControl();
    if (first && first->IsFocusable()) first->SetFocus();
  }
  system->Show(*this);
  for (int i = 0; i < DependentWindows.GetCount(); ++i) {
    if (DependentWindows[i]->Flags.Shown) DependentWindows[i]->Show();
  }
}

void MControl::Maximize() {
  MTreeLock lock(*this, 1);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || !(Flags.ResizableX || Flags.ResizableY)) return;
  system->SetMouseCapture(*Window, 0);
  system->Maximize(*Window);
  ResizeMode = 0;
  Flags.Moving = false;
}

void MControl::UnMaximize() {
  MTreeLock lock(*this, 1);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || !(Flags.ResizableX || Flags.ResizableY)) return;
  system->SetMouseCapture(*Window, 0);
  system->UnMaximize(*Window);
  ResizeMode = 0;
  Flags.Moving = false;
}

void MControl::Minimize() {
  MTreeLock lock(*this, 1);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || !IsMinimizable()) return;
  for (MControl* w = Window; w; w = w->OwnerWindow) {
    if (!w->Flags.HasSystemWindow) break;
    system->SetMouseCapture(*w, 0);
    system->Minimize(*w);
    if (!w->Flags.Modal) break;
  }
  ResizeMode = 0;
  Flags.Moving = false;
}

void MControl::OnMaximizeHandler(MOnNotifyParams&) {
  if (IsMaximized())
    UnMaximize();
  else
    Maximize();
}

void MControl::OnMinimizeHandler(MOnNotifyParams&) { Minimize(); }

void MControl::OnCloseHandler(MOnNotifyParams&) {
  if (CanClose()) Close();
}

bool MControl::CanClose() {
  if (!Flags.ConfirmClose) return true;
  return MAskYesNo(MTranslated("Are you sure you want to close the application?"), this, 1, MString());
}

bool MControl::IsMinimizable() {
  MTreeLock lock(*this, 1);
  for (MControl* w = Window; w; w = w->OwnerWindow) {
    if (w->Flags.FixedPosition) return false;
    if (!w->Flags.Modal) return true;
  }
  return true;
}

void MControl::SetParentWindow(MControl* owner) {
  MTreeLock lock(*this, 1);
  MControl* newOwner = owner ? owner->Window : nullptr;
  if (newOwner != OwnerWindow) {
    if (OwnerWindow) {
      MList<MControl, MItemType::BorrowedPointer>& list = OwnerWindow->DependentWindows;
      for (int i = list.GetCount() - 1; i >= 0; --i) {
        if (list[i] == this) list.Delete(i);
      }
    }
    OwnerWindow = newOwner;
    if (newOwner) newOwner->DependentWindows.Add(this);
  }
  SetStyle(newOwner);
  if (MWindowSystem* system = GetSystemOfWindow()) system->SetParent(*this, newOwner, 0);
}

namespace {

// Resolves the owner argument of a modal run and shows the window modally.
void StartModal(MControl& window, MControl* owner, bool nonBlocking) {
  bool const popup = window.Flags.CloseOnDeactivation;
  {
    MTreeLock lock(window, 1);
    MControl* resolved = owner == MControl::KeepOwner() ? window.OwnerWindow : owner ? owner->Window : nullptr;
    if (resolved != window.OwnerWindow) window.SetParentWindow(resolved);
    window.Flags.Modal = true;
    window.Flags.ShowModalNonBlocking = nonBlocking;
    window.Flags.CloseOnDeactivation = false;
    window.ModalResult = MModalValue::None;
  }
  MTreeLock lock(window, 0);
  window.Show();
  window.Activate();
  // Put back only now, so that the activation above does not end the run at once.
  if (popup) window.Flags.CloseOnDeactivation = true;
}

// Makes a control the window manager's exclusive window for a scope.
class ExclusiveWindowScope {
public:
  explicit ExclusiveWindowScope(MControl* control)
      : windows_(MWindowsInstance), previous_(windows_ ? windows_->ExclusiveWindow : nullptr) {
    if (windows_) windows_->ExclusiveWindow = control;
  }
  ~ExclusiveWindowScope() {
    if (windows_) windows_->ExclusiveWindow = previous_;
  }
  ExclusiveWindowScope(ExclusiveWindowScope const&) = delete;
  ExclusiveWindowScope& operator=(ExclusiveWindowScope const&) = delete;

private:
  MWindows* windows_;
  MControl* previous_;
};

// Lets other threads at the window's tree, and at the trees the scopes below hold (a handler of
// the owner that opened the window runs inside the owner's dispatch), while the loop runs, and
// takes the same holds back on every way out.
class WindowLockReleased {
public:
  explicit WindowLockReleased(MControl& window)
      : lock_(dynamic_cast<MERWLock*>(window.WindowLock)), holds_(lock_ ? lock_->ReleaseAllHolds() : 0) {}
  ~WindowLockReleased() {
    if (lock_) lock_->RestoreHolds(holds_);
  }
  WindowLockReleased(WindowLockReleased const&) = delete;
  WindowLockReleased& operator=(WindowLockReleased const&) = delete;

private:
  MTreeLock::Suspension suspended_;
  MERWLock* lock_;
  unsigned holds_;
};

// Shows the window modally and runs its loop until EndModal; the window is still shown after. A
// window ShowModal showed is only taken over by the loop: shown, placed and owned as it is.
void RunModalLoop(MControl& window, MWindowSystem& system, MControl* owner, bool shownModally) {
  // A window asked for from inside a flush of one window's events (a progress window's) would
  // otherwise be neither activated nor given any input: the flush's restriction is not the new
  // loop's.
  ExclusiveWindowScope open(nullptr);
  if (shownModally) {
    MTreeLock lock(window, 1);
    // EndModal ends the loop rather than closing the window.
    window.Flags.ShowModalNonBlocking = false;
    window.ModalResult = MModalValue::None;
  } else {
    StartModal(window, owner, false);
  }
  WindowLockReleased released(window);
  system.DoModal(window);
}

// Ends the wait of the window once the job has ended. The job calls nothing back (it may outlive
// the wait), so its end is looked for here, often enough that a request's hand-off costs little.
class WaitEnder : public MTimer {
public:
  WaitEnder(MControl& window, MJobThread& job) : window_(window), job_(job) { Start(MControl::AwaitedJobPollMs); }
  void OnTimer() override {
    if (!job_.EndsWithin(0)) return;
    MTimerList::Global.Remove(*this);
    window_.EndModal(MModalValue::None);
  }

private:
  MControl& window_;
  MJobThread& job_;
};

}  // namespace

int MControl::DoModal(MControl* owner) {
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || Window != this) return MModalValue::Cancel;
  RunModalLoop(*this, *system, owner, false);
  return FinishModalRun();
}

int MControl::DoModalWait(MControl* owner) {
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || Window != this) return MModalValue::Cancel;
  bool shownModally = false;
  {
    MTreeLock lock(*this, 0);
    shownModally = Flags.Modal && Flags.ShowModalNonBlocking && Flags.Shown;
  }
  RunModalLoop(*this, *system, owner, shownModally);
  if (ModalResult != MModalValue::None) return FinishModalRun();
  MTreeLock lock(*this, 1);
  if (shownModally)
    Flags.ShowModalNonBlocking = true;
  else
    Flags.Modal = false;
  return MModalValue::None;
}

int MControl::DoModalWait(MControl* owner, std::function<void()> const& job, std::function<void()> const& cancel,
                          int graceMs) {
  MJobThread thread(job);
  if (graceMs <= 0 || !thread.EndsWithin(graceMs)) {
    WaitEnder ender(*this, thread);
    // A loop left by an exception gives the job up as well.
    MScopeGuard givenUp([&cancel] { cancel(); });
    int result = MModalValue::None;
    // None from elsewhere than the job's end still means the awaited thing: the loop runs on.
    while (result == MModalValue::None && !thread.EndsWithin(0)) result = DoModalWait(owner);
    givenUp.Dismiss();
    if (result != MModalValue::None) {
      cancel();
      // A job the cancel does not reach (a name lookup, a long parse) is left to finish on its own.
      thread.EndsWithin(CancelledJobGraceMs);
      return result;
    }
  }
  if (std::exception_ptr failure = thread.Failure()) std::rethrow_exception(failure);
  return MModalValue::None;
}

int MControl::FinishModalRun() {
  {
    MTreeLock lock(*this, 1);
    Flags.Modal = false;
    Flags.Shown = false;
  }
  MTreeLock lock(*this, 0);
  Hide();
  if (OwnerWindow) {
    OwnerWindow->ModalResult = MModalValue::None;
    OwnerWindow->Activate();
  }
  return ModalResult;
}

void MControl::ShowModal(MControl* owner) {
  if (!GetSystemOfWindow() || Window != this) return;
  StartModal(*this, owner, true);
}

void MControl::SetMenuPosition(MVector2DT<int> const& position) {
  MTreeLock lock(*this, 1);
  MWindowSystem* system = MGetWindowSystem();
  if (!system) return;
  MRectT<int> const screen = system->GetScreenRect(&position);
  MVector2DT<int> const size = GetSizeInUse();
  int x = position.x, y = position.y;
  if (x + size.x - 1 > screen.right) x = screen.right - size.x + 1;
  if (y + size.y - 1 > screen.bottom) y = screen.bottom - size.y + 1;
  SetWindowPosition(MVector2DT<int>(std::max(x, screen.left), std::max(y, screen.top)));
}

// ---- keeping windows responsive ----

void MControl::FlushMessages() {
  {
    MTreeLock lock(*this, 0);
    MWindowSystem* system = GetSystemOfWindow();
    // A worker's progress is painted by the GUI thread's own loop; window-system events are
    // never processed on another thread.
    if (system && !system->IsGuiThread()) return;
    if (system) system->FlushMessages(*Window);
  }
  if (MEventLoop::TurnHook) MEventLoop::TurnHook(false);
}

void MControl::FlushMessagesOfThisWindow() {
  MGuarded("MControl::FlushMessagesOfThisWindow", [this] {
    MTreeLock lock(*this, 0);
    ExclusiveWindowScope exclusive(this);
    if (MWindowSystem* system = GetSystemOfWindow()) system->FlushMessages(*Window);
  });
  if (MEventLoop::TurnHook) MEventLoop::TurnHook(false);
}

void MControl::SleepWhileProcessingMessages(int ms) {
  long long const end = MClock::Now() + ms;
  do {
    FlushMessages();
    MEventProcessor::Global.ExecuteEvents();
    MClock::Sleep(10);
  } while (MClock::Now() < end);
}

void MControl::Update() {
  MTreeLock lock(*this, 0);
  MWindowSystem* system = GetSystemOfWindow();
  if (!system || !Window->Flags.WindowInitialized) return;
  Window->PerformInvalidate();
  system->Update(*Window);
}

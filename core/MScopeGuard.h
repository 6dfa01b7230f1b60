#pragma once

#include <utility>

// Runs its action when the scope ends, however it ends, unless dismissed first: the one form of a
// clean-up that must also run when an exception passes ("catch (...) { undo; throw; }"). Dismissed
// once the work has succeeded, it undoes on failure only. The action runs during unwinding, so it
// must not throw.
//
//   MStream* stream = library.GetFile(item, 0);
//   MScopeGuard release([&] { library.ReleaseFile(item, stream); });
template <class Action>
class [[nodiscard]] MScopeGuard {
public:
  explicit MScopeGuard(Action action) : action_(std::move(action)) {}
  ~MScopeGuard() {
    if (armed_) action_();
  }
  MScopeGuard(MScopeGuard const&) = delete;
  MScopeGuard& operator=(MScopeGuard const&) = delete;

  void Dismiss() { armed_ = false; }

private:
  Action action_;
  bool armed_ = true;
};

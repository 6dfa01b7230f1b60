#pragma once

#include <atomic>
#include <bit>
#include <type_traits>

#include "core/MEventBase.h"
#include "core/MEventParams.h"
#include "core/MScopeGuard.h"

// MEvent, declared further down after the helpers it needs:
//
// An event with records of type P: a list of handlers, called at once (ExecuteImmediately) or
// later on the thread that drains a processor the record was queued on (Execute). Handlers run
// without the event lock, so they may execute events, add or delete handlers and destroy objects,
// this event's owner included. Any thread may add handlers, execute and destroy; see
// MEventProcessor for delivery.

// Extras of a handler that carries none.
struct MHandlerNoAdditionals {};

// One handler: the target object, one of its member functions (which may be virtual) and the
// invoker that casts the target back to its class and calls the member with the record as the
// record type the member was written for. A: extras stored with the handler.
template <class P, class Target, class A>
struct MHandler {
  using Member = void (Target::*)(P&);
  using Invoker = void (*)(Target*, Member, P&);

  // The member is kept with its bits unchanged and turned back into its own type before the call;
  // every pointer to member function has the same size under the Itanium C++ ABI.
  template <class T, class Q>
  struct StubOwner {
    static void Caller(Target* target, Member member, P& params) {
      auto const typed = std::bit_cast<void (T::*)(Q&)>(member);
      (static_cast<T*>(target)->*typed)(params);
    }
  };

  MHandler() = default;
  // A handler calling target->member(record); Q is P or one of its bases.
  template <class T, class Q>
  MHandler(T* target, void (T::*member)(Q&), A const& additionals = A())
      : target(target),
        member(std::bit_cast<Member>(member)),
        invoker(&StubOwner<T, Q>::Caller),
        additionals(additionals) {
    static_assert(std::is_base_of_v<Target, T>, "the handler's object must be an event target");
    static_assert(std::is_base_of_v<Q, P>, "the member must take the record or one of its bases");
  }

  void Invoke(P& params) const { invoker(target, member, params); }

  Target* target = nullptr;
  Member member = nullptr;
  Invoker invoker = nullptr;
  [[no_unique_address]] A additionals{};
};

template <class P, class A = MHandlerNoAdditionals>
class MEvent : public MEventBase {
  static_assert(std::is_base_of_v<MEventParams, P>, "event records derive from MEventParams");

public:
  using Handler = MHandler<P, MEventTarget, A>;

  MEvent() = default;
  ~MEvent() override;

  // Appends a handler; adding the same handler twice gives two calls.
  template <class T, class Q>
  void Add(T* target, void (T::*member)(Q&), A const& additionals = A()) {
    AddHandler(Handler(target, member, additionals));
  }
  void AddHandler(Handler const& handler);

  // Calls every handler that answers the record now on this thread; true when at least one was
  // called. Handlers added meanwhile are called too.
  bool ExecuteImmediately(P params);
  // Queues the record on the processor; false (nothing queued) when no handler answers it.
  bool Execute(MEventProcessor& processor, P params);

  void ExecutePendingEvent() override;
  void RemovePendingEvents() override;
  void Delete(MEventTarget* target) override;

  // A handler member that forwards a record to this event the way it came: queued on the record's
  // processor, or at once when it has none. Used to chain events.
  void OnEvent(P& params);

  int GetHandlerCount() const;
  int GetPendingCount() const;

protected:
  void ExecutePendingEventLocked(MEventProcessor& processor) override;
  void ForgetProcessor(MEventProcessor& processor) override;

  // Hooks of events with their own matching rule (keyboard shortcuts). Both run under the event
  // lock: whether the handler answers this record (Execute queues only when one does, a delivery
  // passes over those that do not), and what the record carries into that handler's call.
  virtual bool MatchesHandler(Handler const&, P const&) const { return true; }
  virtual void PrepareHandlerCall(Handler const&, P&) {}
  // Whether some handler answers the record, read under the event lock.
  bool HasMatchingHandler(P const& params) const;

private:
  // One walk over the handlers, kept on the walking thread's stack and linked into the event, so
  // that Delete can keep its position right and the destructor can tell it to stop.
  struct Delivery {
    Delivery* next = nullptr;
    int index = 0;          // next handler to call
    int end = 0;            // with fixedEnd: one past the last handler that existed at the start
    bool fixedEnd = false;  // handlers added during the walk are not called
    bool eventDestroyed = false;
  };

  // Takes the oldest record queued on processor (any record when null) out of the pending list and
  // delivers it; entered with the event lock held once, which it releases.
  void TakeAndDeliver(MEventProcessor* processor);
  // Calls the handlers for the walk; entered with the event lock held once and returns without it.
  bool Deliver(P& params, Delivery& delivery);
  void Unlink(Delivery& delivery);
  void WithdrawFromQueues();

  MList<Handler, MItemType::InPlace> handlers_;
  // The handlers' count as of the last change, readable without the event lock: most events
  // (a control's keyboard shortcuts, asked twice per key) have none, and need not take it.
  std::atomic<int> handlerCount_{0};
  MList<P, MItemType::InPlace> pending_;
  Delivery* deliveries_ = nullptr;
};

template <class P, class A>
MEvent<P, A>::~MEvent() {
  MEventSynchronizer lock;
  for (Delivery* d = deliveries_; d; d = d->next) d->eventDestroyed = true;
  deliveries_ = nullptr;
  WithdrawFromQueues();
  pending_.Clear(false, true);
  for (int i = 0; i < handlers_.GetCount(); ++i) handlers_[i].target->UnRegisterEvent(*this);
  handlers_.Clear(false, true);
  handlerCount_.store(0, std::memory_order_relaxed);
}

template <class P, class A>
void MEvent<P, A>::AddHandler(Handler const& handler) {
  MEventSynchronizer lock;
  handlers_.Add(handler);
  handlerCount_.store(handlers_.GetCount(), std::memory_order_relaxed);
  handler.target->RegisterEvent(*this);
}

template <class P, class A>
bool MEvent<P, A>::ExecuteImmediately(P params) {
  Delivery delivery;
  MEventSynchronizer::Synchronizer->Lock(MSynchronizer::WaitForever);
  delivery.next = deliveries_;
  deliveries_ = &delivery;
  return Deliver(params, delivery);
}

template <class P, class A>
bool MEvent<P, A>::HasMatchingHandler(P const& params) const {
  if (handlerCount_.load(std::memory_order_relaxed) == 0) return false;
  MEventSynchronizer lock;
  for (int i = 0; i < handlers_.GetCount(); ++i) {
    if (MatchesHandler(handlers_[i], params)) return true;
  }
  return false;
}

template <class P, class A>
bool MEvent<P, A>::Execute(MEventProcessor& processor, P params) {
  if (handlerCount_.load(std::memory_order_relaxed) == 0) return false;
  MEventSynchronizer lock;
  if (!HasMatchingHandler(params)) return false;
  processor_ = &processor;
  params.processor = &processor;
  pending_.Add(params);
  processor.ExecuteEvent(*this);
  return true;
}

template <class P, class A>
void MEvent<P, A>::ExecutePendingEvent() {
  MEventSynchronizer::Synchronizer->Lock(MSynchronizer::WaitForever);
  TakeAndDeliver(nullptr);
}

template <class P, class A>
void MEvent<P, A>::ExecutePendingEventLocked(MEventProcessor& processor) {
  TakeAndDeliver(&processor);
}

template <class P, class A>
void MEvent<P, A>::TakeAndDeliver(MEventProcessor* processor) {
  int found = -1;
  for (int i = 0; i < pending_.GetCount() && found < 0; ++i) {
    if (!processor || pending_[i].processor == processor) found = i;
  }
  // Another thread may have removed the pending records after the queue entry was taken.
  if (found < 0) {
    MEventSynchronizer::Synchronizer->Unlock();
    return;
  }
  P params = pending_[found];
  pending_.Delete(found);
  Delivery delivery;
  if (pending_.GetCount() == 0) processor_ = nullptr;
  delivery.fixedEnd = true;
  delivery.end = handlers_.GetCount();
  delivery.next = deliveries_;
  deliveries_ = &delivery;
  Deliver(params, delivery);
}

template <class P, class A>
bool MEvent<P, A>::Deliver(P& params, Delivery& delivery) {
  bool called = false;
  for (;;) {
    // Event lock held here.
    int limit = handlers_.GetCount();
    if (delivery.fixedEnd && delivery.end < limit) limit = delivery.end;
    if (delivery.index >= limit) {
      Unlink(delivery);
      MEventSynchronizer::Synchronizer->Unlock();
      return called;
    }
    // Copied under the lock: another thread may grow the list (and move it) while we call.
    Handler const handler = handlers_[delivery.index++];
    if (!MatchesHandler(handler, params)) continue;
    PrepareHandlerCall(handler, params);
    MEventSynchronizer::Synchronizer->Unlock();
    {
      MScopeGuard unlink([&] {
        MEventSynchronizer lock;
        if (!delivery.eventDestroyed) Unlink(delivery);
      });
      handler.Invoke(params);
      unlink.Dismiss();
    }
    called = true;
    MEventSynchronizer::Synchronizer->Lock(MSynchronizer::WaitForever);
    // The handler (or another thread) destroyed this event: touch nothing of it any more.
    if (delivery.eventDestroyed) {
      MEventSynchronizer::Synchronizer->Unlock();
      return called;
    }
  }
}

template <class P, class A>
void MEvent<P, A>::Unlink(Delivery& delivery) {
  for (Delivery** link = &deliveries_; *link; link = &(*link)->next) {
    if (*link == &delivery) {
      *link = delivery.next;
      return;
    }
  }
}

template <class P, class A>
void MEvent<P, A>::WithdrawFromQueues() {
  // Records remember their processor, so an event queued on several processors leaves none of
  // their queues holding it.
  MEventProcessor* last = nullptr;
  for (int i = 0; i < pending_.GetCount(); ++i) {
    MEventProcessor* processor = pending_[i].processor;
    if (processor && processor != last) {
      processor->UnRegisterEvent(*this);
      last = processor;
    }
  }
  if (processor_ && processor_ != last) processor_->UnRegisterEvent(*this);
  processor_ = nullptr;
}

template <class P, class A>
void MEvent<P, A>::RemovePendingEvents() {
  MEventSynchronizer lock;
  if (pending_.GetCount() == 0) return;
  WithdrawFromQueues();
  pending_.Clear(false, true);
}

template <class P, class A>
void MEvent<P, A>::ForgetProcessor(MEventProcessor& processor) {
  for (int i = 0; i < pending_.GetCount();) {
    if (pending_[i].processor == &processor)
      pending_.Delete(i);
    else
      ++i;
  }
  if (processor_ == &processor || pending_.GetCount() == 0) processor_ = nullptr;
}

template <class P, class A>
void MEvent<P, A>::Delete(MEventTarget* target) {
  MEventSynchronizer lock;
  bool removed = false;
  for (int i = 0; i < handlers_.GetCount();) {
    if (handlers_[i].target != target) {
      ++i;
      continue;
    }
    handlers_.Delete(i);
    removed = true;
    // Keep every walk in progress on the handler it would have called next.
    for (Delivery* d = deliveries_; d; d = d->next) {
      if (i < d->index) --d->index;
      if (d->fixedEnd && i < d->end) --d->end;
    }
  }
  handlerCount_.store(handlers_.GetCount(), std::memory_order_relaxed);
  if (removed) target->UnRegisterEvent(*this);
}

template <class P, class A>
void MEvent<P, A>::OnEvent(P& params) {
  if (params.processor)
    Execute(*params.processor, params);
  else
    ExecuteImmediately(params);
}

template <class P, class A>
int MEvent<P, A>::GetHandlerCount() const {
  MEventSynchronizer lock;
  return handlers_.GetCount();
}

template <class P, class A>
int MEvent<P, A>::GetPendingCount() const {
  MEventSynchronizer lock;
  return pending_.GetCount();
}

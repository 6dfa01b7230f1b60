#pragma once

#include <unordered_set>

#include "core/MList.h"
#include "core/MLock.h"
#include "core/MObject.h"

class MEventBase;
class MEventProcessor;

// MEventBase, declared further down after the helpers it needs:
//
// The part of an event that does not depend on its record type. An event is itself a target, so
// one event can forward to another.

// The one recursive lock that guards every handler list, pending list and processor queue.
extern MLock MEventSynchronizerInstance;

// Scoped hold of the event lock (waits without limit). Nests freely on one thread.
class MEventSynchronizer {
public:
  static MLock* Synchronizer;

  MEventSynchronizer() { Synchronizer->Lock(MSynchronizer::WaitForever); }
  ~MEventSynchronizer() { Synchronizer->Unlock(); }
  MEventSynchronizer(MEventSynchronizer const&) = delete;
  MEventSynchronizer& operator=(MEventSynchronizer const&) = delete;
};

// An object that can own event handlers. It remembers the events it has handlers on, and its
// destructor removes those handlers, so no handler (and no queued call) outlives its object.
// The bookkeeping runs under the event lock. Handlers are called without that lock, so destroy a
// target on the thread that delivers to it (or when nothing can be delivering to it): a call that
// another thread has already begun is not waited for.
class MEventTarget : public MObject {
public:
  MEventTarget() = default;
  MEventTarget(MEventTarget const&) = delete;
  MEventTarget& operator=(MEventTarget const&) = delete;
  ~MEventTarget() override;

  // Adds the event to this target's set unless it is there already.
  void RegisterEvent(MEventBase& event);
  // Removes the event from this target's set.
  void UnRegisterEvent(MEventBase& event);

private:
  // A set, not a list: a page may hang a handler on each of thousands of controls' events, and
  // each registration and removal must not walk the others.
  std::unordered_set<MEventBase*> events_;
};

class MEventBase : public MEventTarget {
public:
  // Delivers the oldest pending record to every handler; nothing when no record is pending.
  virtual void ExecutePendingEvent() = 0;
  // Drops every pending record and withdraws the event from the queues it waits in.
  virtual void RemovePendingEvents() = 0;
  // Removes every handler whose target is the given object.
  virtual void Delete(MEventTarget* target) = 0;

protected:
  friend class MEventProcessor;

  // Called by a draining processor while it holds the event lock exactly once; delivers the
  // oldest record queued on that processor and releases the lock before any handler runs.
  virtual void ExecutePendingEventLocked(MEventProcessor& processor) = 0;
  // Called under the event lock by a processor that is being destroyed: records queued on it can
  // never be delivered and must not keep pointing at it.
  virtual void ForgetProcessor(MEventProcessor& processor) = 0;

  // The processor the event was last queued on; null when nothing is pending.
  MEventProcessor* processor_ = nullptr;
};

// A queue of events with pending records, drained by one thread. Global is drained on the GUI
// thread by the module tick, so a worker that executes an event on it has its handlers run there.
// Any thread may queue; ExecuteEvents runs handlers on the calling thread without the event lock.
class MEventProcessor : public MObject {
public:
  static MEventProcessor Global;

  MEventProcessor() = default;
  MEventProcessor(MEventProcessor const&) = delete;
  MEventProcessor& operator=(MEventProcessor const&) = delete;
  ~MEventProcessor() override;

  // Appends one entry for the event (one per pending record).
  void ExecuteEvent(MEventBase& event);
  // Delivers queued records, oldest first, until the queue is empty, including records queued by
  // the handlers meanwhile. An exception from a handler leaves at once; later entries stay queued.
  void ExecuteEvents();
  // Removes every queue entry of the event.
  void UnRegisterEvent(MEventBase& event);
  // Number of queue entries.
  int GetQueueCount() const;

private:
  MList<MEventBase, MItemType::BorrowedPointer> queue_;
};

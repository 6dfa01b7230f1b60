#include "core/MEventBase.h"

constinit MLock MEventSynchronizerInstance;
constinit MLock* MEventSynchronizer::Synchronizer = &MEventSynchronizerInstance;
constinit MEventProcessor MEventProcessor::Global;

MEventTarget::~MEventTarget() {
  MEventSynchronizer lock;
  while (!events_.empty()) {
    MEventBase* const event = *events_.begin();
    event->Delete(this);
    // Delete unregisters the event only when it removed a handler; never loop on a stale entry.
    events_.erase(event);
  }
}

void MEventTarget::RegisterEvent(MEventBase& event) {
  MEventSynchronizer lock;
  events_.insert(&event);
}

void MEventTarget::UnRegisterEvent(MEventBase& event) {
  MEventSynchronizer lock;
  events_.erase(&event);
}

MEventProcessor::~MEventProcessor() {
  MEventSynchronizer lock;
  for (int i = 0; i < queue_.GetCount(); ++i) queue_[i]->ForgetProcessor(*this);
  queue_.Clear(false, true);
}

void MEventProcessor::ExecuteEvent(MEventBase& event) {
  MEventSynchronizer lock;
  queue_.Add(&event);
}

void MEventProcessor::ExecuteEvents() {
  for (;;) {
    MEventSynchronizer::Synchronizer->Lock(MSynchronizer::WaitForever);
    if (queue_.GetCount() == 0) {
      MEventSynchronizer::Synchronizer->Unlock();
      return;
    }
    MEventBase* event = queue_[0];
    queue_.Delete(0);
    // Taking the record in the same hold as the entry leaves no moment in which another thread
    // could destroy the event between the two.
    event->ExecutePendingEventLocked(*this);
  }
}

void MEventProcessor::UnRegisterEvent(MEventBase& event) {
  MEventSynchronizer lock;
  for (int i = 0; i < queue_.GetCount();) {
    if (queue_[i] == &event)
      queue_.Delete(i);
    else
      ++i;
  }
}

int MEventProcessor::GetQueueCount() const {
  MEventSynchronizer lock;
  return queue_.GetCount();
}

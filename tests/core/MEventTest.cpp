/*
 * Drives events that hand a parameter record to member functions of registered targets, either at
 * once through ExecuteImmediately or later through a processor's queue. Execute leaves a pending
 * record with the event and an entry with the processor, and ExecuteEvents drains those entries on
 * the calling thread. Most tests let their targets append to one log and compare its exact order.
 * The others cover lifetimes: targets, events and processors are destroyed in differing orders,
 * also from inside a running handler, and none may leave a handler or a queue entry behind that
 * points to a dead object.
 */
#include "core/MEvent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "tests/support/MChildProcess.h"

namespace {

using ItemEvent = MEvent<MOnItemParams<int>>;

// Records every call it receives as "name:item".
class Recorder : public MEventTarget {
public:
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

  void OnItem(MOnItemParams<int>& params) { log_.push_back(name_ + ":" + std::to_string(params.item)); }
  void OnNotify(MOnNotifyParams&) { log_.push_back(name_); }
  // Written for the base record: works with any event.
  void OnAny(MEventParams& params) { log_.push_back(name_ + (params.processor ? ":queued" : ":now")); }

private:
  // Held by reference so that several recorders write into one log, which makes the order of calls
  // across targets visible. The log must outlive every recorder.
  std::vector<std::string>& log_;
  std::string name_;
};

// A target that deletes itself from inside its own handler.
class SelfDeleting : public MEventTarget {
public:
  explicit SelfDeleting(std::vector<std::string>& log) : log_(log) {}
  void OnItem(MOnItemParams<int>&) {
    // The log entry has to come before the delete, because log_ is itself a member of the object
    // that goes away.
    log_.push_back("self");
    delete this;
  }
  void Never(MOnItemParams<int>&) { log_.push_back("deleted target called"); }

private:
  std::vector<std::string>& log_;
};

// A window that owns its click event; its click handler closes (destroys) the window.
class Window : public MEventTarget {
public:
  // The window is a target of its own event, so deleting it from OnClick destroys click while
  // click is still in the middle of delivering.
  explicit Window(std::vector<std::string>& log) : log_(log) { click.Add(this, &Window::OnClick); }
  void OnClick(MOnClickParams&) {
    log_.push_back("close");
    delete this;
  }

  MEvent<MOnClickParams> click;

private:
  std::vector<std::string>& log_;
};

class Observer : public MEventTarget {
public:
  explicit Observer(std::vector<std::string>& log) : log_(log) {}
  void OnClick(MOnClickParams& params) { log_.push_back("observer " + std::to_string(params.x)); }

private:
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

class EventTest : public ::testing::Test {
protected:
  // The global processor is shared by all tests, so anything still queued is drained here and
  // cannot run in the next test. The test body's locals are already destroyed by now, so a
  // leftover entry would belong to a dead event.
  void TearDown() override {
    MEventProcessor::Global.ExecuteEvents();
    EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 0);
  }
  Log log;
};

}  // namespace

TEST_F(EventTest, ExecuteWithoutHandlersQueuesNothing) {
  ItemEvent event;
  MEventProcessor processor;
  EXPECT_FALSE(event.Execute(processor, MOnItemParams<int>(nullptr, 1)));
  EXPECT_EQ(processor.GetQueueCount(), 0);
  EXPECT_FALSE(event.ExecuteImmediately(MOnItemParams<int>(nullptr, 1)));
  // Nor once the last handler has gone, by Delete or with its target; a new one is seen at once.
  {
    Recorder a(log, "a");
    event.Add(&a, &Recorder::OnItem);
    EXPECT_TRUE(event.Execute(processor, MOnItemParams<int>(nullptr, 2)));
    event.Delete(&a);
    EXPECT_FALSE(event.Execute(processor, MOnItemParams<int>(nullptr, 3)));
    event.Add(&a, &Recorder::OnItem);
    EXPECT_TRUE(event.ExecuteImmediately(MOnItemParams<int>(nullptr, 4)));
  }
  EXPECT_FALSE(event.Execute(processor, MOnItemParams<int>(nullptr, 5)));
  // The one entry is record 2, posted while a handler existed. Neither Delete nor the end of the
  // target takes it back; the drain merely finds no handler for it, so a:4 from the immediate call
  // is all that is logged.
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"a:4"}));
}

TEST_F(EventTest, QueuedRecordsRunOnTheNextDrainInOrder) {
  ItemEvent event;
  Recorder a(log, "a"), b(log, "b");
  event.Add(&a, &Recorder::OnItem);
  event.Add(&b, &Recorder::OnItem);
  MEventProcessor processor;
  EXPECT_TRUE(event.Execute(processor, MOnItemParams<int>(nullptr, 1)));
  EXPECT_TRUE(event.Execute(processor, MOnItemParams<int>(nullptr, 2)));
  EXPECT_EQ(processor.GetQueueCount(), 2);
  EXPECT_EQ(event.GetPendingCount(), 2);
  EXPECT_TRUE(log.empty());

  processor.ExecuteEvents();
  // Delivery goes record by record: all handlers see item 1, in the order they were added, before
  // any sees item 2.
  EXPECT_EQ(log, (Log{"a:1", "b:1", "a:2", "b:2"}));
  EXPECT_EQ(processor.GetQueueCount(), 0);
  EXPECT_EQ(event.GetPendingCount(), 0);
}

TEST_F(EventTest, SameHandlerTwiceIsCalledTwiceAndBaseRecordHandlersWork) {
  ItemEvent event;
  Recorder a(log, "a");
  event.Add(&a, &Recorder::OnItem);
  event.Add(&a, &Recorder::OnItem);
  event.Add(&a, &Recorder::OnAny);
  EXPECT_TRUE(event.ExecuteImmediately(MOnItemParams<int>(nullptr, 7)));
  event.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 8));
  MEventProcessor::Global.ExecuteEvents();
  // Each record reaches three handlers, the doubled OnItem and then OnAny. The last entry of each
  // group differs because the record carries a processor only when it came through a queue.
  EXPECT_EQ(log, (Log{"a:7", "a:7", "a:now", "a:8", "a:8", "a:queued"}));
}

TEST_F(EventTest, HandlersShareOneRecordAndSeeTheProcessor) {
  struct Target : MEventTarget {
    std::vector<int> seen;
    // Starts as a non-null marker that is never dereferenced, so the later check for nullptr
    // proves that the handler really copied it from the record.
    MEventProcessor* processor = reinterpret_cast<MEventProcessor*>(1);
    void Double(MOnItemParams<int>& p) {
      seen.push_back(p.item);
      // Changes the shared record, so the second call sees the result of the first: 3 becomes 6,
      // and 5 becomes 10 in the queued run.
      p.item *= 2;
      processor = p.processor;
    }
  } target;
  ItemEvent event;
  event.Add(&target, &Target::Double);
  event.Add(&target, &Target::Double);
  event.ExecuteImmediately(MOnItemParams<int>(nullptr, 3));
  EXPECT_EQ(target.processor, nullptr);
  MEventProcessor processor;
  event.Execute(processor, MOnItemParams<int>(nullptr, 5));
  processor.ExecuteEvents();
  EXPECT_EQ(target.seen, (std::vector<int>{3, 6, 5, 10}));
  EXPECT_EQ(target.processor, &processor);
}

TEST_F(EventTest, EventPostedDuringADrainRunsInTheSameDrain) {
  struct Poster : MEventTarget {
    ItemEvent* second = nullptr;
    Log* log = nullptr;
    void OnFirst(MOnItemParams<int>& p) {
      log->push_back("first");
      second->Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, p.item + 1));
    }
  } poster;
  ItemEvent first, second, third;
  Recorder recorder(log, "second");
  Recorder late(log, "third");
  poster.second = &second;
  poster.log = &log;
  first.Add(&poster, &Poster::OnFirst);
  second.Add(&recorder, &Recorder::OnItem);
  third.Add(&late, &Recorder::OnItem);
  first.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 1));
  third.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 9));
  MEventProcessor::Global.ExecuteEvents();
  // The queue holds first and third when the drain starts. Running first appends second behind
  // third, and the drain goes on until the queue is empty, so second:2 comes last but needs no
  // further ExecuteEvents call.
  EXPECT_EQ(log, (Log{"first", "third:9", "second:2"}));
  EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 0);
}

TEST_F(EventTest, DestroyedTargetLosesItsHandlersButRecordsStayQueued) {
  ItemEvent event;
  Recorder stays(log, "stays");
  auto goes = std::make_unique<Recorder>(log, "goes");
  event.Add(goes.get(), &Recorder::OnItem);
  event.Add(&stays, &Recorder::OnItem);
  event.Add(goes.get(), &Recorder::OnItem);
  MEventProcessor processor;
  event.Execute(processor, MOnItemParams<int>(nullptr, 1));
  // Destroying the target removes both of its handlers, one on each side of the surviving one. The
  // queued record belongs to the event and not to the target, so it stays and still reaches the
  // handler that is left.
  goes.reset();
  EXPECT_EQ(event.GetHandlerCount(), 1);
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"stays:1"}));
}

TEST_F(EventTest, DestroyedEventLeavesNothingQueued) {
  Recorder recorder(log, "r");
  MEventProcessor processor;
  ItemEvent survivor;
  survivor.Add(&recorder, &Recorder::OnItem);
  {
    ItemEvent event;
    event.Add(&recorder, &Recorder::OnItem);
    event.Execute(processor, MOnItemParams<int>(nullptr, 1));
    survivor.Execute(processor, MOnItemParams<int>(nullptr, 2));
    event.Execute(processor, MOnItemParams<int>(nullptr, 3));
    // The entries are interleaved as event, survivor, event. Leaving the block must take out the
    // first and third and keep the one between them.
    EXPECT_EQ(processor.GetQueueCount(), 3);
  }
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:2"}));
  // The dead event is no longer registered with the target: destroying the target is harmless.
}

TEST_F(EventTest, EventQueuedOnTwoProcessorsLeavesNeitherQueueBehind) {
  Recorder recorder(log, "r");
  MEventProcessor first, second;
  {
    ItemEvent event;
    event.Add(&recorder, &Recorder::OnItem);
    event.Execute(first, MOnItemParams<int>(nullptr, 1));
    // The same event now has an entry in two queues, so its destructor has to clear both
    // processors and not just the one used last.
    event.Execute(second, MOnItemParams<int>(nullptr, 2));
  }
  EXPECT_EQ(first.GetQueueCount(), 0);
  EXPECT_EQ(second.GetQueueCount(), 0);
  first.ExecuteEvents();
  second.ExecuteEvents();
  EXPECT_TRUE(log.empty());
}

TEST_F(EventTest, EachProcessorDeliversItsOwnRecords) {
  Recorder recorder(log, "r");
  MEventProcessor first, second;
  ItemEvent event;
  event.Add(&recorder, &Recorder::OnItem);
  event.Execute(first, MOnItemParams<int>(nullptr, 1));
  event.Execute(second, MOnItemParams<int>(nullptr, 2));
  // Drains the second processor first although its record is the newer one. The event must
  // therefore pick the pending record that was posted to the draining processor; taking its oldest
  // would deliver item 1 here.
  second.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:2"}));
  first.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:2", "r:1"}));
}

TEST_F(EventTest, DestroyedProcessorLeavesNoDanglingRecords) {
  Recorder recorder(log, "r");
  ItemEvent event;
  event.Add(&recorder, &Recorder::OnItem);
  {
    MEventProcessor processor;
    event.Execute(processor, MOnItemParams<int>(nullptr, 1));
  }
  // The dying processor also has to drop the record that the event kept for it, otherwise the
  // event would hold a pointer to a destroyed queue.
  EXPECT_EQ(event.GetPendingCount(), 0);
  event.RemovePendingEvents();  // must not reach the dead processor
}

TEST_F(EventTest, HandlerDeletingItsOwnTargetSkipsNoOtherHandler) {
  for (bool queued : {false, true}) {
    log.clear();
    ItemEvent event;
    Recorder before(log, "before"), after(log, "after");
    // A raw pointer without a matching delete in the test, because the object frees itself in its
    // handler. It must not be used after the delivery.
    auto* self = new SelfDeleting(log);
    event.Add(&before, &Recorder::OnItem);
    event.Add(self, &SelfDeleting::OnItem);
    // Placed right behind the handler that deletes the target. The running walk has to notice that
    // this entry is gone, or it would call into freed memory.
    event.Add(self, &SelfDeleting::Never);
    event.Add(&after, &Recorder::OnItem);
    event.Add(&before, &Recorder::OnItem);
    if (queued) {
      event.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 1));
      MEventProcessor::Global.ExecuteEvents();
    } else {
      EXPECT_TRUE(event.ExecuteImmediately(MOnItemParams<int>(nullptr, 1)));
    }
    EXPECT_EQ(log, (Log{"before:1", "self", "after:1", "before:1"})) << (queued ? "queued" : "immediate");
    // Five handlers were added and the two of the deleted target are gone. The second entry of
    // before counts separately.
    EXPECT_EQ(event.GetHandlerCount(), 3);
  }
}

TEST_F(EventTest, HandlerDestroyingTheEventItRunsInStopsTheWalk) {
  for (bool queued : {false, true}) {
    log.clear();
    // The click handler deletes the window, so the test must not touch this pointer once a click
    // has been delivered.
    auto* window = new Window(log);
    Observer observer(log);
    window->click.Add(&observer, &Observer::OnClick);
    if (queued) {
      window->click.Execute(MEventProcessor::Global, MOnClickParams(window, 4, 5));
      // This second record is still waiting when the first one closes the window. It has to vanish
      // with the event, which is why the log shows a single close and the queue ends up empty.
      window->click.Execute(MEventProcessor::Global, MOnClickParams(window, 6, 7));
      MEventProcessor::Global.ExecuteEvents();
    } else {
      window->click.ExecuteImmediately(MOnClickParams(window, 4, 5));
    }
    // The observer came after the closing handler on an event that no longer exists.
    EXPECT_EQ(log, (Log{"close"})) << (queued ? "queued" : "immediate");
    EXPECT_EQ(MEventProcessor::Global.GetQueueCount(), 0);
  }
}

TEST_F(EventTest, HandlerAddingHandlersDuringAWalk) {
  struct Adder : MEventTarget {
    ItemEvent* event = nullptr;
    Recorder* extra = nullptr;
    void OnItem(MOnItemParams<int>&) { event->Add(extra, &Recorder::OnItem); }
  } adder;
  Recorder extra(log, "extra");
  ItemEvent event;
  adder.event = &event;
  adder.extra = &extra;
  event.Add(&adder, &Adder::OnItem);
  // A queued delivery calls the handlers that existed when it started.
  event.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 1));
  MEventProcessor::Global.ExecuteEvents();
  // The adder logs nothing itself, and extra joined only after the delivery of item 1 had begun,
  // so the log stays empty. The handler remains registered for the next call.
  EXPECT_EQ(log, (Log{}));
  // An immediate one also reaches handlers added on the way.
  event.ExecuteImmediately(MOnItemParams<int>(nullptr, 2));
  // The list is adder, extra when this call starts, and the adder appends extra once more. The
  // walk reaches both copies, hence two entries.
  EXPECT_EQ(log, (Log{"extra:2", "extra:2"}));
}

TEST_F(EventTest, ChainedEventForwardsTheWayTheRecordCame) {
  MEvent<MOnNotifyParams> source, target;
  Recorder recorder(log, "r");
  // An event can itself be a target: its OnEvent is registered like any other handler and passes
  // the record on to its own handlers.
  source.Add(&target, &MEvent<MOnNotifyParams>::OnEvent);
  target.Add(&recorder, &Recorder::OnAny);
  source.ExecuteImmediately(MOnNotifyParams(nullptr));
  EXPECT_EQ(log, (Log{"r:now"}));
  MEventProcessor processor;
  source.Execute(processor, MOnNotifyParams(nullptr));
  // A single drain has to carry the record through both events, so whatever the forwarding queues
  // must be handled in the same call.
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:now", "r:queued"}));
  EXPECT_EQ(processor.GetQueueCount(), 0);
}

TEST_F(EventTest, ExecutePendingEventWithNothingPendingDoesNothing) {
  ItemEvent event;
  Recorder recorder(log, "r");
  event.Add(&recorder, &Recorder::OnItem);
  event.ExecutePendingEvent();
  EXPECT_TRUE(log.empty());

  // The record is gone before the processor reaches its entry.
  MEventProcessor processor;
  event.Execute(processor, MOnItemParams<int>(nullptr, 1));
  event.ExecutePendingEvent();
  EXPECT_EQ(log, (Log{"r:1"}));
  // ExecutePendingEvent used up the record but left the processor's entry in place. Draining that
  // stale entry must call nobody, so the log does not change.
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:1"}));
}

TEST_F(EventTest, RemovePendingEvents) {
  ItemEvent event, other;
  Recorder recorder(log, "r");
  event.Add(&recorder, &Recorder::OnItem);
  other.Add(&recorder, &Recorder::OnItem);
  MEventProcessor processor;
  // Puts an unrelated event's record into the same queue, to show that removal takes out only the
  // entries of the event it is called on.
  other.Execute(processor, MOnItemParams<int>(nullptr, 1));
  event.RemovePendingEvents();
  EXPECT_EQ(processor.GetQueueCount(), 1) << "nothing pending: the queue is untouched";

  event.Execute(processor, MOnItemParams<int>(nullptr, 2));
  event.Execute(processor, MOnItemParams<int>(nullptr, 3));
  event.RemovePendingEvents();
  EXPECT_EQ(processor.GetQueueCount(), 1);
  EXPECT_EQ(event.GetPendingCount(), 0);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:1"}));
}

TEST_F(EventTest, DeleteRemovesOnlyThatTargetsHandlers) {
  ItemEvent event;
  Recorder a(log, "a"), b(log, "b");
  event.Add(&a, &Recorder::OnItem);
  event.Add(&b, &Recorder::OnItem);
  event.Add(&a, &Recorder::OnItem);
  event.Delete(&a);
  EXPECT_EQ(event.GetHandlerCount(), 1);
  event.ExecuteImmediately(MOnItemParams<int>(nullptr, 1));
  EXPECT_EQ(log, (Log{"b:1"}));
}

TEST_F(EventTest, HandlerExceptionLeavesTheRestQueued) {
  struct Thrower : MEventTarget {
    void OnItem(MOnItemParams<int>& p) {
      if (p.item == 2) throw MException(MString(), MString("boom"), 0);
    }
  } thrower;
  ItemEvent event;
  Recorder recorder(log, "r");
  event.Add(&thrower, &Thrower::OnItem);
  event.Add(&recorder, &Recorder::OnItem);
  MEventProcessor processor;
  for (int i = 1; i <= 3; ++i) event.Execute(processor, MOnItemParams<int>(nullptr, i));
  EXPECT_THROW(processor.ExecuteEvents(), MException);
  EXPECT_EQ(log, (Log{"r:1"})) << "the handler after the thrower is not called for that record";
  // Record 1 was delivered and record 2 was used up by the throw, so only record 3 is left. It is
  // not lost, and the next drain goes on with it instead of repeating record 2.
  EXPECT_EQ(processor.GetQueueCount(), 1);
  processor.ExecuteEvents();
  EXPECT_EQ(log, (Log{"r:1", "r:3"}));
  EXPECT_THROW(event.ExecuteImmediately(MOnItemParams<int>(nullptr, 2)), MException);
  event.Delete(&thrower);  // the aborted walk left nothing behind
  event.ExecuteImmediately(MOnItemParams<int>(nullptr, 4));
  EXPECT_EQ(log, (Log{"r:1", "r:3", "r:4"}));
}

TEST_F(EventTest, WorkerThreadEventRunsOnTheDrainingThread) {
  struct Target : MEventTarget {
    std::thread::id ranOn;
    void OnItem(MOnItemParams<int>&) { ranOn = std::this_thread::get_id(); }
  } target;
  ItemEvent event;
  event.Add(&target, &Target::OnItem);
  std::thread worker([&] { EXPECT_TRUE(event.Execute(MEventProcessor::Global, MOnItemParams<int>(nullptr, 1))); });
  worker.join();
  // A default-constructed id stands for no thread, so this shows that posting from the worker did
  // not run the handler there.
  EXPECT_EQ(target.ranOn, std::thread::id());
  MEventProcessor::Global.ExecuteEvents();
  EXPECT_EQ(target.ranOn, std::this_thread::get_id());
}

TEST_F(EventTest, WorkersPostWhileTheOwnerDrainsAndChangesHandlers) {
  std::atomic<int> calls{0};
  struct Counter : MEventTarget {
    std::atomic<int>* calls = nullptr;
    void OnItem(MOnItemParams<int>&) { ++*calls; }
  } counter;
  counter.calls = &calls;
  ItemEvent event;
  event.Add(&counter, &Counter::OnItem);
  MEventProcessor processor;

  constexpr int workers = 3;
  constexpr int posts = 300;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < posts; ++i) event.Execute(processor, MOnItemParams<int>(nullptr, i));
      // Counted only after the thread's last post, so once finished reaches workers every record
      // has been queued or delivered.
      ++finished;
    });
  }
  // Handlers of another target come and go (the list grows and moves) while records are
  // delivered. The target itself outlives every delivery: objects are destroyed on the draining
  // thread, never while another thread may be calling them.
  std::atomic<int> churnCalls{0};
  Counter passing;
  passing.calls = &churnCalls;
  std::thread churn([&] {
    // Each round ends with Delete, so passing has no handlers left when the loop stops, and only
    // the entry of counter remains for the final count.
    while (finished < workers) {
      event.Add(&passing, &Counter::OnItem);
      event.Add(&passing, &Counter::OnItem);
      event.Delete(&passing);
      event.Add(&passing, &Counter::OnItem);
      event.Delete(&passing);
    }
  });
  while (finished < workers) processor.ExecuteEvents();
  churn.join();
  for (auto& t : threads) t.join();
  // Workers may have posted after the last pass of the loop above had emptied the queue, so one
  // more drain is needed once all threads have ended.
  processor.ExecuteEvents();
  EXPECT_EQ(processor.GetQueueCount(), 0);
  // Three workers with 300 posts each give 900 calls, none lost or doubled. Calls to the passing
  // target go to churnCalls, because their number depends on timing.
  EXPECT_EQ(calls, workers * posts);
  EXPECT_EQ(event.GetHandlerCount(), 1);
}

TEST_F(EventTest, DeleteOfATargetWithTwoHandlersUnregistersTheEvent) {
  auto event = std::make_unique<ItemEvent>();
  Recorder a(log, "a");
  event->Add(&a, &Recorder::OnItem);
  event->Add(&a, &Recorder::OnNotify);
  event->Delete(&a);
  EXPECT_EQ(event->GetHandlerCount(), 0);
  EXPECT_FALSE(event->ExecuteImmediately(MOnItemParams<int>(nullptr, 1)));
  // The target no longer knows the event: destroying the event first leaves the target nothing
  // dangling to touch when it goes (AddressSanitizer would see it).
  event.reset();
}

// A page hangs a handler on each of its many controls' events: registering, removing and the
// target's destruction must not walk every other event of the target (that took minutes).
TEST(TargetOfManyEvents, RegistersAndForgetsEachWithoutWalkingTheOthers) {
  // Runs in a child process so that the alarm signal, which by default ends the process, stops
  // only this check and not the whole test program.
  std::string const failure = MRunInChild([]() -> std::string {
    alarm(10);  // a walk per registration runs far past this
    constexpr int Count = 200000;
    Log log;
    auto target = std::make_unique<Recorder>(log, "t");
    std::vector<std::unique_ptr<ItemEvent>> events;
    events.reserve(Count);
    for (int i = 0; i < Count; ++i) {
      events.push_back(std::make_unique<ItemEvent>());
      events.back()->Add(target.get(), &Recorder::OnItem);
      events.back()->Add(target.get(), &Recorder::OnItem);  // registered once, however often added
    }
    // Destroys the even half while the target lives, so each event has to unregister itself from a
    // target that still knows up to 200000 of them.
    for (int i = 0; i < Count; i += 2) events[static_cast<std::size_t>(i)].reset();
    events[1]->ExecuteImmediately(MOnItemParams<int>(nullptr, 7));
    // Now the other direction: the target goes first and must remove its handlers from the odd
    // events that remain, which the loop below confirms.
    target.reset();
    for (int i = 1; i < Count; i += 2)
      if (events[static_cast<std::size_t>(i)]->GetHandlerCount() != 0)
        return "event " + std::to_string(i) + " kept a handler";
    return log == Log{"t:7", "t:7"} ? "" : "calls: " + std::to_string(log.size());
  });
  EXPECT_EQ(failure, "");
}

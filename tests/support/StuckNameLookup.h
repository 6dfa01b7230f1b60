#pragma once

// The resolver seam (io/MHTTPTestSeam.h) for the life of the object: a lookup of the stuck host
// does not answer until the object goes (or kHoldMilliseconds pass, so that a test that goes wrong
// fails instead of hanging), as behind a name server that drops packets; every other name is
// looked up for real. Every lookup is counted. Destroyed, it releases the held lookups and waits
// for them, and for the jobs given up while they waited, to end. One at a time; the seam is called
// on the lookups' own threads.

#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/MJobThread.h"
#include "io/MHTTPTestSeam.h"

class StuckNameLookup {
public:
  static constexpr int kHoldMilliseconds = 10000;

  explicit StuckNameLookup(std::string host) {
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().host = std::move(host);
    Shared().count = Shared().held = 0;
    Shared().released = false;
    MSetNameLookupForTests(&Lookup);
  }
  ~StuckNameLookup() {
    std::unique_lock<std::mutex> lock(Shared().mutex);
    Shared().released = true;
    Shared().changed.notify_all();
    Shared().changed.wait_for(lock, std::chrono::milliseconds(kHoldMilliseconds), [] { return Shared().held == 0; });
    lock.unlock();
    // The jobs left waiting for those lookups end too, before the test's module and files go.
    for (int i = 0; i < kHoldMilliseconds && MJobThread::GetAbandonedCount() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MSetNameLookupForTests(nullptr);
  }
  StuckNameLookup(StuckNameLookup const&) = delete;
  StuckNameLookup& operator=(StuckNameLookup const&) = delete;

  // Lookups asked for so far, of any name; those of the stuck host held now.
  int Count() {
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().count;
  }
  int Held() {
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().held;
  }
  // Waits (at most kHoldMilliseconds) until a lookup of the stuck host is held.
  bool AwaitHeld() {
    std::unique_lock<std::mutex> lock(Shared().mutex);
    return Shared().changed.wait_for(lock, std::chrono::milliseconds(kHoldMilliseconds),
                                     [] { return Shared().held > 0; });
  }

private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string host;
    int count = 0;
    int held = 0;
    bool released = false;
  };
  static State& Shared() {
    static State state;
    return state;
  }

  static int Lookup(char const* host, addrinfo const* hints, addrinfo** answer) {
    {
      std::unique_lock<std::mutex> lock(Shared().mutex);
      ++Shared().count;
      if (Shared().host == host) {
        ++Shared().held;
        Shared().changed.notify_all();
        Shared().changed.wait_for(lock, std::chrono::milliseconds(kHoldMilliseconds), [] { return Shared().released; });
        --Shared().held;
        Shared().changed.notify_all();
        return EAI_AGAIN;
      }
    }
    return getaddrinfo(host, nullptr, hints, answer);
  }
};

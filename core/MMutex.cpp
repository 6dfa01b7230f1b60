/*
 * Wraps a recursive pthread mutex as an MSynchronizer, building timed waits from repeated tries.
 */
#include "core/MMutex.h"

#include "core/MError.h"

#include <chrono>
#include <thread>

MMutex::MMutex() {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) MThrow(0, "Could not create mutex attributes.");
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int const result = pthread_mutex_init(&mutex_, &attributes);
  // The mutex no longer depends on the attributes after initialization; destroying them before the
  // check covers the failure path too.
  pthread_mutexattr_destroy(&attributes);
  if (result != 0) MThrow(0, "Could not create mutex.");
  initialized_ = true;
}

MMutex::~MMutex() {
  if (initialized_) pthread_mutex_destroy(&mutex_);
}

int MMutex::Lock(int timeout) {
  if (!initialized_) return 0;
  if (timeout == WaitForever) return pthread_mutex_lock(&mutex_) == 0 ? 0 : 1;
  if (pthread_mutex_trylock(&mutex_) == 0) return 0;
  // A time-out of 3 gives up to four tries and three sleeps; 0 or a negative value leaves just the
  // try above.
  for (int attempt = 0; attempt < timeout; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (pthread_mutex_trylock(&mutex_) == 0) return 0;
  }
  return 1;
}

void MMutex::Unlock() {
  if (initialized_) pthread_mutex_unlock(&mutex_);
}

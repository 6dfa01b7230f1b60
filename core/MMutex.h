#pragma once

#include "core/MLock.h"

#include <pthread.h>

// A recursive POSIX mutex. A mutex that could not be created stays uninitialised, and Lock and
// Unlock on it succeed without doing anything. Any thread may use it.
class MMutex final : public MSynchronizer {
public:
  // Throws "Could not create mutex attributes." or "Could not create mutex." when the system
  // refuses.
  MMutex();
  ~MMutex();
  MMutex(MMutex const&) = delete;
  MMutex& operator=(MMutex const&) = delete;

  // WaitForever blocks; any other time-out tries once and then timeout more times, 1 ms apart.
  int Lock(int timeout = WaitForever) override;
  void Unlock() override;

private:
  pthread_mutex_t mutex_;
  bool initialized_ = false;
};

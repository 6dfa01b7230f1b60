#pragma once

#include <pthread.h>

// One thread-local slot: each thread sees its own value, null until it stores one. Values are not
// cleaned up when a thread ends.
class MTLS {
public:
  // Throws "Could not create thread local storage." when the system has no key left.
  MTLS();
  ~MTLS();
  MTLS(MTLS const&) = delete;
  MTLS& operator=(MTLS const&) = delete;

  void* Get() const { return pthread_getspecific(key_); }
  void Set(void* value) { pthread_setspecific(key_, value); }

private:
  pthread_key_t key_;
};

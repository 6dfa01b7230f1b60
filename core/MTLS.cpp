#include "core/MTLS.h"

#include "core/MException.h"

MTLS::MTLS() {
  if (pthread_key_create(&key_, nullptr) != 0)
    throw MException(MString(), MString("Could not create thread local storage."), 0);
}

MTLS::~MTLS() {
  pthread_key_delete(key_);
}

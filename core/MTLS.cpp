/*
 * Each object owns one pthread key from construction to destruction.
 */
#include "core/MTLS.h"

#include "core/MError.h"

MTLS::MTLS() {
  if (pthread_key_create(&key_, nullptr) != 0) MThrow(0, "Could not create thread local storage.");
}

MTLS::~MTLS() { pthread_key_delete(key_); }

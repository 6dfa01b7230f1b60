#include "core/MTLS.h"

#include "core/MException.h"
#include "core/MTranslator.h"

MTLS::MTLS() {
  if (pthread_key_create(&key_, nullptr) != 0)
    throw MException(MString(), MTranslator::TranslateMessage("Could not create thread local storage."), 0);
}

MTLS::~MTLS() {
  pthread_key_delete(key_);
}

#pragma once

#include "core/MString.h"

// The framework's one exception type, thrown by value and caught by reference. The catching code
// shows `message` to the user; `context` names the item concerned (usually empty); `code` tells
// the family of the error (0 general, 1/2/256/257/258 streams, 512 sockets, 513 HTTP replies).
// Copies share both texts.
class MException {
public:
  MException(MString const& context, MString const& message, int code);
  MException(MException const&) = default;
  MException& operator=(MException const&) = default;
  virtual ~MException();

  MString context;
  MString message;
  int code;
};

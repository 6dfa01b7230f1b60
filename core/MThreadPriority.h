#pragma once

#include "core/MString.h"

// The worker thread's priority setting, kept here so the thread class can take it over as its
// nested Priority. Any thread may parse.

// The priority setting of a worker thread (a settings value; no scheduling priority is set).
struct MThreadPriority {
  enum Enum {
    Idle,
    Lowest,
    Low,
    Normal,
    High,
    Highest,
    Critical,
  };

  static char const* const Names[Critical + 1];

  // Any case of A-Z matches; the empty text and an unknown keyword give Idle.
  static Enum ParseString(MString const& text);
};

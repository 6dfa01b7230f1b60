#pragma once

#include "core/MCoreForward.h"
#include "core/MString.h"

// Base of every event record. processor is null when the record is delivered at once; Execute
// sets it to the processor the record is queued on, so a handler can forward the record the way
// it came.
struct MEventParams {
  MEventProcessor* processor = nullptr;
};

// A notification from an object (a control, a timer, a window).
struct MOnNotifyParams : MEventParams {
  MOnNotifyParams() = default;
  explicit MOnNotifyParams(MObject* sender) : sender(sender) {}

  MObject* sender = nullptr;
};

// A worker thread finished.
struct MOnThreadNotifyParams : MEventParams {
  MOnThreadNotifyParams() = default;
  explicit MOnThreadNotifyParams(MThread* thread) : thread(thread) {}

  MThread* thread = nullptr;
};

// A notification about one item (a list item, a caption button, an index).
template <class T>
struct MOnItemParams : MOnNotifyParams {
  MOnItemParams() = default;
  MOnItemParams(MObject* sender, T item) : MOnNotifyParams(sender), item(item) {}

  T item{};
};

// A click, with the two integers the clicked object passes (a control passes the position).
struct MOnClickParams : MOnNotifyParams {
  MOnClickParams() = default;
  MOnClickParams(MObject* sender, int x, int y) : MOnNotifyParams(sender), x(x), y(y) {}

  int x = 0;
  int y = 0;
};

// A notification carrying a text (an edited value, an accepted input).
struct MOnStringParams : MOnNotifyParams {
  MOnStringParams() = default;
  MOnStringParams(MObject* sender, MString const& text) : MOnNotifyParams(sender), text(text) {}

  MString text;
};

#pragma once

#include <vector>

#include "io/MXmlItem.h"

// One walk of a preset tree: the elements below root depth first in document order, with a stack
// of its own, because preset trees come from imports and the exchange and may nest folders far
// deeper than the call stack allows. visit(child) answers Descend to go into the child next,
// Skip to pass over what it holds, or Stop to end the walk; the walk answers false when stopped.
struct MPresetWalk {
  enum Step { Skip, Descend, Stop };
};

template <class Visit>
bool MWalkPresetTree(MXmlItem& root, Visit&& visit) {
  struct Frame {
    MXmlItem* element;
    int next;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= frame.element->GetSubItemCount()) {
      stack.pop_back();
      continue;
    }
    MXmlItem& child = *frame.element->GetSubItemAt(frame.next++);
    switch (visit(child)) {
      case MPresetWalk::Descend:
        stack.push_back(Frame{&child, 0});
        break;
      case MPresetWalk::Stop:
        return false;
      case MPresetWalk::Skip:
        break;
    }
  }
  return true;
}

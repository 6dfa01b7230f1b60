#pragma once

#include "gui/MTypeStorage.h"

// Applies a storage handed to a widget to the widget's own binding: a storage bound to an owner's
// variable rebinds the widget to it; an own storage with a value writes that value into the
// variable in use; an own storage without a value returns the widget to its own slot (which keeps
// its last value). Answers whether the binding or the value in use changed.
template <class T, class A>
bool MApplyStorage(MTypeStorage<T, A>& mine, MTypeStorage<T, A> const& given) {
  if (!given.IsOwn()) {
    bool const changed = mine.GetPointer() != given.GetPointer();
    mine = given;
    return changed;
  }
  if (given.IsDefined()) {
    bool const changed = !(mine.Get() == given.Get());
    mine = given.Get();
    return changed;
  }
  bool const changed = !mine.IsOwn();
  if (changed) mine = MTypeStorage<T, A>();
  return changed;
}

#pragma once

#include <cstdint>

#include "core/MObject.h"

// MDLLService: the record a module service receives (MDLLService::Parameters), declared further
// down after the tagged value its slots hold.

// A tagged value: a kind and a pointer-sized word.
template <int>
struct MTagBase;

template <>
struct MTagBase<0> {
  enum Kind {
    Empty = 0,
    Value = 1,  // an integer, a text pointer or an object the caller keeps
    Owned = 2,  // an MObject that the record holding the slot deletes
  };

  MTagBase() = default;
  MTagBase(int kind, std::intptr_t value) : kind(kind), value(value) {}
  static MTagBase Of(void const* pointer) { return MTagBase(Value, reinterpret_cast<std::intptr_t>(pointer)); }
  static MTagBase OwnedObject(MObject* object) { return MTagBase(Owned, reinterpret_cast<std::intptr_t>(object)); }

  template <class T>
  T* Pointer() const {
    return reinterpret_cast<T*>(value);
  }

  std::int32_t kind = Empty;
  std::intptr_t value = 0;
};

namespace MDLLService {

// The record passed to a module service: four slots. Slots of kind Owned delete their object
// when they are replaced or the record is destroyed, so a record is not copied.
class Parameters {
public:
  Parameters(MTagBase<0> slot1 = {}, MTagBase<0> slot2 = {}, MTagBase<0> slot3 = {}, MTagBase<0> slot4 = {});
  ~Parameters();
  Parameters(Parameters const&) = delete;
  Parameters& operator=(Parameters const&) = delete;

  // Slot index 0 to 3.
  MTagBase<0> const& Get(int index) const;
  void Set(int index, MTagBase<0> slot);

private:
  static void Release(MTagBase<0>& slot);

  MTagBase<0> slots_[4];
};

}  // namespace MDLLService

/*
 * Carries four tagged values into a service; owned objects are deleted in Release, which then
 * empties the slot.
 */
#include "core/MDLLService.h"

#include "core/MAssert.h"

namespace MDLLService {

Parameters::Parameters(MTagBase<0> slot1, MTagBase<0> slot2, MTagBase<0> slot3, MTagBase<0> slot4)
    : slots_{slot1, slot2, slot3, slot4} {}

Parameters::~Parameters() {
  for (int i = 3; i >= 0; --i) Release(slots_[i]);
}

MTagBase<0> const& Parameters::Get(int index) const {
  M_ASSERT(index >= 0 && index < 4, "service parameter slot out of range");
  return slots_[index];
}

void Parameters::Set(int index, MTagBase<0> slot) {
  M_ASSERT(index >= 0 && index < 4, "service parameter slot out of range");
  // Setting the same pointer with kind Value takes ownership away from the record without deleting
  // the object.
  if (slots_[index].kind == MTagBase<0>::Owned && slots_[index].value == slot.value) {
    // The same object again: keep it, it must not be deleted under its new holder.
    slots_[index] = slot;
    return;
  }
  // The old object goes before the new slot is stored; afterwards its pointer would be lost.
  Release(slots_[index]);
  slots_[index] = slot;
}

void Parameters::Release(MTagBase<0>& slot) {
  if (slot.kind == MTagBase<0>::Owned) delete slot.Pointer<MObject>();
  slot = MTagBase<0>();
}

}  // namespace MDLLService

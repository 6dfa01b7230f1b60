#include "core/MList.h"

#include "core/MError.h"

void MThrowIndexOutOfRange() { MThrowText(MString("Index out of range."), 0); }

int MListCapacityFor(int count) {
  if (count < 0) MThrowOutOfMemory();
  if (count <= 2) return count;
  // The largest power of two an int holds; more slots cannot be counted.
  if (count > (1 << 30)) MThrowOutOfMemory();
  unsigned v = static_cast<unsigned>(count) - 1;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int>(v + 1);
}

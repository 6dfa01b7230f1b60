/*
 * Pauses the calling thread for ms milliseconds, unless a function set through the seam takes the
 * call in its place.
 */
#include "installer/MSetupSleep.h"

#include "core/MTestSeam.h"
#include "core/MThread.h"
#include "installer/MSetupTestSeam.h"

namespace {
struct SleepSeam : MTestSeam<SleepSeam, void (*)(int)> {};
}  // namespace

#if M_TEST_SEAMS
void MSetSetupSleepForTests(void (*sleep)(int ms)) { SleepSeam::Set(sleep); }
#endif

void MSetupSleep(int ms) {
  if (auto sleep = SleepSeam::Get()) {
    sleep(ms);
    return;
  }
  MThread::Sleep(ms);
}

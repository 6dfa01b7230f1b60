// The program's globals that need work before main, in the order they are created; at exit their
// destructors run in the reverse order. The locks (ModuleLock, the event lock), the global event
// processor, the character filters, the locales, the codecs, MFile::PATHSeparator and the system
// font list (MFont::SystemFonts, draw/MSystemFonts.cpp, emptied at exit) are constant-initialised
// in their own units, so they exist before anything here runs.

#include "core/MDateTime.h"
#include "core/MDebugOutData.h"
#include "core/MRand.h"
#include "core/MThread.h"
#include "io/MModuleInstance.h"
#include "styles/MBuiltInResources.h"

int MGlobalCounter = 0;

void MGlobalRemovalProtection() { ++MGlobalCounter; }

namespace {

// The installer's own data: the built-in resource library (the default style file).
struct BuiltInResources {
  BuiltInResources() {
    MUseBuiltInResources();
    MGlobalRemovalProtection();
  }
} builtInResources;

}  // namespace

// Destroys a module that is still alive at exit (exit called while Main runs), without waiting
// for ModuleLock: another thread may hold it forever by then.
struct DLLDestroyer {
  ~DLLDestroyer() {
    MThread::NoWaitFor = true;
    MDestroyModuleInstance();
  }
};

DLLDestroyer DLLDestroyerInstance;
MDebugOutData DebugOutData;

namespace {

struct RandomSeeds {
  RandomSeeds() {
    MRand::Global = MRand::ClockSeed();
    MRand64::SeedFromNanoSeconds(MDateTime::GetCurrent().DateTimeToNanoSeconds(), MRand64::Global);
  }
} randomSeeds;

}  // namespace

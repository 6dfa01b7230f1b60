/*
 * Holds the process-wide module pointers and built-in data blocks, and shows messages through
 * replaceable functions. MLoadGlobalResources hands the blocks to the current module, so it has an
 * effect only between the setting of MModuleInstance and MDestroyModuleInstance.
 */
#include "io/MModuleInstance.h"

#include <cstdio>

#include "core/MGuard.h"
#include "core/MThread.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MResourceLibrary.h"

MModule* MModuleInstance = nullptr;
MModule* MApplicationInstance = nullptr;
// constinit rules out dynamic initialisation, so static initialisers in other files can already
// use the lock.
constinit MLock ModuleLock;

// These start as constants, so a value stored by another file's static initialiser is not
// overwritten later.
void const* MModuleResourceBuffer = nullptr;
int MModuleResourceBufferSize = 0;
void const* MModuleTranslationBuffer = nullptr;
int MModuleTranslationBufferSize = 0;

namespace {

void DestroyModule() {
  MModule* module = MModuleInstance;
  if (!module) return;
  // Cleared first, so that no pointer to the dying module stays behind whatever its destructor
  // does; the second pointer must not dangle either.
  MModuleInstance = nullptr;
  if (MApplicationInstance == module) MApplicationInstance = nullptr;
  delete module;
}

void WriteToStandardError(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  std::fwrite(bytes.GetPointer(), 1, static_cast<std::size_t>(bytes.GetSize()), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void WriteTitledToStandardError(MString const& title, MString const& text) {
  WriteToStandardError(title);
  WriteToStandardError(text);
}

}  // namespace

void MDestroyModuleInstance() {
  MGuarded("MDestroyModuleInstance", [] {
    // With NoWaitFor set the module is destroyed without taking the lock.
    if (MThread::NoWaitFor) {
      DestroyModule();
      return;
    }
    MLocker lock(ModuleLock, MSynchronizer::WaitForever);
    DestroyModule();
  });
}

void MLoadGlobalResources() {
  MGuarded("MLoadGlobalResources", [] {
    MModule* module = MModuleInstance;
    if (!module) return;
    if (MModuleResourceBuffer) {
      MMemoryStream block;
      block.Attach(const_cast<void*>(MModuleResourceBuffer), MModuleResourceBufferSize);
      module->resources.Load(block);
    }
    // The translation stream stays attached to the block without a copy, so the block must outlive
    // that use.
    if (MModuleTranslationBuffer)
      module->translation.Attach(const_cast<void*>(MModuleTranslationBuffer), MModuleTranslationBufferSize);
  });
}

std::unique_ptr<MResourceLibrary> MLoadModuleLibrary(MModule& module, MString const& id) {
  // A missing id throws here, so item is used below without a null test.
  MResourceLibrary::Item* item = module.resources.Get(id);
  auto library = std::make_unique<MResourceLibrary>();
  if (module.resources.IsInPlace() && !item->IsCompressed())
    library->Load(item->GetMemoryStream());
  else
    library->Load(item->GetStream());
  return library;
}

// Set to a working function from the start, so messages shown before a window system installs its
// own are not lost.
MMessageBoxFunction MShowMessageBoxFunction = WriteToStandardError;
MTitledMessageBoxFunction MShowTitledMessageBoxFunction = WriteTitledToStandardError;

void MShowMessageBox(MString const& text) {
  // An exception from the installed function ends here, so showing an error cannot raise another;
  // a null function drops the message.
  try {
    if (MShowMessageBoxFunction) MShowMessageBoxFunction(text);
  } catch (...) {}
}

void MShowMessageBox(MString const& title, MString const& text) {
  try {
    // There is no fallback to the plain function: a back end that installs only that one leaves
    // titled messages on standard error.
    if (MShowTitledMessageBoxFunction) MShowTitledMessageBoxFunction(title, text);
  } catch (...) {}
}

// Returns to the caller; ending the program is left to it.
void MShowFatalError(MString const& text) { MShowMessageBox(text); }

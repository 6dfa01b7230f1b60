/*
 * Looks up symbols and calls services in an already opened library, checking first for the handle
 * and, for services, the module too.
 */
#include "io/MDLL.h"

#include <dlfcn.h>

#include <string>

#include "core/MError.h"
#include "io/MModule.h"

MDLL::~MDLL() {
  if (handle) {
    dlclose(handle);
    handle = nullptr;
    module = nullptr;
  }
}

void* MDLL::GetFunction(MString const& name) {
  EnsureLoaded();
  MCHARBuffer const bytes = name.GetUTF8(true);
  // A name holding a zero character names no symbol.
  std::string const symbol(bytes.GetPointer() ? bytes.GetPointer() : "");
  // The buffer's size counts the terminator: "ab" gives 2 + 1 = 3, while an inner zero cuts symbol
  // short.
  if (static_cast<int>(symbol.size()) + 1 != bytes.GetSize()) return nullptr;
  return dlsym(handle, symbol.c_str());
}

void MDLL::EnsureLoaded() {
  if (!handle) MThrow(0, "Dynamic link library has not been loaded.");
}

int MDLL::Service(char const* name, MDLLService::Parameters& params) {
  EnsureLoaded();
  if (!module) MThrow(0, "The library does not support Quorvant service access.");
  return module->ExecuteService(name, params);
}

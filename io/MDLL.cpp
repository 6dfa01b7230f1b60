#include "io/MDLL.h"

#include <dlfcn.h>

#include <string>

#include "core/MException.h"
#include "core/MTranslator.h"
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
  if (static_cast<int>(symbol.size()) + 1 != bytes.GetSize()) return nullptr;
  return dlsym(handle, symbol.c_str());
}

void MDLL::EnsureLoaded() {
  if (!handle)
    throw MException(MString(), MTranslator::TranslateMessage("Dynamic link library has not been loaded."), 0);
}

int MDLL::Service(char const* name, MDLLService::Parameters& params) {
  EnsureLoaded();
  if (!module)
    throw MException(MString(), MTranslator::TranslateMessage("The library does not support Quorvant service access."),
                     0);
  return module->ExecuteService(name, params);
}

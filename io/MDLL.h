#pragma once

#include "core/MDLLService.h"
#include "core/MLock.h"
#include "core/MMemoryInterface.h"
#include "core/MString.h"
#include "io/MIOForward.h"

// What a host hands a library it has loaded, by address, to the library's
// "MLibraryDLLInitialize" (which returns the library's module, or null when it offers no
// services). Host and library are built from the same framework, so the layout is shared.
struct MDLLInitializeRecord {
  MMemoryInterfaceTable* memoryInterface;
  MLock* eventLock;
  MString path;
};

using MLibraryDLLInitializeFunction = MModule* (*)(MDLLInitializeRecord*);

// One loaded library: its path, the system's handle (null when not loaded) and the library's
// module once MModule::DLLLoaded has introduced the host. How a library is opened is the owner's
// business: it stores the handle that dlopen gave; the destructor closes it. One thread at a time.
class MDLL {
public:
  MDLL() = default;
  MDLL(MString const& path, void* handle) : path(path), handle(handle) {}
  ~MDLL();
  MDLL(MDLL const&) = delete;
  MDLL& operator=(MDLL const&) = delete;

  // The library's symbol of that name, or null.
  void* GetFunction(MString const& name);
  // Throws "Dynamic link library has not been loaded." when no handle is held.
  void EnsureLoaded();
  // Calls a service of the library's module. Throws "The library does not support Quorvant
  // service access." when the library gave no module.
  int Service(char const* name, MDLLService::Parameters& params);

  MString path;
  void* handle = nullptr;
  MModule* module = nullptr;
};

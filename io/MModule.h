#pragma once

#include <type_traits>

#include "core/MAssert.h"
#include "core/MDLLService.h"
#include "core/MEventBase.h"
#include "core/MString.h"
#include "io/MIOForward.h"
#include "io/MMemoryStream.h"
#include "io/MResourceLibrary.h"
#include "io/MStdFileStream.h"

// The application module: the one object that stands for the running program (or for a loaded
// library). It owns the module's identity (path and name), its command-line parameters, its
// service table, its console stream and the name of its documentation folder, and it finds the
// folders of user and global data. The program's entry creates one module, fills path and
// parameters, calls Initialize, runs Main through PerformMain_ and destroys it, all on the main
// thread. The data-path functions keep no state and may be called from any thread.
// The owner of every member; destroyed, after a guarded shutdown of the font library, the codec
// registry and the translator, in the reverse order of the members.
class MModule : public MEventTarget {
public:
  // A service handler: a member function of the module (or of a subclass).
  using ServiceHandler = int (MModule::*)(MDLLService::Parameters&);
  struct ServiceEntry {
    char const* name;
    ServiceHandler handler;
  };
  static constexpr int MaxServices = 64;
  // Name of the service that reaches RegisterAllPlugins.
  static char const* const ServiceRegisterAllPlugins;

  // Starts the font library (guarded: a failure leaves fonts unavailable).
  MModule();
  ~MModule() override;
  MModule(MModule const&) = delete;
  MModule& operator=(MModule const&) = delete;

  // Hands a loaded library the host's memory functions, event lock and the library's path, and
  // keeps the module the library returns. Guarded.
  virtual void DLLLoaded(MDLL& library);
  // Completes path (the running bundle when empty), the resources (the built-in library, else
  // the library file beside the bundle or in its Contents/Resources folder) and the name (the
  // path's file name without extension when empty). Guarded: a failure ends it silently.
  virtual void Initialize();
  // The module's work; returns the process result.
  virtual int Main();
  virtual void RegisterAllPlugins(MString const& text);

  // Main's result, or -1 when Main ends in any exception.
  int PerformMain_();
  // Calls the service of that name (case ignored): RegisterAllPlugins for
  // ServiceRegisterAllPlugins (slot 1 holds its 8-bit text), else the first matching entry of the
  // service table. -1 when no service has the name.
  int ExecuteService(char const* name, MDLLService::Parameters& params);

  // The user data folder for a sub-path. A missing folder is created, unless globalIfMissing is
  // set: then the global folder of the sub-path is given instead and the user folder is left alone.
  static MString GetDataPath_User(MString const& subPath, char globalIfMissing);
  // The global data folder for a sub-path, created when missing.
  static MString GetDataPath_Global(MString const& subPath);
  // The module's own user data folder.
  MString GetDataPath_User() const;
  // The path of a user data file (in the module's folder or the common one). A file missing there
  // is first copied from the global data folder when it is there.
  MString GetDataPath_File_User(MString const& fileName, char inModuleFolder) const;
  // The path of a global data file; whether it exists is not tested.
  MString GetDataPath_File_Global(MString const& fileName, char inModuleFolder) const;
  // The text of the documentation topic ("Data/Doc/<topic>.txt" in the global data folder), or ""
  // when it is missing or cannot be read.
  MString LoadDocumentation(MString const& topic) const;

  int GetServiceCount() const { return serviceCount_; }

  MString path;
  MString name;
  MResourceLibrary resources;
  MMemoryStream translation;

private:
  ServiceEntry services_[MaxServices] = {};
  int serviceCount_ = 0;

public:
  MStringList parameters;
  MConsoleStream console;
  MString documentationFolder;

protected:
  // Appends a service; the table holds MaxServices entries. The name must outlive the module.
  template <class M>
  void AddService(char const* serviceName, int (M::*handler)(MDLLService::Parameters&)) {
    static_assert(std::is_base_of_v<MModule, M>, "a service handler is a member of a module");
    M_ASSERT(serviceCount_ < MaxServices, "module service table is full");
    services_[serviceCount_++] = {serviceName, static_cast<ServiceHandler>(handler)};
  }
};

// The folder of the running bundle: the executable's path cut at "/Contents/MacOS" (any case),
// or the executable's folder when it lies in no bundle. Empty when the system does not tell.
MString MMainBundlePath();

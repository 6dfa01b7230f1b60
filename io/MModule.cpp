/*
 * Takes a module from start-up to shutdown and answers its requests for services, data folders and
 * documentation. Initialize completes the path first, because the resource file and the name are
 * derived from it; PerformMain_ then runs Main and turns an exception into -1. The user data
 * functions fall back on the global ones, either returning the global folder or copying a file
 * from it. Steps run under MGuarded fail without stopping the caller, so results may be empty or
 * name something that does not exist.
 */
#include "io/MModule.h"

#include <strings.h>
#include <unistd.h>

#include "core/MGuard.h"
#include "core/MTranslator.h"
#include "io/MDLL.h"
#include "io/MEncoding.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MFontLibrary.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MSystemPath.h"

char const* const MModule::ServiceRegisterAllPlugins = "MRegisterAllPlugins";

MModule::MModule() : documentationFolder("Doc") {
  MGuarded("InitMLibrarySubSystems", [] { MFontLibrary::Start(); });
}

MModule::~MModule() {
  // One guard covers all the steps, so an exception in one skips those after it.
  MGuarded("MModule::MModule", [] {
    MFontLibrary::Close();
    MEncoding::Clear();
    delete MTranslator::Translator;
    MTranslator::Translator = nullptr;
  });
}

void MModule::Initialize() {
  MGuarded("MModule::Initialize", [this] {
    if (path.IsEmpty()) path = MMainBundlePath();
    // This fills the module that MModuleInstance points to, not necessarily this one, so the
    // pointer must be set before Initialize for the built-in blocks to arrive here.
    MLoadGlobalResources();
    if (name.IsEmpty()) name = MPathFormat<0>::ExtractFileNameNoExt(path);
    // Both being zero means that no built-in library was loaded; only then is a file looked for.
    if (resources.GetCount() == 0 && resources.GetDataSize() == 0) {
      // For the path /Apps/Demo.app the library is sought beside the bundle under the name Demo,
      // then under that name in /Apps/Demo.app/Contents/Resources. If neither file exists, the
      // resources stay empty and no error is raised.
      MString file = MPathFormat<0>::ChangeExtension(path, MString(MResourceLibrary::FileExt));
      if (!MFile::Exists(file))
        file = MPathFormat<0>::AppendPath(MPathFormat<0>::AppendPath(path, MString("Contents/Resources")),
                                          MPathFormat<0>::ExtractFileName(file));
      if (MFile::Exists(file)) resources.Load(file);
    }
  });
}

void MModule::DLLLoaded(MDLL& library) {
  MGuarded("MModule::DLLLoaded", [&library] {
    // The record lives on the stack and is gone once the library's initialize function has
    // returned.
    MDLLInitializeRecord record{&MemoryInterface, MEventSynchronizer::Synchronizer, library.path};
    auto const initialize =
        reinterpret_cast<MLibraryDLLInitializeFunction>(library.GetFunction(MString("MLibraryDLLInitialize")));
    // A library without this export is accepted, and its module field is left as it was.
    if (initialize) library.module = initialize(&record);
  });
}

int MModule::Main() { return 0; }

void MModule::RegisterAllPlugins(MString const&) {}

int MModule::PerformMain_() {
  int result = -1;
  MGuarded("MModule::PerformMain_", [this, &result] { result = Main(); });
  return result;
}

int MModule::ExecuteService(char const* serviceName, MDLLService::Parameters& params) {
  if (!serviceName) return -1;
  // Tested before the table, so a table entry with this name is never reached.
  if (strcasecmp(serviceName, ServiceRegisterAllPlugins) == 0) {
    RegisterAllPlugins(MString(params.Get(0).Pointer<char const>()));
    return 0;
  }
  for (int i = 0; i < serviceCount_; ++i) {
    if (strcasecmp(serviceName, services_[i].name) == 0) return (this->*services_[i].handler)(params);
  }
  return -1;
}

MString MModule::GetDataPath_User(MString const& subPath, char globalIfMissing) {
  MString folder =
      MFile::GetCorrectPath(MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::UserData), subPath));
  if (MFile::Exists(folder)) return folder;
  if (globalIfMissing) return GetDataPath_Global(subPath);
  // A failed creation is swallowed and the path returned all the same, so the folder may still be
  // missing.
  MGuarded("MModule::GetDataPath_User", [&folder] { MFile::CreatePath(folder); });
  return folder;
}

MString MModule::GetDataPath_Global(MString const& subPath) {
  MString folder =
      MFile::GetCorrectPath(MPathFormat<0>::AppendPath(MFile::SystemPath::Get(MFile::SystemPath::Data), subPath));
  MGuarded("MModule::GetDataPath_Global", [&folder] { MFile::CreatePath(folder); });
  return folder;
}

MString MModule::GetDataPath_User() const { return GetDataPath_User(name, false); }

MString MModule::GetDataPath_File_User(MString const& fileName, char inModuleFolder) const {
  // An empty sub-path selects the common folder shared by all modules.
  MString const folder = GetDataPath_User(inModuleFolder ? name : MString(), false);
  MString path = MPathFormat<0>::AppendPath(folder, fileName);
  // A user file that exists is never overwritten by the global one. When the copy fails, the path
  // is still returned, and the caller must cope with a missing file.
  if (!MFile::Exists(path)) {
    MGuarded("MModule::GetDataPath_File_User",
             [&] { MFile::Copy(GetDataPath_File_Global(fileName, inModuleFolder), path); });
  }
  return path;
}

MString MModule::GetDataPath_File_Global(MString const& fileName, char inModuleFolder) const {
  return MPathFormat<0>::AppendPath(GetDataPath_Global(inModuleFolder ? name : MString()), fileName);
}

MString MModule::LoadDocumentation(MString const& topic) const {
  MString text;
  MGuarded("MModule::LoadDocumentation", [&] {
    MString file = topic;
    file << ".txt";
    // Asking for the global folder creates it when missing, even though this is only a read.
    MString const path = MPathFormat<0>::AppendPath(
        MPathFormat<0>::AppendPath(GetDataPath_Global(MString("Data")), documentationFolder), file);
    if (!MFile::Exists(path)) return;
    MFileStream stream(path, OpenRead);
    text = stream.GetString(true);
  });
  return text;
}

MString MMainBundlePath() {
  char buffer[4096];
  // readlink adds no terminating zero, so one byte is held back for the one stored below.
  ssize_t const n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return MString();
  buffer[n] = 0;
  MString path;
  path.SetUTF8(buffer);
  // /Apps/Demo.app/Contents/MacOS/Demo is cut to /Apps/Demo.app; a program at /usr/bin/demo has no
  // such part and yields its folder instead.
  int const cut = path.Search(MString("/Contents/MacOS"), 0);
  if (cut >= 0) {
    path.Delete(cut, path.GetLength() - cut);
    return path;
  }
  return MPathFormat<0>::ExtractPath(path);
}

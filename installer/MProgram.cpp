#include "installer/MProgram.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MThread.h"
#include "installer/MSetupApplication.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "kernels/MSystemInformation.h"
#include "kernels/mkCpu.h"

namespace {

MString FromSystemText(char const* bytes) {
  MString text;
  text.SetUTF8(bytes);
  return text;
}

// The UTF-8 form the system receives; false when the text holds a zero character.
bool ToSystemText(MString const& text, std::string& out) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  out.assign(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
  return out.find('\0') == std::string::npos;
}

MString SearchPath(MString const& bareName) {
  char const* variable = std::getenv("PATH");
  MStringList entries;
  FromSystemText(variable ? variable : "").Split(MFile::PATHSeparator, entries);
  for (int i = 0; i < entries.GetCount(); ++i) {
    if (entries[i].IsEmpty()) continue;
    MString const candidate = MPathFormat<0>::AppendPath(entries[i], bareName);
    if (MFile::Exists(candidate)) return candidate;
  }
  return bareName;
}

}  // namespace

MModuleFactory MModuleFactoryFunction = MCreateSetupApplication;

void MCreateModuleInstance() {
  MGuarded("MCreateModuleInstance", [] {
    MModule* module = MModuleFactoryFunction ? MModuleFactoryFunction() : nullptr;
    if (!module) return;
    MModuleInstance = module;
    if (!MApplicationInstance) MApplicationInstance = module;
  });
}

bool MResolveModulePath(MString const& argv0, MString& modulePath) {
  if (argv0.IsEmpty()) return false;
  MString path = argv0;
  if (path.Search(MChar('/'), 0) < 0) path = SearchPath(path);

  int links = 0;
  for (;;) {
    std::string bytes;
    if (!ToSystemText(path, bytes)) return false;
    char target[1024];
    ssize_t const n = readlink(bytes.c_str(), target, sizeof target - 1);
    if (n < 0) break;
    // A cycle of links (or an endless chain) would otherwise hold start-up forever.
    if (++links > MMaxLinksFollowed) return false;
    target[n] = 0;
    path = FromSystemText(target);
  }

  path = MFile::GetCorrectPath(path);
  if (!MFile::Exists(path)) return false;
  int const cut = path.Search(MString("/Contents/MacOS"), 0);
  if (cut >= 0) path.Delete(cut, path.GetLength() - cut);
  modulePath = path;
  return true;
}

int MRunProgram(int argc, char** argv) {
  MThread::NoWaitFor = false;
  MSystemInformation::DetectCPU();
  mkStaticInit();

  MCreateModuleInstance();
  MApplicationInstance = MModuleInstance;
  MModule* module = MModuleInstance;
  // Every later step needs the module; the factory's failure was swallowed where it happened.
  if (!module) return -1;

  try {
    if (argc > 0 && argv[0]) {
      MString resolved;
      if (MResolveModulePath(FromSystemText(argv[0]), resolved)) module->path = resolved;
    }
    for (int i = 1; i < argc; ++i) module->parameters.Add(FromSystemText(argv[i]));

    module->Initialize();
    int const result = module->PerformMain_();
    MDestroyModuleInstance();
    return result;
  } catch (MException& e) {
    MShowMessageBox(e.message);
  } catch (...) {
    // Only a module's own Initialize can throw something else; the program still ends in order.
  }
  MDestroyModuleInstance();
  return -1;
}

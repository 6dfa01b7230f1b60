#include "installer/MProgram.h"

#include <unistd.h>

#include <cxxabi.h>

#include <cstdio>
#include <exception>
#include <string>

#include "core/MException.h"
#include "core/MGuard.h"
#include "core/MJobThread.h"
#include "core/MThread.h"
#include "installer/MSetupApplication.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MProcess.h"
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

// Where the shell found the program it started under a bare name; the name itself (a file in the
// working folder) when no entry holds it.
MString SearchPath(MString const& bareName) {
  std::string name;
  if (!ToSystemText(bareName, name)) return bareName;
  std::string const found = MProcess::Find(name, MProcess::Search::StartedName, [](std::string const& candidate) {
    return MFile::Exists(FromSystemText(candidate.c_str()));
  });
  return found.empty() ? bareName : FromSystemText(found.c_str());
}

// The text of the exception being handled: an MException's message, a standard exception's own
// text, or a word for anything else.
MString CurrentExceptionText() {
  try {
    throw;
  } catch (MException& e) {
    return e.message;
  } catch (std::exception& e) {
    return FromSystemText(e.what());
  } catch (...) {
    return MString("unknown exception");
  }
}

// Shows why the program could not run: its name and the reason, in the error box.
void ShowStartFailure(char const* argv0, MString const& reason) {
  MString text = MPathFormat<0>::ExtractFileName(FromSystemText(argv0 && *argv0 ? argv0 : "setup.bin"));
  text << ": " << reason;
  MShowMessageBox(text);
}

// MCreateModuleInstance, handing back the reason of a failure instead of dropping it.
bool CreateModuleInstance(MString& reason) {
  try {
    MModule* module = MModuleFactoryFunction ? MModuleFactoryFunction() : nullptr;
    if (!module) {
      reason = MString("no application module was made");
      return false;
    }
    MModuleInstance = module;
    if (!MApplicationInstance) MApplicationInstance = module;
    return true;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    reason = CurrentExceptionText();
    return false;
  }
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

  char const* const name = argc > 0 ? argv[0] : nullptr;
  MString reason;
  CreateModuleInstance(reason);
  MApplicationInstance = MModuleInstance;
  MModule* module = MModuleInstance;
  // Every later step needs the module.
  if (!module) {
    ShowStartFailure(name, reason);
    return -1;
  }

  // A failure that ends the run before Main could show anything of its own (the module's
  // Initialize, or Main's start-up: the window system, the relaunch) is shown with the program's
  // name and its reason; the program still ends in order.
  int result = -1;
  try {
    if (argc > 0 && argv[0]) {
      MString resolved;
      if (MResolveModulePath(FromSystemText(argv[0]), resolved)) module->path = resolved;
    }
    for (int i = 1; i < argc; ++i) module->parameters.Add(FromSystemText(argv[i]));

    module->Initialize();
    result = module->Main();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    ShowStartFailure(name, CurrentExceptionText());
    result = -1;
  }
  // A request the user gave up may still run (a name lookup that never returns): the module and
  // the static objects it may use must not go under it, so the program ends here.
  if (MJobThread::GetAbandonedCount() > 0) {
    std::fflush(nullptr);
    _exit(result);
  }
  MDestroyModuleInstance();
  return result;
}

/*
 * Ties the top-level windows to one window system and one default style, both deleted by the
 * destructor. Initialize sets up the window system first, then the style, which comes ready from
 * the caller, from the module's resource library or, failing that, from a settings file. A later
 * style change goes through PrepareChangeStyle and UpdateStyle, which act on the listed windows
 * using that style. The timer tick runs the registered invalidators and then lets each window pass
 * on its invalidation.
 */
#include "gui/MWindows.h"

#include <memory>

#include "core/MError.h"
#include "core/MGuard.h"
#include "core/MLocale.h"
#include "gui/MControl.h"
#include "gui/MControlInvalidator.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindowsModule.h"
#include "gui/MYesNo.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MModuleInstance.h"
#include "io/MPathFormat.h"
#include "io/MResourceLibrary.h"
#include "io/MXmlItem.h"

bool MWindows::EnableGPU = true;
bool MWindows::EnableDocumentation = false;
bool MWindows::EnableGenerateScreenshots = false;
bool MWindows::EnableGenerateDocumentation = false;
MEditorMode::Enum MWindows::EditorMode = MEditorMode::Buttons;
bool MWindows::CustomStyleSettings = true;
bool MWindows::ExecuteWizardIfNoGlobalSettings = false;
// Constant initialisation makes the lock ready before any dynamic initialiser of another static
// object could take it.
constinit MLock MWindows::MWindowsGUIThreadLock;
MWindows::StyleFactory MWindows::DefaultStyleFactory = nullptr;
MWindows::WindowSystemFactory MWindows::DefaultWindowSystemFactory = nullptr;
MWindows::WizardFactory MWindows::StyleWizardFactory = nullptr;
MWindows::HelpFunction MWindows::HelpHandler = nullptr;
MWindows::DocumentationFunction MWindows::GenerateDocPDFHandler = nullptr;
MWindows::DocumentationFunction MWindows::GenerateScreenshotHandler = nullptr;

MWindows* MWindowsInstance = nullptr;

namespace {

char const* const SettingsFileName = "StyleSettings.cfg";

// A switch of "GPU.xml": the decimal integer's low byte.
bool ReadSwitch(MXmlItem& item, char const* name) {
  // Only the low byte counts, so "256" reads as off although it is not zero.
  return static_cast<unsigned char>(MLocale::StringToInteger(item.GetAttribute(name, "0"), 10, nullptr)) != 0;
}

}  // namespace

MWindows::MWindows() {
  // With EnableGPU already off, the file is not read at all, and the documentation switches keep
  // their values too.
  if (EnableGPU) ReadSwitchFile();
}

void MWindows::ReadSwitchFile() {
  try {
    if (!MModuleInstance) return;
    MXmlItem item;
    item.Load(MModuleInstance->GetDataPath_File_User(MString("GPU.xml"), 0));
    if (item.HasAttribute("Enable")) EnableGPU = ReadSwitch(item, "Enable");
    // Unlike "Enable", a file without "Doc" switches this off. The two generate switches are read
    // only when it is on and otherwise stay as they were.
    EnableDocumentation = ReadSwitch(item, "Doc");
    if (EnableDocumentation) {
      EnableGenerateScreenshots = ReadSwitch(item, "GenerateScreenshots");
      EnableGenerateDocumentation = ReadSwitch(item, "GenerateDocumentation");
    }
  } catch (MException&) {
    // A missing or broken switch file keeps the defaults.
  }
}

MWindows::~MWindows() {
  delete DefaultStyle;
  DefaultStyle = nullptr;
  delete WindowSystem;
  WindowSystem = nullptr;
}

void MWindows::Initialize(MWindowsModule* module, MXmlItem* settings, MStyle* style, MWindowSystem* system) {
  // Holds the style until CreateDefaultStyle takes it over, so it is freed if creating the window
  // system throws.
  std::unique_ptr<MStyle> ownedStyle(style);
  Module = module;
  CursorMode = -1;
  CreateDefaultWindowSystem(system);
  CreateDefaultStyle(ownedStyle.release(), settings);
  // A failed settings load leaves SettingsSource at -1, while a good one clears the flag. The
  // wizard's answer is not looked at: the settings are saved even after a cancel.
  if (ExecuteWizardIfNoGlobalSettings && SettingsSource < 0) {
    ShowStyleSettingsWizard(nullptr, 0);
    SaveStyleSettings(-1);
  }
}

void MWindows::CreateDefaultWindowSystem(MWindowSystem* system) {
  delete WindowSystem;
  // Cleared before anything below can throw, so the destructor cannot delete the old system a
  // second time.
  WindowSystem = nullptr;
  if (!system && !DefaultWindowSystemFactory) MThrow(0, "No window system is installed.");
  WindowSystem = system ? system : DefaultWindowSystemFactory();
  WindowSystem->Initialize(*this);
}

void MWindows::CreateDefaultStyle(MStyle* style, MXmlItem* settings) {
  try {
    if (style) {
      // Stored before Initialize runs, so the destructor still frees a style whose Initialize
      // throws.
      DefaultStyle = style;
      style->Initialize(*this);
    } else {
      if (!DefaultStyleFactory) MThrow(0, "No default style is installed.");
      DefaultStyle = DefaultStyleFactory();
      LoadAndInitializeSystemStyleConfiguration(settings);
    }
  } catch (MException&) {
    MThrow(0,
           "Could not load required resources. The software hasn't been installed correctly. Please reinstall "
           "the software and contact our support if it won't help.");
  }
}

void MWindows::LoadAndInitializeSystemStyleConfiguration(MXmlItem* settings) {
  PrepareChangeStyle(nullptr);
  try {
    // The throw is caught below and leads on to the settings file, as does any other MException on
    // the library path.
    if (!MModuleInstance) MThrow(0, "Cannot find requested resource ({0}).", "mstyle");
    std::unique_ptr<MResourceLibrary> library = MLoadModuleLibrary(*MModuleInstance, MString("mstyle"));
    // The style owns its library from here on.
    DefaultStyle->SetResourceLibrary(*library.release());
    DefaultStyle->Initialize(*this);
    return;
  } catch (MException&) {}
  MXmlItem item;
  try {
    // The caller's settings are merged in only when the shared file was read because the user has
    // no own file. An existing own file wins over them.
    if (LoadSystemStyleConfiguration(item) && settings) item += *settings;
    EditorMode = item.GetAttributeEnum<MEditorMode>("EditorMode", MEditorMode::Buttons);
    DefaultStyle->LoadConfiguration(item);
    ExecuteWizardIfNoGlobalSettings = false;
  } catch (MException&) {
    // Marks that no settings file was usable. The style then takes the caller's settings or,
    // without them, whatever item holds by now.
    SettingsSource = -1;
    if (settings) {
      EditorMode = settings->GetAttributeEnum<MEditorMode>("EditorMode", MEditorMode::Buttons);
      DefaultStyle->LoadConfiguration(*settings);
    } else {
      DefaultStyle->LoadConfiguration(item);
    }
  }
  DefaultStyle->Initialize(*this);
}

// Returns true only when custom settings are allowed but no own file exists, which tells the
// caller to merge its settings in. SettingsSource is set after Load, so a throwing Load leaves it
// to the caller's catch.
bool MWindows::LoadSystemStyleConfiguration(MXmlItem& into) {
  if (!CustomStyleSettings) {
    into.Load(GetStyleSettingsPath(0));
    SettingsSource = 0;
    return false;
  }
  MString const own = GetStyleSettingsPath(1);
  if (MFile::Exists(own)) {
    into.Load(own);
    SettingsSource = 1;
    return false;
  }
  into.Load(GetStyleSettingsPath(0));
  SettingsSource = 0;
  return true;
}

MString MWindows::GetStyleSettingsPath(char own) {
  MString const folder = own ? (MModuleInstance ? MModuleInstance->GetDataPath_User() : MString())
                             : MModule::GetDataPath_User(MString(), 0);
  return MPathFormat<0>::AppendPath(folder, MString(SettingsFileName));
}

void MWindows::SaveStyleSettings(MXmlItem& into) {
  into.SetName("StyleConfiguration");
  if (DefaultStyle) DefaultStyle->SaveConfiguration(into);
  into.SetAttribute("EditorMode", MString(MEditorMode::Names[EditorMode]));
}

void MWindows::SaveStyleSettings(int which) {
  MXmlItem item;
  SaveStyleSettings(item);
  // A negative which follows CustomStyleSettings: true becomes 1, the module's own file, and false
  // becomes 0, the shared one.
  item.Save(GetStyleSettingsPath(static_cast<char>(which < 0 ? CustomStyleSettings : which)), 0, MString("utf-8"));
}

bool MWindows::ShowStyleSettingsWizard(MControl* parent, char own) {
  try {
    if (!StyleWizardFactory) MThrow(0, "No style wizard is installed.");
    std::unique_ptr<MControl> wizard(StyleWizardFactory(MString("StyleWizard")));
    // Only the result 1 saves; any other way of closing returns false and leaves the file alone.
    if (wizard->DoModal(parent) != 1) return false;
    SaveStyleSettings(static_cast<int>(own));
    return true;
  } catch (MException& e) {
    // The message boxes' error box when they are installed, else a plain alert.
    if (MShowErrorFunction)
      MShowErrorFunction(e.message, parent, MString());
    else
      MShowMessageBox(e.message);
    return false;
  }
}

void MWindows::PrepareChangeStyle(MStyle* style) {
  if (!style) style = DefaultStyle;
  // Does nothing until both a style and a window system exist, so it can be called early during
  // start.
  if (!style || !WindowSystem) return;
  for (int i = 0; i < Windows.GetCount(); ++i) {
    MControl* window = Windows[i];
    if (window->GetEffectiveStyle() != style) continue;
    WindowSystem->PrepareChangeStyle(*window);
    // The platform shows the arrow now: the next move chooses again.
    window->ForgetCursorChoice();
  }
}

void MWindows::UpdateStyle(MStyle* style) {
  if (!style) style = DefaultStyle;
  if (!style) return;
  for (int i = 0; i < Windows.GetCount(); ++i) {
    MControl* window = Windows[i];
    if (window->GetEffectiveStyle() == style) window->ReInitialize();
  }
}

bool MWindows::EnsureWindowFitsTheScreen(
    MControl& window, char save, MVector2DT<int> margin,
    MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* editorModeHandler) {
  bool fits = false;
  MGuarded("MWindows::EnsureWindowFitsTheScreen", [&] {
    PrepareChangeStyle(nullptr);
    MRectT<int> const screen = WindowSystem->GetScreenRect(nullptr);
    // The screen rectangle is inclusive, hence the added 1: left 0 and right 1919 give a width of
    // 1920.
    int const width = screen.right - screen.left + 1, height = screen.bottom - screen.top + 1;
    auto fitsNow = [&] {
      // Measured anew on each call, because every step below changes what the minimal size depends
      // on.
      window.DetectMinimalSize();
      return window.MinimalSize.x + margin.x <= width && window.MinimalSize.y + margin.y <= height;
    };
    if (fitsNow()) {
      fits = true;
      return;
    }
    bool done = false;
    // The first attempt leaves the style alone and only switches the editor mode. It needs the
    // handler, which is told before the window is rebuilt.
    if (editorModeHandler && EditorMode != MEditorMode::Buttons) {
      EditorMode = MEditorMode::Buttons;
      MOnNotifyParams params(nullptr);
      editorModeHandler->Invoke(params);
      window.ReInitialize();
      done = fitsNow();
    }
    if (!done) {
      MXmlItem item;
      DefaultStyle->SaveConfiguration(item);
      double const resizeX =
          item.HasAttribute("ResizeX") ? MLocale::StringToFloat(item.GetAttribute("ResizeX", "1")) : 1.0;
      double const resizeY =
          item.HasAttribute("ResizeY") ? MLocale::StringToFloat(item.GetAttribute("ResizeY", "1")) : 1.0;
      // The smaller scale picks the starting step. 2.0 tries 1.8, then 1.4, then no scaling; 1.6
      // starts at 1.4; 1.0 goes straight to removing the attributes.
      double const s = (resizeX < resizeY ? resizeX : resizeY) + 1e-20;
      auto tryStep = [&] {
        DefaultStyle->LoadConfiguration(item);
        DefaultStyle->Initialize(*this);
        UpdateStyle(DefaultStyle);
        // UpdateStyle reaches only listed windows that use the default style, so this window is
        // rebuilt explicitly before it is measured.
        window.ReInitialize();
        return fitsNow();
      };
      if (s >= 1.9) {
        item.SetAttribute("ResizeX", MString("1.8"));
        item.SetAttribute("ResizeY", MString("1.8"));
        done = tryStep();
      }
      if (!done && s >= 1.5) {
        item.SetAttribute("ResizeX", MString("1.4"));
        item.SetAttribute("ResizeY", MString("1.4"));
        done = tryStep();
      }
      if (!done) {
        item.DeleteAttribute("ResizeX");
        item.DeleteAttribute("ResizeY");
        done = tryStep();
      }
      if (!done) {
        // The last resort changes the look itself, on top of the scaling already removed.
        item.SetAttribute("Style", MString("Minimalistic"));
        item.SetAttribute("SetDefaultColors", MString("1"));
        done = tryStep();
      }
    }
    // If no step was enough, nothing is saved, but the style stays as the last step left it.
    if (!done) return;
    if (save) SaveStyleSettings(-1);
    fits = true;
  });
  return fits;
}

bool MWindows::IsThereVisibleWindow() {
  for (int i = 0; i < Windows.GetCount(); ++i) {
    if (Windows[i]->IsWindowVisible()) return true;
  }
  return false;
}

void MWindows::DoHelp(MHelpReason::Enum reason, MControl* control) {
  if (HelpHandler && control) HelpHandler(reason, control);
}

void MWindows::AddControlInvalidator(MControlInvalidator& invalidator) {
  MLocker lock(InvalidatorLock);
  Invalidators.Add(&invalidator);
}

void MWindows::DeleteControlInvalidator(MControlInvalidator& invalidator) {
  MLocker lock(InvalidatorLock);
  int index = -1;
  // Stops at the first match, so an invalidator added twice has to be deleted twice.
  for (int i = 0; i < Invalidators.GetCount(); ++i) {
    if (Invalidators[i] == &invalidator) {
      index = i;
      break;
    }
  }
  Invalidators.Delete(index, false, true);
}

void MWindows::OnTimer() {
  MGuarded("MWindows::OnTimer", [&] {
    {
      // Held for the whole pass, so another thread cannot add or delete an invalidator meanwhile.
      // The block ends before the windows are handled, so PerformInvalidate runs without this
      // lock.
      MLocker lock(InvalidatorLock);
      for (int i = 0; i < Invalidators.GetCount(); ++i) Invalidators[i]->Process();
    }
    for (int i = 0; i < Windows.GetCount(); ++i) Windows[i]->PerformInvalidate();
  });
}

void MWindows::AddWindow(MControl& window) { Windows.Add(&window); }

void MWindows::RemoveWindow(MControl& window) {
  // Runs backwards so that a deletion moves only entries already checked; a window listed more
  // than once is removed completely.
  for (int i = Windows.GetCount() - 1; i >= 0; --i) {
    if (Windows[i] == &window) Windows.Delete(i);
  }
}

#pragma once

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MEvent.h"
#include "core/MEventBase.h"
#include "core/MList.h"
#include "core/MLock.h"
#include "core/MString.h"
#include "core/MVector2DT.h"

class MControl;
class MControlInvalidator;
class MStyle;
class MWindowSystem;
class MWindowsModule;
class MXmlItem;

// The window manager, one per process (MWindowsInstance). It owns the window system and the
// default style, keeps the top-level windows (in order of creation) and the cross-thread
// invalidators, reads the switch file "GPU.xml" at construction, loads, saves and repairs the
// user's style settings ("StyleSettings.cfg", in the module's own user data folder or in the one
// the product family shares) and does the window work of every tick. The style the program
// normally uses and the style wizard live above the control core: they are made through the
// factories below, which their layers install. Main thread, except the invalidator list, which
// any thread may change under its lock.
class MWindows : public MEventTarget {
public:
  // OpenGL drawing is allowed. "GPU.xml" is read only while it is set; a program may clear it
  // before the manager is made to paint in software only.
  static bool EnableGPU;
  static bool EnableDocumentation;
  static bool EnableGenerateScreenshots;
  static bool EnableGenerateDocumentation;
  static MEditorMode::Enum EditorMode;
  // The style settings live in the module's own folder rather than the shared one.
  static bool CustomStyleSettings;
  // Run the style wizard when Initialize could load no settings.
  static bool ExecuteWizardIfNoGlobalSettings;
  // Held by the module tick while it runs.
  static MLock MWindowsGUIThreadLock;

  // The default style made when Initialize gets none, and the style settings wizard (a window
  // whose DoModal answers 1 when the user confirms). Null until their layers install them.
  using StyleFactory = MStyle* (*)();
  using WizardFactory = MControl* (*)(MString const& name);
  static StyleFactory DefaultStyleFactory;
  // The window system made when Initialize gets none. The control core names no back end: the
  // program's start-up installs the platform layer's factory; test programs pass their system.
  // Null until installed.
  using WindowSystemFactory = MWindowSystem* (*)();
  static WindowSystemFactory DefaultWindowSystemFactory;
  static WizardFactory StyleWizardFactory;
  // Context help and the documentation generator (the PDF and the screenshot of a control's
  // window), installed by their layer; while null, asking for them does nothing.
  using HelpFunction = void (*)(MHelpReason::Enum reason, MControl* control);
  using DocumentationFunction = void (*)(MControl& control);
  static HelpFunction HelpHandler;
  static DocumentationFunction GenerateDocPDFHandler;
  static DocumentationFunction GenerateScreenshotHandler;

  // Reads "GPU.xml" (while EnableGPU is set); a missing or broken file keeps the defaults.
  MWindows();
  ~MWindows() override;
  MWindows(MWindows const&) = delete;
  MWindows& operator=(MWindows const&) = delete;

  // Completes the start-up: the window system (the installed factory's when null), the default
  // style and, when asked and no settings could be loaded, the style wizard. Takes both objects
  // over, also when it throws.
  void Initialize(MWindowsModule* module, MXmlItem* settings, MStyle* style, MWindowSystem* system);
  // Throws "No window system is installed." when system is null and no factory is installed.
  void CreateDefaultWindowSystem(MWindowSystem* system);
  // Throws the translated "Could not load required resources. ..." when no style can be set up.
  void CreateDefaultStyle(MStyle* style, MXmlItem* settings);
  void LoadAndInitializeSystemStyleConfiguration(MXmlItem* settings);
  // Loads the settings file into `into`; true when the own file was wanted but missing, so the
  // shared one was read. Load failures propagate.
  bool LoadSystemStyleConfiguration(MXmlItem& into);
  MString GetStyleSettingsPath(char own);
  void SaveStyleSettings(MXmlItem& into);
  // -1: the file where the settings normally live; 0 the shared file; 1 the own file.
  void SaveStyleSettings(int which);
  bool ShowStyleSettingsWizard(MControl* parent, char own);
  void PrepareChangeStyle(MStyle* style);
  void UpdateStyle(MStyle* style);
  // Shrinks the default style step by step until the window's minimal size plus the margin fits
  // the screen; false when even the smallest style does not fit. Never throws.
  bool EnsureWindowFitsTheScreen(MControl& window, char save, MVector2DT<int> margin,
                                 MHandler<MOnNotifyParams, MEventTarget, MHandlerNoAdditionals>* editorModeHandler);
  bool IsThereVisibleWindow();
  // Shows the context help of the control (reason Key from F1 or Control+H, CaptionButton from
  // the help caption button).
  void DoHelp(MHelpReason::Enum reason, MControl* control);
  // The mark-up listing the help of the control's shown caption buttons and visible sub-controls
  // (through help-transparent ones); empty when the control lists none.
  MString GetSubControlHelp(MHelpReason::Enum reason, MControl& control);
  // The context help page of a control: its text (the help tag sets, then the body), the help
  // owner (the control, or the first one up its use-parent-help chain that has no such flag) and
  // whether there is anything to show.
  struct HelpPage {
    MString Text;
    MControl* Owner = nullptr;
    bool Show = false;
  };
  HelpPage BuildHelpPage(MHelpReason::Enum reason, MControl& control);

  void AddControlInvalidator(MControlInvalidator& invalidator);
  // Throws "Index out of range." for one that is not registered.
  void DeleteControlInvalidator(MControlInvalidator& invalidator);

  // The window tick: the invalidators hand their rectangles on, then every window asks the
  // window system to repaint what is dirty. Never throws.
  void OnTimer();

  // Registration of top-level windows with a platform window (the control core does it).
  void AddWindow(MControl& window);
  void RemoveWindow(MControl& window);

  MWindowsModule* Module = nullptr;
  MStyle* DefaultStyle = nullptr;         // owned
  MWindowSystem* WindowSystem = nullptr;  // owned
  MList<MControl, MItemType::BorrowedPointer> Windows;
  // -1 normal (the controls decide), else the standard cursor shown everywhere (1 "wait").
  int CursorMode = -1;
  // Where the style settings came from: 1 the own file, 0 the shared one, -1 nowhere.
  int SettingsSource = 0;
  MLock InvalidatorLock;
  MList<MControlInvalidator, MItemType::BorrowedPointer> Invalidators;
  // While set (a flush of one window's events runs), input goes to this control's window only.
  MControl* ExclusiveWindow = nullptr;

private:
  void ReadSwitchFile();
};

extern MWindows* MWindowsInstance;

// The window system of the window manager, or null when there is none.
inline MWindowSystem* MGetWindowSystem() { return MWindowsInstance ? MWindowsInstance->WindowSystem : nullptr; }

#pragma once

#include <cstdint>
#include <functional>

#include "core/MControlEnumerations.h"
#include "core/MEditorEnumerations.h"
#include "core/MEvent.h"
#include "core/MEventParams.h"
#include "core/MList.h"
#include "core/MLock.h"
#include "core/MRectT.h"
#include "core/MSet.h"
#include "core/MString.h"
#include "core/MVector2DT.h"
#include "draw/MColor.h"
#include "gui/MControlProperties.h"
#include "gui/MOnKeyboardShortcut.h"
#include "gui/MPresetBaseT.h"
#include "gui/MTagTable.h"
#include "gui/MWindows.h"

class MCaptionButton;
class MContent;
class MCursor;
class MLabel;
class MValue;
class MDocumentationContext;
class MDrawer;
class MDrawerOpenGL;
class MFont;
class MLayout;
class MPaintContext;
class MRenderer;
class MStringList;
class MStyle;
class MSynchronizationObject;
class MWindowSystem;
class MXmlItem;
struct MSystemEventParams;

// The option and state flags of a control, with their defaults after construction.
struct MControlFlags {
  bool Collapsed : 1 = false;
  bool Collapsable : 1 = false;
  bool IsClientLayout : 1 = false;
  bool ClientLayoutNoScroll : 1 = false;
  bool WindowInitialized : 1 = false;
  bool LayoutSaveRatio : 1 = false;
  bool PartOfParent : 1 = false;
  bool HoverRepaint : 1 = false;
  bool Visible : 1 = true;
  bool HelpKeys : 1 = true;
  bool UseParentHelp : 1 = false;
  bool LeftHeld : 1 = false;
  bool MiddleHeld : 1 = false;
  bool RightHeld : 1 = false;
  bool Enabled : 1 = true;
  bool TabStop : 1 = true;
  bool MouseInside : 1 = false;
  bool ResizingOrMoving : 1 = false;
  bool Modal : 1 = false;
  bool Shown : 1 = false;
  bool CloseOnEscape : 1 = true;
  bool ResizableX : 1 = true;
  bool ResizableY : 1 = true;
  bool Movable : 1 = true;
  bool FixedPosition : 1 = false;
  bool Moving : 1 = false;
  bool MoveByCaptionOnly : 1 = true;
  bool Active : 1 = false;
  bool AutoDetectMinimalSize : 1 = true;
  bool AutoDefaultSize : 1 = true;
  bool HasSystemWindow : 1 = false;
  bool PassPresses : 1 = false;
  bool Overlay : 1 = false;
  bool KeepOnDestroy : 1 = false;
  bool Plastic : 1 = false;
  bool AdaptSize : 1 = true;
  bool PlasticAdaptSize : 1 = false;
  bool MoveToScreenCenter : 1 = true;
  bool AutoSaveState : 1 = true;
  bool SaveWindowPosition : 1 = true;
  bool EnableSaveState : 1 = true;
  bool LayoutValid : 1 = false;
  bool StateRead : 1 = false;
  bool RestoredMaximized : 1 = false;
  bool PlacementRestored : 1 = false;  // the state file gave the window's placement
  bool SizesAdapted : 1 = true;
  bool StyleInitialized : 1 = false;
  bool Initialized : 1 = false;
  bool SaveSubControlState : 1 = true;
  bool RepaintWholeWindow : 1 = false;
  bool SaveStateOnAcceptOnly : 1 = false;
  bool CloseOnDeactivation : 1 = false;  // set from MControl::CloseModalWindowsOnDeactivation
  bool MenuWindow : 1 = false;  // a popup: no frame, grabs the pointer and keyboard while active
  // The control's cursor may change while the pointer moves inside it or a key changes the held
  // modifiers (its GetCursor reads the place or GetButtons): every move and key asks it again.
  // Without the flag only reaching another control (or, over a window itself, another part of
  // its resize border) does.
  bool CursorByPlace : 1 = false;
  bool ClickOnPress : 1 = false;
  bool AcceptsFiles : 1 = false;
  bool ReceivesMouse : 1 = true;
  bool NoCaptureOnPress : 1 = false;
  bool ConfirmClose : 1 = false;
  bool HelpGroup : 1 = false;
  bool ShowModalNonBlocking : 1 = false;
  bool SaveWindowSize : 1 = true;
  bool LayoutsInMinimum : 1 = true;
  bool ChildrenInMinimum : 1 = true;
  bool KeepMinimalSize : 1 = false;
  bool RatioFromMinimalSize : 1 = false;
  bool WidthToMinimum : 1 = false;
  bool HeightToMinimum : 1 = false;
  bool IgnoreClientAreaWidth : 1 = false;
  bool NoResizabilityCheck : 1 = false;
  bool MinimalSizeAfterCollapse : 1 = false;
  bool ShrinkWindowOnCollapse : 1 = false;
  bool UpperCaseText : 1 = true;
  bool TextShadow : 1 = true;
  bool GradientCaption : 1 = false;  // the window shows a gradient panel as its caption
  bool LaidOut : 1 = false;          // placed by a layout
  // Context help and documentation: help lists the sub-controls' help; a help-transparent
  // container is looked through for its children's help; the documentation visits the parts,
  // a part documents its own parts, a caption part (the style's caption panel) is left out.
  bool SubControlHelp : 1 = true;
  bool HelpTransparent : 1 = false;
  bool MainWindow : 1 = false;
  bool DocumentParts : 1 = true;
  bool DocumentRecursively : 1 = true;
  bool CaptionPart : 1 = false;
  bool CollapseOverride : 1 = false;  // documentation shows the control expanded
};

// The base of every widget and window: one node of a control tree. A control knows its parent,
// its window (the top-level control of its tree), its children in creation order (the painting,
// hit-testing and focus order), its layouts, caption, help text, style, events and flags. The
// window additionally carries the tree's lock, its renderer, the focused control, the controls
// that see events last, its dependent windows and the window system's record (in SystemData).
//
// Ownership: a control owns its children (deleting a control deletes its subtree), its Layouts,
// its UserCaptionButtons, its CaptionContent and the owned values of SystemData; a window also
// owns its Renderer and WindowLock. It registers itself with its parent on construction and
// leaves it on destruction, taking every link the tree held to it along; its style and the window
// system are borrowed and must outlive it.
//
// Threads: controls live on the GUI thread. Another thread reaches a tree only through the
// members that take the window lock (writer to change, reader to read); the lock is recursive
// for its holder and is looked up from the current Window every time.
class MControl : public MPresetBaseT<MEventTarget> {
public:
  // Key under which the window system keeps its record of a window in SystemData ("DW3W").
  static constexpr int WindowRecordKey = 0x44573357;

  // Default of every control's CloseOnDeactivation; false at start.
  static bool CloseModalWindowsOnDeactivation;
  // Pointer moves requested by controls are not carried out (pens and tablets); false at start.
  static bool TabletMode;
  // Names shared by every control's help description: the attribute naming the kind of control
  // and the element of one usage line.
  static constexpr char const* HelpInfoInstanceAttribute = "info";
  static constexpr char const* HelpInfoControlName = "controlname";
  static constexpr char const* HelpInfoControlItemElement = "controlitem";
  // The help item's attribute describing the kind of control.
  static constexpr char const* HelpInfoControlAttribute = "control";

  MControl(MControl* parent, MString const& id);
  ~MControl() override;

  // Puts every option back to its default (the id becomes "IDNotDefined").
  void SetupStateDefaults();

  // ---- virtual operations, in slot order ----
  virtual void LoadDefinition(MXmlItem& item);
  virtual void DeInitializeStyle();
  virtual void InitializeState();
  virtual void GetMinimalClientAreaSize(int& width, int& height);
  virtual void GetDefaultClientAreaSize(int& width, int& height);
  virtual int DetectResizability();
  virtual void AdaptSize();
  virtual int GetPlasticClientSize(char axis, int other);
  virtual void ModifyClientRectangles(MRectT<int>& clientRect, MRectT<int>& fullClientRect);
  virtual void InitializeControl();
  virtual void AfterChangeSize(MVector2DT<int> const& oldSize, MVector2DT<int> const& newSize);
  virtual MColor GetColorOverride(MStdColor::Enum color);
  virtual int GetControlState();
  // Paints the window's background bitmap, else the style's background; answers whether the
  // control should paint itself.
  virtual bool PaintBackground(MDrawer& drawer);
  virtual void Paint(MDrawer& drawer);
  virtual void Actualise();
  // Stores a non-empty HelpMessage as the item's "info".
  virtual void GetHelpInfo(MXmlItem& item);
  virtual bool HasHelpInfo() const;
  // A window hands the request to the window manager's help; any other control to its window.
  virtual void DoHelp(MHelpReason::Enum reason, MControl* control);
  virtual void PrepareGenerateDoc();
  virtual void ForwardGenerateDoc(MDocumentationContext& context);
  virtual void ExecuteOnChange();
  virtual void ExecuteOnChangeImmediately();
  virtual int PreEvent(MControl* target, MSystemEventParams const& event);
  virtual int PostEvent(MSystemEventParams const& event);
  virtual int Event(MSystemEventParams const& event);
  // True, unless ConfirmClose is on and the user answers "no" to the closing question.
  virtual bool CanClose();
  virtual void OnCollapsedChanged();
  virtual void CaptureChanged();
  virtual void LetMouseEnter();
  virtual void LetMouseLeave();
  // A control whose answer depends on the position or the held modifiers sets Flags.CursorByPlace.
  virtual int GetCursor(MVector2DT<int> const& position, MCursor** cursor);
  virtual void ExecuteOnClose();
  // Shows the window and runs its modal loop; answers the modal value (cancel at once without a
  // platform window). `owner`: a control whose window becomes the owner, null for none, or
  // KeepOwner() to keep the current one.
  virtual int DoModal(MControl* owner);
  // The same without the loop: shows the window modally and returns at once.
  virtual void ShowModal(MControl* owner);
  // DoModal's run while the program awaits what another thread brings (a server's reply): the
  // window answers as in any modal run until EndModal. EndModal with none (the awaited thing came)
  // leaves the window shown for what follows and answers none; any other value closes it as at
  // the end of DoModal and is answered. A window ShowModal showed is not shown again: the run
  // takes it as it stands, and after none it is left as ShowModal left it.
  int DoModalWait(MControl* owner);
  // The run above while `job` runs on a thread of its own (MJobThread: the job owns what it
  // touches). The job's end ends the run with none, and what the job threw passes on; a job that
  // ends within graceMs ends it before the loop starts. Any other end (the user's) calls `cancel`,
  // which should make the job end soon, waits for the job at most CancelledJobGraceMs (a job still
  // running then is left to finish on its own), drops what it threw and answers the run's value.
  int DoModalWait(MControl* owner, std::function<void()> const& job, std::function<void()> const& cancel,
                  int graceMs = 0);
  static constexpr int CancelledJobGraceMs = 300;
  // How often the run looks whether the job has ended (the job calls nothing back).
  static constexpr int AwaitedJobPollMs = 4;
  virtual void StartResize(MVector2DT<int> const& position, MSet<char> border);
  virtual void StartMove(MVector2DT<int> const& position);
  virtual void AcceptResize(MVector2DT<int> const& size);
  virtual int IsResizePoint(MVector2DT<int> const& position);
  virtual bool AcceptFiles(MStringList& files);
  // Writes this control's state into `item` (and its saved children's into sub-items named by
  // their ids); answers whether the item holds something of this control.
  virtual bool SaveState(MXmlItem& item);
  virtual void LoadState(MXmlItem& item);
  virtual void SetDefaultState();

  // ---- tree (construction, surgery, styles, captions) ----
  // Ids from this control up to the top, each cut to `length` characters, joined top-down by "_".
  MString GetCompoundID(int length) const;
  // Links the tree depth-first into a ring from this control (writer lock).
  void ActualiseControlChain();
  // Links this control after `previous`, then its subtree; returns the last control linked.
  MControl* ActualiseControlChain(MControl* previous);
  void ResetStateSettings(char clearWindowFocus);
  // Destroys the children from index `from` on (all of them, with the style's and renderer's
  // data of this control, for 0; sparing KeepOnDestroy children otherwise); answers whether a
  // destroyed control had the focus.
  bool DestroyControls(int from);
  void PropagateWindowToSubControls();
  // Moves every child, the client-layout child and the layouts to `target`.
  void MoveControlsTo(MControl& target, char reinitialize);
  void ReInitialize();
  void Initialize();
  void InitializeAllControls();
  void SetStyle(MStyle* style);
  void SetStyle(MControl* window);
  void SetControlType(MControlType::Enum type);
  void SetCaption(MString const& text, MCaptionType::Enum type);
  void SetHelpMessage(MString const& text);
  // The control owns the button from now on.
  void AddUserCaptionButton(MCaptionButton* button);
  void SetClientLayout(MControl* child);
  // Creates a child for every element of the item that the control registry knows. One
  // definition (everything loaded below the outermost call on a thread) nests at most
  // MaxDefinitionDepth elements deep and makes at most MaxDefinitionControls controls and layouts;
  // beyond, it throws "The window definition nests its controls too deep." or "The window
  // definition holds too many controls.", keeping what was made.
  void LoadDefinitionSubcontrols(MXmlItem& item, char addToLastLayout);
  static constexpr int MaxDefinitionDepth = 100;
  static constexpr int MaxDefinitionControls = 20000;
  // Whether a descendant accepts dropped files (then the window is marked as accepting them).
  bool DetectAcceptFiles();
  // Hands dropped files to the control under the pointer, or the nearest ancestor that takes
  // files.
  bool PerformAcceptFiles(MStringList& files);

  // Makes a top-level control a window with a platform window: its lock, window flags, a
  // caption, its place and its size (in the style's standard units), and its owner's window as
  // the window it depends on.
  void MakeWindow(MControl* owner, MString const& caption, char flag, MVector2DT<int> const& position,
                  MVector2DT<int> const& size, char child);
  // Asks the window system for the platform window (each size axis at least 16 pixels), gives
  // the window the software renderer when the platform set none, makes `owner` its owner and
  // registers it with the window manager.
  void CreateSystemWindow(MString const& caption, char flag, MVector2DT<int> const& position,
                          MVector2DT<int> const& size, MControl* owner, char child);

  // The registry of XML keywords (gui/MXmlLoader.h) and its one instance.
  class MXmlLoader;
  static MXmlLoader XmlLoader;

  // The style in use: the window's, else the window manager's default style; null when neither.
  MStyle* GetEffectiveStyle() const;
  // The window system of a window with a platform window; null otherwise.
  MWindowSystem* GetSystemOfWindow() const;

  // ---- sizes and self-layout ----
  void SetupSizes();
  void SetupDefaultSize();
  void DetectMinimalSize();
  void RedetectMinimalSizeAndSetSizeToMinimum();
  void AdaptSizeOfAllControls();
  void InitializeClientRect();
  void ExecuteLayout();
  // Places the control in a cell given in the parent's client coordinates.
  void LayoutItself(MRectT<int> const& cell);
  // One axis of LayoutItself: answers the position, stores the size in `size`.
  int LayoutItselfOneAxis(int ratio, int border, int low, int high, char first, char second, int& size);
  void ActualiseTotalPosition();
  int GetX() const;
  int GetY() const;
  MVector2DT<int> GetXY() const;
  // The rectangle in the parent's coordinates.
  MRectT<int> GetRect() const;
  // The size in use: CollapsedSize on each collapsed axis where it is non-zero, else Size.
  MVector2DT<int> GetSizeInUse() const;
  void SetCollapsed(char collapsed);
  void OnCollapseHandler(MOnNotifyParams& params);
  void ClearLayouts();
  int GetPlasticSize(char axis, int size);
  void PlasticAdaptSize(int& width, int& height);
  void SetSize(MVector2DT<int> size);
  MRectT<int> GetScreenRect();
  MRectT<int> GetScreenRect(MControl* window);
  void UpdateWindowPositionAndSize(char resize);
  void UpdateSystemWindowPositionAndSize();
  void MoveToScreenCenter();
  void SetWindowPosition(MVector2DT<int> const& position);
  void SetWindowPositionAndSize(MRectT<int> const& rect);

  // ---- interactive move and resize ----
  bool IsMovable() const;
  bool IsInsideCaption(MVector2DT<int> const& position);
  void ActualiseResizingPos(MVector2DT<int> const& position);
  void DrawResizeRect();
  void UndrawResizeRect();
  int ProcessMouseMoveForResizeMove(MVector2DT<int> const& position);
  int FinishResizeMove(MVector2DT<int> const& position);
  bool IsMaximized();
  // Maximize and UnMaximize act only for a resizable window; Minimize takes a modal chain down
  // to its first window that is not modal.
  void Maximize();
  void UnMaximize();
  void Minimize();
  // False when a window on the way up the modal chain is anchored (FixedPosition).
  bool IsMinimizable();
  // Paints what is dirty at once (an initialised window with a platform window only).
  void Update();
  void OnMaximizeHandler(MOnNotifyParams& params);
  void OnMinimizeHandler(MOnNotifyParams& params);
  // Closes the window when CanClose agrees.
  void OnCloseHandler(MOnNotifyParams& params);

  // ---- caption, caption buttons and help ----
  // Both lay the window out again (the buttons only when the set changes).
  void SetCaptionType(MCaptionType::Enum type);
  void SetCaptionButtons(MSet<char> buttons);
  // Only stores the font; no new layout.
  void SetFont(MStdFont::Enum font);
  // The caption shown as content (defined with the content, in richtext/). Set shares the given
  // content and marks it as a caption; Get gives it, or a single-line content of the caption text.
  void SetCaptionContent(MContent const& content);
  MContent GetCaptionContent();
  // A click on a caption-button control the style made: marks its record clicked, copies the
  // button's switch into the record's storage and raises the record's item event at once.
  void OnCaptionButtonClickHandler(MOnNotifyParams& params);
  // Drops the help caption button when neither the control nor (unless it is a help group) its
  // shown user caption buttons and visible children have any help text.
  void EnsureHelpButtonIsUseful();
  // True when a child at any depth has a help message (visible or not).
  bool IsSubControlHelpMessage();
  // A copy of the caption text, read under the window lock.
  MString GetCaptionText();
  // The help caption button: documentation with Control+Option+Shift while documentation is
  // enabled, else the context help.
  void OnControlHelpHandler(MOnNotifyParams& params);
  // Its right click: a screenshot of the window with Control+Shift (no Option).
  void OnControlHelpRHandler(MOnNotifyParams& params);
  // The documentation generator's work on this window, reached through the window manager.
  void GenerateDocPDF();
  void GenerateScreenshot();

  // ---- documentation (defined with the generator, widgets/MDocumentation*.cpp) ----
  // Writes the HTML documentation of this control's part of its window into the folder
  // "Documentations" of the global data folder and returns the path of its "index.htm".
  MString GenerateDoc();
  // Documents this control as one window of a run ("#" is always written; any other name once).
  void GenerateDoc(MDocumentationContext& context, MString name, int level);
  // For a window opened only to be documented: shows it, documents it and closes it.
  void GenerateDocWindow(MDocumentationContext& context, MString name, int level);
  // Documents this control and, recursively, its parts.
  void GenerateDoc_(MDocumentationContext& context);
  // Saves the picture of this control (or of one of its caption buttons) into the run's images
  // folder and answers the attribute text that places it in the page; empty without a screenshot.
  MString GenerateDocScreenshot(MDocumentationContext& context, MString prefix);
  MString GenerateDocScreenshot(MCaptionButton& button, MDocumentationContext& context, MString prefix);
  // Names of documentation text files written before the window part, after it and at the end.
  static MStringList DocumentationFilesPre;
  static MStringList DocumentationFiles;
  static MStringList DocumentationFilesPost;
  // The held buttons and modifiers (an input record's buttons byte); 0 without a platform window.
  unsigned char GetButtons();

  // The owner argument of DoModal and ShowModal that keeps the current owner.
  static MControl* KeepOwner() { return reinterpret_cast<MControl*>(-1); }
  // Makes `owner`'s window (or none) this window's owner, moving it between owned-window lists.
  void SetParentWindow(MControl* owner);
  // Places a pop-up window at the screen point, kept on the screen that holds it (current size).
  void SetMenuPosition(MVector2DT<int> const& position);
  // Lets the platform deliver its pending events now (of every window).
  void FlushMessages();
  // The same while this control is the window manager's exclusive window: input for other
  // windows is held back meanwhile, their paints still run. Never throws; the previous exclusive
  // window is put back on every way out.
  void FlushMessagesOfThisWindow();
  // Flushes pending events and runs the queued global events every 10 ms until `ms` milliseconds
  // of the event loop's clock have passed (at least one round).
  void SleepWhileProcessingMessages(int ms);

  // ---- saved window state ----
  // The window's state file in the user data folder of the window manager's module, named from
  // its id with separators and leading dots replaced, so an id never leads outside that folder.
  // Empty without a window manager module.
  MString GetStateFileName() const;
  // Writes the state file; a failure to write is dropped (the state is a convenience).
  void SaveState();
  // Reads the state file: 0 when it was read and applied, 1 when it is missing, unreadable or
  // could not be applied (the window then keeps its defaults).
  int LoadState();

  // ---- event dispatch ----
  // Routes an input record through the tree (by position, along the focus path, or to the
  // control itself) and answers non-zero when it was handled.
  int EventDispatcher(MSystemEventParams const& event);
  // The control core's own reaction before and after Event; the second answers `handled`.
  int BasicEventProcessing(MSystemEventParams const& event);
  int BasicEventPostProcessing(MSystemEventParams const& event, int handled);
  // Passes a copy to a control of another window, moving a position into its coordinates.
  int ResendEvent(MControl& target, MSystemEventParams event);
  // Lets the control see every event of its window after dispatch (writer lock).
  void SetPostEventControl();

  // ---- builders of common control groups ----
  // These build widgets, so they are defined in the widgets layer (widgets/MControlBuilders.cpp,
  // whose header declares the CreateLabel forms); nothing below it calls them.
  // A bottom row of an "ok" and a "cancel" icon button ending the modal run with ok or cancel,
  // laid out before every other layout; flag 0 makes both default buttons (writer lock).
  void CreateBottomOkCancelButtons(int flag);
  // A label showing `text` placed before `control` in this control's last layout (a new
  // two-column grid when there is none), linked to the control (writer lock).
  MLabel* CreateLabelForControl(MContent const& text, MControl* control);
  // A child of type T with the id showing `text`, labelled by `label` (CreateLabelForControl).
  template <class T, class Text>
  T* CreateLabel(MContent const& label, MString const& id, Text text);
  template <class T>
  T* CreateLabel(MContent const& label, MString const& id);
  // The editor of a value by the editor mode (a tracker, a knob that shows its label itself, or a
  // value button), labelled; null for another mode. `owned` passes the value to the editor.
  MControl* CreateLabelByMode(MEditorMode::Enum mode, MContent label, MString const& id, MValue* value, char owned);
  // A tracker for mode 0, a value button for modes 1 and 2, labelled; null for another mode.
  MControl* CreateLabelForTrackerOrButton(MEditorMode::Enum mode, MContent label, MString const& id, MValue* value,
                                          char owned);

  // ---- focus ----
  bool IsFocused() const;
  bool IsFocusable() const;
  void SetFocus();
  bool IsThisOrChildFocused() const;
  MControl* GetNextFocusableControl() const;
  MControl* GetLastFocusableControl() const;
  void FocusNextControl();
  void FocusLastControl();
  void Activate();

  // ---- window life cycle used by the dispatcher ----
  bool IsWindowVisible() const;
  // Ends the window's modal run with the value (a window that runs none is closed); false
  // without a platform window.
  bool EndModal(MModalValue::Enum value);
  // Closes the dependent windows, then ends a modal run with cancel or closes the window.
  void Close();
  void CloseWindow();
  void Hide();
  // Lays the window out (the first time: reads its saved state, finds its sizes and centres it
  // once), then shows it.
  void Show();
  // The full layout of a top-level window; steps guarded by flags run once until reset.
  void FirstInitialize();
  // Leaves the owner's dependent windows and destroys the platform window.
  void DestroySystemWindow();

  // ---- mouse tracking and cursors ----
  // Follows the pointer over `target` (the child under `position`, or null): the mouse control,
  // enter and leave records. IsMouseTrackingCurrent answers whether that has nothing to do: while
  // a control holds the capture, during a move or resize, or while the pointer stays over the same
  // control, inside as before.
  void ActualiseCapture(MVector2DT<int> const& position, MControl* target);
  bool IsMouseTrackingCurrent(MVector2DT<int> const& position, MControl* target) const;
  void UpdateCursor(MVector2DT<int> const& localPosition);
  void UpdateCursor();
  // The window forgets the cursor it chose last, so the next move chooses again: for a caller
  // that changed the platform's cursor itself (a style change puts the arrow back).
  void ForgetCursorChoice() {
    if (Window) Window->cursorChoice_ = CursorChoice();
  }
  MVector2DT<int> GetLocalCursorPos() const;
  MVector2DT<int> SetCursorPos(MVector2DT<int> localPosition);
  MVector2DT<int> GetScreenPosUsingCursor() const;

  // ---- capture and hit testing ----
  void SetCapture();
  void SetCapturedControl(MControl* control);
  void ReleaseCapturedControl();
  void ReleaseCapture();
  bool IsCapturedControl() const;
  void SetMouseControl(MControl* control);
  bool IsInside(MVector2DT<int> const& position) const;
  MControl* ControlAtPos(MVector2DT<int> const& position) const;
  MControl* ControlDirectlyAtPos(MVector2DT<int> const& position) const;
  bool IsActivatable() const;
  MVector2DT<int> GetCursorPos() const;

  // ---- state queries ----
  // Own Enabled flag and that of every ancestor (reader lock).
  bool IsEnabled() const;
  // Stores the flag when it changes, repaints, and passes it on to the linked label (writer lock).
  void SetEnabled(char enabled);
  // Visible flags of the control and its ancestors, and a size in use above 0 on both axes.
  bool IsVisible() const;
  bool IsCollapsed() const { return Flags.Collapsed; }
  // Shows or hides the control (and its linked label); nothing when the flag already has the
  // value. On an initialised window the focus leaves a hidden control and the parent is laid out
  // again (a control its layout placed) or repainted.
  void SetVisible(char visible);
  // Tells the renderer and the control, then its visible children, that it was hidden.
  void NotifyHide();

  // Lets the control paint into an OpenGL drawer bound to its window; reached by the window
  // system right after it made the window's context current.
  void InitializeOpenGL(MDrawerOpenGL& drawer);

  // The global painting lock: every repaint and paint rectangle and every window's dirty
  // rectangle, in all windows. Taken after a window lock, never before one.
  struct MPaintingInfo {
    static MLock Lock;
  };

  // Repaints the visible rectangle.
  void Invalidate();
  // Marks the rectangle (control coordinates) for repaint and merges it into the window's dirty
  // rectangle. Any thread holding the window lock may call it.
  void Invalidate(MRectT<int> rect);
  // Lets the renderer record the rectangle as this control's repaint rectangle; false when it is
  // empty, the window repaints only whole, or nothing new has to be repainted.
  bool InvalidateControl(MRectT<int> const& rect);
  // The same for the whole control at its current size (reader lock).
  bool InvalidateControl();
  // A window: hands its dirty rectangle to the window system and forgets it (the tick calls it).
  void PerformInvalidate();
  // A window: the platform's paint request, with the drawer into the window's pixels that the
  // window system chose for this window. Moves the repaint marks into paint rectangles and paints
  // the tree into that drawer; every exception is swallowed.
  void PerformPaintDispatch(MDrawer& windowDrawer);
  // Moves this subtree's repaint marks into paint rectangles; `into` (control coordinates, may
  // be null) is the part of the parent's paint that falls on this control.
  void AcquireRepaintRectangle(MRectT<int>* into);
  // Paints this subtree, parents before children, through the window's renderer.
  void PaintDispatch(MPaintContext const& context);
  // The background, then (unless collapsed) the control itself.
  void PaintControl(MDrawer& drawer);
  MColor GetColor(MStdColor::Enum color);
  MFont* GetFontObject();

  // The first dependent window, in order, that runs modally and is visible, looked for
  // depth-first through the dependent windows that do not (reader lock).
  MControl* GetModalChild() const;
  // Follows GetModalChild as far as it goes: the innermost modal window, or null.
  MControl* GetBottomLevelModalChild() const;
  // The window that blocks input to this control's window: the window manager's exclusive window
  // while one is set; else follow the owners up to the first modal window (or the last owner)
  // and take its innermost visible modal dependent.
  MControl* GetTopLevelModalChild() const;

  // The lock of the tree the control is in now; null when its window has none. Inline: every
  // tree lock of a dispatch asks for it.
  MSynchronizationObject* GetWindowLockObject() const { return Window ? Window->WindowLock : nullptr; }

  // ---- data ----
  MControlFlags Flags;
  MTagTableT<16> SystemData;
  MControlProperties Properties;
  MString ID;
  MStyle* Style = nullptr;
  MRenderer* Renderer = nullptr;  // window only, owned
  MList<MControl, MItemType::BorrowedPointer> Children;
  MControl* Window = nullptr;
  MList<MControl, MItemType::BorrowedPointer> PostEventControls;  // window only
  MControl* Parent = nullptr;
  MControl* NextInChain = nullptr;
  MControl* PreviousInChain = nullptr;
  MVector2DT<int> Position;
  MVector2DT<int> Size;
  MVector2DT<int> MinimalSize;
  MVector2DT<int> MaximalSize{0x7fffffff, 0x7fffffff};
  MVector2DT<int> MinimalClientSize;  // in the style's standard units
  MVector2DT<int> CollapsedSize;
  MVector2DT<int> ScrollOffset;
  MVector2DT<int> TotalPosition;
  MRectT<int> ControlRect{0, 0, -1, -1};
  MRectT<int> ClientRect{0, 0, -1, -1};
  MRectT<int> FullClientRect{0, 0, -1, -1};
  MRectT<int> VisibleRect{0, 0, -1, -1};
  MControl* CollapsePartner = nullptr;
  MVector2DT<int> LayoutRatio{100, 100};
  // Wanted width-to-height ratio of a plastic control, relative to the screen's own ratio.
  float PlasticRatio = 1.0f;
  MVector2DT<int> LayoutBorder;
  MControl* ClientLayoutControl = nullptr;
  MList<MLayout, MItemType::OwnedPointer> Layouts;
  MLayout* OwnerLayout = nullptr;
  unsigned char LayoutPlacement = 1;
  int LayoutParameter = 0;  // a layout's word per control: extra space, or grid spans
  // Colours inverted while painting (the style's PreparePainting sets it). Not a flag bit: the
  // paint writes it while a worker may read the flags under the window lock.
  bool Inverted = false;
  // Flips Inverted while a widget paints one selected part of itself; written by the paint too.
  bool InvertToggle = false;
  // Inverted as PreparePainting left it; the style's item painters return to it.
  bool PreparedInversion = false;
  // Made by a style or control for itself (a caption panel): keeps the inversion it is given.
  bool SystemChild = false;
  MString Caption;
  MObject* CaptionContent = nullptr;  // owned, rebuilt from the caption
  int CaptionType = MCaptionType::None;
  int ControlType = MControlType::Control;
  int Font = MStdFont::Normal;
  unsigned char CaptionButtons = 0x0f;
  MList<MCaptionButton, MItemType::OwnedPointer> UserCaptionButtons;
  MString HelpMessage;
  MEvent<MOnClickParams> OnClick;
  MEvent<MOnClickParams> OnRightClick;
  MEvent<MOnClickParams> OnMiddleClick;
  MEvent<MOnClickParams> OnPress;
  MEvent<MOnClickParams> OnDoubleClick;
  MEvent<MOnClickParams> OnRightDoubleClick;
  MEvent<MOnClickParams> OnMiddleDoubleClick;
  MEvent<MOnNotifyParams> OnChange;
  MEvent<MOnNotifyParams> OnStateRestored;
  MEvent<MOnNotifyParams> OnClose;
  MOnKeyboardShortcut OnKeyboardShortcut;
  MControl* FocusedControl = nullptr;  // window only
  MControl* FocusPathChild = nullptr;
  MControl* LinkedLabel = nullptr;
  MControl* MouseControl = nullptr;
  MControl* CapturedControl = nullptr;
  int ModalResult = MModalValue::None;
  MControl* OwnerWindow = nullptr;                               // window only
  MList<MControl, MItemType::BorrowedPointer> DependentWindows;  // window only
  signed char ResizeBorder = 6;
  unsigned char ResizeMode = 0;
  // The resize rectangle (position and size) of a resize in progress; during a move its position
  // holds the point where the window was grabbed.
  MVector2DT<int> ResizePosition;
  MVector2DT<int> ResizeSize;
  MSynchronizationObject* WindowLock = nullptr;  // window only, owned
  // The window's background picture (window only, borrowed): painted instead of the style's
  // background, and the window then has no resize border.
  class MBitmap* BackgroundBitmap = nullptr;

private:
  // The painting bookkeeping, written only under MPaintingInfo::Lock by this class and by
  // MRenderer::MarkRepaintRect: the rectangle marked for repaint since the last paint, the part
  // of it the running paint took over, and (a window) the dirty rectangle the tick hands to the
  // window system, each with its pending mark.
  friend class MRenderer;
  friend struct MControlPaintPeer;  // the tests' view of the bookkeeping
  MRectT<int> RepaintRect{0, 0, -1, -1};
  MRectT<int> AcquiredRepaintRect{0, 0, -1, -1};
  MRectT<int> DirtyRect{0, 0, -1, -1};
  char RepaintPending = 0;
  char AcquiredRepaintPending = 0;
  char DirtyPending = 0;

  // The end of a modal run that ended with a result: hidden, the owner active again; the result.
  int FinishModalRun();
  // Applies a stored position, size or maximized state, kept on the window's screen.
  void LoadPlacement(MXmlItem& item);
  // Forgets every link other controls of the tree hold to this control or its subtree.
  void UnlinkFromTree();
  // Calls visit on top and on every control below it, parents first, without allocating: each
  // control keeps its place among its children in walkNext_ while the walk is below it. visit
  // must not change the tree.
  template <class Visit>
  static void WalkTree(MControl& top, Visit const& visit) noexcept;
  // Before the controls below this one are destroyed together: marks them and forgets, in one
  // walk of the tree, the links other controls hold to them (labels, the window's post-event
  // list), so that each of them need not walk the tree again.
  void ForgetLinksBelow();
  // Destroys the children in order. They leave the list together first: deleting each from the
  // front would shift the rest every time.
  void DeleteChildren();
  // Takes the control out of the focus ring, linking its neighbours to each other.
  void LeaveChain();
  // Sends a record the control core makes (focus, enter and leave, collapse) at the cursor.
  int DispatchAtCursor(std::uint32_t type);
  // Queues a click event with this control as sender.
  void QueueClick(MEvent<MOnClickParams>& event, MSystemEventParams const& record);
  // Steps 7 of positional dispatch and 3 of the others: the control's own processing.
  int ProcessOwnEvent(MSystemEventParams const& event);
  // Gives the window the resize rectangle (only its size when the position is fixed).
  void ApplyResizeRect();

  static int idCounter_;
  // Set by ForgetLinksBelow on a control whose subtree above it is being destroyed.
  bool goingWithAncestor_ = false;
  // WalkTree's place among the children.
  int walkNext_ = 0;
  // While SetWindowPositionAndSize applies a caller's rectangle: the window is not moved to keep
  // it inside the work area.
  bool placingWindow_ = false;

  // IsInside, ControlAtPos, ControlDirectlyAtPos and IsMouseTrackingCurrent under a hold the
  // caller has. IsInsideInTree is inline: every hit test asks it of each child it passes.
  bool IsInsideInTree(MVector2DT<int> const& position) const {
    int const x = position.x - TotalPosition.x;
    int const y = position.y - TotalPosition.y;
    return x >= VisibleRect.left && x <= VisibleRect.right && y >= VisibleRect.top && y <= VisibleRect.bottom;
  }
  MControl* ControlAtPosInTree(MVector2DT<int> const& position) const;
  MControl* ControlDirectlyAtPosInTree(MVector2DT<int> const& position) const;
  // GetTopLevelModalChild under a hold the caller has. Inline: the mouse gate asks for every
  // record, under the record's hold.
  MControl* GetTopLevelModalChildInTree() const;
  friend bool MGateMouseInput(MControl& window, std::uint32_t type);
  bool IsMouseTrackingCurrentInTree(MVector2DT<int> const& position, MControl* target) const;
  // UpdateCursor at a position under a hold the caller has; the window remembers the choice.
  void ChooseCursorInTree(MVector2DT<int> const& localPosition);
  // What a cursor choice over this control at a local position depends on besides the control's
  // own state: a move that finds the window's last choice unchanged keeps its cursor. A control
  // that is null means "ask again" (CursorByPlace, PartOfParent).
  struct CursorChoice {
    MControl const* control = nullptr;
    int mode = -1;        // the window manager's cursor mode
    bool active = false;  // the window's activation
    // Over a window itself: the resize border's part under the pointer, the child there (which
    // hides the border), the window's size and what else the border's answer reads (ResizeBorderKey),
    // and the positions around the pointer where that answer stays the same (ResizeEdgesCell).
    int edges = 0;
    MControl const* child = nullptr;
    MVector2DT<int> size;
    int borderKey = 0;
    MRectT<int> cell{0, 0, -1, -1};
  };
  CursorChoice CursorChoiceAt(MVector2DT<int> const& localPosition) const;
  // Whether a move to the local position keeps the window's last cursor choice.
  bool KeepsCursorAt(MVector2DT<int> const& localPosition) const;
  // UpdateCursor; with keep, a choice that KeepsCursorAt the pointer stays as it is (for keys).
  void UpdateCursorAtPointer(bool keep);
  CursorChoice cursorChoice_;  // window only: the last choice, reset whenever another road sets the cursor
  // The resize border's edges near a point (IsResizePoint's bits before it asks the window system
  // and the children).
  int ResizeEdgesNear(MVector2DT<int> const& position) const;
  // The positions around a point where ResizeEdgesNear answers as at the point, for the same size
  // and ResizeBorderKey: a move inside it needs no border check.
  MRectT<int> ResizeEdgesCell(MVector2DT<int> const& position) const;
  // What ResizeEdgesNear reads besides the point and the size, in one number.
  int ResizeBorderKey() const {
    return (ResizeBorder & 0xff) | Flags.Collapsed << 8 | (BackgroundBitmap != nullptr) << 9 | Flags.ResizableX << 10 |
           Flags.ResizableY << 11 | Flags.FixedPosition << 12;
  }
  // IsEnabled under a hold the caller has.
  bool IsEnabledInTree() const {
    for (MControl const* c = this; c; c = c->Parent) {
      if (!c->Flags.Enabled) return false;
    }
    return true;
  }
};

// Asked several times for every input record: inline.
inline MStyle* MControl::GetEffectiveStyle() const {
  if (Window && Window->Style) return Window->Style;
  return MWindowsInstance ? MWindowsInstance->DefaultStyle : nullptr;
}

inline MControl* MControl::GetTopLevelModalChildInTree() const {
  if (MWindowsInstance && MWindowsInstance->ExclusiveWindow) return MWindowsInstance->ExclusiveWindow;
  MControl const* base = Window;
  while (!base->Flags.Modal && base->OwnerWindow) base = base->OwnerWindow;
  // A window nothing depends on has no modal child.
  if (base->DependentWindows.GetCount() == 0) return nullptr;
  return base->GetBottomLevelModalChild();
}

inline MWindowSystem* MControl::GetSystemOfWindow() const {
  return Window && Window->Flags.HasSystemWindow ? MGetWindowSystem() : nullptr;
}

// A top-level window: a control without parent made a window at once.
class MWindow : public MControl {
public:
  MWindow(MControl* owner, MString const& id, MString const& caption, char flag);

  // Replaces the system caption by a dark gradient band "gradient" showing `caption` at the top,
  // with a border of 10 around the rest (writer lock). Defined in the widgets layer.
  void CreateGradientCaption(MContent const& caption);
};

// An invisible gap of a fixed minimal size that does not stretch.
class MSpacer : public MControl {
public:
  MSpacer(MControl* parent, MString const& id, MVector2DT<int> const& size);
};
